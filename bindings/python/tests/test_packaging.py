"""The package built and installed with the offline commands of the README, by Debian's own
Python (externally managed, no network): a pure wheel, and a venv that imports it."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

from conftest import PACKAGE_SOURCE

MODULES = sorted(p.name for p in (PACKAGE_SOURCE / "kavix_runtime").glob("*.py"))


def source_copy(folder: Path) -> Path:
    # Built from a copy: setuptools leaves build/ and *.egg-info/ in the folder it builds.
    copy = folder / "python"
    shutil.copytree(PACKAGE_SOURCE, copy, ignore=shutil.ignore_patterns("__pycache__"))
    return copy


def run(*command: str, cwd: Path) -> subprocess.CompletedProcess:
    environment = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    environment.pop("PYTHONPATH", None)
    result = subprocess.run(command, cwd=cwd, env=environment, capture_output=True, text=True)
    assert result.returncode == 0, f"{' '.join(command)}:\n{result.stdout}\n{result.stderr}"
    return result


def test_the_wheel_is_pure_python_and_typed(tmp_path: Path) -> None:
    source = source_copy(tmp_path)
    run(sys.executable, "-m", "build", "--no-isolation", "--wheel", str(source),
        "--outdir", str(tmp_path / "dist"), cwd=tmp_path)
    wheels = list((tmp_path / "dist").glob("*.whl"))
    assert [w.name for w in wheels] == [f"kavix_runtime-{version()}-py3-none-any.whl"]
    names = zipfile.ZipFile(wheels[0]).namelist()
    package = sorted(n.split("/", 1)[1] for n in names if n.startswith("kavix_runtime/"))
    assert package == sorted(MODULES + ["py.typed"])
    assert not [n for n in names if n.endswith((".so", ".dll", ".pyd", ".pyc"))]


def test_a_venv_installs_it_offline_and_imports_it(tmp_path: Path) -> None:
    source = source_copy(tmp_path)
    venv = tmp_path / "V"
    run(sys.executable, "-m", "venv", "--system-site-packages", str(venv), cwd=tmp_path)
    run(str(venv / "bin" / "pip"), "install", "--no-build-isolation", "--no-index", str(source),
        cwd=tmp_path)
    result = run(str(venv / "bin" / "python"), "-c",
                 "import kavix_runtime, pathlib; "
                 "print(pathlib.Path(kavix_runtime.__file__).parent); "
                 "print(kavix_runtime.library_version())", cwd=tmp_path)
    where, loaded = result.stdout.splitlines()
    assert Path(where).is_relative_to(venv) and (Path(where) / "py.typed").is_file()
    assert loaded == version()


def version() -> str:
    import kavix_runtime

    return kavix_runtime.library_version()


MISUSE = """
import kavix_runtime

with kavix_runtime.RuntimeFile("runtime.xml") as runtime:
    runtime.enabled = "yes"
    runtime.set_peripheral("{guid}", 7)
    length: int = runtime.profile
"""


def test_the_type_hints_check_strictly_and_catch_misuse(tmp_path: Path) -> None:
    source = source_copy(tmp_path)
    # One cache for the three runs, so that the standard library's stubs are read once.
    mypy = (sys.executable, "-m", "mypy", "--cache-dir", str(tmp_path / "mypy-cache"))
    example = PACKAGE_SOURCE.parents[1] / "examples" / "python" / "settings.py"
    run(*mypy, "--strict", "-p", "kavix_runtime", cwd=source)
    run(*mypy, "--strict", str(example), cwd=source)
    (source / "misuse.py").write_text(MISUSE)
    result = subprocess.run([*mypy, "misuse.py"], cwd=source, capture_output=True, text=True)
    assert result.returncode == 1, result.stdout
    for line in (5, 6, 7):
        assert f"misuse.py:{line}: error" in result.stdout, result.stdout
