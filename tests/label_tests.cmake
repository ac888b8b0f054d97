# The label core: no window, so these link only Qt Core and Gui.
function(larkspan_add_label_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE larkspan_label GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

larkspan_add_label_test(field_template_tests field_template_test.cpp)
larkspan_add_label_test(sscc_tests sscc_test.cpp)
larkspan_add_label_test(carton_list_tests carton_list_test.cpp)
