# sources of kit/floor
target_sources(kiv_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KivVideoViewClassFloor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivrequestPopOverView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivRequestTableViewCell.cpp)
