# pde_library_version(TARGET): the shared library TARGET carries the project's version in its
# file name and its SONAME (libX.so.MAJOR), so that programs built against one major version
# never load another.
function(pde_library_version target)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

# pde_origin_rpath(TARGET FOLDER...): an installed TARGET carries the same rpath in the build tree
# and in the install tree, folders relative to itself ($ORIGIN) that hold its libraries in either
# layout. Left to itself, CMake gives it the build tree's folder followed by an empty entry, room
# for rewriting it at install; the dynamic loader reads an empty entry as the current folder, so
# a program started from the build tree would load a library planted wherever it was started.
function(pde_origin_rpath target)
  set(folders ${ARGN})
  list(REMOVE_DUPLICATES folders)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${folders}" BUILD_WITH_INSTALL_RPATH ON)
endfunction()
