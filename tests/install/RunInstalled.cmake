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
