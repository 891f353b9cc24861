# The conferencing SDK interface: abstract classes, the player view and the backend factory.
target_sources(kiv_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KivPlayerView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivRtcFactory.cpp)
