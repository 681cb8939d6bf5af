"""kavix_runtime: the Kavix runtime settings library for Python, over ctypes.

    import kavix_runtime

    with kavix_runtime.RuntimeFile("runtime.xml") as runtime:
        runtime.profile = "Movie"
        print(runtime.profile, kavix_runtime.library_version())

Importing the package loads the library (see _native for where it is looked for) and refuses
one of another major version.
"""

from ._results import ResultCode, RuntimeFileError, RuntimeFileWarning, Sharing
from ._runtime_file import RuntimeFile, library_path, library_version, set_log_handler

__all__ = [
    "ResultCode",
    "RuntimeFile",
    "RuntimeFileError",
    "RuntimeFileWarning",
    "Sharing",
    "library_path",
    "library_version",
    "set_log_handler",
]
