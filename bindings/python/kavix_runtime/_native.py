"""Finds and loads the runtime library and declares its exported functions for ctypes.

The library is looked for in this order, and the first one found is used:

1. the package's own folder;
2. the library folder of the installed tree the package sits in (``lib/`` beside
   ``lib/python3/dist-packages``, then Debian's multiarch ``lib/<triplet>/`` where the
   Debian package puts it, or ``bin/`` for the Windows DLL);
3. the file that the environment variable ``KAVIX_RUNTIME_LIBRARY`` names;
4. the system's own search: on Linux ``LD_LIBRARY_PATH`` and the loader's cache; on Windows
   (Python 3.8 and later) the folders given to ``os.add_dll_directory``, Python's own folder
   and System32, not ``PATH``.

A library whose major version is not the one this package was written for is refused, since
its functions may not be the ones declared here.
"""

from __future__ import annotations

import ctypes
import os
import sys
import sysconfig
from pathlib import Path
from typing import Any, Dict, Iterator, List, Optional, Tuple

# The major version whose exports this file declares; any 1.y.z carries them.
EXPECTED_MAJOR = 1

# The environment variable naming the library file, for a library outside an installed tree.
LIBRARY_VARIABLE = "KAVIX_RUNTIME_LIBRARY"

# KavixLogFn: void (*)(int code, const char* text, void* context).
LogFn = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)

# Every export of kavix_runtime.h: its result type and argument types. A const char* result
# is c_char_p, which ctypes copies into a bytes object as the call returns (None for NULL),
# before any later call can invalidate the text.
DECLARATIONS: Dict[str, Tuple[Any, Tuple[Any, ...]]] = {
    "OpenRuntimeFile": (None, (ctypes.c_char_p,)),
    "CloseRuntimeFile": (None, ()),
    "SaveKavixEnable": (None, (ctypes.c_int,)),
    "LoadKavixEnable": (ctypes.c_int, ()),
    "SaveSelectedProfile": (None, (ctypes.c_char_p,)),
    "LoadSelectedProfile": (ctypes.c_char_p, ()),
    "SaveSystemID": (None, (ctypes.c_char_p,)),
    "SaveProfileInfo": (
        None,
        (ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p),
    ),
    "LoadProfileInfo": (
        ctypes.c_char_p,
        (ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p),
    ),
    "SaveSelectedPeripheral": (None, (ctypes.c_char_p, ctypes.c_char_p)),
    "LoadSelectedPeripheral": (ctypes.c_char_p, (ctypes.c_char_p,)),
    "KavixGetLastResult": (ctypes.c_int, ()),
    "KavixGetLastResultText": (ctypes.c_char_p, ()),
    "KavixGetVersion": (ctypes.c_char_p, ()),
    "KavixSetLogHandler": (None, (LogFn, ctypes.c_void_p)),
    "KavixRuntimeFileChanged": (ctypes.c_int, ()),
    "KavixReloadRuntimeFile": (None, ()),
    "KavixSetSharing": (None, (ctypes.c_int,)),
}


class Library:
    """The loaded library: one attribute per export, each with its types declared."""

    def __init__(self, handle: ctypes.CDLL, path: str, version: str) -> None:
        self.handle = handle
        self.path = path
        self.version = version
        for name, (result, arguments) in DECLARATIONS.items():
            try:
                function = getattr(handle, name)
            except AttributeError:
                raise ImportError(
                    f"{path} (version {version}) does not export {name}"
                ) from None
            function.restype = result
            function.argtypes = arguments
            setattr(self, name, function)

    def __getattr__(self, name: str) -> Any:
        # Only reached for names that __init__ did not set: a mistyped export.
        raise AttributeError(f"the runtime library has no declared function {name}")


def library_names() -> List[str]:
    """The file names of the library on this platform, the soname first."""
    if sys.platform == "win32":
        return ["kavix_runtime.dll"]
    if sys.platform == "darwin":
        return [f"libkavix_runtime.{EXPECTED_MAJOR}.dylib", "libkavix_runtime.dylib"]
    return [f"libkavix_runtime.so.{EXPECTED_MAJOR}", "libkavix_runtime.so"]


def installed_tree_folder(package_folder: Path) -> Optional[Path]:
    """The library folder of the installed tree that holds package_folder, if it is in one.

    The package is installed in <prefix>/lib/python3/dist-packages/kavix_runtime; the shared
    object is in <prefix>/lib, the DLL in <prefix>/bin.
    """
    packages = package_folder.parent
    python = packages.parent
    if packages.name not in ("dist-packages", "site-packages"):
        return None
    if not python.name.startswith("python"):
        return None
    library_folder = python.parent
    if sys.platform == "win32":
        return library_folder.parent / "bin"
    return library_folder


def candidates(package_folder: Path) -> Iterator[Tuple[str, str]]:
    """(where, file or name) pairs in the order of the search; files need not exist."""
    names = library_names()
    for name in names:
        yield "the package's folder", str(package_folder / name)
    tree = installed_tree_folder(package_folder)
    if tree is not None:
        folders = [tree]
        triplet = sysconfig.get_config_var("MULTIARCH")
        if sys.platform != "win32" and triplet:
            folders.append(tree / triplet)
        for folder in folders:
            for name in names:
                yield "the installed tree", str(folder / name)
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        yield LIBRARY_VARIABLE, named
    yield "the system's search", names[0]


def check_version(version: str, path: str) -> None:
    """Raises ImportError unless version is an EXPECTED_MAJOR.y.z version."""
    major, _, _ = version.partition(".")
    if not major.isdigit():
        raise ImportError(f"{path} reports the version {version!r}, not a version number")
    if int(major) != EXPECTED_MAJOR:
        raise ImportError(
            f"{path} is version {version}; this kavix_runtime package is written for "
            f"{EXPECTED_MAJOR}.x"
        )


class NotLoadable(ImportError):
    """The file or name could not be loaded at all (missing, not a library)."""


def load_file(path: str) -> Library:
    """Loads the library at path (or by name through the system's search), checks its
    version and declares its functions."""
    try:
        handle = ctypes.CDLL(path)
    except OSError as error:
        raise NotLoadable(f"cannot load the runtime library {path}: {error}") from error
    try:
        get_version = handle.KavixGetVersion
    except AttributeError:
        raise ImportError(
            f"{path} has no KavixGetVersion: it is older than 1.1, which this package needs"
        ) from None
    get_version.restype = ctypes.c_char_p
    get_version.argtypes = ()
    raw = get_version()
    version = raw.decode("ascii", "replace") if raw is not None else ""
    check_version(version, path)
    return Library(handle, path, version)


def load(package_folder: Optional[Path] = None) -> Library:
    """Loads the first library of the search (see the top of this file)."""
    if package_folder is None:
        package_folder = Path(__file__).resolve().parent
    searched: List[str] = []
    for where, candidate in candidates(package_folder):
        if where == LIBRARY_VARIABLE:
            if not os.path.isfile(candidate):
                raise ImportError(
                    f"{LIBRARY_VARIABLE} names {candidate}, which is not a file"
                )
            return load_file(candidate)
        if where == "the system's search":
            try:
                return load_file(candidate)
            except NotLoadable as error:
                searched.append(f"{where} for {candidate}")
                raise ImportError(
                    "the runtime library was not found; looked in "
                    + "; ".join(searched)
                    + f". Set {LIBRARY_VARIABLE} to its path. ({error})"
                ) from error
        if os.path.isfile(candidate):
            return load_file(candidate)
        searched.append(f"{where} ({candidate})")
    raise AssertionError("the search always ends with the system's search")
