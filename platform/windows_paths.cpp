// Windows path forms: the \\?\ prefix for long paths, the one normalisation of a path, and
// names matched as Windows matches them (case-insensitively, by the ordinal upper-case table).
#include "platform/windows_paths.h"

#include <windows.h>

#include <vector>

#include "platform/file_system.h"
#include "platform/unicode.h"

namespace Platform {

namespace {

// Paths at least this long get the \\?\ prefix: the classic limit less room for a file name
// in a folder (CreateDirectoryW's limit is MAX_PATH - 12).
constexpr std::size_t kLongPathFrom = MAX_PATH - 12;
const std::wstring kLongPrefix = L"\\\\?\\";
const std::wstring kDevicePrefix = L"\\\\.\\";
// Characters that FindFirstFileW takes as wildcards: a name holding one would match others.
constexpr wchar_t kWildcards[] = L"*?<>\"";

bool startsWith(const std::wstring& text, const std::wstring& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::wstring fromCodePage(const std::string& text) {
  const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int units = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  if (units <= 1) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<std::size_t>(units));
  MultiByteToWideChar(codePage, 0, text.c_str(), -1, buffer.data(), units);
  return std::wstring(buffer.data());
}

std::string toUtf8(const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr,
                                        0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &result[0], bytes, nullptr, nullptr);
  return result;
}

// GetFullPathNameW's answer for `name`: absolute, with ".", "..", doubled separators and the
// last component's trailing dots and spaces gone. Empty when it fails.
std::wstring fullPathName(const std::wstring& name) {
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring result(size, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), size, &result[0], nullptr);
  if (length == 0 || length >= size) return std::wstring();
  result.resize(length);
  return result;
}

// `path` with its last component as the folder lists the entry there: FindFirstFileW's
// cFileName expands an 8.3 name and takes the folder's letter case. As it stands where no
// entry is there, or where the component holds a wildcard or a stream's ':'.
std::wstring withListedName(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut + 1 == path.size()) return path;
  if (path.find_first_of(kWildcards, cut + 1) != std::wstring::npos ||
      path.find(L':', cut + 1) != std::wstring::npos) {
    return path;
  }
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(longPathForm(path).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  const std::wstring listed = entry.cFileName;
  if (listed.empty() || listed == L"." || listed == L"..") return path;
  return path.substr(0, cut + 1) + listed;
}

}  // namespace

std::wstring wideForm(const std::string& path) {
  if (path.empty()) return std::wstring();
  const std::wstring utf16 = utf8ToUtf16(path);
  return utf16.empty() ? fromCodePage(path) : utf16;
}

std::wstring longPathForm(std::wstring name) {
  if (name.size() < kLongPathFrom || startsWith(name, kLongPrefix)) return name;
  for (wchar_t& c : name) {
    if (c == L'/') c = L'\\';
  }
  // A device path is a local one: \\.\C:\... becomes \\?\C:\..., never a share named ".".
  if (startsWith(name, kDevicePrefix)) return kLongPrefix + name.substr(kDevicePrefix.size());
  if (name.size() > 2 && name[1] == L':' && name[2] == L'\\') return kLongPrefix + name;
  if (name.size() > 2 && name[0] == L'\\' && name[1] == L'\\') {
    return kLongPrefix + L"UNC\\" + name.substr(2);
  }
  return name;
}

std::wstring replaceableForm(const std::wstring& name) {
  if (name.empty() || startsWith(name, kLongPrefix)) return name;
  return fullPathName(name);
}

std::wstring normalisedPath(const std::wstring& name) {
  if (name.empty()) return std::wstring();
  // A \\?\ path is the caller's exact name: Windows itself never normalises one.
  const std::wstring full = startsWith(name, kLongPrefix) ? name : fullPathName(name);
  return full.empty() ? full : withListedName(full);
}

bool sameName(const std::string& first, const std::string& second) {
  if (first == second) return true;
  const std::wstring one = wideForm(first);
  const std::wstring other = wideForm(second);
  if (one.empty() || other.empty()) return false;
  return CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(),
                              static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

std::string nameKey(const std::string& name) {
  const std::wstring wide = wideForm(name);
  if (wide.empty()) return name;
  // Simple case mapping of the invariant locale: one unit for one unit, as the ordinal
  // comparison upper-cases.
  std::wstring upper(wide.size(), L'\0');
  const int units = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                  static_cast<int>(wide.size()), &upper[0],
                                  static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (units != static_cast<int>(wide.size())) return name;
  const std::string key = toUtf8(upper);
  return key.empty() ? name : key;
}

bool namesStream(const std::string& name) {
  return name.find(':') != std::string::npos || wideForm(name).find(L':') != std::wstring::npos;
}

}  // namespace Platform
