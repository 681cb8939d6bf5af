#!/usr/bin/env bash
# The build command: installs what is missing; configures and builds the Linux shared object
# and the Windows DLL (with their tests) in build/linux and build/windows; installs each into
# build/install/linux and build/install/windows and packs it (build/linux/packages/*.tar.gz,
# build/windows/packages/*.zip, beside each build's Python wheel); builds the Debian package
# (build/debian/packages/*.deb) and the NuGet package of both builds (build/*/packages/
# *.nupkg); then runs the installed tool on an example runtime file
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
# The Debian package, from a build of the library and the tool for the prefix /usr.
echo "==== build: debian ===="
cmake --preset debian
cmake --build --preset debian
cpack --config build/debian/CPackConfig.cmake
# The NuGet package, which holds both builds' native libraries: beside each build's packages.
for preset in linux windows; do
  cmake -DNUGET="$(command -v nuget)" -DNUSPEC=build/linux/dotnet/Kavix.Runtime.nuspec \
    -DASSEMBLY_DIR=build/linux/dotnet -DDOC_DIR=build/install/linux/share/doc/KavixRuntime \
    -DLINUX_LIBRARY=build/install/linux/lib/libkavix_runtime.so.1 \
    -DWINDOWS_LIBRARY=build/install/windows/bin/kavix_runtime.dll \
    -DOUTPUT="$PWD/build/$preset/packages" -P package/make_nupkg.cmake
done
echo "build.sh: built build/linux, build/windows and build/debian, installed into build/install/;"
echo "  packages: $(cd build && ls -d */packages/*.{tar.gz,zip,whl,deb,nupkg} 2>/dev/null | tr '\n' ' ')"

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
