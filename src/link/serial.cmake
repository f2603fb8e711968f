# Serial port, its stored settings and the port settings dialog.
target_sources(orvel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/serial_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_settings.cpp
)
target_sources(orvel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ui/port_settings_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/ui/port_settings_dialog.cpp
)
