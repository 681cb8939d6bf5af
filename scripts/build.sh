#!/usr/bin/env bash
# The build command: installs what is missing, then configures and builds the Linux shared
# object and the Windows DLL (with their tests) in build/linux and build/windows.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh
for preset in linux windows; do
  echo "==== build: $preset ===="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
echo "build.sh: built build/linux and build/windows"
