# Compiler warnings for the project's own targets. They are set on each target, never as global
# flags, so that nothing else built in this tree (a third-party library added with
# add_subdirectory, a compiler check) inherits them.
#
# PDE_WERROR turns every warning into an error; scripts/test and CI turn it on so that a build
# that warns does not pass.
option(PDE_WERROR "Treat compiler warnings as errors in the project's own targets" OFF)

# pde_warnings(TARGET): the project's warning set on TARGET (GCC and clang).
function(pde_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(PDE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# pde_warnings_in(DIR...): pde_warnings on every target that compiles sources, defined in the
# folders DIR and below, so that a target added later gets the warnings without a line of its
# own.
function(pde_warnings_in)
  foreach(dir IN LISTS ARGN)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        pde_warnings(${target})
      endif()
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    if(children)
      pde_warnings_in(${children})
    endif()
  endforeach()
endfunction()
