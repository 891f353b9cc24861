# Response times of the conference as a phone sees them (join, a remote mute, a message) at 2, 10
# and 50 participants, on a Janus server (root, for its network namespace) and on the simulated
# conference (see bench/README.md).
if(TARGET kiv_janus_local)
  kiv_bench(conference_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConferenceBench.cpp
    LIBS kiv_janus_local kiv_sim kiv_uikit_testing)
  target_include_directories(conference_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
