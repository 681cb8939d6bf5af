"""Both bindings against the export table and the public header: the same functions with the
same types, and the same result codes. A row added to the table fails here until the header
and each binding declare it."""

from __future__ import annotations

import ctypes
import re
from typing import Dict, List, Tuple

from kavix_runtime import ResultCode, _native

from conftest import DOTNET_SOURCE, EXPORT_TABLE, HEADER

Signature = Tuple[str, Tuple[str, ...]]  # result type, argument types, as C spells them


def without_comments(text: str) -> str:
    return re.sub(r"/\*.*?\*/", " ", text, flags=re.S)


def parameter_types(parameters: str) -> Tuple[str, ...]:
    """The types of a C parameter list, each with its spaces removed ("constchar*")."""
    types: List[str] = []
    for parameter in parameters.split(","):
        parameter = parameter.strip()
        if parameter == "void":
            continue
        # The type is what stands before the parameter's name.
        types.append(re.sub(r"\s+", "", re.sub(r"\b\w+$", "", parameter)))
    return tuple(types)


def header_functions() -> Dict[str, Signature]:
    """Every KAVIX_RUNTIME_API declaration of the header: name -> (result, arguments)."""
    text = without_comments(HEADER.read_text())
    return {name: (re.sub(r"\s+", "", result), parameter_types(parameters))
            for result, name, parameters in re.findall(
                r"KAVIX_RUNTIME_API\s+([A-Za-z_][\w\s\*]*?)\s*\b(\w+)\s*\(([^)]*)\)\s*;", text)}


def table_functions() -> Dict[str, Signature]:
    """Every row X(RESULT, NAME, POINTER_TYPE, (PARAMETERS)) of the export table."""
    text = without_comments(EXPORT_TABLE.read_text())
    return {name: (re.sub(r"\s+", "", result), parameter_types(parameters))
            for result, name, parameters in re.findall(
                r"^\s*X\(([^,]+),\s*(\w+),\s*\w+,\s*\(([^)]*)\)\)", text, re.M)}


def header_results() -> Dict[str, int]:
    text = without_comments(HEADER.read_text())
    body = re.search(r"typedef enum KavixResult \{(.*?)\} KavixResult;", text, re.S)
    assert body, "no KavixResult enum in the header"
    return {name: int(value) for name, value in
            re.findall(r"KAVIX_RESULT_(\w+)\s*=\s*(\d+)", body.group(1))}


def dotnet_source() -> str:
    return re.sub(r"//[^\n]*", "", DOTNET_SOURCE.read_text())


def dotnet_functions() -> Dict[str, Tuple[str, Tuple[str, ...], str]]:
    """Every extern of KavixRuntime.cs: name -> (result, arguments, its DllImport attribute)."""
    functions = {}
    for attribute, result, name, arguments in re.findall(
            r"\[(DllImport\([^\]]*\))\]\s*(?:internal|private|public)?\s*static\s+extern\s+"
            r"(\w+)\s+(\w+)\s*\(((?:[^()]|\([^()]*\))*)\)\s*;", dotnet_source()):
        types = tuple(re.sub(r"\s+\w+$", "", a.strip()) for a in arguments.split(",") if a.strip())
        functions[name] = (result, types, attribute)
    return functions


def pascal_case(name: str) -> str:
    return "".join(part.capitalize() for part in name.split("_"))


PYTHON_TYPES = {"void": None, "int": ctypes.c_int, "constchar*": ctypes.c_char_p,
                "void*": ctypes.c_void_p, "KavixLogFn": _native.LogFn}
DOTNET_RESULTS = {"void": "void", "int": "int", "constchar*": "IntPtr"}
DOTNET_ARGUMENTS = {"int": "int", "constchar*": "[MarshalAs(UnmanagedType.LPUTF8Str)] string",
                    "void*": "IntPtr", "KavixLogFn": "LogFn"}


def test_the_header_declares_exactly_the_export_table() -> None:
    functions = header_functions()
    assert functions == table_functions()
    assert len(functions) >= 15
    assert functions["SaveProfileInfo"] == ("void", ("constchar*",) * 4)
    assert functions["KavixSetLogHandler"] == ("void", ("KavixLogFn", "void*"))
    assert functions["CloseRuntimeFile"] == ("void", ())


def test_python_declares_exactly_the_export_table() -> None:
    header = table_functions()
    assert sorted(_native.DECLARATIONS) == sorted(header)
    for name, (result, arguments) in header.items():
        declared_result, declared_arguments = _native.DECLARATIONS[name]
        assert declared_result is PYTHON_TYPES[result], name
        assert declared_arguments == tuple(PYTHON_TYPES[a] for a in arguments), name


def test_python_declares_every_function_of_the_loaded_library() -> None:
    from kavix_runtime import _runtime_file

    library = _runtime_file._library
    for name, (result, arguments) in _native.DECLARATIONS.items():
        function = getattr(library, name)
        assert function.restype is result and tuple(function.argtypes) == arguments, name


def test_dotnet_declares_exactly_the_export_table() -> None:
    header = table_functions()
    declared = dotnet_functions()
    assert sorted(declared) == sorted(header)
    for name, (result, arguments) in header.items():
        declared_result, declared_arguments, attribute = declared[name]
        assert declared_result == DOTNET_RESULTS[result], name
        assert declared_arguments == tuple(DOTNET_ARGUMENTS[a] for a in arguments), name
        assert "CallingConvention = CallingConvention.Cdecl" in attribute, name
        assert "ExactSpelling = true" in attribute, name


def test_the_dotnet_log_function_has_the_header_shape() -> None:
    delegate = re.search(r"\[UnmanagedFunctionPointer\(CallingConvention\.Cdecl\)\]\s*"
                         r"internal\s+delegate\s+void\s+LogFn\(([^)]*)\)", dotnet_source())
    assert delegate, "no Cdecl delegate LogFn"
    assert [a.split()[0] for a in delegate.group(1).split(",")] == ["int", "IntPtr", "IntPtr"]


def test_python_result_codes_mirror_the_header() -> None:
    declared = {member.name: member.value for member in ResultCode}
    assert declared == header_results()


def test_dotnet_result_codes_mirror_the_header() -> None:
    body = re.search(r"public\s+enum\s+ResultCode\s*\{(.*?)\}", dotnet_source(), re.S)
    assert body, "no enum ResultCode in KavixRuntime.cs"
    declared = {name: int(value) for name, value in re.findall(r"(\w+)\s*=\s*(\d+)", body.group(1))}
    assert declared == {pascal_case(name): value for name, value in header_results().items()}


def test_the_dotnet_project_carries_the_library_version() -> None:
    from kavix_runtime import library_version

    project = (DOTNET_SOURCE.parent / "KavixRuntime.csproj").read_text()
    assert f"<Version>{library_version()}</Version>" in project
    assert "<LangVersion>7.2</LangVersion>" in project
