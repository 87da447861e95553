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
set(problems "")
if(NOT output STREQUAL expected)
  list(APPEND problems "transcript differs from ${EXPECTED}:\n${output}")
endif()
if(NOT status STREQUAL "${EXIT}")
  list(APPEND problems "exit status ${status} instead of ${EXIT}")
endif()
if(NOT errors STREQUAL "")
  list(APPEND problems "standard error is not empty:\n${errors}")
endif()
if(problems)
  list(JOIN problems "\n" report)
  message(FATAL_ERROR "interactive run of ${INPUT}:\n${report}")
endif()
