// Windows path forms that the file system seam's operations share: the one wide name each
// operation passes to the API, and the normalisation that absolutePath does once.
#pragma once

#include <string>

namespace Platform {

// The UTF-16 form of a path: UTF-8 where it is, else the narrow file functions' code page;
// empty when it has none.
std::wstring wideForm(const std::string& path);
// The name that every operation passes to the API for the wide path `name`, never normalised
// again: as it stands below 248 units or with a \\?\ prefix; from 248 units an absolute path
// with the \\?\ prefix (separators made backslashes, a \\.\ prefix replaced by it, a share
// \\server\share as \\?\UNC\server\share).
std::wstring longPathForm(std::wstring name);
// The name that a rename takes for `name` (a longPathForm): a \\?\ name as it stands,
// any other made absolute by GetFullPathNameW. Empty when that fails.
std::wstring replaceableForm(const std::wstring& name);
// absolutePath's answer for the wide path `name` (see file_system.h), or empty.
std::wstring normalisedPath(const std::wstring& name);

}  // namespace Platform
