add_executable(import_bench import_bench.cpp)
target_link_libraries(import_bench PRIVATE larkspan_import larkspan_bench_support)
# The bench writes its 16-bit PNG with libpng, row by row.
find_package(PNG REQUIRED)
target_link_libraries(import_bench PRIVATE PNG::PNG)

# Packing lists at and past their limits: 200,000 columns, 100,000 rows, 64 MB of one line.
add_executable(list_bench list_bench.cpp)
target_link_libraries(list_bench PRIVATE larkspan_import larkspan_label larkspan_bench_support)
