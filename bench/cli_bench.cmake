# larkspan-print as a whole process.
add_executable(larkspan_print_bench larkspan_print_bench.cpp)
target_link_libraries(larkspan_print_bench PRIVATE Qt6::Gui larkspan_bench_design larkspan_label)
target_compile_definitions(larkspan_print_bench PRIVATE LARKSPAN_PRINT_BINARY="$<TARGET_FILE:larkspan-print>")
add_dependencies(larkspan_print_bench larkspan-print)
