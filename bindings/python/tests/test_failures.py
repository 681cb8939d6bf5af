"""What a host sees when the library cannot do what it was asked: the exception of each
failure, the warning of a save in place, and the log handler."""

from __future__ import annotations

import gc
import os
import sys
import warnings
from pathlib import Path
from typing import List, Tuple

import pytest

import kavix_runtime
from kavix_runtime import ResultCode, RuntimeFile, RuntimeFileError, RuntimeFileWarning, Sharing

from conftest import OTHER_USER, run_as_user


def test_a_missing_folder_opens_in_memory_and_the_store_raises(tmp_path: Path) -> None:
    path = tmp_path / "missing" / "runtime.xml"
    with RuntimeFile(path) as runtime:
        assert runtime.last_result == ResultCode.IN_MEMORY
        with pytest.raises(RuntimeFileError) as raised:
            runtime.profile = "Movie"
        assert raised.value.code == ResultCode.NO_FOLDER
        assert str(path.parent) in raised.value.text
        # The document holds the store; once the folder exists the next store saves both.
        assert runtime.profile == "Movie"
        path.parent.mkdir()
        runtime.set_system_id("SYS-1")
    saved = path.read_bytes()
    assert b'"Movie"' in saved and b'"SYS-1"' in saved


def test_a_folder_at_the_path_is_refused_by_the_open(tmp_path: Path) -> None:
    path = tmp_path / "runtime.xml"
    path.mkdir()
    with pytest.raises(RuntimeFileError) as raised:
        RuntimeFile(path)
    assert raised.value.code == ResultCode.NOT_A_FILE
    assert str(path) in raised.value.text
    assert path.is_dir() and os.listdir(path) == []
    # The refused open left nothing open.
    with RuntimeFile(tmp_path / "other.xml") as other:
        other.profile = "Movie"


def read_only_store(path: str) -> Tuple[int, str, bytes]:
    with RuntimeFile(path) as runtime:
        assert runtime.profile == "Movie"
        try:
            runtime.profile = "Music"
        except RuntimeFileError as error:
            return int(error.code), error.text, Path(path).read_bytes()
    raise AssertionError("the store into a read-only file raised nothing")


def test_a_read_only_file_raises_no_permission_for_a_non_root_user(user_folder: Path) -> None:
    path = user_folder / "runtime.xml"
    with RuntimeFile(path) as runtime:
        runtime.profile = "Movie"
    os.chown(path, *OTHER_USER)
    path.chmod(0o444)
    before = path.read_bytes()
    code, text, after = run_as_user(lambda: read_only_store(str(path)))
    assert code == ResultCode.NO_PERMISSION
    assert str(path) in text
    assert after == before


def open_unreadable(path: str) -> Tuple[int, str]:
    try:
        RuntimeFile(path)
    except RuntimeFileError as error:
        # The refused open left no document behind to be saved over the file.
        with RuntimeFile(path + ".other") as other:
            other.profile = "Other"
        return int(error.code), error.text
    raise AssertionError("the open of an unreadable file raised nothing")


def test_an_unreadable_file_is_refused_by_the_open_and_kept(user_folder: Path) -> None:
    path = user_folder / "runtime.xml"
    with RuntimeFile(path) as runtime:
        runtime.profile = "Movie"
    os.chown(path, *OTHER_USER)
    path.chmod(0o000)
    before = path.read_bytes()
    code, text = run_as_user(lambda: open_unreadable(str(path)))
    assert code == ResultCode.NO_PERMISSION
    assert str(path) in text
    assert path.read_bytes() == before
    # Beside each file, the lock file of its merging stores.
    assert sorted(p.name for p in user_folder.iterdir()) == [
        "runtime.xml", "runtime.xml.lock", "runtime.xml.other", "runtime.xml.other.lock"]


def store_in_place(path: str) -> Tuple[List[Tuple[type, int]], bytes]:
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        # Last writer: a merging store here would also warn that it had no usable lock.
        with RuntimeFile(path, sharing=Sharing.LAST_WRITER) as runtime:
            runtime.profile = "Music"
    return [(w.category, int(w.message.code)) for w in caught], Path(path).read_bytes()


def test_a_store_written_in_place_warns(user_folder: Path) -> None:
    # Another user's file that the host may write but not give back to its owner: the save
    # cannot replace it and writes it in place.
    path = user_folder / "runtime.xml"
    with RuntimeFile(path) as runtime:
        runtime.profile = "Movie"
    os.chown(path, *OTHER_USER)
    path.chmod(0o666)
    caught, saved = run_as_user(lambda: store_in_place(str(path)))
    assert caught == [(RuntimeFileWarning, ResultCode.SAVED_IN_PLACE)]
    assert b'"Music"' in saved
    assert os.stat(path).st_uid == OTHER_USER[0]


def test_the_log_handler_receives_failures_until_removed(tmp_path: Path) -> None:
    events: List[Tuple[ResultCode, str]] = []
    kavix_runtime.set_log_handler(lambda code, text: events.append((code, text)))
    gc.collect()  # the callback lives on although the lambda has no other reference
    path = tmp_path / "missing" / "runtime.xml"
    with RuntimeFile(path) as runtime:
        with pytest.raises(RuntimeFileError):
            runtime.profile = "Movie"
        logged = [event for event in events if event[0] == ResultCode.NO_FOLDER]
        assert logged and all(isinstance(code, ResultCode) for code, _ in events)
        assert str(path.parent) in logged[0][1]
        kavix_runtime.set_log_handler(None)
        count = len(events)
        with pytest.raises(RuntimeFileError):
            runtime.profile = "Movie"
    assert len(events) == count


def test_an_exception_in_the_log_handler_goes_no_further(
        tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    def failing(code: ResultCode, text: str) -> None:
        raise KeyError("from the handler")

    reported: List[BaseException] = []
    monkeypatch.setattr(sys, "unraisablehook", lambda info: reported.append(info.exc_value))
    kavix_runtime.set_log_handler(failing)
    with RuntimeFile(tmp_path / "missing" / "runtime.xml") as runtime:
        with pytest.raises(RuntimeFileError) as raised:
            runtime.profile = "Movie"
        assert raised.value.code == ResultCode.NO_FOLDER
    assert reported and all(isinstance(error, KeyError) for error in reported)


def test_a_log_handler_may_not_call_into_the_library(
        tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    reported: List[BaseException] = []
    monkeypatch.setattr(sys, "unraisablehook", lambda info: reported.append(info.exc_value))
    with RuntimeFile(tmp_path / "missing" / "runtime.xml") as runtime:
        # The library would ignore these calls; the binding says so instead of answering
        # as if no document were open.
        kavix_runtime.set_log_handler(lambda code, text: runtime.set_system_id("inside"))
        with pytest.raises(RuntimeFileError):
            runtime.profile = "Movie"
        kavix_runtime.set_log_handler(lambda code, text: kavix_runtime.set_log_handler(None))
        with pytest.raises(RuntimeFileError):
            runtime.profile = "Movie"
        assert len(reported) == 2
        assert all(isinstance(e, RuntimeError) and "log handler" in str(e) for e in reported)
        kavix_runtime.set_log_handler(None)
        assert runtime.profile == "Movie"


def test_a_log_handler_must_be_callable() -> None:
    with pytest.raises(TypeError):
        kavix_runtime.set_log_handler("not callable")  # type: ignore[arg-type]


@pytest.mark.parametrize(
    "code, failure",
    [(ResultCode.OK, False), (ResultCode.IN_MEMORY, False), (ResultCode.NO_DOCUMENT, True),
     (ResultCode.NO_FOLDER, True)],
)
def test_codes_from_100_up_are_failures(code: ResultCode, failure: bool) -> None:
    assert code.is_failure is failure


def test_a_code_unknown_to_this_package_still_converts() -> None:
    code = ResultCode(150)
    assert code == 150 and code.name == "CODE_150" and code.is_failure
    assert str(RuntimeFileError(code, "text")) == "text [CODE_150]"
