"""Two processes sharing one runtime file in merge mode, taking turns: each stores its own
setting every turn and then reads the other's, which must be the other's latest save, and no
store loses the other's change."""

from __future__ import annotations

import os
import select
import subprocess
import sys
import warnings
from pathlib import Path

from conftest import CHILD_TIME_LIMIT_SECONDS, PACKAGE_SOURCE

from kavix_runtime import RuntimeFile

TURNS = 100
PEER = Path(__file__).with_name("turn_taking_peer.py")
PEER_GUID = "{0.0.0.00000000}.{peer}"


def answer(peer: subprocess.Popen) -> str:
    """The peer's answer to a turn, or "" when it gave none in time (a blocked call)."""
    ready, _, _ = select.select([peer.stdout], [], [], CHILD_TIME_LIMIT_SECONDS)
    return peer.stdout.readline() if ready else ""


def test_each_read_answers_the_other_process_latest_save(tmp_path: Path) -> None:
    path = tmp_path / "runtime.xml"
    environment = dict(os.environ, PYTHONPATH=str(PACKAGE_SOURCE))
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # a store that replaced the peer's change warns
        with RuntimeFile(path) as runtime:
            peer = subprocess.Popen(
                [sys.executable, str(PEER), str(path)], env=environment, text=True,
                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            try:
                assert peer.stdin is not None and peer.stdout is not None
                # Each store comes first in its turn, on a document older than the other's
                # last save, which the store must keep; the read after it must show that save.
                for turn in range(TURNS):
                    runtime.profile = f"test-{turn}"
                    if turn > 0:
                        assert runtime.peripheral(PEER_GUID) == f"peer-{turn - 1}", f"turn {turn}"
                    peer.stdin.write(f"{turn} test-{turn}\n")
                    peer.stdin.flush()
                    assert answer(peer) == "saved\n", f"turn {turn}"
                assert runtime.peripheral(PEER_GUID) == f"peer-{TURNS - 1}"
                peer.stdin.close()
                assert peer.wait(CHILD_TIME_LIMIT_SECONDS) == 0
            finally:
                if peer.poll() is None:
                    peer.kill()
                    peer.wait()
    with RuntimeFile(path) as reopened:
        assert reopened.profile == f"test-{TURNS - 1}"
        assert reopened.peripheral(PEER_GUID) == f"peer-{TURNS - 1}"
