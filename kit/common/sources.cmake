# sources of kit/common: what the bars, the panels and the call view share
target_sources(kiv_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Anchor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivInitials.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivPanelTransition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KivPanelView.cpp)
