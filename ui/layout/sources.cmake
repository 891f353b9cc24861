# sources of ui/layout
target_sources(kiv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Solver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnchorTerms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutComponents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutPass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Constraint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutAnchor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewLayout.cpp)
