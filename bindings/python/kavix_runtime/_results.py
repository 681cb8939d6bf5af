"""The library's result codes and the exceptions and warning that carry them."""

from __future__ import annotations

import enum
from typing import Any, Tuple, Type


class ResultCode(enum.IntEnum):
    """KavixResult of kavix_runtime.h, number for number.

    Codes below 100 are notes (the call did what it was asked); codes from 100 up are
    failures. A later 1.x library may add codes: an unknown number still converts, to a
    member named CODE_<number>.
    """

    OK = 0
    # Notes: the call did what it was asked.
    NOT_STORED = 1
    SAVED_IN_PLACE = 2
    CREATED = 3
    WAITED = 4
    KEPT_BAD = 5
    REPAIRED = 6
    IN_MEMORY = 7
    LEFTOVER_REMOVED = 8
    SAVED_NOT_FLUSHED = 9
    REPLACED_CHANGES = 10
    MERGED = 11
    RELOADED = 12
    UNLOCKED = 13
    KEPT_DOCUMENT = 14
    # Failures: the call did not do what it was asked.
    NO_DOCUMENT = 100
    REFUSED_TEXT = 101
    TOO_LARGE = 102
    OUT_OF_MEMORY = 103
    UNREADABLE_KEPT = 104
    BAD_ARGUMENT = 105
    NO_SPACE = 110
    NO_PERMISSION = 111
    NOT_A_FILE = 112
    CANNOT_CREATE = 113
    FILE_SIZE_LIMIT = 114
    IO_ERROR = 115
    NO_FOLDER = 116
    NO_FILE = 117

    @classmethod
    def _missing_(cls, value: object) -> "ResultCode | None":
        if not isinstance(value, int) or isinstance(value, bool):
            return None
        member = int.__new__(cls, value)
        member._name_ = f"CODE_{value}"
        member._value_ = value
        return member

    @property
    def is_failure(self) -> bool:
        """True for the codes from 100 up: the call did not do what it was asked."""
        return self >= FIRST_FAILURE


class Sharing(enum.IntEnum):
    """The sharing modes of KavixSetSharing (see kavix_runtime.h, Sharing)."""

    LAST_WRITER = 0
    MERGE = 1


# The first code that says a call did not do what it was asked.
FIRST_FAILURE = 100


class KavixRuntimeError(Exception):
    """The base of every exception that the runtime library's answers raise.

    code is the library's ResultCode, text its one-line explanation. Each survives pickle
    (for example from a worker process), and its repr shows the code.
    """

    def __init__(self, code: ResultCode, text: str) -> None:
        super().__init__(code, text)
        self.code = code
        self.text = text

    def __str__(self) -> str:
        return f"{self.text} [{self.code.name}]"

    def __repr__(self) -> str:
        return f"{type(self).__name__}(ResultCode.{self.code.name}, {self.text!r})"

    def __reduce__(self) -> Tuple[Any, Tuple[Any, ...]]:
        # By number, so that a code this package does not name yet comes back the same.
        return (_rebuild, (type(self), int(self.code), self.text))


class RuntimeFileError(KavixRuntimeError):
    """A call that the library did not carry out: the file was not read or not saved.

    text names the cause, the path and the system's own error text.
    """


class RefusedTextError(KavixRuntimeError, ValueError):
    """A text that the runtime file cannot carry (REFUSED_TEXT): nothing was changed. text
    names the refused argument and the rule it breaks."""


def _rebuild(kind: Type[KavixRuntimeError], code: int, text: str) -> KavixRuntimeError:
    return kind(ResultCode(code), text)


class RuntimeFileWarning(UserWarning):
    """A call that succeeded with a note worth a warning: the store was saved, but written in
    place rather than replaced in one step (readers may have seen it torn), or its folder
    could not be flushed to the device (a power cut may still bring back the old content)."""

    def __init__(self, code: ResultCode, text: str) -> None:
        super().__init__(code, text)
        self.code = code
        self.text = text

    def __str__(self) -> str:
        return f"{self.text} [{self.code.name}]"

    def __repr__(self) -> str:
        return f"{type(self).__name__}(ResultCode.{self.code.name}, {self.text!r})"

    def __reduce__(self) -> Tuple[Any, Tuple[Any, ...]]:
        return (_rebuild_warning, (int(self.code), self.text))


def _rebuild_warning(code: int, text: str) -> RuntimeFileWarning:
    return RuntimeFileWarning(ResultCode(code), text)
