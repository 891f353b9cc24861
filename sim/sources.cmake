target_sources(kiv_sim PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KivSim.cpp)
