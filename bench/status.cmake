# Station and CO database writes during a download, batched and unbatched,
# against SQLite's raw insert rate.
add_executable(table_write_bench ${CMAKE_CURRENT_LIST_DIR}/table_write_bench.cpp)
target_link_libraries(table_write_bench PRIVATE orvel_core orvel_fakes benchmark::benchmark)
