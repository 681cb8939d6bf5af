"""Opens a platform wheel and checks what it holds: the package's modules and py.typed, the
native library inside the package (an ELF or PE file, stripped of debug sections' names),
and the tag of the file name in its WHEEL data.

    python3 check_wheel.py WHEEL LIBRARY_NAME TAG PACKAGE_SOURCE
"""

import sys
import zipfile
from pathlib import Path

wheel, library_name, tag, source = sys.argv[1], sys.argv[2], sys.argv[3], Path(sys.argv[4])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL {what}")


check(Path(wheel).name.endswith(f"-{tag}.whl"), f"the file name ends with the tag {tag}")
archive = zipfile.ZipFile(wheel)
names = archive.namelist()
modules = sorted(f"kavix_runtime/{p.name}" for p in (source / "kavix_runtime").glob("*.py"))
package = sorted(n for n in names if n.startswith("kavix_runtime/"))
check(package == sorted(modules + ["kavix_runtime/py.typed", f"kavix_runtime/{library_name}"]),
      f"the package's files: {package}")
library = archive.read(f"kavix_runtime/{library_name}")
magic = b"MZ" if library_name.endswith(".dll") else b"\x7fELF"
check(library.startswith(magic), f"{library_name} is a {magic!r} file")
check(b".debug_info" not in library, f"{library_name} holds no debug information")
metadata = [n for n in names if n.endswith(".dist-info/WHEEL")]
check(len(metadata) == 1, "one WHEEL file")
if metadata:
    text = archive.read(metadata[0]).decode()
    check(f"Tag: {tag}\n" in text, f"the WHEEL data's tag: {text}")
check(not [n for n in names if n.endswith((".pyc", ".debug"))], "no compiled Python or debug files")
print(f"{Path(wheel).name}: {len(names)} files, {library_name} inside the package")
sys.exit(1 if failures else 0)
