#!/usr/bin/env bash
# The main job: a sample file geodatabase (a table with a field of every
# type, a point feature class with a coordinate system, Z and M, a
# coded-value and a range domain, subtypes) is written through the engine,
# then read by the plug-in through the host driver into JSON lines, with
# coded values and subtype names resolved.  A short second step shows a
# format type name the plug-in refuses.
#   scripts/main-job.sh BUILD_FOLDER
set -uo pipefail
dir=${1:?usage: main-job.sh BUILD_FOLDER}
tool="$dir/tools/orx-translate/orx-translate"
sample_tool="$dir/tools/make-sample-gdb/make-sample-gdb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$sample_tool" "$work/sample.gdb" || exit 1
echo

echo "\$ orx-translate --directive GEODATABASE_FILE_RESOLVE_DOMAINS=yes read GEODATABASE_FILE sample.gdb"
"$tool" --directive GEODATABASE_FILE_RESOLVE_DOMAINS=yes \
  read GEODATABASE_FILE "$work/sample.gdb" -o "$work/sample.jsonl" 2>"$work/messages"
status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/messages" >&2
  echo "main-job: reading the sample failed (exit status $status)" >&2
  exit 1
fi
cat "$work/sample.jsonl"
features=$(wc -l <"$work/sample.jsonl")
if [ "$features" -ne 7 ]; then
  cat "$work/messages" >&2
  echo "main-job: expected 7 features (3 table rows, 4 wells), got $features" >&2
  exit 1
fi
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
echo "main-job: read the sample's $features features; refused the personal geodatabase format"
