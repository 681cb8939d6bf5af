"""RuntimeFile against the built library: each setting's round trip, texts in and out, and
the opening and closing rules."""

from __future__ import annotations

import os
from pathlib import Path

import pytest

import kavix_runtime
from kavix_runtime import ResultCode, RuntimeFile

# (name, store, load, value): each setting stored, then read back from the open document and
# from the file reopened.
SETTINGS = [
    ("enabled off", lambda f, v: setattr(f, "enabled", v), lambda f: f.enabled, False),
    ("enabled on", lambda f, v: setattr(f, "enabled", v), lambda f: f.enabled, True),
    ("profile", lambda f, v: setattr(f, "profile", v), lambda f: f.profile, "Movie"),
    ("empty profile", lambda f, v: setattr(f, "profile", v), lambda f: f.profile, ""),
    (
        "profile info",
        lambda f, v: f.set_profile_info("Movie", "equalizer", "gain", v),
        lambda f: f.profile_info("Movie", "equalizer", "gain"),
        "3",
    ),
    (
        "peripheral",
        lambda f, v: f.set_peripheral("{0.0.0.00000000}.{8f4b1e2a}", v),
        lambda f: f.peripheral("{0.0.0.00000000}.{8f4b1e2a}"),
        "speakers.tuning",
    ),
]


@pytest.mark.parametrize(
    "store, load, value", [s[1:] for s in SETTINGS], ids=[s[0] for s in SETTINGS]
)
def test_each_setting_round_trips_through_the_file(tmp_path: Path, store, load, value) -> None:
    path = tmp_path / "runtime.xml"
    with RuntimeFile(path) as runtime:
        store(runtime, value)
        assert load(runtime) == value
    with RuntimeFile(path) as reopened:
        assert load(reopened) == value


def test_the_system_id_is_saved_in_the_file(tmp_path: Path) -> None:
    path = tmp_path / "runtime.xml"
    with RuntimeFile(path) as runtime:
        runtime.set_system_id("SYS-0001")
    assert b'<system_id value="SYS-0001"/>' in path.read_bytes()


def test_loads_of_settings_never_stored_give_none(runtime: RuntimeFile) -> None:
    assert runtime.profile is None
    assert runtime.profile_info("Movie", "equalizer", "gain") is None
    assert runtime.peripheral("{none}") is None
    assert runtime.last_result == ResultCode.NOT_STORED


def test_enabled_reads_the_default_as_on_and_stores_it(tmp_path: Path) -> None:
    path = tmp_path / "runtime.xml"
    with RuntimeFile(path) as runtime:
        assert runtime.last_result == ResultCode.CREATED
        assert runtime.enabled is True
    assert b'<kavix_enabled value="1"/>' in path.read_bytes()


TEXTS = [
    ("non-ASCII", "Kino – Größe ñ 日本語 🎧", "Kino – Größe ñ 日本語 🎧"),
    ("UTF-8 bytes come back as str", "Café".encode("utf-8"), "Café"),
    ("apostrophes alone", "it's Bob's", "it's Bob's"),
    ("double quotes alone", 'the "Movie" one', 'the "Movie" one'),
]


@pytest.mark.parametrize("given, returned", [t[1:] for t in TEXTS], ids=[t[0] for t in TEXTS])
def test_texts_come_back_as_given(tmp_path: Path, given, returned) -> None:
    path = tmp_path / "runtime.xml"
    with RuntimeFile(path) as runtime:
        runtime.profile = given
        runtime.set_profile_info(given, "value", "text", given)
        runtime.set_peripheral(given, given)
    with RuntimeFile(path) as reopened:
        assert reopened.profile == returned
        assert type(reopened.profile) is str
        assert reopened.profile_info(given, "value", "text") == returned
        assert reopened.peripheral(given) == returned
        assert reopened.profile_bytes == returned.encode("utf-8")
        assert reopened.profile_info_bytes(given, "value", "text") == returned.encode("utf-8")
        assert reopened.peripheral_bytes(given) == returned.encode("utf-8")


NOT_UTF8 = [b"caf\xe9 \xff\xfe", b"\x80"]
# Each str getter with the bytes accessor that its error names.
GETTERS = [
    ("profile", lambda f, key: f.profile, lambda f, key: f.profile_bytes),
    ("profile_info", lambda f, key: f.profile_info(key, "value", "text"),
     lambda f, key: f.profile_info_bytes(key, "value", "text")),
    ("peripheral", lambda f, key: f.peripheral(key), lambda f, key: f.peripheral_bytes(key)),
]


@pytest.mark.parametrize("stored", NOT_UTF8, ids=["Latin-1", "a lone continuation byte"])
@pytest.mark.parametrize("name, getter, accessor", GETTERS, ids=[g[0] for g in GETTERS])
def test_a_value_that_is_not_utf8_is_read_through_its_bytes_accessor(
        tmp_path: Path, stored: bytes, name: str, getter, accessor) -> None:
    path = tmp_path / "runtime.xml"
    with RuntimeFile(path) as runtime:
        runtime.profile = stored
        runtime.set_profile_info(stored, "value", "text", stored)
        runtime.set_peripheral(stored, stored)
    with RuntimeFile(path) as reopened:
        with pytest.raises(UnicodeDecodeError) as raised:
            getter(reopened, stored)
        assert f"read it with {name}_bytes" in str(raised.value)
        assert raised.value.object == stored
        assert accessor(reopened, stored) == stored


def test_accessors_of_settings_never_stored_give_none(runtime: RuntimeFile) -> None:
    assert runtime.profile_bytes is None
    assert runtime.profile_info_bytes("Movie", "equalizer", "gain") is None
    assert runtime.peripheral_bytes("{none}") is None


@pytest.mark.parametrize("value", [1, 0, "yes", None, 1.0])
def test_enabled_takes_only_a_bool(runtime: RuntimeFile, value) -> None:
    runtime.enabled = False
    with pytest.raises(TypeError, match="True or False"):
        runtime.enabled = value
    assert runtime.enabled is False


@pytest.mark.parametrize(
    "name",
    ["Größe.xml", "日本語.xml", os.fsdecode(b"not-utf8-\xff.xml")],
    ids=["accents", "CJK", "bytes that are not UTF-8"],
)
def test_paths_with_any_characters_name_their_file(tmp_path: Path, name: str) -> None:
    with RuntimeFile(tmp_path / name) as runtime:
        runtime.profile = "Movie"
    assert sorted(os.listdir(os.fsencode(tmp_path))) == [os.fsencode(name), os.fsencode(name + ".lock")]
    with RuntimeFile(os.fsencode(tmp_path / name)) as reopened:
        assert reopened.profile == "Movie"


def test_returned_texts_outlive_later_stores(runtime: RuntimeFile) -> None:
    runtime.profile = "First profile"
    runtime.set_profile_info("Movie", "equalizer", "gain", "first gain")
    runtime.set_peripheral("{endpoint}", "first.tuning")
    profile = runtime.profile
    gain = runtime.profile_info("Movie", "equalizer", "gain")
    tuning = runtime.peripheral("{endpoint}")
    # Each store below replaces the text that a pointer into the document would show.
    for round in range(50):
        runtime.profile = f"profile {round}" * 8
        runtime.set_profile_info("Movie", "equalizer", "gain", f"gain {round}" * 8)
        runtime.set_peripheral("{endpoint}", f"tuning {round}" * 8)
    assert (profile, gain, tuning) == ("First profile", "first gain", "first.tuning")
    runtime.close()
    assert (profile, gain, tuning) == ("First profile", "first gain", "first.tuning")


REFUSED = [
    ("both quote kinds in a value", lambda f: f.set_peripheral("{e}", "a\"b'c"),
     "the tuning file holds both a double quote and an apostrophe"),
    ("both quote kinds in a profile", lambda f: setattr(f, "profile", "a\"b'c"),
     "the profile holds both a double quote and an apostrophe"),
    ("both quote kinds in a system id", lambda f: f.set_system_id("a\"b'c"),
     "the system identifier holds both a double quote and an apostrophe"),
    ("an element name with a space", lambda f: f.set_profile_info("Movie", "eq gain", "g", "3"),
     'the element name "eq gain" holds a space'),
    ("an empty element name", lambda f: f.set_profile_info("Movie", "", "gain", "3"),
     'the element name "" is empty'),
    ("an element name starting with a digit", lambda f: f.set_profile_info("M", "1x", "g", "3"),
     'the element name "1x" does not start with an ASCII letter'),
    ("an attribute name with '='", lambda f: f.set_profile_info("Movie", "eq", "a=b", "3"),
     "the attribute name \"a=b\" holds '='"),
]


@pytest.mark.parametrize(
    "store, says", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED]
)
def test_refused_texts_raise_value_error_and_change_nothing(
    tmp_path: Path, store, says: str
) -> None:
    path = tmp_path / "runtime.xml"
    with RuntimeFile(path) as runtime:
        runtime.profile = "Movie"
        before = path.read_bytes()
        with pytest.raises(kavix_runtime.RefusedTextError) as raised:
            store(runtime)
        assert isinstance(raised.value, ValueError)
        assert isinstance(raised.value, kavix_runtime.KavixRuntimeError)
        assert raised.value.code == ResultCode.REFUSED_TEXT
        # The library's text names the argument and the rule.
        assert raised.value.text.startswith("Refused, nothing changed: " + says)
        assert runtime.last_result == ResultCode.REFUSED_TEXT
        assert runtime.profile == "Movie"
    assert path.read_bytes() == before


@pytest.mark.parametrize(
    "store, error",
    [
        (lambda f: setattr(f, "profile", "a\0b"), ValueError),
        (lambda f: f.set_peripheral("{e}\0", "x"), ValueError),
        (lambda f: setattr(f, "profile", "\ud800"), ValueError),  # a lone surrogate
        (lambda f: setattr(f, "profile", None), TypeError),
        (lambda f: f.set_system_id(7), TypeError),
    ],
    ids=["NUL in a value", "NUL in a guid", "lone surrogate", "None", "a number"],
)
def test_texts_that_cannot_be_passed_are_refused_before_the_call(runtime: RuntimeFile, store, error) -> None:
    runtime.profile = "Movie"
    with pytest.raises(error):
        store(runtime)
    assert runtime.profile == "Movie"


def test_a_second_file_is_refused_while_one_is_open(tmp_path: Path) -> None:
    with RuntimeFile(tmp_path / "first.xml") as first:
        first.profile = "Movie"
        with pytest.raises(RuntimeError, match="already open"):
            RuntimeFile(tmp_path / "second.xml")
        assert not (tmp_path / "second.xml").exists()
        assert first.profile == "Movie"
    with RuntimeFile(tmp_path / "second.xml") as second:
        assert second.profile is None


def test_a_closed_file_refuses_every_call(tmp_path: Path) -> None:
    runtime = RuntimeFile(tmp_path / "runtime.xml")
    runtime.close()
    runtime.close()  # harmless
    assert runtime.closed
    for call in (lambda: runtime.profile, lambda: runtime.set_system_id("x"),
                 lambda: setattr(runtime, "enabled", True)):
        with pytest.raises(ValueError, match="closed"):
            call()


def test_a_file_dropped_without_close_lets_the_next_one_open(tmp_path: Path) -> None:
    with pytest.warns(ResourceWarning):
        RuntimeFile(tmp_path / "dropped.xml")  # no reference kept: closed when collected
    with RuntimeFile(tmp_path / "next.xml") as runtime:
        runtime.profile = "Movie"


def test_the_library_reports_its_version_and_file() -> None:
    version = kavix_runtime.library_version()
    major, minor, patch = version.split(".")
    assert major == "1" and minor.isdigit() and patch.isdigit()
    assert os.path.samefile(kavix_runtime.library_path(), os.environ["KAVIX_RUNTIME_LIBRARY"])


def test_the_package_version_is_the_library_version() -> None:
    assert kavix_runtime.__version__ == kavix_runtime.library_version()
    # The wheel's metadata takes the version from the package itself.
    pyproject = (Path(__file__).resolve().parents[1] / "pyproject.toml").read_text()
    assert '\nversion = { attr = "kavix_runtime._version.__version__" }\n' in pyproject
