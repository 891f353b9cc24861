# sources of ui/layout
target_sources(kiv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Solver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutEngineStub.cpp)
