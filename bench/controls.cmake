# Text measuring with Pango through the layout cache.
kiv_bench(text_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextBench.cpp LIBS kiv_ui)
