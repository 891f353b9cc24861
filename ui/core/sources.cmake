# sources of ui/core
target_sources(kiv_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Log.cpp)
