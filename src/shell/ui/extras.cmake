# The developer test sheet and the list view base of the table windows.
target_sources(orvel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/test_sheet.h
  ${CMAKE_CURRENT_LIST_DIR}/test_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_view_base.h
  ${CMAKE_CURRENT_LIST_DIR}/list_view_base.cpp
)
