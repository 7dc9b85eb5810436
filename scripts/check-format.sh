#!/usr/bin/env bash
# Fails when a C++ source file differs from what .clang-format makes of it.
#   scripts/check-format.sh [files...]   (default: every tracked C++ file)
#   GEODB_FORMAT_FIX=1 scripts/check-format.sh   rewrites the files instead.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${GEODB_CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/data/')
fi
if [ "${GEODB_FORMAT_FIX:-0}" = 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" "$format" -i
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 20 -P "$(nproc)" "$format" --dry-run 2>&1 | grep -oE '^[^:]+\.(cpp|h):' | sort -u || true)
if [ -n "$bad" ]; then
  echo "check-format: these files differ from .clang-format (GEODB_FORMAT_FIX=1 scripts/check-format.sh FILES rewrites them):" >&2
  echo "$bad" | tr -d ':' | sed 's/^/  /' >&2
  exit 1
fi
