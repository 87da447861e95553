# Runs one host script and checks what it did.
#
#   cmake -DHOST=pde-host -DSCRIPT=x.script -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=...
#         [-DHOST_TIMEOUT=SECONDS] [-DPYTHON=python3]
#         [-DEXPECTED_DIR=DIR] -P RunScript.cmake
#
# The script's own comment lines can say more about the run:
#   # args: WORDS...              more command-line words (@SOURCE_DIR@, @BUILD_DIR@ and
#                                 @WORK_DIR@ replaced);
#                                 several lines add up
#   # exit: N                     the expected exit status (default 0)
#   # env: NAME=VALUE             an environment variable of the host's run (LANGUAGE=de for
#                                 the German texts); several lines add up
#   # file-contains: FILE TEXT    after the run FILE must contain TEXT
#   # file-lacks: FILE TEXT       after the run FILE must not contain TEXT
#   # file-missing: FILE          after the run FILE must not exist
#   # file-exists: FILE           after the run FILE must exist
#   # folder: DIR                 a folder made before the run (one in the way of a file the
#                                 run would write)
#   # output-lacks: TEXT          neither the transcript nor standard error may contain TEXT
#                                 (the codes a script types into masked fields)
#   # ticket-key: FILE KEY VALUE  after the run the ticket FILE (saved with --save-ticket) must
#                                 hold the accounting key com.sarvi.Act.sjtf.KEY with VALUE: an
#                                 integer (3), a string in double quotes ("U1001", "" for the
#                                 empty string) or `absent` for a key the ticket must not have.
#                                 All lines for one FILE are checked together by check-ticket.py,
#                                 which reads the ticket with Python's plistlib, so the saved form
#                                 is judged by a property-list reader that is not ours
#   # stderr: any                 standard error is not checked (for runs whose standard error
#                                 is not the host's own, such as a debugging tool's report)
#   # disabled: REASON            the test is registered but disabled (read by CMakeLists.txt):
#                                 it checks behaviour that is not built yet; REASON says which
# Standard output must equal x.expected byte for byte (x.expected, x.stderr in EXPECTED_DIR when
# given, else beside the script). Standard error must equal x.stderr byte
# for byte when that file exists, and must be empty when it does not. In both files
# @SOURCE_DIR@, @BUILD_DIR@ and @WORK_DIR@ are replaced, as messages name the files they are about.
cmake_minimum_required(VERSION 3.25)
if(NOT HOST_TIMEOUT)
  set(HOST_TIMEOUT 50)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}" "${WORK_DIR}/render" "${WORK_DIR}/config" "${WORK_DIR}/data" "${WORK_DIR}/home")

file(STRINGS "${SCRIPT}" lines)
set(args "")
set(expected_exit 0)
set(checks "")
set(check_stderr TRUE)
set(lacks "")
set(ticket_files "")
set(env "")
foreach(line IN LISTS lines)
  string(REPLACE "@SOURCE_DIR@" "${SOURCE_DIR}" line "${line}")
  string(REPLACE "@WORK_DIR@" "${WORK_DIR}" line "${line}")
  string(REPLACE "@BUILD_DIR@" "${BUILD_DIR}" line "${line}")
  if(line MATCHES "^# args: (.*)$")
    separate_arguments(words UNIX_COMMAND "${CMAKE_MATCH_1}")
    list(APPEND args ${words})
  elseif(line MATCHES "^# env: ([A-Za-z_][A-Za-z0-9_]*=.*)$")
    list(APPEND env "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^# env:")
    message(FATAL_ERROR "${SCRIPT}: an env line is \"# env: NAME=VALUE\"")
  elseif(line MATCHES "^# exit: ([0-9]+)$")
    set(expected_exit ${CMAKE_MATCH_1})
  elseif(line MATCHES "^# (file-contains|file-lacks|file-missing|file-exists): (.*)$")
    list(APPEND checks "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  elseif(line MATCHES "^# folder: (.+)$")
    file(MAKE_DIRECTORY "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^# output-lacks: (.+)$")
    list(APPEND lacks "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^# ticket-key: ([^ ]+) (.+)$")
    set(ticket_file "${CMAKE_MATCH_1}")
    if(NOT ticket_file IN_LIST ticket_files)
      list(APPEND ticket_files "${ticket_file}")
      string(MD5 slot "${ticket_file}")
      set(ticket_keys_${slot} "")
    endif()
    string(MD5 slot "${ticket_file}")
    list(APPEND ticket_keys_${slot} "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^# ticket-key:")
    message(FATAL_ERROR "${SCRIPT}: a ticket-key line is \"# ticket-key: FILE KEY VALUE\"")
  elseif(line MATCHES "^# stderr: any$")
    set(check_stderr FALSE)
  elseif(line MATCHES "^# stderr:")
    message(FATAL_ERROR "${SCRIPT}: the only stderr line is \"# stderr: any\"; put expected text in the .stderr file")
  endif()
endforeach()

set(launcher "")
if(env)
  set(launcher "${CMAKE_COMMAND}" -E env ${env})
endif()
execute_process(
  COMMAND ${launcher} "${HOST}" --script "${SCRIPT}" ${args}
  WORKING_DIRECTORY "${WORK_DIR}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT ${HOST_TIMEOUT})

get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(name "${SCRIPT}" NAME_WE)
if(EXPECTED_DIR)
  set(dir "${EXPECTED_DIR}")
endif()
file(READ "${dir}/${name}.expected" expected)
string(REPLACE "@SOURCE_DIR@" "${SOURCE_DIR}" expected "${expected}")
string(REPLACE "@WORK_DIR@" "${WORK_DIR}" expected "${expected}")
string(REPLACE "@BUILD_DIR@" "${BUILD_DIR}" expected "${expected}")
file(WRITE "${WORK_DIR}/output.txt" "${output}")
file(WRITE "${WORK_DIR}/stderr.txt" "${errors}")
set(expected_errors "")
if(EXISTS "${dir}/${name}.stderr")
  file(READ "${dir}/${name}.stderr" expected_errors)
  string(REPLACE "@SOURCE_DIR@" "${SOURCE_DIR}" expected_errors "${expected_errors}")
  string(REPLACE "@WORK_DIR@" "${WORK_DIR}" expected_errors "${expected_errors}")
  string(REPLACE "@BUILD_DIR@" "${BUILD_DIR}" expected_errors "${expected_errors}")
endif()

set(failed FALSE)
if(NOT output STREQUAL expected)
  message("transcript differs from ${name}.expected\n--- expected\n${expected}--- got\n${output}---")
  set(failed TRUE)
endif()
if(check_stderr AND NOT errors STREQUAL expected_errors)
  if(EXISTS "${dir}/${name}.stderr")
    message("standard error differs from ${name}.stderr\n--- expected\n${expected_errors}--- got\n${errors}---")
  else()
    message("standard error should be empty (there is no ${name}.stderr)\n--- got\n${errors}---")
  endif()
  set(failed TRUE)
endif()
if(NOT status STREQUAL "${expected_exit}")
  message("exit status ${status}, expected ${expected_exit}")
  set(failed TRUE)
endif()
foreach(check IN LISTS checks)
  string(REGEX MATCH "^([a-z-]+):([^ ]+) ?(.*)$" _ "${check}")
  set(kind "${CMAKE_MATCH_1}")
  set(file "${CMAKE_MATCH_2}")
  set(text "${CMAKE_MATCH_3}")
  if(kind STREQUAL "file-missing")
    if(EXISTS "${file}")
      message("${file} exists but should not")
      set(failed TRUE)
    endif()
    continue()
  endif()
  if(NOT EXISTS "${file}")
    message("${file} was not written")
    set(failed TRUE)
    continue()
  endif()
  if(kind STREQUAL "file-exists")
    continue()
  endif()
  file(READ "${file}" content)
  string(FIND "${content}" "${text}" at)
  if(kind STREQUAL "file-contains" AND at EQUAL -1)
    message("${file} lacks: ${text}")
    set(failed TRUE)
  elseif(kind STREQUAL "file-lacks" AND NOT at EQUAL -1)
    message("${file} contains: ${text}")
    set(failed TRUE)
  endif()
endforeach()
foreach(text IN LISTS lacks)
  string(FIND "${output}" "${text}" at)
  if(NOT at EQUAL -1)
    message("the transcript contains text it must not show (see the script's output-lacks lines)")
    set(failed TRUE)
  endif()
  string(FIND "${errors}" "${text}" at)
  if(NOT at EQUAL -1)
    message("standard error contains text it must not show (see the script's output-lacks lines)")
    set(failed TRUE)
  endif()
endforeach()
foreach(ticket_file IN LISTS ticket_files)
  if(NOT PYTHON)
    message("ticket-key lines need python3 (-DPYTHON=...)")
    set(failed TRUE)
    break()
  endif()
  string(MD5 slot "${ticket_file}")
  execute_process(
    COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/check-ticket.py" "${ticket_file}" ${ticket_keys_${slot}}
    OUTPUT_VARIABLE ticket_report
    ERROR_VARIABLE ticket_report
    RESULT_VARIABLE ticket_status)
  if(NOT ticket_status EQUAL 0)
    message("${ticket_report}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  if(NOT check_stderr OR errors STREQUAL expected_errors)
    message("standard error of the run:\n${errors}")
  endif()
  message(FATAL_ERROR "e2e ${name} failed")
endif()
