# What the tests of the private CUPS server share, sourced once RUN, WORK and LOCAL_SERVER (the
# server's domain socket as an ipp:// URI prefix ending in /printers) are set and fail is defined.

# Job attributes as the server keeps them, asked as this user through the socket (which
# authenticates the user by its peer credentials): get_job_attributes QUEUE ID NAME[,NAME...]
# prints "NAME (TYPE) = VALUE" lines.
get_job_attributes() {
  local queue=$1 id=$2 names=$3 name displays=""
  for name in ${names//,/ }; do displays+="  DISPLAY $name"$'\n'; done
  cat > "$RUN/get-job.test" <<TEST
{
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri \$uri
  ATTR integer job-id $id
  ATTR name requesting-user-name $(id -un)
  ATTR keyword requested-attributes $names
  STATUS successful-ok
$displays}
TEST
  timeout 20 ipptool -T 10 -tv "$LOCAL_SERVER/$queue" "$RUN/get-job.test" |
    awk -v names=",$names," '{ sub(/^ */, "") } index(names, "," $1 ",") && $2 ~ /^\(/'
}

# Waits at most 20 s for the recording backend's record of job ID.
wait_record() {
  for _ in $(seq 200); do
    [ -f "$WORK/records/job-$1.options" ] && return 0
    sleep 0.1
  done
  fail "the backend never got job $1"
  return 1
}
