#!/usr/bin/env bash
# Checks the Debian package DEB: its control data and contents (contents), that lintian
# reports no error (lintian), or, unpacked with dpkg -x into the throwaway root ROOT, that its
# tool runs and that Debian's /usr/bin/python3 imports its Python package and loads its
# library from the root (unpacked; the script ROUND_TRIP also stores into a read-only file as
# a non-root user, and exits 77 when it cannot, not being root).
#
#   deb_test.sh contents|lintian|unpacked DEB ROOT TRIPLET VERSION [ROUND_TRIP]
set -euo pipefail
step=$1 deb=$2 root=$3 triplet=$4 version=$5

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

case $step in
contents)
  [[ $(dpkg-deb -f "$deb" Package) == kavix-runtime ]] || fail "the package's name"
  [[ $(dpkg-deb -f "$deb" Version) == "$version-1" ]] || fail "the package's version"
  [[ $(dpkg-deb -f "$deb" Architecture) == amd64 ]] || fail "the architecture"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  # dpkg-shlibdeps's own: the C and C++ runtimes that the library and the tool link.
  [[ $depends =~ libc6\ \(\>=\ 2\.[0-9]+\) ]] || fail "Depends lacks libc6 (>= 2.N)"
  [[ $depends == *libstdc++6* ]] || fail "Depends lacks libstdc++6"
  [[ $depends == *libgcc-s1* ]] || fail "Depends lacks libgcc-s1"
  listing=$(dpkg-deb -c "$deb" | awk '{print $6 ($7 == "->" ? " -> " $8 : "")}')
  expected=(
    "./usr/lib/$triplet/libkavix_runtime.so.$version"
    "./usr/lib/$triplet/libkavix_runtime.so.1 -> libkavix_runtime.so.$version"
    "./usr/lib/$triplet/libkavix_runtime.so -> libkavix_runtime.so.1"
    "./usr/lib/$triplet/pkgconfig/kavix_runtime.pc"
    "./usr/lib/$triplet/cmake/KavixRuntime/KavixRuntimeConfig.cmake"
    ./usr/include/kavix_runtime.h
    ./usr/include/kavix_runtime_version.h
    ./usr/bin/kavix_runtime_tool
    ./usr/share/man/man1/kavix_runtime_tool.1.gz
    ./usr/share/bash-completion/completions/kavix_runtime_tool
    ./usr/lib/python3/dist-packages/kavix_runtime/__init__.py
    ./usr/lib/python3/dist-packages/kavix_runtime/py.typed
    ./usr/share/doc/kavix-runtime/copyright
    ./usr/share/doc/kavix-runtime/changelog.Debian.gz
  )
  for path in "${expected[@]}"; do
    grep -qxF -- "$path" <<<"$listing" || fail "the package lacks $path:"$'\n'"$listing"
  done
  if grep -E '\.debug$|__pycache__|\.pyc$' <<<"$listing"; then
    fail "the package holds debug files or compiled Python"
  fi
  shlibs=$(dpkg-deb -I "$deb" shlibs)
  [[ $shlibs == "libkavix_runtime 1 kavix-runtime (>= $version-1)" ]] || fail "shlibs: $shlibs"
  dpkg-deb -I "$deb" triggers | grep -qx 'activate-noawait ldconfig' || fail "no ldconfig trigger"
  echo "control data and ${#expected[@]} paths as expected"
  ;;
lintian)
  # Errors fail; warnings and notes are shown.
  report=$(lintian --no-cfg "$deb" 2>&1) || true
  echo "$report"
  if grep -E '^E: ' <<<"$report"; then
    fail "lintian reports errors"
  fi
  echo "lintian: no errors ($(grep -c '^W: ' <<<"$report" || true) warnings)"
  ;;
unpacked)
  round_trip=$6
  rm -rf "$root"
  dpkg -x "$deb" "$root"
  tool=$root/usr/bin/kavix_runtime_tool
  [[ $("$tool" --version) == "kavix_runtime_tool $version" ]] || fail "the tool's --version"
  file=$root/tool-runtime.xml
  "$tool" -f "$file" set profile Movie
  [[ $("$tool" -f "$file" get profile) == Movie ]] || fail "the tool's get after set"
  echo "the tool sets and gets"
  # The package's Python directory as Debian's own python3 has it, and no other.
  status=0
  env -i PATH=/usr/bin:/bin PYTHONDONTWRITEBYTECODE=1 \
    PYTHONPATH="$root/usr/lib/python3/dist-packages" \
    /usr/bin/python3 -S -P "$round_trip" "$root" 65534 || status=$?
  [[ $status -eq 0 || $status -eq 77 ]] || fail "the Python package from the root"
  exit "$status"
  ;;
*)
  fail "unknown step $step"
  ;;
esac
