# sources of kit/menu
target_sources(kiv_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KivVideoViewClassMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivMenuView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivMenuTableViewCell.cpp)
