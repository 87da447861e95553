#!/bin/sh
# A CUPS backend that records each job it is handed: the job's options argument goes to
# RECORD_DIR/job-ID.options and the document to RECORD_DIR/job-ID.data. Run without
# arguments (device discovery) it reports nothing. RECORD_DIR is written into the installed
# copy by the server setup.
RECORD_DIR="@RECORD_DIR@"
[ $# -eq 0 ] && exit 0
if [ $# -lt 5 ]; then
  echo "ERROR: usage: recorder job-id user title copies options [file]" >&2
  exit 1
fi
printf '%s\n' "$5" > "$RECORD_DIR/job-$1.options.tmp"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$RECORD_DIR/job-$1.data"
mv "$RECORD_DIR/job-$1.options.tmp" "$RECORD_DIR/job-$1.options"
exit 0
