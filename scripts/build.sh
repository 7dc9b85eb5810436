#!/usr/bin/env bash
# Configures and builds one configuration: "release" (default) or "sanitize".
# Prints the build folder on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}
case "$config" in
  release)  dir=build;      flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DGEODB_SANITIZE=ON -DGEODB_BENCHMARKS=OFF) ;;
  *) echo "build: unknown configuration '$config' (release or sanitize)" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" >&2
echo "$dir"
