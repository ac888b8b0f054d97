# Packing lists as an export office writes them; tests that read them skip
# when the folder is missing.
get_filename_component(_samples "${CMAKE_SOURCE_DIR}/../shared/samples" ABSOLUTE)
set(LARKSPAN_SAMPLES_DIR "${_samples}" CACHE PATH "Folder of sample packing lists")

# The label core: no window, so these link only Qt Core and Gui.
function(larkspan_add_label_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE larkspan_label GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

larkspan_add_label_test(field_template_tests field_template_test.cpp)
larkspan_add_label_test(csv_table_tests csv_table_test.cpp)
larkspan_add_label_test(packing_list_tests packing_list_test.cpp)
larkspan_add_label_test(sscc_tests sscc_test.cpp)
larkspan_add_label_test(carton_list_tests carton_list_test.cpp)
larkspan_add_label_test(untrusted_text_tests untrusted_text_test.cpp)
larkspan_add_label_test(mark_file_tests mark_file_test.cpp)
target_compile_definitions(packing_list_tests PRIVATE SAMPLES_DIR="${LARKSPAN_SAMPLES_DIR}")

# Spreadsheets through LibreOffice, from the import layer.
larkspan_add_label_test(spreadsheet_table_tests spreadsheet_table_test.cpp document_fixtures.cpp)
target_link_libraries(spreadsheet_table_tests PRIVATE larkspan_import)
target_compile_definitions(spreadsheet_table_tests PRIVATE SAMPLES_DIR="${LARKSPAN_SAMPLES_DIR}")

# Barcodes: libzint's own raster is what the symbols are compared with.
larkspan_add_label_test(barcode_tests barcode_test.cpp)
target_include_directories(barcode_tests PRIVATE ${ZINT_INCLUDE_DIR})
target_link_libraries(barcode_tests PRIVATE ${ZINT_LIBRARY})
