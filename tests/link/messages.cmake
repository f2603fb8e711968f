orvel_gtest(message_builder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_builder_test.cpp)
orvel_gtest(key_string_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_string_test.cpp)
