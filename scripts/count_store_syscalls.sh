#!/usr/bin/env bash
# Counts, with strace -f, the system calls that one store makes and the folder listings in
# 200 stores, through a small C host linked against the shared object of a linux build
# (scripts/build.sh or the linux preset), in the default sharing mode or, with "merge", in
# KAVIX_SHARING_MERGE on a file that no other process changes. The runtime file has no access
# list or extended attributes.
#   scripts/count_store_syscalls.sh [BUILD_DIR [merge]]   (default build/linux, last writer)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build/linux}"
case "${2:-}" in
  "") sharing=KAVIX_SHARING_LAST_WRITER ;;
  merge) sharing=KAVIX_SHARING_MERGE ;;
  *)
    echo "count_store_syscalls: the second argument is \"merge\" or nothing" >&2
    exit 2
    ;;
esac
[[ -e $build/bin/libkavix_runtime.so ]] || {
  echo "count_store_syscalls: no $build/bin/libkavix_runtime.so; build the linux preset first" >&2
  exit 1
}
command -v strace >/dev/null || { echo "count_store_syscalls: strace is missing" >&2; exit 1; }
build="$(cd "$build" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/runtime.xml"
# The host opens the file, chooses the sharing mode and stores the system identifier COUNT
# times.
cat >"$work/host.c" <<'HOST'
#include <stdio.h>
#include <stdlib.h>

#include "kavix_runtime.h"

int main(int argc, char** argv) {
  char id[32];
  int count = atoi(argv[2]);
  OpenRuntimeFile(argv[1]);
  KavixSetSharing(SHARING);
  for (int i = 0; i < count; ++i) {
    snprintf(id, sizeof id, "id%d", i);
    SaveSystemID(id);
  }
  CloseRuntimeFile();
  return KavixGetLastResult() == KAVIX_RESULT_OK ? 0 : 1;
}
HOST
cc -O2 -DSHARING="$sharing" -I include -I "$build/include" -o "$work/host" "$work/host.c" \
  -L "$build/bin" \
  -lkavix_runtime -Wl,-rpath,"$build/bin"
"$work/host" "$file" 1

# The same open with 1 store and with 201 stores: the difference is 200 stores.
stores() {
  strace -f -qq -o "$work/trace.$1" "$work/host" "$file" "$1"
}
stores 1
stores 201
calls1=$(wc -l <"$work/trace.1")
calls201=$(wc -l <"$work/trace.201")
listings1=$(grep -c 'getdents64' "$work/trace.1" || true)
listings201=$(grep -c 'getdents64' "$work/trace.201" || true)
per=$(((calls201 - calls1) / 200))
echo "system calls per store ($sharing): $per"
echo "folder listings (getdents64 calls) in 200 stores after the open: $((listings201 - listings1))"
echo "the calls of the last store:"
# The last store begins with the walk of the runtime file's folders, whose first call asks
# for the user it judges owners against.
last=$(grep -n 'geteuid()' "$work/trace.201" | tail -1 | cut -d: -f1)
sed -n "${last},$((last + per - 1))p" "$work/trace.201" | sed -E 's/^[0-9]+ +//; s/^(.{100}).*/\1.../' | nl
