"""The installed Python package as a script meets it, in a Python that sees only the installed
tree: it loads that tree's library by itself, stores every kind of setting and reads each
back, and, as a non-root user in a forked child, gets RuntimeFileError(NO_PERMISSION) for a
read-only file.

    python3 -S -P installed_round_trip.py PREFIX UID

Exits 0 when every check passed, 77 when the non-root check was skipped (not root), else 1.
"""

import os
import shutil
import sys
import tempfile

prefix = os.path.realpath(sys.argv[1])
uid = int(sys.argv[2])

import kavix_runtime  # noqa: E402  (after the arguments, as a script would)
from kavix_runtime import ResultCode, RuntimeFile, RuntimeFileError  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL {what}")


def inside_prefix(path):
    return os.path.realpath(path).startswith(prefix + os.sep)


packages = [p for p in sys.path if p.endswith(("site-packages", "dist-packages"))]
check(all(inside_prefix(p) for p in packages), f"no packages but the tree's on the path: {packages}")
check(inside_prefix(kavix_runtime.__file__), f"the package from the tree: {kavix_runtime.__file__}")
check(inside_prefix(kavix_runtime.library_path()),
      f"the library from the tree: {kavix_runtime.library_path()}")
check(kavix_runtime.library_version().startswith("1."), kavix_runtime.library_version())
print(f"kavix_runtime {kavix_runtime.library_version()} from {kavix_runtime.library_path()}")

folder = tempfile.mkdtemp(prefix="kavix-installed-", dir="/tmp")
try:
    path = os.path.join(folder, "runtime.xml")
    with RuntimeFile(path) as runtime:
        runtime.enabled = False
        runtime.profile = "Movie"
        runtime.set_system_id("SYS-0001")
        runtime.set_profile_info("Movie", "equalizer", "gain", "3")
        runtime.set_peripheral("{0.0.0.00000000}.{8f4b1e2a}", "speakers.tuning")
    with RuntimeFile(path) as runtime:
        check(runtime.enabled is False, "enabled")
        check(runtime.profile == "Movie", "profile")
        check(runtime.profile_info("Movie", "equalizer", "gain") == "3", "profile info")
        check(runtime.peripheral("{0.0.0.00000000}.{8f4b1e2a}") == "speakers.tuning", "peripheral")
    with open(path, "rb") as saved:
        check(b'<system_id value="SYS-0001"/>' in saved.read(), "the system id in the file")
    print("round trip of every setting: done")

    if os.geteuid() != 0:
        print("skipped: the read-only check needs root, to act as another user")
        sys.exit(77 if not failures else 1)

    # The user's own folder, holding a read-only runtime file of that user.
    os.chown(folder, uid, uid)
    os.chmod(path, 0o444)
    os.chown(path, uid, uid)
    before = open(path, "rb").read()
    reader, writer = os.pipe()
    child = os.fork()
    if child == 0:
        status = 1
        try:
            os.setgroups([])
            os.setresgid(uid, uid, uid)
            os.setresuid(uid, uid, uid)
            with RuntimeFile(path) as runtime:
                try:
                    runtime.profile = "Music"
                    os.write(writer, b"no exception")
                except RuntimeFileError as error:
                    os.write(writer, f"{error.code.name}|{error.text}".encode())
                    status = 0 if error.code == ResultCode.NO_PERMISSION else 1
        finally:
            os._exit(status)
    os.close(writer)
    reported = b""
    while True:
        chunk = os.read(reader, 4096)
        if not chunk:
            break
        reported += chunk
    _, status = os.waitpid(child, 0)
    print(f"as uid {uid}, a store into a read-only file: {reported.decode(errors='replace')}")
    check(status == 0, "RuntimeFileError with NO_PERMISSION for a read-only file")
    check(open(path, "rb").read() == before, "the read-only file unchanged")
finally:
    shutil.rmtree(folder)

print("installed package: " + ("all checks passed" if not failures else f"{len(failures)} failed"))
sys.exit(1 if failures else 0)
