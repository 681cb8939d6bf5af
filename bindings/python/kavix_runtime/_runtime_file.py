"""RuntimeFile: the runtime file of the process, opened, stored, read back and closed.

The library holds one document per process and wants calls from one thread at a time, while
ctypes lets other Python threads run during a call. So every call into the library, and the
reading of its result that follows, is made under one process-wide lock, and only one
RuntimeFile may be open at a time.
"""

from __future__ import annotations

import os
import threading
import warnings
import weakref
from types import TracebackType
from typing import Any, Callable, Optional, Tuple, Type, Union

from . import _native
from ._results import RefusedTextError, ResultCode, RuntimeFileError, RuntimeFileWarning, Sharing

# A text argument: str is passed as UTF-8; bytes as they are, for values that are not UTF-8.
Text = Union[str, bytes]
# A path: str or bytes, or an object of os.PathLike; taken as the file system's bytes.
PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
# A log handler: called with the event's code and its one-line text.
LogHandler = Callable[[ResultCode, str], Any]

_library = _native.load()
# Serialises every call into the library with the reading of its result. Reentrant: the log
# handler runs inside a call that holds it, on the same thread.
_lock = threading.RLock()

if hasattr(os, "register_at_fork"):
    # A child forked while another thread held the lock gets a fresh one: the thread that
    # held it does not exist in the child.
    def _new_lock_after_fork() -> None:
        global _lock
        _lock = threading.RLock()

    os.register_at_fork(after_in_child=_new_lock_after_fork)

# The open RuntimeFile, if any: the library's one document belongs to it.
_open_file: Optional["weakref.ReferenceType[RuntimeFile]"] = None
# The ctypes callback of the installed log handler, kept alive while the library may call it.
_log_callback: Optional[Any] = None
# Set on the thread that runs the log handler, during the handler: the library ignores calls
# made from inside it, so the binding refuses them.
_in_handler = threading.local()


def _refuse_inside_handler() -> None:
    if getattr(_in_handler, "active", False):
        raise RuntimeError("a log handler may not call into the runtime library")


def library_version() -> str:
    """The version of the loaded library, such as "1.2.0" (read once, when it was loaded);
    kavix_runtime.__version__ is the package's own."""
    return _library.version


def library_path() -> str:
    """The file (or, found by the system's search, the name) of the loaded library."""
    return _library.path


def set_log_handler(handler: Optional[LogHandler]) -> None:
    """Installs handler(code, text) to receive each event that the library logs; None
    restores the library's default.

    The handler runs on the thread that made the library call, during that call. It may not
    call into the library (a RuntimeFile's methods, set_log_handler raise RuntimeError
    there). An exception it raises is reported through sys.unraisablehook and goes no
    further (it cannot pass through the library).
    """
    global _log_callback
    if handler is not None and not callable(handler):
        raise TypeError(f"the log handler must be callable, not {type(handler).__name__}")
    _refuse_inside_handler()
    with _lock:
        if handler is None:
            _library.KavixSetLogHandler(_native.LogFn(0), None)  # NULL: the default
            _log_callback = None
            return

        chosen: LogHandler = handler

        def receive(code: int, text: Optional[bytes], _context: Any) -> None:
            _in_handler.active = True
            try:
                chosen(ResultCode(code), (text or b"").decode("utf-8", "backslashreplace"))
            finally:
                _in_handler.active = False

        callback = _native.LogFn(receive)
        _library.KavixSetLogHandler(callback, None)
        _log_callback = callback


def _argument(value: Text, what: str) -> bytes:
    if isinstance(value, str):
        data = value.encode("utf-8")  # a lone surrogate raises UnicodeEncodeError
    elif isinstance(value, (bytes, bytearray)):
        data = bytes(value)
    else:
        raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")
    if b"\0" in data:
        raise ValueError(f"{what} holds a NUL character, which the library cannot store")
    return data


def _path_argument(path: PathLike) -> bytes:
    # The file system's bytes of the name: on POSIX the name itself, undecodable bytes
    # included; on Windows UTF-8, which the library converts to UTF-16.
    data = os.fsencode(os.fspath(path))
    if b"\0" in data:
        raise ValueError("the path holds a NUL character")
    return data


def _decoded(data: Optional[bytes], accessor: str) -> Optional[str]:
    """The stored text as str, or None; a text that is not UTF-8 raises UnicodeDecodeError
    naming the accessor that returns its bytes."""
    if data is None:
        return None
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise UnicodeDecodeError(
            error.encoding, error.object, error.start, error.end,
            f"{error.reason}: the stored value is not UTF-8, read it with {accessor}",
        ) from None


def _last_result() -> Tuple[ResultCode, str]:
    code = ResultCode(_library.KavixGetLastResult())
    if code == ResultCode.OK:
        return code, ""
    text = _library.KavixGetLastResultText()
    return code, (text or b"").decode("utf-8", "backslashreplace")


def _raise_or_warn(code: ResultCode, text: str) -> None:
    if code == ResultCode.REFUSED_TEXT:
        raise RefusedTextError(code, text)
    if code.is_failure:
        raise RuntimeFileError(code, text)
    if code in _WARNED_NOTES:
        warnings.warn(RuntimeFileWarning(code, text), stacklevel=4)


# The notes a script should see: a save that is not atomic, one that replaced another
# process's changes, one that merged without the lock.
_WARNED_NOTES = (
    ResultCode.SAVED_IN_PLACE,
    ResultCode.SAVED_NOT_FLUSHED,
    ResultCode.REPLACED_CHANGES,
    ResultCode.UNLOCKED,
)


class RuntimeFile:
    """The runtime file at path, open from construction until close() (or the end of a with
    block).

    Every store saves the whole file; a store that was not saved raises RuntimeFileError, a
    text the library refuses raises RefusedTextError (a ValueError) and changes nothing;
    both are KavixRuntimeError. Texts go in as str (UTF-8) or bytes. They come back as str
    from the getters (profile, profile_info, peripheral), or as bytes from the *_bytes
    accessors, for a stored text that is not UTF-8, on which a getter raises
    UnicodeDecodeError naming its accessor. Each is a copy, which no later store changes.

    The constructor raises RuntimeFileError when the file exists but cannot be read as a
    runtime file (a folder at the path, no read permission, too large), and RuntimeError
    while another RuntimeFile is open in the process.

    Sharing. The file opens in merge mode by default (sharing=Sharing.MERGE): a store that
    finds the file saved by another process since reads it again and keeps that process's
    changes, under the lock beside the file, since every text this binding returns is a
    copy that a reread cannot invalidate. Sharing.LAST_WRITER gives the library's default,
    in which the last process to save wins (a store that replaced another's changes warns
    with REPLACED_CHANGES). Before each read the file is read again when `changed` says
    another process saved it, so a read answers the file's current state; that costs one
    metadata call (a stat) per read.
    """

    def __init__(self, path: PathLike, sharing: Sharing = Sharing.MERGE) -> None:
        global _open_file
        self.path = os.fspath(path)
        self._open = False
        self._last_result = ResultCode.OK
        self.sharing = Sharing(sharing)
        encoded = _path_argument(path)
        _refuse_inside_handler()
        with _lock:
            current = _open_file() if _open_file is not None else None
            if current is not None:
                raise RuntimeError(
                    f"a RuntimeFile is already open in this process ({current.path!r}); "
                    "the library holds one document per process: close it first"
                )
            _library.KavixSetSharing(int(self.sharing))
            _library.OpenRuntimeFile(encoded)
            code, text = _last_result()
            if code.is_failure:
                # Not read: a document in memory that a store could write over the file.
                _library.CloseRuntimeFile()
                raise RuntimeFileError(code, text)
            self._open = True
            self._last_result = code
            _open_file = weakref.ref(self)

    # ---- the settings ----

    @property
    def enabled(self) -> bool:
        """The effect flag: True when the stored flag is 1. Reading it stores (and saves)
        the default, enabled, when no flag is stored yet."""
        return bool(self._read(_library.LoadKavixEnable) == 1)

    @enabled.setter
    def enabled(self, value: bool) -> None:
        if not isinstance(value, bool):
            raise TypeError(f"enabled takes True or False, not {type(value).__name__}")
        self._call(_library.SaveKavixEnable, 1 if value else 0)

    @property
    def profile(self) -> Optional[str]:
        """The selected profile, or None when none is stored."""
        return _decoded(self.profile_bytes, "profile_bytes")

    @profile.setter
    def profile(self, value: Text) -> None:
        if value is None:
            raise TypeError("the selected profile cannot be removed, only replaced")
        self._call(_library.SaveSelectedProfile, _argument(value, "the profile"))

    @property
    def profile_bytes(self) -> Optional[bytes]:
        """The selected profile's bytes as stored, or None when none is stored."""
        result: Optional[bytes] = self._read(_library.LoadSelectedProfile)
        return result

    def set_system_id(self, value: Text) -> None:
        """Stores the system identifier (the library has no load of it)."""
        self._call(_library.SaveSystemID, _argument(value, "the system identifier"))

    def profile_info(self, type: Text, element: Text, attribute: Text) -> Optional[str]:
        """The value stored under a profile type, element and attribute, or None."""
        return _decoded(self.profile_info_bytes(type, element, attribute), "profile_info_bytes")

    def profile_info_bytes(self, type: Text, element: Text, attribute: Text) -> Optional[bytes]:
        """The bytes of the value stored under a profile type, element and attribute, or
        None."""
        result: Optional[bytes] = self._read(
            _library.LoadProfileInfo,
            _argument(type, "the profile type"),
            _argument(element, "the element name"),
            _argument(attribute, "the attribute name"),
        )
        return result

    def set_profile_info(self, type: Text, element: Text, attribute: Text, value: Text) -> None:
        """Stores value under a profile type, element and attribute; the element is
        replaced as a whole, so another attribute stored before under it is dropped."""
        self._call(
            _library.SaveProfileInfo,
            _argument(type, "the profile type"),
            _argument(element, "the element name"),
            _argument(attribute, "the attribute name"),
            _argument(value, "the value"),
        )

    def peripheral(self, guid: Text) -> Optional[str]:
        """The tuning file stored for the audio endpoint guid, or None."""
        return _decoded(self.peripheral_bytes(guid), "peripheral_bytes")

    def peripheral_bytes(self, guid: Text) -> Optional[bytes]:
        """The bytes of the tuning file stored for the audio endpoint guid, or None."""
        result: Optional[bytes] = self._read(
            _library.LoadSelectedPeripheral, _argument(guid, "the guid")
        )
        return result

    def set_peripheral(self, guid: Text, tuning_file: Text) -> None:
        """Stores tuning_file as the one selected for the audio endpoint guid."""
        self._call(
            _library.SaveSelectedPeripheral,
            _argument(guid, "the guid"),
            _argument(tuning_file, "the tuning file"),
        )

    @property
    def changed(self) -> bool:
        """Whether another process has saved, replaced, removed or made the file since this
        one last read, saved or found it (one metadata call; reads nothing)."""
        _refuse_inside_handler()
        with _lock:
            if not self._open:
                raise ValueError(f"the RuntimeFile {self.path!r} is closed")
            return bool(_library.KavixRuntimeFileChanged())

    def reload(self) -> ResultCode:
        """Reads the file again where it changed, keeping this process's unsaved stores;
        returns RELOADED, OK (nothing to do) or KEPT_DOCUMENT (no readable file there)."""
        self._call(_library.KavixReloadRuntimeFile)
        return self._last_result

    @property
    def last_result(self) -> ResultCode:
        """The result of this file's most recent call, notes included (CREATED after an
        open that made the file, NOT_STORED after a load that found nothing...)."""
        return self._last_result

    # ---- opening and closing ----

    @property
    def closed(self) -> bool:
        return not self._open

    def close(self) -> None:
        """Drops the library's document (every store has saved it). Calling it again does
        nothing."""
        global _open_file
        _refuse_inside_handler()
        with _lock:
            if not self._open:
                return
            self._open = False
            _library.CloseRuntimeFile()
            _open_file = None

    def __enter__(self) -> "RuntimeFile":
        return self

    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None:
        self.close()

    def __del__(self) -> None:
        # A file dropped without close() would keep every later RuntimeFile out.
        if getattr(self, "_open", False):
            try:
                warnings.warn(f"unclosed RuntimeFile {self.path!r}", ResourceWarning, stacklevel=2)
                self.close()
            except Exception:  # noqa: B902  (at interpreter exit the module may be gone)
                pass

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"<kavix_runtime.RuntimeFile {self.path!r} ({state})>"

    # ---- calls ----

    def _read(self, function: Any, *arguments: Any) -> Any:
        # The file's current state: read again first where another process saved it.
        _refuse_inside_handler()
        with _lock:
            if self._open and _library.KavixRuntimeFileChanged():
                _library.KavixReloadRuntimeFile()
            return self._call(function, *arguments)

    def _call(self, function: Any, *arguments: Any) -> Any:
        _refuse_inside_handler()
        with _lock:
            if not self._open:
                raise ValueError(f"the RuntimeFile {self.path!r} is closed")
            result = function(*arguments)
            code, text = _last_result()
            self._last_result = code
        _raise_or_warn(code, text)
        return result
