# The frame decoder against the line rate.
add_executable(frame_decoder_bench ${CMAKE_CURRENT_LIST_DIR}/frame_decoder_bench.cpp)
target_link_libraries(frame_decoder_bench PRIVATE orvel_core benchmark::benchmark)
