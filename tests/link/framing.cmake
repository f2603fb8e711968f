# Frame codec and PacketLink.
orvel_gtest(frame_codec_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_codec_test.cpp)
# PacketLink on fake time and on pseudo-terminals; one real-time case runs
# the Qt timer service under a Qt event loop.
orvel_gtest(packet_link_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/packet_link_test.cpp
            LIBS orvel_qtcore orvel_test_support)
