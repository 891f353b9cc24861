# Live media over the Janus backend: receiving 1, 4 and 9 publishers at 640x360 / 15 fps (CPU per
# stream, the main thread's time per frame, glass-to-glass latency). It starts its own server
# with the harness (root, like the Janus tests) and its publishers as child processes.
if(TARGET kiv_janus AND TARGET kiv_janus_test_support)
  kiv_bench(media_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/MediaBench.cpp LIBS kiv_janus_test_support)
  target_compile_definitions(media_bench PRIVATE KIV_JANUS_HARNESS="${KIV_JANUS_HARNESS}")
endif()
