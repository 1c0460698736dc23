include_guard(GLOBAL)

# dorv_add_plugin(<Name> <sources>...): an archive plug-in, built as
# ${DORV_PLUGIN_OUT}/<Name>.so beside the program and installed to the
# plug-in folder. Only the kx* exports are visible; it links the shared
# listing core and libarchive, nothing of the program.
function(dorv_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE dorv_plugin_common)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${DORV_PLUGIN_OUT}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Keep symbols of the static core and of libstdc++ helpers out of the
  # dynamic table; a sanitizer build resolves its runtime at load time.
  target_link_options(${name} PRIVATE LINKER:--exclude-libs,ALL)
  if(NOT DORV_SANITIZE AND NOT DORV_FUZZ)
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
  # Loaded with dlopen, never run: no execute bit, as for any shared library.
  install(TARGETS ${name} LIBRARY DESTINATION ${DORV_INSTALL_PLUGINDIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
