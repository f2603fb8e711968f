# Outgoing command messages and key strings.
target_sources(orvel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/message_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_string.cpp)
