kiv_bench(table_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TableBench.cpp LIBS kiv_ui kiv_ui_testing)
