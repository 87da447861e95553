# Installs the build into WORK_DIR/prefix and runs the installed host on the installed sample.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/out")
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
execute_process(
  COMMAND "${WORK_DIR}/prefix/bin/pde-host" --script "${WORK_DIR}/prefix/share/pde-host/examples/sample.script"
          --render "${WORK_DIR}/out" --save-ticket "${WORK_DIR}/out/ticket.xml"
  WORKING_DIRECTORY "${WORK_DIR}"
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 50)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed host failed (${status}):\n${output}\n${errors}")
endif()
if(NOT output MATCHES "print: sent")
  message(FATAL_ERROR "the installed host did not print:\n${output}")
endif()
file(READ "${WORK_DIR}/out/ticket.xml" ticket)
if(NOT ticket MATCHES "com.sarvi.Act.sjtf.UID")
  message(FATAL_ERROR "the saved ticket has no accounting codes")
endif()
