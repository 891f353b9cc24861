# Video tiles drawn by the damage-tracking renderer at the display's rate while their pictures
# come at 15 a second: tiles that give a content version against tiles that do not.
if(TARGET kiv_janus)
  kiv_bench(video_tile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoTileBench.cpp LIBS kiv_janus)
endif()
