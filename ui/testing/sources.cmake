# sources of ui/testing: test support (a simulated finger) built into kiv_ui
target_sources(kiv_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Touch.cpp)
