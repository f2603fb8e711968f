# Packet framing: the frame codec and the PacketLink that owns both ports.
target_sources(orvel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frame_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packet_link.cpp
)
