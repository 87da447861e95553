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

# pde_soname_of(VAR LIBRARY): the SONAME of the shared library file LIBRARY (a link's path to it,
# a symlink followed), the name a program linked against it would load.
function(pde_soname_of var library)
  get_filename_component(real "${library}" REALPATH)
  execute_process(COMMAND ${CMAKE_READELF} -d "${real}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT dynamic MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\]")
    message(FATAL_ERROR "cannot read the SONAME of ${library}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# pde_soname_in(VAR STEM LIBRARIES...): the SONAME of the one of LIBRARIES (paths) whose file name
# begins with STEM ("libicuuc.so").
function(pde_soname_in var stem)
  foreach(library ${ARGN})
    get_filename_component(name "${library}" NAME)
    string(FIND "${name}" "${stem}" at)
    if(at EQUAL 0)
      pde_soname_of(soname "${library}")
      set(${var} "${soname}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no ${stem} among ${ARGN}")
endfunction()
