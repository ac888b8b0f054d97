# larkspan-print as a whole process.
add_library(larkspan_process_figures STATIC process_figures.cpp process_figures.h)
target_include_directories(larkspan_process_figures PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(larkspan_process_figures PUBLIC Qt6::Core)
target_compile_definitions(larkspan_process_figures PRIVATE LARKSPAN_PRINT_BINARY="$<TARGET_FILE:larkspan-print>")
add_dependencies(larkspan_process_figures larkspan-print)

add_executable(larkspan_print_bench larkspan_print_bench.cpp)
target_link_libraries(larkspan_print_bench PRIVATE Qt6::Gui larkspan_bench_design larkspan_label larkspan_process_figures)

# Barcodes: 100,000 labels with a Code 128 and a QR code each.
add_executable(barcode_bench barcode_bench.cpp)
target_link_libraries(barcode_bench PRIVATE Qt6::Gui larkspan_bench_design larkspan_label larkspan_process_figures)

# A blank roll label of drawn elements: 100,000 labels with a logo each.
add_executable(blank_label_bench blank_label_bench.cpp)
target_link_libraries(blank_label_bench PRIVATE Qt6::Gui larkspan_label larkspan_process_figures)
target_compile_definitions(blank_label_bench PRIVATE LARKSPAN_PRINT_BINARY="$<TARGET_FILE:larkspan-print>")

# ZPL for a thermal label printer: 1,000 labels, and the print system's own
# Zebra route for 20 of them.
add_executable(zpl_bench zpl_bench.cpp)
target_link_libraries(zpl_bench PRIVATE Qt6::Gui larkspan_bench_design larkspan_import larkspan_label larkspan_process_figures)

# Ledger SSCCs beside a plain Code 128 of the carton: 10,000 labels.
add_executable(sscc_run_bench sscc_run_bench.cpp)
target_link_libraries(sscc_run_bench PRIVATE larkspan_label larkspan_process_figures)
# TSPL against ZPL, the two writers side by side on the ZPL benchmark's mark.
add_executable(tspl_bench tspl_bench.cpp)
target_link_libraries(tspl_bench PRIVATE Qt6::Gui larkspan_bench_design larkspan_label)
