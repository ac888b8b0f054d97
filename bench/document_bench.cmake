# Document import against LibreOffice's own conversion.
add_executable(document_bench document_bench.cpp)
target_link_libraries(document_bench PRIVATE larkspan_app larkspan_bench_support)
