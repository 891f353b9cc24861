# sources of kit/roster
target_sources(kiv_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KivVideoViewClassRoster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivRosterTableViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivParticipantTableViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivModeratorTableViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivParticipantListView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivRosterRows.cpp)
