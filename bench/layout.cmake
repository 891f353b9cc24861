kiv_bench(layout_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/LayoutBench.cpp LIBS kiv_ui kiv_ui_testing)
