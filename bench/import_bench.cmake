add_executable(import_bench import_bench.cpp)
target_link_libraries(import_bench PRIVATE larkspan_import larkspan_bench_support)
# The bench writes its 16-bit PNG with libpng, row by row.
find_package(PNG REQUIRED)
target_link_libraries(import_bench PRIVATE PNG::PNG)
