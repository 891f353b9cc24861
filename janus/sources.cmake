target_sources(kiv_janus PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JanusRoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JanusRtc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JanusStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivJanus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetLoop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeerLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Signalling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Token.cpp)
