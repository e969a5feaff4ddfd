#!/usr/bin/env bash
# Formats every C++ source of the project with clang-format and the style in .clang-format.
# With --check it changes nothing: it lists the files whose layout differs and fails when any does.
# Only files tracked by git are looked at (build folders and generated sources never are).
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

formatter=$(command -v clang-format || true)
if [[ -z "$formatter" ]]; then
  echo "clang-format is missing; scripts/deps.sh installs it" >&2
  exit 1
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
((${#files[@]})) || exit 0

if ! $check; then
  "$formatter" -i --style=file "${files[@]}"
  exit 0
fi

# One run over every file; clang-format names each file whose layout differs in its messages.
report=$("$formatter" --style=file --dry-run -Werror "${files[@]}" 2>&1 >/dev/null || true)
mapfile -t unformatted < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error: code should be clang-formatted' <<<"$report" \
  | cut -d: -f1 | sort -u)
if [[ -n "$report" && ${#unformatted[@]} -eq 0 ]]; then
  echo "$report" >&2
  exit 1
fi
if ((${#unformatted[@]})); then
  echo "These files are not formatted (run scripts/format.sh):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "Format check passed (${#files[@]} files)."
