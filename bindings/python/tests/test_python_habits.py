"""The binding as Python code expects a library to be: one base exception, exceptions that
survive pickle and show their code, a __version__, and names that help() shows exported."""

from __future__ import annotations

import pickle
import re
import subprocess
import sys
from pathlib import Path

import pytest

import kavix_runtime
from conftest import PACKAGE_SOURCE, SOURCE_ROOT
from kavix_runtime import (
    KavixRuntimeError,
    RefusedTextError,
    ResultCode,
    RuntimeFile,
    RuntimeFileError,
    RuntimeFileWarning,
)

EXCEPTIONS = [
    RuntimeFileError(ResultCode.NO_SPACE, "Not saved: the disk is full (/x/runtime.xml)"),
    RefusedTextError(ResultCode.REFUSED_TEXT, 'the element name "eq gain" holds a space'),
    KavixRuntimeError(ResultCode.NO_DOCUMENT, "No runtime document is open"),
    RuntimeFileError(ResultCode(199), "a code this package does not name yet"),
    RuntimeFileWarning(ResultCode.SAVED_IN_PLACE, "Saved, but written in place"),
]


@pytest.mark.parametrize("error", EXCEPTIONS, ids=lambda e: f"{type(e).__name__}-{e.code.name}")
def test_exceptions_survive_pickle_and_show_their_code(error) -> None:
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is type(error)
    assert (copy.code, copy.text, str(copy)) == (error.code, error.text, str(error))
    assert f"ResultCode.{error.code.name}" in repr(error)
    assert repr(copy) == repr(error)


def test_every_exception_of_the_library_is_a_kavix_runtime_error() -> None:
    assert issubclass(RuntimeFileError, KavixRuntimeError)
    assert issubclass(RefusedTextError, KavixRuntimeError)
    assert issubclass(RefusedTextError, ValueError)
    assert not issubclass(RuntimeFileError, ValueError)


def test_a_refused_text_raises_an_error_both_kinds_of_caller_catch(runtime: RuntimeFile) -> None:
    for kind in (ValueError, KavixRuntimeError):
        with pytest.raises(kind):
            runtime.set_profile_info("Movie", "eq gain", "gain", "3")


def test_the_version_is_the_projects() -> None:
    cmake = (SOURCE_ROOT / "CMakeLists.txt").read_text()
    project = re.search(r"project\(KavixRuntime VERSION ([0-9.]+)", cmake)
    assert project is not None
    assert kavix_runtime.__version__ == project.group(1)


def test_every_name_in_the_signatures_is_exported() -> None:
    # The aliases that help() shows in the signatures' annotations.
    shown = set()
    for member in vars(RuntimeFile).values():
        function = member.fget if isinstance(member, property) else member
        shown.update(str(a) for a in getattr(function, "__annotations__", {}).values())
    names = {n for text in shown for n in re.findall(r"[A-Za-z_]\w*", text)}
    builtin = {"None", "Optional", "str", "bytes", "bool", "Any", "Type", "BaseException",
               "TracebackType", "RuntimeFile", "ResultCode"}
    for name in names - builtin:
        assert name in kavix_runtime.__all__, f"{name} is shown by help() but not exported"


NONE_CHECKED = """
import kavix_runtime

with kavix_runtime.RuntimeFile("runtime.xml") as runtime:
    profile = runtime.profile
    if profile is not None:
        name: str = profile
        print(name.upper())
    raw: bytes | None = runtime.profile_bytes
    try:
        runtime.enabled = True
    except kavix_runtime.KavixRuntimeError as error:
        print(repr(error), kavix_runtime.__version__)
"""


def test_a_none_checked_getter_gives_a_str_to_mypy_strict(tmp_path: Path) -> None:
    script = tmp_path / "none_checked.py"
    script.write_text(NONE_CHECKED)
    result = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--cache-dir", str(tmp_path / "cache"),
         str(script)],
        cwd=PACKAGE_SOURCE, capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
