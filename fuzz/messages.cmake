orvel_fuzz_target(key_string_fuzz ${CMAKE_CURRENT_LIST_DIR}/key_string_fuzz.cpp)
