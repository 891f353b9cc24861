# Kiv::uikit_testing: the reset of the kit's and the toolkit's process-wide state between tests.
# A library of its own, so that an application linking Kiv::uikit cannot reset the kit by mistake;
# the kit's tests, benchmarks and fuzzers link it, and so may a host's test suite.
add_library(kiv_uikit_testing STATIC ${CMAKE_CURRENT_LIST_DIR}/KivStateReset.cpp)
add_library(Kiv::uikit_testing ALIAS kiv_uikit_testing)
target_link_libraries(kiv_uikit_testing PUBLIC kiv_uikit kiv_ui_testing PRIVATE $<BUILD_INTERFACE:kiv_warnings>)
