#!/bin/sh
# A CUPS backend that records each job it is handed: the job's options argument goes to
# RECORD_DIR/job-ID.options and the document to RECORD_DIR/job-ID.data. Run without
# arguments (device discovery) it reports nothing. RECORD_DIR is written into the installed
# copy by the server setup.
#
# While RECORD_DIR/hold exists a job stays in the backend (at most 30 s), after it has left
# RECORD_DIR/job-ID.started: so that a test can look at the running backend, whose arguments
# carry the job's options as CUPS hands them to every filter and backend.
RECORD_DIR="@RECORD_DIR@"
[ $# -eq 0 ] && exit 0
if [ $# -lt 5 ]; then
  echo "ERROR: usage: recorder job-id user title copies options [file]" >&2
  exit 1
fi
if [ -e "$RECORD_DIR/hold" ]; then
  : > "$RECORD_DIR/job-$1.started"
  waited=0
  while [ -e "$RECORD_DIR/hold" ] && [ $waited -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
fi
printf '%s\n' "$5" > "$RECORD_DIR/job-$1.options.tmp"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$RECORD_DIR/job-$1.data"
mv "$RECORD_DIR/job-$1.options.tmp" "$RECORD_DIR/job-$1.options"
exit 0
