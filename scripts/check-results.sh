#!/usr/bin/env bash
# Fails when the plug-in drops the result of a COM call or of one of its own
# status functions.  g++ does not warn for a dropped [[nodiscard]] result of
# a virtual call, and the COM interface headers leave their methods unmarked,
# so this compiles the plug-in (syntax only) with clang++ against a copy of
# the platform headers whose HRESULT methods are marked [[nodiscard]].  A
# result dropped on purpose is cast to void.
#   scripts/check-results.sh [source files...]   (default: every plug-in source)
set -euo pipefail
cd "$(dirname "$0")/.."
clang=${GEODB_CLANG:-clang++-16}
if ! command -v "$clang" >/dev/null; then
  echo "check-results: $clang is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
(cd platform && find . -name '*.h' -exec cp --parents {} "$copy" \;)
find "$copy" -name '*.h' -exec sed -i -E 's/^([[:space:]]*)virtual HRESULT /\1[[nodiscard]] virtual HRESULT /' {} +
if [ $# -gt 0 ]; then
  sources=("$@")
else
  mapfile -t sources < <(find geodb2 -name '*.cpp' | sort)
fi
flags=(-std=c++20 -fsyntax-only -Wno-everything -Wunused-result -Werror=unused-result
       -I geodb2 -I "$copy" -isystem /usr/include/freetype2)
if ! printf '%s\0' "${sources[@]}" |
    xargs -0 -n 1 -P "${GEODB_CHECK_JOBS:-$(nproc)}" "$clang" "${flags[@]}"; then
  echo "check-results: results dropped (check them, or cast to void where dropping is meant)" >&2
  exit 1
fi
echo "check-results: no dropped results in ${#sources[@]} files"
