larkspan_add_test(about_tests about_test.cpp)
larkspan_add_test(e2e_about_tests e2e_about_test.cpp)
larkspan_add_test(install_tests install_test.cpp)
target_compile_definitions(install_tests PRIVATE
  LARKSPAN_BUILD_DIR="${PROJECT_BINARY_DIR}" CMAKE_COMMAND_PATH="${CMAKE_COMMAND}")
add_dependencies(install_tests larkspan_menu_icons)
larkspan_add_test(saved_settings_tests saved_settings_test.cpp)
larkspan_add_test(more_settings_tests more_settings_test.cpp)
larkspan_add_test(remembered_settings_tests remembered_settings_test.cpp)
# A person sets the number's format, prints, and finds it all at the next start.
larkspan_add_test(e2e_more_settings_tests e2e_more_settings_test.cpp)
target_link_libraries(e2e_more_settings_tests PRIVATE larkspan_print_test_support)
# The Debian package: built with cpack, installed with apt (as root), started.
larkspan_add_test(package_tests package_test.cpp)
target_compile_definitions(package_tests PRIVATE LARKSPAN_BUILD_DIR="${PROJECT_BINARY_DIR}"
  CMAKE_COMMAND_PATH="${CMAKE_COMMAND}" CPACK_COMMAND_PATH="${CMAKE_CPACK_COMMAND}")
add_dependencies(package_tests larkspan_menu_icons)
set_tests_properties(package_tests PROPERTIES TIMEOUT 900)
# Typing a number into the range lists.
larkspan_add_test(typed_range_tests typed_range_test.cpp)
# Where the file dialogs open and the PDF file the print dialog proposes.
larkspan_add_test(file_folders_tests file_folders_test.cpp)
target_link_libraries(file_folders_tests PRIVATE larkspan_print_test_support)
# 整页预览 against the printed sheets, the refusals it shares with 打印, and a roll's page size.
larkspan_add_test(sheet_preview_tests sheet_preview_test.cpp)
target_link_libraries(sheet_preview_tests PRIVATE larkspan_print_test_support)
# The line beside 打印 and the names of the PDF files proposed.
larkspan_add_test(print_status_tests print_status_test.cpp)
# The question before a changed mark is dropped: quitting, opening another, a new one.
larkspan_add_test(unsaved_mark_tests unsaved_mark_test.cpp)
# 新建空白唛头 (blank or from a shipped template) and Ctrl+S.
larkspan_add_test(new_mark_tests new_mark_test.cpp)
