# Libraries of the zor package. One call per library gives it its zor:: name (an alias in this
# build, an imported target for hosts of the installed package), hidden symbols, include paths that
# work in the build and in the installed tree, and its install and export rules:
#
#   zor_add_library(zor_geom SHARED SOURCES ${sources} HEADER_DIR ${CMAKE_CURRENT_SOURCE_DIR}
#     PUBLIC zor_math PRIVATE CGAL::CGAL DEPENDENCIES "OpenMesh CONFIG")
#
# The component is the name without "zor_" (find_package(zor COMPONENTS geom) and zor::geom).
# Headers of HEADER_DIR are the public ones and are installed; a private/ folder beside them is on
# the library's own include path only and never installed. DEPENDENCIES are the find_dependency()
# arguments a host needs for the PUBLIC links that are neither zor libraries nor Qt6 Core (which
# the package always finds). zor libraries linked PUBLIC (also later, with target_link_libraries) become required
# components of this one; zor_install_package() writes the package once every library is known.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZOR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zor)
set(ZOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zor)

# zor_add_library(<name> SHARED|INTERFACE [SOURCES <files...>] HEADER_DIR <dir>
#   [PUBLIC <targets...>] [PRIVATE <targets...>] [DEPENDENCIES <"package args">...])
# Without SOURCES a shared library is built from the *.cpp files of HEADER_DIR.
function(zor_add_library name kind)
  cmake_parse_arguments(L "" "HEADER_DIR" "SOURCES;PUBLIC;PRIVATE;DEPENDENCIES" ${ARGN})
  if(kind STREQUAL "INTERFACE")
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  else()
    if(NOT L_SOURCES)
      file(GLOB L_SOURCES CONFIGURE_DEPENDS ${L_HEADER_DIR}/*.cpp)
    endif()
    add_library(${name} ${kind} ${L_SOURCES})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  endif()
  zor_install_library(${name} HEADER_DIR ${L_HEADER_DIR} DEPENDENCIES ${L_DEPENDENCIES})
endfunction()

# zor_install_library(<target> HEADER_DIR <dir> [DEPENDENCIES <"package args">...])
# The packaging half of zor_add_library, for a target made with add_library().
function(zor_install_library target)
  cmake_parse_arguments(L "" "HEADER_DIR" "DEPENDENCIES" ${ARGN})
  if(NOT L_HEADER_DIR)
    message(FATAL_ERROR "zor_install_library(${target}): HEADER_DIR is missing")
  endif()
  string(REGEX REPLACE "^zor_" "" component ${target})
  get_target_property(kind ${target} TYPE)

  add_library(zor::${component} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${component})
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE
      $<BUILD_INTERFACE:${L_HEADER_DIR}> $<INSTALL_INTERFACE:${ZOR_INSTALL_INCLUDEDIR}>)
  else()
    target_include_directories(${target}
      PUBLIC $<BUILD_INTERFACE:${L_HEADER_DIR}> $<INSTALL_INTERFACE:${ZOR_INSTALL_INCLUDEDIR}>
      PRIVATE $<BUILD_INTERFACE:${L_HEADER_DIR}/private>)
    # Only what the export macros mark leaves the library; installed libraries find their zor
    # neighbours in their own folder.
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR}
      INSTALL_RPATH "$ORIGIN")
    # g++ gives exported template statics (Vector<float>::sDim) unique binding, which pins the
    # library in memory for good; plain weak symbols are shared just the same and let it unload.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  endif()

  install(TARGETS ${target} EXPORT ${target}_targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${L_HEADER_DIR}/ DESTINATION ${ZOR_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h" PATTERN "private" EXCLUDE)
  install(EXPORT ${target}_targets NAMESPACE zor:: FILE ${target}Targets.cmake
    DESTINATION ${ZOR_INSTALL_CMAKEDIR})

  set_property(GLOBAL APPEND PROPERTY ZOR_LIBRARIES ${target})
  set_property(TARGET ${target} PROPERTY ZOR_DEPENDENCIES "${L_DEPENDENCIES}")
endfunction()

# The zor libraries that <target> links PUBLIC (its interface), directly.
function(_zor_linked_libraries target out)
  get_property(libraries GLOBAL PROPERTY ZOR_LIBRARIES)
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  set(found "")
  foreach(link IN LISTS links)
    if(TARGET ${link})
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      if(link IN_LIST libraries)
        list(APPEND found ${link})
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zorConfig.cmake and its version file, from every library made above. Call once, at the end of
# the top-level CMakeLists.txt.
function(zor_install_package)
  get_property(libraries GLOBAL PROPERTY ZOR_LIBRARIES)
  # Components in an order where each comes after those it needs, each with all it needs.
  set(ordered "")
  set(pending ${libraries})
  while(pending)
    set(progress FALSE)
    foreach(target IN LISTS pending)
      _zor_linked_libraries(${target} direct)
      set(ready TRUE)
      set(closure "")
      foreach(dep IN LISTS direct)
        if(NOT dep IN_LIST ordered)
          set(ready FALSE)
        else()
          list(APPEND closure ${dep} ${closure_${dep}})
        endif()
      endforeach()
      if(ready)
        list(REMOVE_DUPLICATES closure)
        set(closure_${target} ${closure})
        list(APPEND ordered ${target})
        list(REMOVE_ITEM pending ${target})
        set(progress TRUE)
      endif()
    endforeach()
    if(NOT progress)
      message(FATAL_ERROR "zor libraries link each other in a circle: ${pending}")
    endif()
  endwhile()

  set(table "")
  set(components "")
  foreach(target IN LISTS ordered)
    string(REGEX REPLACE "^zor_" "" component ${target})
    list(APPEND components ${component})
    set(requires "")
    foreach(dep IN LISTS closure_${target})
      string(REGEX REPLACE "^zor_" "" dep ${dep})
      list(APPEND requires ${dep})
    endforeach()
    get_property(packages TARGET ${target} PROPERTY ZOR_DEPENDENCIES)
    string(APPEND table "set(_zor_requires_${component} ${requires})\n")
    string(APPEND table "set(_zor_packages_${component}")
    foreach(package IN LISTS packages)
      string(APPEND table " \"${package}\"")
    endforeach()
    string(APPEND table ")\n")
  endforeach()
  set(ZOR_COMPONENT_TABLE "set(_zor_components ${components})\n${table}")

  set(dir ${PROJECT_BINARY_DIR}/package)
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zorConfig.cmake.in
    ${dir}/zorConfig.cmake INSTALL_DESTINATION ${ZOR_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${dir}/zorConfigVersion.cmake COMPATIBILITY SameMajorVersion)
  install(FILES ${dir}/zorConfig.cmake ${dir}/zorConfigVersion.cmake DESTINATION ${ZOR_INSTALL_CMAKEDIR})
endfunction()
