# pde_library_version(TARGET): the shared library TARGET carries the project's version in its
# file name and its SONAME (libX.so.MAJOR), so that programs built against one major version
# never load another.
function(pde_library_version target)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()
