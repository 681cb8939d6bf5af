"""Fixtures of the binding's tests: the built library, a runtime file in a fresh folder, and
host code run in a forked child as another user.

The tests run against the library that KAVIX_RUNTIME_LIBRARY names (CTest sets it to the
built one); without it, the linux preset's build is used when it is there.
"""

from __future__ import annotations

import os
import pickle
import select
import shutil
import signal
import tempfile
import time
from pathlib import Path
from typing import Any, Callable, Iterator, Optional, Tuple

import pytest

SOURCE_ROOT = Path(__file__).resolve().parents[3]
PACKAGE_SOURCE = Path(__file__).resolve().parents[1]
HEADER = SOURCE_ROOT / "include" / "kavix_runtime.h"
EXPORT_TABLE = SOURCE_ROOT / "store" / "export_table.h"
DOTNET_SOURCE = SOURCE_ROOT / "bindings" / "dotnet" / "KavixRuntime.cs"

if not os.environ.get("KAVIX_RUNTIME_LIBRARY"):
    built = SOURCE_ROOT / "build" / "linux" / "bin" / "libkavix_runtime.so.1"
    if built.is_file():
        os.environ["KAVIX_RUNTIME_LIBRARY"] = str(built)

import kavix_runtime  # noqa: E402  (after the library is named)
from kavix_runtime import _runtime_file  # noqa: E402

# The users that tests act as (those of tests/support/run_as_user.h): an unprivileged host,
# and another local user. Root can take on any id, whether an account has it or not.
HOST_USER = (1500, 1500)
OTHER_USER = (65534, 65534)
# Far above what any call takes: only a call that blocks for good reaches it.
CHILD_TIME_LIMIT_SECONDS = 15


@pytest.fixture(autouse=True)
def library_left_clean() -> Iterator[None]:
    """Every test leaves no RuntimeFile open and the default log handler installed."""
    yield
    kavix_runtime.set_log_handler(None)
    current = _runtime_file._open_file() if _runtime_file._open_file is not None else None
    if current is not None:
        current.close()
        pytest.fail(f"the test left {current!r} open")


@pytest.fixture
def runtime(tmp_path: Path) -> Iterator[kavix_runtime.RuntimeFile]:
    """A RuntimeFile at runtime.xml in a fresh folder, closed after the test."""
    with kavix_runtime.RuntimeFile(tmp_path / "runtime.xml") as opened:
        yield opened


def require_root() -> None:
    if os.geteuid() != 0:
        pytest.skip("needs root, to act as another user in a child process")


@pytest.fixture
def user_folder() -> Iterator[Path]:
    """A folder in /tmp owned by HOST_USER, which it may write (pytest's own temporary
    folders are private to root)."""
    require_root()
    folder = Path(tempfile.mkdtemp(prefix="kavix-python-", dir="/tmp"))
    os.chown(folder, *HOST_USER)
    folder.chmod(0o755)
    try:
        yield folder
    finally:
        shutil.rmtree(folder)


def run_as_user(action: Callable[[], Any], user: Optional[Tuple[int, int]] = HOST_USER) -> Any:
    """Runs action in a forked child, as user unless that is None, and returns what it
    returned (or raises what it raised, as a RuntimeError with its repr). What the action
    changes in memory, the library's document included, is lost with the child."""
    if user is not None:
        require_root()
    reader, writer = os.pipe()
    pid = os.fork()
    if pid == 0:  # the child
        status = 0
        try:
            os.close(reader)
            if user is not None:
                os.setgroups([])
                os.setresgid(user[1], user[1], user[1])
                os.setresuid(user[0], user[0], user[0])
            try:
                outcome = ("returned", action())
            except BaseException as error:  # noqa: B902  (reported to the parent)
                outcome = ("raised", repr(error))
            os.write(writer, pickle.dumps(outcome))
        except BaseException:
            status = 70
        finally:
            os._exit(status)
    os.close(writer)
    data = b""
    deadline = time.monotonic() + CHILD_TIME_LIMIT_SECONDS
    try:
        while True:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([reader], [], [], max(left, 0))
            if not ready:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                raise RuntimeError(f"the child hung for {CHILD_TIME_LIMIT_SECONDS} s")
            chunk = os.read(reader, 65536)
            if not chunk:
                break
            data += chunk
    finally:
        os.close(reader)
    _, status = os.waitpid(pid, 0)
    if status != 0 or not data:
        raise RuntimeError(f"the child ended with status {status:#x}")
    kind, value = pickle.loads(data)
    if kind == "raised":
        raise RuntimeError(f"the child raised {value}")
    return value
