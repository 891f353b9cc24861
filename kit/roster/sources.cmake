# sources of kit/roster
target_sources(kiv_uikit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KivVideoViewClassRoster.cpp)
