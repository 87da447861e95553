# pde_bundle_executable(TARGET BUNDLE_DIR VERSION_SCRIPT): makes the MODULE library TARGET the
# executable of the bundle at BUNDLE_DIR (BUNDLE_DIR/Contents/MacOS/TARGET), exporting only what
# VERSION_SCRIPT lists and binding everything else inside the bundle. Every symbol must resolve
# at link time, not when the host loads the bundle (the sanitizer runtime lives in the host
# program, so those builds cannot check this).
function(pde_bundle_executable target bundle_dir version_script)
  target_link_options(${target} PRIVATE -Wl,--version-script=${version_script} -Wl,-Bsymbolic)
  if(NOT PDE_SANITIZE AND NOT PDE_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${target}
    LIBRARY_OUTPUT_DIRECTORY ${bundle_dir}/Contents/MacOS
    LINK_DEPENDS ${version_script})
endfunction()
