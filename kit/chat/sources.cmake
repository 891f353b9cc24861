# sources of kit/chat
target_sources(kiv_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KivVideoViewClassChat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivChatViewListView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivSenderMessageTableViewCell.cpp)
