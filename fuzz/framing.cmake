# Arbitrary bytes through the frame decoder.
orvel_fuzz_target(frame_decoder_fuzz ${CMAKE_CURRENT_LIST_DIR}/frame_decoder_fuzz.cpp)
