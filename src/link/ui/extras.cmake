# Trace windows of the link layer.
target_sources(orvel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/trace_window.h
  ${CMAKE_CURRENT_LIST_DIR}/trace_window.cpp
)
