kiv_bench(kiv_render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderBench.cpp LIBS kiv_ui)
