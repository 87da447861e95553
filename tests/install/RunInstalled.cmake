# Installs the build into WORK_DIR/prefix and runs the installed host on the installed sample:
# first the README's own example command, word for word with /opt/pde-host standing for the
# prefix, then the same with the job ticket kept, to check the codes it carries.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/out" "${WORK_DIR}/readme")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status})")
endif()
foreach(path bin/pde-host share/pde-host/PrintDialog.nib share/pde-host/KP240MNC.ppd
        share/pde-host/examples/sample.script
        lib/pde-host/plugins/Accounting.plugin/Contents/Info.plist
        lib/pde-host/plugins/Accounting.plugin/Contents/MacOS/Accounting
        lib/pde-host/plugins/Accounting.plugin/Contents/Resources/Accounting.nib)
  if(NOT EXISTS "${WORK_DIR}/prefix/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# The window front end's module goes where the installed program looks for it: --window on a
# display that is not there gets past loading it and fails only at opening the display.
if(WINDOW)
  if(NOT EXISTS "${WORK_DIR}/prefix/lib/pde-host/libpde-host-window.so")
    message(FATAL_ERROR "not installed: lib/pde-host/libpde-host-window.so")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:987 --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
            "${WORK_DIR}/prefix/bin/pde-host" --window
    OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 30)
  if(status EQUAL 0 OR errors MATCHES "window front end")
    message(FATAL_ERROR "the installed host did not load its window module (${status}):\n${errors}")
  endif()
endif()

# The keyring's module goes where the installed settings store looks for it.
if(KEYRING AND NOT EXISTS "${WORK_DIR}/prefix/lib/pde-host/libpde-host-keyring.so")
  message(FATAL_ERROR "not installed: lib/pde-host/libpde-host-keyring.so")
endif()

# The agent's session entries start the installed program, wherever the prefix is.
foreach(entry etc/xdg/autostart/pde-host-agent.desktop:Exec lib/systemd/user/pde-host-agent.service:ExecStart)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 path)
  list(GET parts 1 key)
  if(NOT EXISTS "${WORK_DIR}/prefix/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
  file(STRINGS "${WORK_DIR}/prefix/${path}" line REGEX "^${key}=")
  if(NOT line STREQUAL "${key}=${WORK_DIR}/prefix/bin/pde-host --agent --window")
    message(FATAL_ERROR "${path} starts '${line}', not the installed agent")
  endif()
endforeach()

# The platform libraries are installed under their versioned names, each with a SONAME that
# carries the major version, and the host and the bundle ask for those names.
set(libraries PDECoreFoundation PDEPrinting PDEToolbox)
set(installed_binaries bin/pde-host lib/pde-host/plugins/Accounting.plugin/Contents/MacOS/Accounting)
foreach(library IN LISTS libraries)
  set(soname lib${library}.so.${MAJOR})
  if(NOT EXISTS "${WORK_DIR}/prefix/lib/${soname}")
    message(FATAL_ERROR "not installed: lib/${soname}")
  endif()
  execute_process(COMMAND "${READELF}" -d "${WORK_DIR}/prefix/lib/${soname}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT dynamic MATCHES "SONAME\\)?[^\n]*\\[${soname}\\]")
    message(FATAL_ERROR "lib/${soname} has no SONAME ${soname}:\n${dynamic}")
  endif()
  list(APPEND installed_binaries lib/${soname})
endforeach()
foreach(binary bin/pde-host lib/pde-host/plugins/Accounting.plugin/Contents/MacOS/Accounting)
  execute_process(COMMAND "${READELF}" -d "${WORK_DIR}/prefix/${binary}" OUTPUT_VARIABLE dynamic)
  foreach(library IN LISTS libraries)
    if(dynamic MATCHES "\\[lib${library}\\.so\\]" OR
       (dynamic MATCHES "lib${library}" AND NOT dynamic MATCHES "\\[lib${library}\\.so\\.${MAJOR}\\]"))
      message(FATAL_ERROR "${binary} does not ask for lib${library}.so.${MAJOR}:\n${dynamic}")
    endif()
  endforeach()
endforeach()

# Every folder the loader searches for the shipped binaries, installed and in the build tree, is
# absolute or relative to the binary itself: an empty or relative entry in a run path is taken
# from the current folder, where anyone may have left a library of the same name.
set(built_binaries out/bin/pde-host out/bin/Accounting.plugin/Contents/MacOS/Accounting)
foreach(library IN LISTS libraries)
  list(APPEND built_binaries out/lib/lib${library}.so.${MAJOR})
endforeach()
if(WINDOW)
  list(APPEND installed_binaries lib/pde-host/libpde-host-window.so)
  list(APPEND built_binaries out/bin/libpde-host-window.so)
endif()
if(KEYRING)
  list(APPEND installed_binaries lib/pde-host/libpde-host-keyring.so)
  list(APPEND built_binaries out/bin/libpde-host-keyring.so)
endif()
set(searched)
foreach(binary IN LISTS installed_binaries)
  list(APPEND searched "${WORK_DIR}/prefix/${binary}")
endforeach()
foreach(binary IN LISTS built_binaries)
  list(APPEND searched "${BUILD_DIR}/${binary}")
endforeach()
foreach(file IN LISTS searched)
  execute_process(COMMAND "${READELF}" -d "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the dynamic section of ${file}")
  endif()
  string(REGEX MATCHALL "(RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" paths "${dynamic}")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE "^[^[]*\\[(.*)\\]$" "\\1" value "${path}")
    string(REPLACE ":" ";" entries "${value}")
    # A trailing or doubled colon is an empty entry, which a CMake list drops: compare counts.
    string(REGEX MATCHALL ":" colons "${value}")
    list(LENGTH colons colonCount)
    set(entryList ${entries})
    list(LENGTH entryList entryCount)
    math(EXPR expected "${colonCount} + 1")
    if(NOT entryCount EQUAL expected)
      message(FATAL_ERROR "${file} has an empty entry in its run path [${value}]")
    endif()
    foreach(entry IN LISTS entryList)
      if(NOT entry MATCHES "^(/|\\$ORIGIN)")
        message(FATAL_ERROR "${file} searches the current folder through [${value}]")
      endif()
    endforeach()
  endforeach()
endforeach()

# Nothing installed names a path of the source or build tree: the program and the libraries
# find what they need beside themselves or under the prefix, wherever the tree was built.
# Debugging information (not loaded at run time) is left out of the check, and so are sanitizer
# builds, whose reports carry source file names by design.
if(NOT SANITIZED)
  foreach(binary IN LISTS installed_binaries)
    set(copy "${WORK_DIR}/stripped")
    execute_process(COMMAND "${STRIP}" -o "${copy}" "${WORK_DIR}/prefix/${binary}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot strip a copy of ${binary} (${status})")
    endif()
    file(STRINGS "${copy}" texts)
    foreach(tree "${SOURCE_DIR}" "${BUILD_DIR}")
      string(FIND "${texts}" "${tree}" at)
      if(NOT at EQUAL -1)
        string(SUBSTRING "${texts}" ${at} 120 shown)
        message(FATAL_ERROR "${binary} names the tree it was built in: ${shown}")
      endif()
    endforeach()
  endforeach()
endif()

# Runs the installed host with the words in DIR; it must succeed and print the line PRINTED.
function(run_installed what dir printed)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${dir}"
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 50)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${output}\n${errors}")
  endif()
  string(FIND "${output}" "\n${printed}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what} did not end with \"${printed}\":\n${output}")
  endif()
endfunction()

# The README's example, as a user would paste it (run in a folder of its own, which its
# relative paths are about).
file(STRINGS "${SOURCE_DIR}/README.md" example REGEX "^    /opt/pde-host/bin/pde-host ")
list(LENGTH example count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "README.md should have one indented example line running /opt/pde-host/bin/pde-host, not ${count}")
endif()
string(STRIP "${example}" example)
string(REPLACE "/opt/pde-host" "${WORK_DIR}/prefix" example "${example}")
separate_arguments(words UNIX_COMMAND "${example}")
run_installed("the README's example" "${WORK_DIR}/readme" "print: not sent (no printer)" ${words})

run_installed("the installed host" "${WORK_DIR}" "print: ticket saved"
  "${WORK_DIR}/prefix/bin/pde-host" --script "${WORK_DIR}/prefix/share/pde-host/examples/sample.script"
  --render "${WORK_DIR}/out" --save-ticket "${WORK_DIR}/out/ticket.xml")
file(READ "${WORK_DIR}/out/ticket.xml" ticket)
if(NOT ticket MATCHES "com.sarvi.Act.sjtf.UID")
  message(FATAL_ERROR "the saved ticket has no accounting codes")
endif()
