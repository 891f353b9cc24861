# Installing the kit. The package has a core and components:
#   find_package(KivUIKit CONFIG REQUIRED)                     Kiv::uikit (with Kiv::sdk, Kiv::ui)
#   find_package(KivUIKit CONFIG REQUIRED COMPONENTS sim)      + Kiv::sim, a backend
#   find_package(KivUIKit CONFIG REQUIRED COMPONENTS testing)  + Kiv::uikit_testing (Kiv::ui_testing)
# and the same parts for pkg-config: kivuikit, kivuikit-sim, kivuikit-testing. A backend beside
# sim/ is installed the same way: kiv_package_component(<name> TARGETS <target> HEADERS <folder>
# [CONFIG <template>] [REQUIRES <pkg-config modules>] [PKGCONFIG_VARIABLES name=value...]).
include(CMakePackageConfigHelpers)

set(KIV_PACKAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KivUIKit)
set(KIV_PACKAGE_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installs `targets` into the export set `export` with the export names Kiv::<name without kiv_>.
function(kiv_install_targets export)
  foreach(target ${ARGN})
    string(REGEX REPLACE "^kiv_" "" name ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  endforeach()
  install(TARGETS ${ARGN} EXPORT ${export}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kiv)
endfunction()

# Installs the headers of `folder` (relative to the source tree) under include/kiv/<folder>.
function(kiv_install_headers)
  foreach(folder ${ARGN})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kiv/${folder}
      FILES_MATCHING PATTERN "*.h")
  endforeach()
endfunction()

# Writes and installs <pc-name>.pc: the static libraries `libs` (in link order), the pkg-config
# modules it requires, the headers' folder. The file finds its prefix from where it lies, so an
# install tree that is moved keeps working; `resourcedir` names the kit's data folder, and each
# VARIABLES entry "name=value" adds a variable (${resourcedir} may be used in the value).
function(kiv_install_pkgconfig pc_name)
  cmake_parse_arguments(PC "" "DESCRIPTION" "LIBS;REQUIRES;VARIABLES" ${ARGN})
  file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_PREFIX}/${KIV_PACKAGE_PKGCONFIG_DIR} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(pc_libs "")
  foreach(lib ${PC_LIBS})
    string(APPEND pc_libs " -l${lib}")
  endforeach()
  string(REPLACE ";" " " pc_requires "${PC_REQUIRES}")
  set(pc_variables "")
  foreach(variable ${PC_VARIABLES})
    string(APPEND pc_variables "${variable}\n")
  endforeach()
  set(pc_description "${PC_DESCRIPTION}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kivuikit.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${pc_name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${pc_name}.pc DESTINATION ${KIV_PACKAGE_PKGCONFIG_DIR})
endfunction()

# The core: Kiv::ui, Kiv::sdk, Kiv::uikit, in KivUIKitConfig.cmake.
function(kiv_package_core)
  cmake_parse_arguments(CORE "" "" "TARGETS;HEADERS;LIBS;REQUIRES" ${ARGN})
  kiv_install_targets(KivUIKitTargets ${CORE_TARGETS})
  kiv_install_headers(${CORE_HEADERS})
  install(EXPORT KivUIKitTargets NAMESPACE Kiv:: DESTINATION ${KIV_PACKAGE_CMAKE_DIR})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KivUIKitConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/KivUIKitConfig.cmake
    INSTALL_DESTINATION ${KIV_PACKAGE_CMAKE_DIR}
    PATH_VARS KIV_INSTALL_DATADIR)
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KivUIKitConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KivUIKitConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/KivUIKitConfigVersion.cmake
    DESTINATION ${KIV_PACKAGE_CMAKE_DIR})
  kiv_install_pkgconfig(kivuikit DESCRIPTION "Kiv UIKit: a drop-in video-call UI kit"
    LIBS ${CORE_LIBS} REQUIRES ${CORE_REQUIRES})
endfunction()

# A component: its targets in their own export set, loaded by
# find_package(KivUIKit COMPONENTS <name>) from KivUIKit-<name>.cmake. CONFIG names a template
# (configured with @ONLY) that includes KivUIKit-<name>-targets.cmake itself and may find
# dependencies before and set variables after; without it the component just loads its targets.
function(kiv_package_component name)
  cmake_parse_arguments(C "" "CONFIG;DESCRIPTION" "TARGETS;HEADERS;LIBS;REQUIRES;PKGCONFIG_VARIABLES" ${ARGN})
  kiv_install_targets(KivUIKit-${name}-targets ${C_TARGETS})
  kiv_install_headers(${C_HEADERS})
  install(EXPORT KivUIKit-${name}-targets NAMESPACE Kiv:: DESTINATION ${KIV_PACKAGE_CMAKE_DIR})
  set(config ${CMAKE_CURRENT_BINARY_DIR}/KivUIKit-${name}.cmake)
  if(C_CONFIG)
    configure_file(${C_CONFIG} ${config} @ONLY)
  else()
    file(WRITE ${config} "include(\"\${CMAKE_CURRENT_LIST_DIR}/KivUIKit-${name}-targets.cmake\")\n")
  endif()
  install(FILES ${config} DESTINATION ${KIV_PACKAGE_CMAKE_DIR})
  kiv_install_pkgconfig(kivuikit-${name} DESCRIPTION "${C_DESCRIPTION}" LIBS ${C_LIBS} REQUIRES kivuikit ${C_REQUIRES}
    VARIABLES ${C_PKGCONFIG_VARIABLES})
endfunction()
