pkg_check_modules(POPPLER_QT6 REQUIRED IMPORTED_TARGET poppler-qt6)

add_library(larkspan_print_test_support STATIC print_support.cpp print_support.h)
target_link_libraries(larkspan_print_test_support PUBLIC larkspan_test_support PkgConfig::POPPLER_QT6)

larkspan_add_test(print_tests print_test.cpp)
target_link_libraries(print_tests PRIVATE larkspan_print_test_support)

# A long PDF job drawn on several threads and joined into one file.
larkspan_add_test(pdf_join_tests pdf_join_test.cpp)
target_link_libraries(pdf_join_tests PRIVATE larkspan_print_test_support)

# Prints through a private CUPS scheduler with a cups-pdf queue (needs root).
add_library(larkspan_private_cups STATIC private_cups.cpp private_cups.h)
target_link_libraries(larkspan_private_cups PUBLIC Qt6::Core)
larkspan_add_test(print_cups_tests print_cups_test.cpp)
target_link_libraries(print_cups_tests PRIVATE larkspan_print_test_support larkspan_private_cups)

# The real program under Xvfb printing to the private scheduler's cups-pdf queue.
larkspan_add_test(e2e_print_tests print_e2e_test.cpp)
target_link_libraries(e2e_print_tests PRIVATE larkspan_print_test_support larkspan_private_cups)

# Typing the range into the real program and printing it to the cups-pdf queue.
larkspan_add_test(e2e_typed_range_tests e2e_typed_range_test.cpp)
target_link_libraries(e2e_typed_range_tests PRIVATE larkspan_print_test_support larkspan_private_cups)

# The label's elements in the window: 标签内容, selection and drag, mark files, printing texts.
larkspan_add_test(label_content_tests label_content_test.cpp)
target_link_libraries(label_content_tests PRIVATE larkspan_print_test_support)

# A mark file with texts and a packing list, opened, dragged, stepped and
# printed in the real program.
larkspan_add_test(e2e_marks_tests e2e_marks_test.cpp)
target_link_libraries(e2e_marks_tests PRIVATE larkspan_print_command_support larkspan_private_cups)

# A blank label with a box and a numbering text, built and saved in the real program.
larkspan_add_test(e2e_blank_mark_tests e2e_blank_mark_test.cpp)
target_link_libraries(e2e_blank_mark_tests PRIVATE larkspan_print_test_support)

# The packing list's columns in 标签内容 and 条码, a field without a column in
# red and in the preview, and the carton column chosen, saved and printed.
larkspan_add_test(carton_columns_tests carton_columns_test.cpp)
target_link_libraries(carton_columns_tests PRIVATE larkspan_print_command_support)

# A field clicked in from a list headed "C/NO." in the real program, printed.
larkspan_add_test(e2e_columns_tests e2e_columns_test.cpp)
target_link_libraries(e2e_columns_tests PRIVATE larkspan_print_command_support)

# A roll mark printed from the real program through Qt's real print dialog:
# into its PDF file, to the cups-pdf queue and in ZPL to a raw queue, each on
# the mark's paper; 整页预览 on every kind of element.
larkspan_add_test(e2e_mark_paper_tests e2e_mark_paper_test.cpp raw_printer.cpp raw_printer.h)
target_link_libraries(e2e_mark_paper_tests PRIVATE larkspan_print_test_support larkspan_private_cups)

# 打印记录 beside the window: reprints that keep their SSCCs, new SSCCs with
# the old ones void, the CSV export; 更多设置's shared ledger.
larkspan_add_test(print_log_tests print_log_test.cpp)
target_link_libraries(print_log_tests PRIVATE larkspan_print_test_support)
