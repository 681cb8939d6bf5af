#!/usr/bin/env bash
# Installs, as root with apt-get, the Debian packages the build and the tests need.
# Does nothing (and runs no apt-get) when every package is already installed. Recommended
# packages are left out: Wine's alone would add hundreds (graphics, sound, printing) that
# console test programs never use. llvm brings llvm-symbolizer for sanitizer stack traces and
# llvm-dlltool, llvm-nm for the MSVC import library; lld's lld-link links a test program
# against that library as an MSVC-ABI linker would. CLI11 and nlohmann-json are header-only
# and used by the command-line tool alone; pkgconf runs the pkg-config host test. The Python
# binding's tests run with Debian's python3 and its pytest, build, venv, wheel and mypy packages;
# the C# binding's with Mono's compiler and runtime. groff-base and man-db render the tool's
# manual page in its test. dpkg-dev, lintian, mono-devel (the .NET Framework 4.7 reference
# assemblies) and nuget make and check the Debian and NuGet packages.
set -euo pipefail

readonly PACKAGES=(
  cmake
  ninja-build
  g++
  binutils
  googletest
  libgtest-dev
  libbenchmark-dev
  libpugixml-dev
  libtinyxml2-dev
  gnuplot-nox
  python3
  clang
  libclang-rt-14-dev
  llvm
  lld
  g++-mingw-w64-x86-64-posix
  wine
  wine64
  util-linux
  pkgconf
  libcli11-dev
  nlohmann-json3-dev
  strace
  python3-pytest
  python3-build
  python3-venv
  python3-wheel
  python3-mypy
  mono-mcs
  mono-devel
  nuget
  dpkg-dev
  lintian
  mono-runtime
  groff-base
  man-db
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg -s "$package" 2>/dev/null | grep -q '^Status: install ok installed$'; then
    missing+=("$package")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: must run as root to install packages" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
