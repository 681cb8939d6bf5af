#!/usr/bin/env bash
# The build command: installs what is missing, configures and builds the Linux shared object
# and the Windows DLL (with their tests) in build/linux and build/windows, then runs the
# command-line host on a default runtime file (build/runtime.xml, or the path given).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh
for preset in linux windows; do
  echo "==== build: $preset ===="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
echo "build.sh: built build/linux and build/windows"

runtime_file="${1:-$PWD/build/runtime.xml}"
echo "==== kavix_runtime_tool on $runtime_file ===="
build/linux/bin/kavix_runtime_tool -f "$runtime_file" show
echo "---- $runtime_file ----"
cat "$runtime_file"
