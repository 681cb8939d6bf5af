"""The other process of test_two_processes.py: opens the runtime file named on its command
line and, for each turn it is given on stdin ("<turn> <profile the test saved>"), stores its own
peripheral tuning for the turn, checks that it then reads that profile and answers "saved"; any
failure is answered as "failed <reason>" and ends it. A warning from the binding counts as a
failure."""

from __future__ import annotations

import sys
import warnings

import kavix_runtime

GUID = "{0.0.0.00000000}.{peer}"


def main() -> int:
    warnings.simplefilter("error")
    with kavix_runtime.RuntimeFile(sys.argv[1]) as runtime:
        for line in sys.stdin:
            turn, expected = line.split()
            try:
                runtime.set_peripheral(GUID, f"peer-{turn}")
                seen = runtime.profile
                if seen != expected:
                    raise AssertionError(f"read profile {seen!r}, the test saved {expected!r}")
            except Exception as error:  # noqa: B902  (reported to the test)
                print(f"failed {error!r}", flush=True)
                return 1
            print("saved", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
