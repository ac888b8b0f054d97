# TSPL for label printers, read back by a TSPL reader of the tests' own
# (tspl_reader.h) that draws barcodes anew (Code 128 from its characters, QR
# and Data Matrix with libzint), and zbarimg.
add_library(larkspan_tspl_reader STATIC tspl_reader.cpp tspl_reader.h)
target_include_directories(larkspan_tspl_reader PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${ZINT_INCLUDE_DIR})
target_link_libraries(larkspan_tspl_reader PUBLIC Qt6::Gui PRIVATE ${ZINT_LIBRARY})

larkspan_add_test(tspl_tests tspl_output_test.cpp)
target_link_libraries(tspl_tests PRIVATE larkspan_tspl_reader larkspan_zpl_render_support larkspan_print_test_support)
set_tests_properties(tspl_tests PROPERTIES TIMEOUT 600)
