# Pipes INPUT into `pde-host --interactive` and checks what came out.
#
#   cmake -DHOST=pde-host -DINPUT=x.input -DEXPECTED=x.expected -DEXIT=N -DWORK_DIR=... -P RunInteractive.cmake
#
# Standard output must equal EXPECTED byte for byte, the exit status must be EXIT, and standard
# error must stay empty: standard input is a pipe, not a terminal, so no prompt is written.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${HOST}" --interactive
  INPUT_FILE "${INPUT}"
  WORKING_DIRECTORY "${WORK_DIR}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 50)
file(READ "${EXPECTED}" expected)
set(failed FALSE)
if(NOT output STREQUAL expected)
  message("transcript differs from ${EXPECTED}\n--- expected\n${expected}--- got\n${output}---")
  set(failed TRUE)
endif()
if(NOT status STREQUAL "${EXIT}")
  message("exit status ${status}, expected ${EXIT}")
  set(failed TRUE)
endif()
if(NOT errors STREQUAL "")
  message("standard error is not empty:\n${errors}")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "interactive run failed")
endif()
