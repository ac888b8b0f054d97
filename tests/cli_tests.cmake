# larkspan-print run as a child process, as a script runs it.
add_library(larkspan_print_command_runner STATIC print_command_runner.cpp print_command_runner.h)
target_include_directories(larkspan_print_command_runner PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(larkspan_print_command_runner PUBLIC Qt6::Core)
target_compile_definitions(larkspan_print_command_runner PUBLIC LARKSPAN_PRINT_BINARY="$<TARGET_FILE:larkspan-print>")
add_dependencies(larkspan_print_command_runner larkspan-print)

larkspan_add_test(larkspan_print_tests larkspan_print_test.cpp)
target_link_libraries(larkspan_print_tests PRIVATE larkspan_print_test_support larkspan_print_command_runner larkspan_cli)
target_compile_definitions(larkspan_print_tests PRIVATE
  LARKSPAN_BUILD_DIR="${PROJECT_BINARY_DIR}" CMAKE_COMMAND_PATH="${CMAKE_COMMAND}")
# The install step installs everything that is built.
add_dependencies(larkspan_print_tests larkspan_print_manual larkspan_menu_icons)
set_tests_properties(larkspan_print_tests PROPERTIES TIMEOUT 900)
