"""The lock: calls from many Python threads reach the library one at a time, each reading its
own result."""

from __future__ import annotations

import threading
from pathlib import Path
from typing import Any, Callable, List

import pytest

import kavix_runtime
from kavix_runtime import RuntimeFile, RuntimeFileError, _runtime_file

from conftest import run_as_user

THREADS = 8
ROUNDS = 150


class InsideCounter:
    """Wraps the library's functions to count the threads inside them at once."""

    def __init__(self) -> None:
        self.inside = 0
        self.most = 0
        self.calls = 0
        self.guard = threading.Lock()

    def wrap(self, function: Callable[..., Any]) -> Callable[..., Any]:
        def counted(*arguments: Any) -> Any:
            with self.guard:
                self.inside += 1
                self.calls += 1
                self.most = max(self.most, self.inside)
            try:
                return function(*arguments)  # ctypes lets other threads run meanwhile
            finally:
                with self.guard:
                    self.inside -= 1

        return counted


def test_calls_from_eight_threads_are_serialised(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    counter = InsideCounter()
    library = _runtime_file._library
    for name in ("SaveSelectedPeripheral", "LoadSelectedPeripheral", "SaveProfileInfo",
                 "LoadProfileInfo", "KavixGetLastResult", "KavixGetLastResultText"):
        monkeypatch.setattr(library, name, counter.wrap(getattr(library, name)))
    wrong: List[str] = []
    start = threading.Barrier(THREADS)

    def rounds(number: int, runtime: RuntimeFile) -> None:
        guid = f"{{thread-{number}}}"
        for round in range(ROUNDS):
            tuning = f"thread {number} round {round}.tuning"
            runtime.set_peripheral(guid, tuning)
            runtime.set_profile_info(f"T{number}", "equalizer", "gain", str(round))
            if runtime.peripheral(guid) != tuning:
                wrong.append(f"{guid} round {round}: {runtime.peripheral(guid)!r}")
            if runtime.profile_info(f"T{number}", "equalizer", "gain") != str(round):
                wrong.append(f"T{number} round {round}")
            # A refused store in one thread never shows as another thread's result.
            try:
                runtime.set_peripheral(guid, "both\"'quotes")
                wrong.append(f"{guid} round {round}: the refused store raised nothing")
            except ValueError:
                pass

    def host(number: int, runtime: RuntimeFile) -> None:
        start.wait()
        try:
            rounds(number, runtime)
        except BaseException as error:  # noqa: B902  (a thread's exception fails the test)
            wrong.append(f"thread {number}: {error!r}")

    path = tmp_path / "runtime.xml"
    with RuntimeFile(path) as runtime:
        threads = [threading.Thread(target=host, args=(n, runtime)) for n in range(THREADS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert counter.calls > THREADS * ROUNDS * 4
        assert counter.most == 1
        assert wrong == []
    with RuntimeFile(path) as reopened:
        for number in range(THREADS):
            assert reopened.peripheral(f"{{thread-{number}}}") == (
                f"thread {number} round {ROUNDS - 1}.tuning")


def test_a_second_file_from_another_thread_is_refused(tmp_path: Path) -> None:
    errors: List[BaseException] = []

    def other_host() -> None:
        try:
            RuntimeFile(tmp_path / "second.xml")
        except BaseException as error:  # noqa: B902  (checked below)
            errors.append(error)

    with RuntimeFile(tmp_path / "first.xml"):
        thread = threading.Thread(target=other_host)
        thread.start()
        thread.join()
    assert len(errors) == 1 and isinstance(errors[0], RuntimeError)
    assert not isinstance(errors[0], RuntimeFileError)


def test_a_child_forked_while_another_thread_holds_the_lock_can_call(tmp_path: Path) -> None:
    held = threading.Event()
    release = threading.Event()

    def holder() -> None:
        with _runtime_file._lock:
            held.set()
            release.wait()

    def child() -> str:
        with RuntimeFile(tmp_path / "child.xml") as runtime:
            runtime.profile = "Movie"
            return f"{kavix_runtime.library_version()} {runtime.profile}"

    expected = f"{kavix_runtime.library_version()} Movie"
    thread = threading.Thread(target=holder)
    thread.start()
    try:
        held.wait()
        assert run_as_user(child, user=None) == expected
    finally:
        release.set()
        thread.join()
