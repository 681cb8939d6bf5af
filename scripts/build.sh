#!/usr/bin/env bash
# The build command: installs what is missing; configures and builds the Linux shared object
# and the Windows DLL (with their tests) in build/linux and build/windows; installs each into
# build/install/linux and build/install/windows and packs it (build/linux/packages/*.tar.gz,
# build/windows/packages/*.zip); then runs the installed tool on an example runtime file
# (build/example/runtime.xml, or the path given): stores a few settings and shows them.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh
for preset in linux windows; do
  echo "==== build: $preset ===="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  rm -rf "build/install/$preset"
  cmake --install "build/$preset" --prefix "build/install/$preset"
  cpack --config "build/$preset/CPackConfig.cmake"
done
echo "build.sh: built build/linux and build/windows, installed into build/install/"

runtime_file="${1:-$PWD/build/example/runtime.xml}"
mkdir -p "$(dirname "$runtime_file")"
tool=build/install/linux/bin/kavix_runtime_tool
echo "==== $tool on $runtime_file ===="
"$tool" -f "$runtime_file" set enabled 1
"$tool" -f "$runtime_file" set profile Movie
"$tool" -f "$runtime_file" set system-id SYS-0001
"$tool" -f "$runtime_file" set info Movie equalizer gain 3
"$tool" -f "$runtime_file" set peripheral "{0.0.0.00000000}.{8f4b1e2a}" speakers.tuning
"$tool" -f "$runtime_file" show
echo "---- $runtime_file ----"
cat "$runtime_file"
