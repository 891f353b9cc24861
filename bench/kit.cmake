# The kit at scale through the SDK test double: connection, roster bursts, mute updates, floor
# requests, chat store, opening and fling, rotation and one rendered frame (see bench/README.md).
# It needs the SDK test double, built with the tests.
if(TARGET kiv_test_support)
kiv_bench(kit_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/KitBench.cpp ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp
    LIBS kiv_uikit kiv_test_support)
  target_include_directories(kit_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
