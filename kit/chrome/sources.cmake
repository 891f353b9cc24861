# sources of kit/chrome
target_sources(kiv_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KivOptionBarRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivOptionBarView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivBottomOptionView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivTopOptionView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivLoaderView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivToastView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivAudioMediaListView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivAudioMediaTableViewCell.cpp)
