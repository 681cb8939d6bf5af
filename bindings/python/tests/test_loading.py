"""Where the package finds the library, and the version check, each in a fresh Python."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path
from typing import Dict, Optional

import pytest

from kavix_runtime import _native

from conftest import PACKAGE_SOURCE

BUILT = Path(os.environ["KAVIX_RUNTIME_LIBRARY"]).resolve()
SONAME = f"libkavix_runtime.so.{_native.EXPECTED_MAJOR}"

# A library that reports another version, and one too old to report any.
STUB_SOURCE = """
const char* KavixGetVersion(void) { return "%s"; }
void OpenRuntimeFile(const char* path) { (void)path; }
"""


def stub_library(folder: Path, version: Optional[str]) -> Path:
    compiler = shutil.which(os.environ.get("CC", "cc"))
    if compiler is None:
        pytest.skip("no C compiler to build a stub library")
    source = folder / "stub.c"
    source.write_text(STUB_SOURCE % version if version else "void OpenRuntimeFile(void) {}\n")
    library = folder / SONAME
    subprocess.run([compiler, "-shared", "-fPIC", "-o", str(library), str(source)], check=True)
    return library


def copy_package(folder: Path) -> Path:
    target = folder / "kavix_runtime"
    shutil.copytree(PACKAGE_SOURCE / "kavix_runtime", target,
                    ignore=shutil.ignore_patterns("__pycache__"))
    return target


def fresh_python(sys_path: Path, library_variable: Optional[str], cwd: Path,
                 loader_path: Optional[Path] = None) -> subprocess.CompletedProcess:
    """Imports kavix_runtime in a new interpreter that sees only sys_path (and the standard
    library) and prints the loaded library's file."""
    environment: Dict[str, str] = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                   "PYTHONPATH": str(sys_path), "PYTHONDONTWRITEBYTECODE": "1"}
    if library_variable is not None:
        environment["KAVIX_RUNTIME_LIBRARY"] = library_variable
    if loader_path is not None:
        environment["LD_LIBRARY_PATH"] = str(loader_path)
    return subprocess.run(
        [sys.executable, "-s", "-c",
         "import kavix_runtime; print(kavix_runtime.library_path()); "
         "print(kavix_runtime.__file__)"],
        env=environment, cwd=cwd, capture_output=True, text=True)


def test_the_package_folder_comes_first(tmp_path: Path) -> None:
    package = copy_package(tmp_path / "site")
    shutil.copy(BUILT, package / SONAME)
    wrong = stub_library(tmp_path, "2.0.0")
    result = fresh_python(tmp_path / "site", str(wrong), tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0] == str(package / SONAME)


def test_an_installed_tree_loads_its_own_library(tmp_path: Path) -> None:
    prefix = tmp_path / "prefix"
    packages = prefix / "lib" / "python3" / "dist-packages"
    copy_package(packages)
    shutil.copy(BUILT, prefix / "lib" / SONAME)
    # KAVIX_RUNTIME_LIBRARY comes after the tree: a wrong library there is never looked at.
    wrong = stub_library(tmp_path, "2.0.0")
    result = fresh_python(packages, str(wrong), tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0] == str(prefix / "lib" / SONAME)


def test_the_variable_names_the_library_outside_a_tree(tmp_path: Path) -> None:
    copy_package(tmp_path / "site")
    result = fresh_python(tmp_path / "site", str(BUILT), tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0] == str(BUILT)


def test_the_system_search_comes_last(tmp_path: Path) -> None:
    copy_package(tmp_path / "site")
    (tmp_path / "loader").mkdir()
    shutil.copy(BUILT, tmp_path / "loader" / SONAME)
    result = fresh_python(tmp_path / "site", None, tmp_path, loader_path=tmp_path / "loader")
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0] == SONAME


def test_a_library_found_nowhere_names_every_place_looked_at(tmp_path: Path) -> None:
    copy_package(tmp_path / "site")
    result = fresh_python(tmp_path / "site", None, tmp_path)
    assert result.returncode != 0
    assert "the runtime library was not found" in result.stderr
    assert "KAVIX_RUNTIME_LIBRARY" in result.stderr and "the system's search" in result.stderr


def test_a_variable_naming_no_file_is_an_error(tmp_path: Path) -> None:
    copy_package(tmp_path / "site")
    result = fresh_python(tmp_path / "site", str(tmp_path / "missing.so"), tmp_path)
    assert result.returncode != 0
    assert "which is not a file" in result.stderr


@pytest.mark.parametrize(
    "version, message",
    [("2.0.0", "is version 2.0.0; this kavix_runtime package is written for 1.x"),
     ("0.9.0", "is version 0.9.0"),
     (None, "has no KavixGetVersion")],
    ids=["newer major", "older major", "no version function"],
)
def test_a_library_of_another_major_version_is_refused(tmp_path: Path, version, message) -> None:
    stub = stub_library(tmp_path, version)
    with pytest.raises(ImportError, match=message):
        _native.load_file(str(stub))
    copy_package(tmp_path / "site")
    result = fresh_python(tmp_path / "site", str(stub), tmp_path)
    assert result.returncode != 0
    assert message in result.stderr


@pytest.mark.parametrize("version", ["1.2.0", "1.1.0", "1.0.9", "1.25.3"])
def test_every_version_of_the_same_major_is_accepted(version: str) -> None:
    _native.check_version(version, "the library")


@pytest.mark.parametrize("version", ["2.0.0", "10.1.0", "0.1", "", "one.two", "-1.0"])
def test_other_versions_are_refused(version: str) -> None:
    with pytest.raises(ImportError):
        _native.check_version(version, "the library")


@pytest.mark.parametrize("platform", ["linux", "win32"])
def test_the_search_order_of_an_installed_tree(
        monkeypatch: pytest.MonkeyPatch, tmp_path: Path, platform: str) -> None:
    monkeypatch.setattr(sys, "platform", platform)
    monkeypatch.setenv("KAVIX_RUNTIME_LIBRARY", "named.so")
    lib = tmp_path / "lib"
    package = lib / "python3" / "dist-packages" / "kavix_runtime"
    # Debian's multiarch folder, where the Debian package puts the library.
    triplet = "x86_64-linux-gnu"
    monkeypatch.setattr(sysconfig, "get_config_var",
                        lambda name: triplet if name == "MULTIARCH" else None)
    expected = {
        "linux": [package / "libkavix_runtime.so.1", package / "libkavix_runtime.so",
                  lib / "libkavix_runtime.so.1", lib / "libkavix_runtime.so",
                  lib / triplet / "libkavix_runtime.so.1", lib / triplet / "libkavix_runtime.so",
                  "named.so", "libkavix_runtime.so.1"],
        "win32": [package / "kavix_runtime.dll", tmp_path / "bin" / "kavix_runtime.dll",
                  "named.so", "kavix_runtime.dll"],
    }[platform]
    assert [c for _, c in _native.candidates(package)] == [str(e) for e in expected]


@pytest.mark.parametrize("folders", [("lib", "site"), ("lib", "python3", "packages"),
                                     ("lib", "python3")])
def test_a_package_outside_an_installed_tree_looks_in_no_tree(tmp_path: Path, folders) -> None:
    package = tmp_path.joinpath(*folders) / "kavix_runtime"
    assert _native.installed_tree_folder(package) is None
