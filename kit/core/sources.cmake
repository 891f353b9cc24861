# sources of kit/core
target_sources(kiv_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KivVideoViewClass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivVideoViewClassRoomEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivVideoViewClassLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivVideoViewClassBottomActions.cpp)
