# sources of kit/settings
target_sources(kiv_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KivResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivSetting.cpp)
