# kiv-simulator's frames and its idle cost: one frame of the busiest call screen at the window's
# scale (drawn, and drawn and shown in a window on a virtual display), an animation frame, and
# the CPU an idle window costs over 10 s. Needs SDL2, and Xvfb at run time.
if(TARGET kiv_simulator_lib AND TARGET kiv_simulator_testing)
  kiv_bench(simulator_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimulatorBench.cpp
    LIBS kiv_simulator_lib kiv_simulator_testing kiv_uikit_testing)
  target_include_directories(simulator_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
