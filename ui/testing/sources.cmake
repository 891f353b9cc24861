# sources of ui/testing: the simulated finger is built into kiv_ui (the demo plays its touches
# with it); the resets of the toolkit's process-wide state are a library of their own
# (Kiv::ui_testing) that only test suites link.
target_sources(kiv_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Touch.cpp)
add_library(kiv_ui_testing STATIC ${CMAKE_CURRENT_LIST_DIR}/StateReset.cpp)
add_library(Kiv::ui_testing ALIAS kiv_ui_testing)
target_link_libraries(kiv_ui_testing PUBLIC kiv_ui PRIVATE $<BUILD_INTERFACE:kiv_warnings>)
