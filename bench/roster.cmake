# Roster handlers on a room of 10 000: joins, departures and mute updates, panel open and closed.
kiv_bench(roster_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RosterBench.cpp ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp
  LIBS kiv_uikit kiv_uikit_testing)
