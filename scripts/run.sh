#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=$(scripts/build.sh release | tail -n 1)
if [ ! -x "$dir/tools/orx-translate/orx-translate" ]; then
  echo "run: the host driver is not built yet; running the tests of what exists instead"
  exec ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
fi
exec scripts/main-job.sh "$dir"
