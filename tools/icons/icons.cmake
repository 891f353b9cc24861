# kiv-make-icons: draws the kit's PNG images. The generated files are committed under
# resources/Kiv_UIKit_iOS.framework, so a normal build never runs it; build the
# `kiv-regenerate-icons` target after changing the artwork.
if(NOT TARGET kiv-make-icons)
  add_executable(kiv-make-icons ${CMAKE_CURRENT_LIST_DIR}/make_icons.cpp)
  target_link_libraries(kiv-make-icons PRIVATE PkgConfig::KIV_CAIRO kiv_warnings)
  add_custom_target(kiv-regenerate-icons
    COMMAND kiv-make-icons ${PROJECT_SOURCE_DIR}/resources/Kiv_UIKit_iOS.framework
    DEPENDS kiv-make-icons
    COMMENT "Drawing the kit's images into resources/Kiv_UIKit_iOS.framework")
endif()
