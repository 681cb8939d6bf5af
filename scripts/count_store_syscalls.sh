#!/usr/bin/env bash
# Counts, with strace -f, the system calls that one store makes and the folder listings in
# 200 stores, through the command-line tool of a linux build (scripts/build.sh or the linux
# preset). The runtime file has no access list or extended attributes.
#   scripts/count_store_syscalls.sh [BUILD_DIR]   (default build/linux)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
tool="${1:-build/linux}/bin/kavix_runtime_tool"
[[ -x $tool ]] || { echo "count_store_syscalls: no $tool; build the linux preset first" >&2; exit 1; }
command -v strace >/dev/null || { echo "count_store_syscalls: strace is missing" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/runtime.xml"
"$tool" -f "$file" profile first >/dev/null

# The same open with 1 store and with 201 stores: the difference is 200 stores.
stores() {
  local count=$1 args=()
  for ((i = 0; i < count; i++)); do args+=(system-id "id$i"); done
  strace -f -qq -o "$work/trace.$count" "$tool" -f "$file" "${args[@]}" >/dev/null
}
stores 1
stores 201
calls1=$(wc -l <"$work/trace.1")
calls201=$(wc -l <"$work/trace.201")
listings1=$(grep -c 'getdents64' "$work/trace.1" || true)
listings201=$(grep -c 'getdents64' "$work/trace.201" || true)
per=$(((calls201 - calls1) / 200))
echo "system calls per store: $per"
echo "folder listings (getdents64 calls) in 200 stores after the open: $((listings201 - listings1))"
echo "the calls of the last store:"
# The last store begins with its lstat of the runtime file.
last=$(grep -n 'newfstatat(AT_FDCWD, "'"$file"'".*AT_SYMLINK_NOFOLLOW' "$work/trace.201" | tail -1 | cut -d: -f1)
sed -n "${last},$((last + per - 1))p" "$work/trace.201" | sed -E 's/^[0-9]+ +//; s/^(.{100}).*/\1.../' | nl
