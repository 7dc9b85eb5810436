#!/usr/bin/env bash
# Installs what is missing, builds one configuration and runs every test.
#   scripts/test.sh [release|sanitize] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}
shift || true
scripts/setup.sh
dir=$(scripts/build.sh "$config" | tail -n 1)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The enterprise tests (label postgres) run against a private PostgreSQL
# cluster that lives as long as ctest does.
scripts/postgres.sh ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600 "$@"
