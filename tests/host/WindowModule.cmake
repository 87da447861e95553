# The window front end is a module that only --window loads; the keyring's only the settings
# store's calls with a session bus; ICU and libplist only a call that needs them.
#
#   cmake -DHOST=pde-host -DSOURCE_DIR=... -DWORK_DIR=... -P WindowModule.cmake
#
# 1. Neither the program nor a scripted run with renders loads SDL2, the screen reader's bridge,
#    libsecret, ICU or libplist: the dynamic loader's own record of the files it maps
#    (LD_DEBUG=files) names none.
# 2. A program without the module beside it refuses --window with a clear error, at once.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/render")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files
          "${HOST}" --ppd "${SOURCE_DIR}/examples/KP240MNC.ppd" --script "${SOURCE_DIR}/examples/sample.script"
          --render "${WORK_DIR}/render" --save-ticket "${WORK_DIR}/ticket.xml"
  OUTPUT_VARIABLE output ERROR_VARIABLE loads RESULT_VARIABLE status TIMEOUT 50)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sample run ended with ${status}:\n${output}")
endif()
if(NOT loads MATCHES "file=[^ ]*libcairo")
  message(FATAL_ERROR "LD_DEBUG=files recorded no library loads; the check would prove nothing:\n${loads}")
endif()
# Only the program's own lines count: a sanitizer build's leak check starts a symbolizer, whose
# loads the record shows too, under its own process ID. The program's is on the first line.
string(REGEX MATCH "^[ \t]*([0-9]+):" first "${loads}")
set(host_pid "${CMAKE_MATCH_1}")
string(REGEX REPLACE ";" "," loads "${loads}")
string(REGEX REPLACE "\n" ";" load_lines "${loads}")
set(own_loads "")
foreach(line IN LISTS load_lines)
  if(line MATCHES "^[ \t]*${host_pid}:")
    string(APPEND own_loads "${line}\n")
  endif()
endforeach()
foreach(library libSDL2 libatk-bridge libpde-host-window libsecret libpde-host-keyring libicu libplist)
  if(own_loads MATCHES "file=[^ ]*${library}")
    message(FATAL_ERROR "a scripted run loaded ${library}")
  endif()
endforeach()

# The program alone in a folder of its own, the build tree's libraries one folder up in lib
# (where its rpath, relative to itself, looks): the module is neither beside it nor there.
file(REMOVE_RECURSE "${WORK_DIR}/alone")
file(MAKE_DIRECTORY "${WORK_DIR}/alone/bin")
file(COPY "${HOST}" DESTINATION "${WORK_DIR}/alone/bin")
get_filename_component(built "${HOST}" DIRECTORY)
file(CREATE_LINK "${built}/../lib" "${WORK_DIR}/alone/lib" SYMBOLIC)
get_filename_component(name "${HOST}" NAME)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:0 --unset=SDL_VIDEODRIVER "${WORK_DIR}/alone/bin/${name}" --window
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 20)
set(expected "pde-host: the window front end (libpde-host-window.so) is missing: it belongs beside pde-host or in its lib/pde-host folder\n")
if(NOT status EQUAL 2 OR NOT errors STREQUAL expected)
  message(FATAL_ERROR "--window without the module ended with ${status}, stderr:\n${errors}")
endif()
