# `cpack -G DEB` in the build folder: a Debian package of the install tree (static libraries,
# headers, CMake and pkg-config files, the images and scenarios, kiv-demo when it is built).
# Configure the build with -DCMAKE_INSTALL_PREFIX=/usr so that the package installs where the
# build looks (the kit also finds its data relative to the running program).
set(CPACK_PACKAGE_NAME kivuikit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kiv UIKit")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Drop-in video-call UI kit (C++20, static libraries) with a simulated conference")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kiv UIKit maintainers <maintainers@kiv.invalid>")
# What a host needs to build against the kit and to run it (DejaVu Sans is the kit's font).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libcairo2-dev, libpango1.0-dev, libspdlog-dev, nlohmann-json3-dev, fonts-dejavu-core")
# kiv-demo and kiv-janus-party with the Janus backend load libsoup and GStreamer's WebRTC
# (webrtcbin, its DTLS and SCTP elements, libnice); the server itself is a recommendation.
if(TARGET kiv-janus-party)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsoup-3.0-0, libgstreamer1.0-0, libgstreamer-plugins-base1.0-0, "
    "libgstreamer-plugins-bad1.0-0, gstreamer1.0-plugins-bad, gstreamer1.0-nice")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "janus, iproute2, openssl")
endif()
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
