# larkspan-print run as a child process, as a script runs it.
add_library(larkspan_print_command_support STATIC print_command_runner.cpp print_command_runner.h
  print_command_support.cpp print_command_support.h)
target_link_libraries(larkspan_print_command_support PUBLIC larkspan_print_test_support larkspan_cli)
target_compile_definitions(larkspan_print_command_support PUBLIC LARKSPAN_PRINT_BINARY="$<TARGET_FILE:larkspan-print>")
add_dependencies(larkspan_print_command_support larkspan-print)

larkspan_add_test(larkspan_print_tests larkspan_print_test.cpp)
target_link_libraries(larkspan_print_tests PRIVATE larkspan_print_command_support)
target_compile_definitions(larkspan_print_tests PRIVATE
  LARKSPAN_BUILD_DIR="${PROJECT_BINARY_DIR}" CMAKE_COMMAND_PATH="${CMAKE_COMMAND}")
# The install step installs everything that is built.
add_dependencies(larkspan_print_tests larkspan_print_manual larkspan_menu_icons)
set_tests_properties(larkspan_print_tests PROPERTIES TIMEOUT 900)

# Printing to the cups-pdf queue of a private scheduler (needs root).
larkspan_add_test(larkspan_print_marks_tests larkspan_print_marks_test.cpp)
target_link_libraries(larkspan_print_marks_tests PRIVATE larkspan_print_command_support)

larkspan_add_test(larkspan_print_stock_tests larkspan_print_stock_test.cpp)
target_link_libraries(larkspan_print_stock_tests PRIVATE larkspan_print_command_support)

larkspan_add_test(larkspan_print_cups_tests larkspan_print_cups_test.cpp)
target_link_libraries(larkspan_print_cups_tests PRIVATE larkspan_print_command_support larkspan_private_cups)

# A document design converted by LibreOffice.
larkspan_add_test(larkspan_print_document_tests larkspan_print_document_test.cpp)
target_link_libraries(larkspan_print_document_tests PRIVATE larkspan_print_command_support)
target_compile_definitions(larkspan_print_document_tests PRIVATE LARKSPAN_TEST_DOCUMENTS="${CMAKE_CURRENT_SOURCE_DIR}/documents")
set_tests_properties(larkspan_print_document_tests PROPERTIES TIMEOUT 600)

# Barcodes printed to PDF, rasterised by pdftoppm and read back by zbarimg.
larkspan_add_test(larkspan_print_barcode_tests larkspan_print_barcode_test.cpp)
target_link_libraries(larkspan_print_barcode_tests PRIVATE larkspan_print_command_support)

# Packing lists and documents from strangers, and runs cut short: what is
# refused, what is left out, and that nothing is left behind.
larkspan_add_test(larkspan_print_untrusted_tests larkspan_print_untrusted_test.cpp)
target_link_libraries(larkspan_print_untrusted_tests PRIVATE larkspan_print_command_support)
set_tests_properties(larkspan_print_untrusted_tests PROPERTIES TIMEOUT 900)

# The one refusal: the window's print and larkspan-print's job decide alike.
larkspan_add_test(job_refusal_tests job_refusal_test.cpp)
target_link_libraries(job_refusal_tests PRIVATE larkspan_print_command_support)

# The shipment ledger: SSCC serials per order and carton, the journal, runs
# at once on SQLite and two stations on a PostgreSQL server the test starts.
larkspan_add_test(larkspan_print_ledger_tests larkspan_print_ledger_test.cpp)
target_link_libraries(larkspan_print_ledger_tests PRIVATE larkspan_print_command_support Qt6::Sql)
set_tests_properties(larkspan_print_ledger_tests PROPERTIES TIMEOUT 900)

# The shipped templates, printed by path from the build folder's data folder.
larkspan_add_test(template_print_tests template_print_test.cpp)
target_link_libraries(template_print_tests PRIVATE larkspan_print_command_support)
target_compile_definitions(template_print_tests PRIVATE
  LARKSPAN_TEMPLATES_DIR="${PROJECT_BINARY_DIR}/share/larkspan/templates")
