# Shared build rules: warnings, floating-point discipline, sanitizers and the
# helpers every folder's CMakeLists.txt uses.

add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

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
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${T_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()
