# Frame codec and PacketLink.
orvel_gtest(frame_codec_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_codec_test.cpp)
