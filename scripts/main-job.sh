#!/usr/bin/env bash
# The main job: a sample file geodatabase (a table with a field of every
# type, a point feature class with a coordinate system, Z and M, a
# coded-value and a range domain, subtypes) is written through the engine,
# then read by the plug-in through the host driver into JSON lines, with
# coded values and subtype names resolved and the schema of each feature
# type.  The lines are written into a second geodatabase and the sample is
# copied into a third; both read back as the sample reads.  A short last
# step shows a format type name the plug-in refuses.
#   scripts/main-job.sh BUILD_FOLDER
set -uo pipefail
dir=${1:?usage: main-job.sh BUILD_FOLDER}
tool="$dir/tools/orx-translate/orx-translate"
sample_tool="$dir/tools/make-sample-gdb/make-sample-gdb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$sample_tool" "$work/sample.gdb" || exit 1
echo

resolve="--directive GEODATABASE_FILE_RESOLVE_DOMAINS=yes"

# Reads a geodatabase into schema and feature lines; fails the job when the
# read fails.
read_lines() {
  "$tool" $resolve --schema read GEODATABASE_FILE "$1" -o "$2" 2>"$work/messages"
  local status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/messages" >&2
    echo "main-job: reading $(basename "$1") failed (exit status $status)" >&2
    exit 1
  fi
}

# A new row gets a new global ID, and a new subtype field is a 32-bit
# integer field: those values compare by form and number.
comparable() {
  sed -e 's/"GlobalID":{"text":"{[0-9A-F-]*}"/"GlobalID":{"text":"{new}"/g' \
      -e 's/"Category":{"int16":/"Category":{"int32":/g' "$1"
}

# Reads a geodatabase back and compares it with the sample.
read_back() {
  read_lines "$work/$1" "$work/$1.jsonl"
  if ! diff <(comparable "$work/sample.jsonl") <(comparable "$work/$1.jsonl") >"$work/difference"; then
    cat "$work/difference" >&2
    echo "main-job: $1 does not read back as the sample" >&2
    exit 1
  fi
  echo "read back $(grep -c '^{"feature_type"' "$work/$1.jsonl") features, as the sample reads"
}

echo "\$ orx-translate $resolve --schema read GEODATABASE_FILE sample.gdb"
read_lines "$work/sample.gdb" "$work/sample.jsonl"
cat "$work/sample.jsonl"
features=$(grep -c '^{"feature_type"' "$work/sample.jsonl")
if [ "$features" -ne 7 ]; then
  cat "$work/messages" >&2
  echo "main-job: expected 7 features (3 table rows, 4 wells), got $features" >&2
  exit 1
fi
echo

echo "\$ orx-translate write GEODATABASE_FILE written.gdb -i sample.jsonl"
if ! "$tool" write GEODATABASE_FILE "$work/written.gdb" -i "$work/sample.jsonl" 2>"$work/messages"; then
  cat "$work/messages" >&2
  echo "main-job: writing the sample's lines failed" >&2
  exit 1
fi
read_back written.gdb
echo

echo "\$ orx-translate $resolve copy GEODATABASE_FILE sample.gdb GEODATABASE_FILE copied.gdb"
if ! "$tool" $resolve copy GEODATABASE_FILE "$work/sample.gdb" GEODATABASE_FILE "$work/copied.gdb" \
  2>"$work/messages"; then
  cat "$work/messages" >&2
  echo "main-job: copying the sample failed" >&2
  exit 1
fi
read_back copied.gdb
echo

echo "\$ orx-translate read GEODATABASE_MDB parcels.mdb"
"$tool" read GEODATABASE_MDB "$work/parcels.mdb" -o "$work/parcels.jsonl" 2>"$work/refusal"
status=$?
cat "$work/refusal"
if [ "$status" -eq 0 ] || ! grep -q 901743 "$work/refusal"; then
  echo "main-job: expected the refusal 901743 (exit status $status)" >&2
  exit 1
fi
echo
echo "main-job: read the sample's $features features, wrote them into a new geodatabase and copied the sample;"
echo "main-job: both read back as the sample; refused the personal geodatabase format"
