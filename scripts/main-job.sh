#!/usr/bin/env bash
# The main job: the host driver loads the plug-in as a host does and asks it
# for readers and writers.  Until the reader and writer can open a
# geodatabase, the example is the refusal of the format type names the
# plug-in does not serve: each must fail with its message.
#   scripts/main-job.sh BUILD_FOLDER
set -uo pipefail
dir=${1:?usage: main-job.sh BUILD_FOLDER}
tool="$dir/tools/orx-translate/orx-translate"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect_refusal MESSAGE_NUMBER ARGUMENTS...
expect_refusal() {
  local number=$1
  shift
  echo "\$ orx-translate $*"
  "$tool" "$@" 2>"$work/stderr"
  local status=$?
  cat "$work/stderr"
  if [ "$status" -eq 0 ] || ! grep -q "$number" "$work/stderr"; then
    echo "main-job: expected a refusal with message $number (exit status $status)" >&2
    failures=$((failures + 1))
  fi
  echo
}

expect_refusal 901743 read GEODATABASE_MDB "$work/parcels.mdb" -o "$work/parcels.jsonl"
expect_refusal 901743 write GEODATABASE_MDB "$work/parcels.mdb" -i /dev/null
expect_refusal 402135 write GEODATABASE_FILE_RASTER_CATALOG "$work/imagery.gdb" -i /dev/null
expect_refusal 402135 copy GEODATABASE_FILE "$work/a.gdb" GEODATABASE_SDE_RASTER_CATALOG "$work/conn.sde"

if [ "$failures" -ne 0 ]; then
  echo "main-job: $failures example(s) did not behave as expected" >&2
  exit 1
fi
echo "main-job: the plug-in refused every format type name it does not serve"
