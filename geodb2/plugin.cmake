# libgeodb2.so, the library the host loads: every geodb2_* static library
# linked whole, so that no part is dropped for want of a caller, with only the
# C entry points exported.
set(GEODB2_EXPORTS
    ORX_initialize ORX_acceptSession ORX_getPluginCapabilities
    ORX_createReader ORX_destroyReader ORX_createWriter ORX_destroyWriter
    DllSetMemoryErrorHandler
    gdbCreateGeodbProxyManager gdbDeleteGeodbProxyManager gdbStringHoldsYesValue)

list(JOIN GEODB2_EXPORTS ";\n    " _geodb2_globals)
set(_geodb2_map ${CMAKE_CURRENT_BINARY_DIR}/geodb2.map)
file(WRITE ${_geodb2_map}.in "{\n  global:\n    ${_geodb2_globals};\n  local:\n    *;\n};\n")
configure_file(${_geodb2_map}.in ${_geodb2_map} COPYONLY)

# A shared library needs one source of its own; everything else comes from
# the static libraries.
set(_geodb2_source ${CMAKE_CURRENT_BINARY_DIR}/geodb2_library.cpp)
file(WRITE ${_geodb2_source}.in "// libgeodb2.so is made of the plug-in's static libraries.\n")
configure_file(${_geodb2_source}.in ${_geodb2_source} COPYONLY)

add_library(geodb2 SHARED ${_geodb2_source})
set_target_properties(geodb2 PROPERTIES OUTPUT_NAME geodb2 LINK_DEPENDS ${_geodb2_map})

# The roof library brings every folder below it; each is linked whole.
target_link_libraries(geodb2 PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,geodb2_plugin>")
foreach(lib IN LISTS GEODB_PLUGIN_LIBRARIES)
  set_property(TARGET geodb2 PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
endforeach()
# Only the interface and utility libraries: the engine's classes are found
# through the COM class registry, which loads the engine on first use, and
# the host's services come through the interfaces it hands over, so a call
# into either one's internals fails to link.
geodb_link_if_present(geodb2 PRIVATE ${GEODB_INTERFACE_LIBRARIES})
if(TARGET com_class_registry)
  add_dependencies(geodb2 com_class_registry)
endif()
target_link_options(geodb2 PRIVATE "LINKER:--version-script=${_geodb2_map}" "LINKER:--no-undefined")
