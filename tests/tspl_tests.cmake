# TSPL for label printers, read back by a TSPL reader of the tests' own
# (tspl_reader.h) that draws barcodes anew (Code 128 from its characters, QR
# and Data Matrix with libzint), and zbarimg.
add_library(larkspan_tspl_reader STATIC tspl_reader.cpp tspl_reader.h)
target_include_directories(larkspan_tspl_reader PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${ZINT_INCLUDE_DIR})
target_link_libraries(larkspan_tspl_reader PUBLIC Qt6::Gui PRIVATE ${ZINT_LIBRARY})

larkspan_add_test(tspl_tests tspl_output_test.cpp)
target_link_libraries(tspl_tests PRIVATE larkspan_tspl_reader larkspan_zpl_render_support larkspan_print_test_support)
set_tests_properties(tspl_tests PROPERTIES TIMEOUT 600)

# larkspan-print writing TSPL and sending it raw to a private scheduler's queue.
larkspan_add_test(larkspan_print_tspl_tests larkspan_print_tspl_test.cpp raw_printer.cpp raw_printer.h)
target_link_libraries(larkspan_print_tspl_tests PRIVATE larkspan_tspl_reader larkspan_print_command_support
  larkspan_zpl_render_support larkspan_private_cups)
set_tests_properties(larkspan_print_tspl_tests PROPERTIES TIMEOUT 600)

# The window's print in TSPL, chosen in 更多设置 and printed to a file.
larkspan_add_test(window_tspl_tests window_tspl_test.cpp)
target_link_libraries(window_tspl_tests PRIVATE larkspan_tspl_reader larkspan_print_command_support
  larkspan_zpl_render_support larkspan_print_test_support)
set_tests_properties(window_tspl_tests PROPERTIES TIMEOUT 600)
