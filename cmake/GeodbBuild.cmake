# Shared build rules: warnings, floating-point discipline, sanitizers and the
# helpers every folder's CMakeLists.txt uses.

# A compiler cache, when the machine has one, makes rebuilds of unchanged
# sources cheap; the build never needs it.
find_program(GEODB_CCACHE ccache)
if(GEODB_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${GEODB_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${GEODB_CCACHE})
endif()

add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
# Every test program links the plug-in's libraries with their debug
# information; compressed in objects and in what is linked, the release and
# sanitizer builds together fit a small disk.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-gz GEODB_HAVE_GZ)
if(GEODB_HAVE_GZ)
  add_compile_options(-gz)
endif()
add_link_options(-Wl,--compress-debug-sections=zlib)

# The libraries stand in for separately shipped ones, but nothing replaces
# a function of one of them at run time: a call inside a library goes
# straight to its own definition (no PLT, and the compiler may inline it),
# and the loader has no symbol to look up for it.  The sanitizer build, which
# checks behaviour rather than speed, keeps the default binding.
if(NOT GEODB_SANITIZE)
  add_compile_options(-fno-semantic-interposition)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:-Bsymbolic-functions>"
                   "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>:LINKER:-Bsymbolic-functions>")
endif()

if(GEODB_SANITIZE)
  set(_geodb_san -fsanitize=address,undefined -fsanitize=float-cast-overflow
                 -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_geodb_san})
  add_link_options(${_geodb_san})
endif()

find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

# Adds each named folder that holds a CMakeLists.txt.
function(geodb_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every immediate sub-folder that holds a CMakeLists.txt, in name order.
function(geodb_add_all_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# geodb_add_test(NAME name LABEL label SOURCES ... LIBS ...)
# One GoogleTest program; each of its tests is registered with ctest under
# the label of the folder it tests (ctest -L com, -L core, ...).
function(geodb_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # geodb_test_main checks after every test that no COM object, host feature
  # or host geometry is left alive.
  if(TARGET geodb_test_main)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} geodb_test_main GTest::gtest)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  # The class registry file and the modules the stand-ins load on first use
  # are no link dependency: build them with every test program, so that a
  # test program built on its own finds them.
  foreach(loaded com_class_registry ao_engine_media orx_host_images)
    if(TARGET ${loaded})
      add_dependencies(${T_NAME} ${loaded})
    endif()
  endforeach()
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${T_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()

# geodb_glob_library(NAME name KIND SHARED|STATIC INCLUDE_ROOT dir [RECURSE] LIBS ...)
# A library made of every .cpp file of the current folder, so that several
# people can add files to one folder without editing this list.  Without any
# source yet it is an interface library that only carries the include root.
function(geodb_glob_library)
  cmake_parse_arguments(L "RECURSE" "NAME;KIND;INCLUDE_ROOT" "LIBS" ${ARGN})
  if(L_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(sources)
    add_library(${L_NAME} ${L_KIND} ${sources})
    target_include_directories(${L_NAME} PUBLIC ${L_INCLUDE_ROOT})
    geodb_link_if_present(${L_NAME} PUBLIC ${L_LIBS})
  else()
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${L_INCLUDE_ROOT})
    geodb_link_if_present(${L_NAME} INTERFACE ${L_LIBS})
  endif()
endfunction()

# Links the named targets that exist; names that are not targets (yet) are
# skipped, names with "::" or starting with "-" are passed on as they are.
function(geodb_link_if_present target scope)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib} OR lib MATCHES "::" OR lib MATCHES "^-")
      target_link_libraries(${target} ${scope} ${lib})
    endif()
  endforeach()
endfunction()

# geodb_glob_tests(LABEL label LIBS ...)
# One test program per .cpp file of the current folder, named label_<file>,
# linking only the named libraries (the tested folder's, which brings the
# ones below it, and the stand-ins the tests drive), so that a test program
# fails to link when its folder uses a layer it should not.
function(geodb_glob_tests)
  cmake_parse_arguments(T "" "LABEL" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(libs)
  foreach(lib IN LISTS T_LIBS)
    if(TARGET ${lib} OR lib MATCHES "::")
      list(APPEND libs ${lib})
    endif()
  endforeach()
  foreach(src IN LISTS sources)
    get_filename_component(stem ${src} NAME_WE)
    geodb_add_test(NAME ${T_LABEL}_${stem} LABEL ${T_LABEL} SOURCES ${src} LIBS ${libs})
  endforeach()
endfunction()

# The project's libraries that exist, for linking a program against all of
# them (the benchmarks).  The plug-in's libraries link the ones below them,
# so the topmost brings the rest.
function(geodb_existing_libraries out)
  set(result)
  foreach(lib IN LISTS GEODB_PLUGIN_LIBRARIES GEODB_PLATFORM_LIBRARIES)
    if(TARGET ${lib})
      list(APPEND result ${lib})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The interface and utility libraries, the only ones the plug-in links.
set(GEODB_INTERFACE_LIBRARIES
    platform_com platform_wyn platform_win platform_orx platform_arcobjects esriutils)
# Every library of the project, lowest first.
set(GEODB_PLATFORM_LIBRARIES
    platform_com platform_wyn platform_win platform_orx orx_host
    platform_arcobjects ao_engine esriutils)

# The plug-in's folders, lowest first, with their levels: a folder's
# library links, and its sources include, only folders of a lower level.
# Annotation and raster share a level and do not use each other.
set(GEODB_PLUGIN_FOLDERS core coercion geometry dataset workspace annotation raster plugin)
set(GEODB_PLUGIN_LEVELS  0    1        2        3       4         5          5      6)
set(GEODB_PLUGIN_LIBRARIES)
foreach(folder IN LISTS GEODB_PLUGIN_FOLDERS)
  list(APPEND GEODB_PLUGIN_LIBRARIES geodb2_${folder})
endforeach()

# The plug-in folders a folder may not use: itself excepted, those of its
# level and above.
function(geodb_plugin_folders_not_below folder out)
  list(FIND GEODB_PLUGIN_FOLDERS ${folder} index)
  if(index LESS 0)
    message(FATAL_ERROR "geodb2/${folder} is not one of the plug-in's folders (GEODB_PLUGIN_FOLDERS)")
  endif()
  list(GET GEODB_PLUGIN_LEVELS ${index} level)
  set(result)
  foreach(other other_level IN ZIP_LISTS GEODB_PLUGIN_FOLDERS GEODB_PLUGIN_LEVELS)
    if(NOT other STREQUAL folder AND other_level GREATER_EQUAL level)
      list(APPEND result ${other})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# geodb_plugin_library(FOLDER name [USES folder...] [LIBS ...])
# The folder's static library geodb2_<name>, linking the plug-in folders it
# USES, each of which must lie below it, and the other LIBS.  Before the
# library is compiled, a build step refuses an include of a folder that is
# not below it.
function(geodb_plugin_library)
  cmake_parse_arguments(P "" "FOLDER" "USES;LIBS" ${ARGN})
  geodb_plugin_folders_not_below(${P_FOLDER} refused)
  set(uses)
  foreach(used IN LISTS P_USES)
    if(used IN_LIST refused OR used STREQUAL P_FOLDER)
      message(FATAL_ERROR "geodb2_${P_FOLDER} may not link geodb2_${used}: "
                          "geodb2/${used} is not below geodb2/${P_FOLDER}")
    endif()
    list(APPEND uses geodb2_${used})
  endforeach()
  geodb_glob_library(NAME geodb2_${P_FOLDER} KIND STATIC INCLUDE_ROOT ${PROJECT_SOURCE_DIR}/geodb2
                     LIBS ${uses} ${P_LIBS})
  set_property(TARGET geodb2_${P_FOLDER} PROPERTY GEODB_REFUSED_FOLDERS "${refused}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/geodb2_${P_FOLDER}_layers.stamp)
  list(JOIN refused "," refused_words)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${P_FOLDER} -DROOT=${PROJECT_SOURCE_DIR}/geodb2
            -DFORBIDDEN=${refused_words} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/GeodbLayerCheck.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/GeodbLayerCheck.cmake
    COMMENT "Checking that geodb2/${P_FOLDER} includes only folders below it" VERBATIM)
  add_custom_target(geodb2_${P_FOLDER}_layers DEPENDS ${stamp})
  add_dependencies(geodb2_${P_FOLDER} geodb2_${P_FOLDER}_layers)
endfunction()

# Refuses a plug-in library whose link line, however it was set, names a
# plug-in library that is not below it.  Run once every folder is defined.
function(geodb_check_plugin_links)
  foreach(folder IN LISTS GEODB_PLUGIN_FOLDERS)
    if(NOT TARGET geodb2_${folder})
      continue()
    endif()
    get_target_property(refused geodb2_${folder} GEODB_REFUSED_FOLDERS)
    get_target_property(direct geodb2_${folder} LINK_LIBRARIES)
    get_target_property(passed geodb2_${folder} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS direct passed)
      foreach(used IN LISTS refused)
        if(item MATCHES "(^|[^a-z_])geodb2_${used}([^a-z_]|$)")
          message(FATAL_ERROR "geodb2_${folder} links geodb2_${used}, which is not below it")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# geodb_add_benchmark(NAME name SOURCES ... [LIBS ...])
# A Google Benchmark program linked against every existing library.
function(geodb_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  geodb_existing_libraries(libs)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${libs} ${B_LIBS} benchmark::benchmark)
endfunction()
