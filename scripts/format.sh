#!/usr/bin/env bash
# Formats every C++ file git knows with the tree's .clang-format.
#   scripts/format.sh           rewrite the files in place
#   scripts/format.sh --check   change nothing; list unformatted files and fail
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || scripts/deps.sh
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [[ "${1:-}" == --check ]]; then
  # --dry-run -Werror reports each place that would change.
  report=$(mktemp)
  trap 'rm -f "$report"' EXIT
  if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 32 clang-format --dry-run -Werror 2>"$report"; then
    sed -n 's/^\(.*\.\(cpp\|h\)\):[0-9]*:[0-9]*: error: .*/unformatted: \1/p' "$report" | sort -u >&2
    echo "format: FAILED (run scripts/format.sh)" >&2
    exit 1
  fi
  echo "format: ok (${#files[@]} files)"
else
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 32 clang-format -i
fi
