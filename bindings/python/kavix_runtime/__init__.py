"""kavix_runtime: the Kavix runtime settings library for Python, over ctypes.

    import kavix_runtime

    with kavix_runtime.RuntimeFile("runtime.xml") as runtime:
        runtime.profile = "Movie"
        print(runtime.profile, kavix_runtime.library_version())

Importing the package loads the library (see _native for where it is looked for) and refuses
one of another major version.
"""

from ._results import (
    KavixRuntimeError,
    RefusedTextError,
    ResultCode,
    RuntimeFileError,
    RuntimeFileWarning,
    Sharing,
)
from ._runtime_file import (
    LogHandler,
    PathLike,
    RuntimeFile,
    Text,
    library_path,
    library_version,
    set_log_handler,
)
from ._version import __version__

__all__ = [
    "KavixRuntimeError",
    "LogHandler",
    "PathLike",
    "RefusedTextError",
    "ResultCode",
    "RuntimeFile",
    "RuntimeFileError",
    "RuntimeFileWarning",
    "Sharing",
    "Text",
    "__version__",
    "library_path",
    "library_version",
    "set_log_handler",
]
