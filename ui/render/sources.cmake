# sources of ui/render
target_sources(kiv_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Renderer.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameRenderer.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/ContactSheet.cpp ${CMAKE_CURRENT_LIST_DIR}/RasterPool.cpp)
