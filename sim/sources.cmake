# The simulated conference library.
target_sources(kiv_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Conference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivSim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scenario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimRoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimRtc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalkerView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Token.cpp)
