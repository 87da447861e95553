# Runs pde-host once with its standard streams where a test puts them and checks the outcome.
#
#   cmake -DHOST=pde-host -DARGS=--script,x.script [-DINPUT=FILE] [-DOUTPUT=FILE]
#         -DEXIT=N -DSTDERR=TEXT [-DSTDOUT_HAS=TEXT] [-DUNSET=VAR,...] -DWORK_DIR=... -P RunHost.cmake
#
# UNSET names environment variables the host runs without (separated by commas); TIMEOUT is
# how long the host may run (default 50 seconds) before it is killed and the test fails.
# ARGS are the command-line words, separated by commas. INPUT becomes standard input (default: empty) and OUTPUT standard output (default: captured,
# and then it must contain STDOUT_HAS when that is given). The exit status must be EXIT and
# standard error must be STDERR followed by a line end (empty when STDERR is empty).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
string(REPLACE "," ";" ARGS "${ARGS}")
if(NOT INPUT)
  set(INPUT /dev/null)
endif()
set(output_option OUTPUT_VARIABLE output)
if(OUTPUT)
  set(output_option OUTPUT_FILE "${OUTPUT}")
endif()
if(NOT TIMEOUT)
  set(TIMEOUT 50)
endif()
set(unset_words "")
if(UNSET)
  string(REPLACE "," ";" UNSET "${UNSET}")
  set(unset_words "${CMAKE_COMMAND}" -E env)
  foreach(variable IN LISTS UNSET)
    list(APPEND unset_words "--unset=${variable}")
  endforeach()
endif()
execute_process(
  COMMAND ${unset_words} "${HOST}" ${ARGS}
  INPUT_FILE "${INPUT}"
  ${output_option}
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  WORKING_DIRECTORY "${WORK_DIR}"
  TIMEOUT ${TIMEOUT})
set(expected_errors "")
if(NOT STDERR STREQUAL "")
  set(expected_errors "${STDERR}\n")
endif()
set(problems "")
if(NOT status STREQUAL "${EXIT}")
  list(APPEND problems "exit status ${status} instead of ${EXIT}")
endif()
if(NOT errors STREQUAL expected_errors)
  list(APPEND problems "standard error is\n${errors}instead of\n${expected_errors}")
endif()
if(STDOUT_HAS AND NOT OUTPUT)
  string(FIND "${output}" "${STDOUT_HAS}" at)
  if(at EQUAL -1)
    list(APPEND problems "standard output lacks \"${STDOUT_HAS}\":\n${output}")
  endif()
endif()
if(problems)
  list(JOIN problems "\n" report)
  message(FATAL_ERROR "pde-host ${ARGS}:\n${report}")
endif()
