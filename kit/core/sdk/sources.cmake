# The conferencing SDK interface: abstract classes, the player view and the backend factory. A
# target of its own, so that backends (sim/, the real-server backend) link the interface only.
add_library(kiv_sdk STATIC)
add_library(Kiv::sdk ALIAS kiv_sdk)
target_sources(kiv_sdk PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KivPayloadReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivPlayerView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivRtcFactory.cpp)
target_include_directories(kiv_sdk PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kiv>)
target_link_libraries(kiv_sdk PUBLIC kiv_ui nlohmann_json::nlohmann_json
  PRIVATE $<BUILD_INTERFACE:kiv_warnings>)
