/*
 * Changes who may use a file, from a Windows program, in two ways. LetEveryoneWrite extends the
 * file's Windows access list. SetUnixMode and SetUnixOwner translate the path with UnixPathOf and
 * hand a chmod or chown command to RunUnixProgram, which learns of its success through a marker
 * file. The Linux calls depend on a function that Wine adds to kernel32; where the lookup finds
 * none, they report failure or nothing.
 */
#include "win32_access.h"

#ifdef _WIN32

#include <aclapi.h>
#include <windows.h>

#include <cstdio>

namespace TestSupport {

namespace {

// Wine's own export of kernel32: the Linux name of a Windows path, allocated on the process
// heap. Absent on real Windows.
using UnixFileName = char*(__cdecl*)(const wchar_t*);

UnixFileName unixFileNameFunction() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
}

std::wstring widen(const std::string& text) {
  // A length of -1 makes the count include the terminating null, which is cut off again below:
  // "ab" gives 3 units and a string of 2. An empty text gives 1 unit and an empty string, while 0
  // means the conversion failed.
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], units);
  wide.resize(static_cast<std::size_t>(units) - 1);
  return wide;
}

// `text` as one word of a shell command line.
std::string quoted(const std::string& text) {
  // Nothing is special to the shell between apostrophes except the apostrophe itself. It is
  // written by closing the word, adding an escaped one and opening the word again: it's becomes
  // 'it'\''s'.
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

}  // namespace

bool LetEveryoneWrite(const std::filesystem::path& path) {
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof everyone;
  if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size)) return false;
  EXPLICIT_ACCESSW access{};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
  std::wstring name = path.wstring();
  PACL old = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &old, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  PACL updated = nullptr;
  // The new entry is merged with the old list, so the existing entries are kept. If the merge
  // fails, the second call must not run: setting a null list would remove all protection from the
  // file.
  const bool done = SetEntriesInAclW(1, &access, old, &updated) == ERROR_SUCCESS &&
                    SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, updated, nullptr) == ERROR_SUCCESS;
  LocalFree(updated);
  // The old list lies inside the descriptor and is freed with it, so it gets no LocalFree of its
  // own.
  LocalFree(descriptor);
  return done;
}

std::optional<std::string> UnixPathOf(const std::filesystem::path& path) {
  const UnixFileName unixFileName = unixFileNameFunction();
  if (unixFileName == nullptr) return std::nullopt;
  char* name = unixFileName(std::filesystem::absolute(path).wstring().c_str());
  if (name == nullptr) return std::nullopt;
  std::string result(name);
  // The name was allocated on the process heap by Wine, so it is copied and then released there,
  // not with free or delete.
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

bool RunUnixProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty() || unixFileNameFunction() == nullptr) return false;
  // Wine starts a Linux program but tells neither its end nor its exit code: the program
  // runs in a shell that, on success, makes a marker file, which is waited for.
  wchar_t folder[MAX_PATH];
  wchar_t marker[MAX_PATH];
  // With 0 as its number, GetTempFileNameW picks an unused name and creates the file. The file is
  // deleted at once, because its return is the sign of success.
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"unx", 0, marker) == 0 ||
      !DeleteFileW(marker)) {
    return false;
  }
  const std::optional<std::string> unixMarker = UnixPathOf(marker);
  if (!unixMarker) return false;
  std::string script;
  for (const std::string& argument : arguments) script += quoted(argument) + " ";
  // The shell reaches the part after && only when the program exits with 0. There ":" does nothing
  // and the redirection creates the empty marker.
  script += "&& : > " + quoted(*unixMarker);
  std::wstring commandLine = L"/bin/sh -c \"" + widen(script) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
  // constant.
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  constexpr int kLooks = 500;  // 10 ms apart: far beyond what a chmod takes
  // A program that fails leaves no marker, so false comes only after all 500 looks, about 5
  // seconds. It also comes when the program is merely slower than that, and then the program may
  // still be running.
  for (int look = 0; look < kLooks; ++look) {
    if (GetFileAttributesW(marker) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileW(marker);
      return true;
    }
    Sleep(10);
  }
  return false;
}

bool SetUnixMode(const std::filesystem::path& path, unsigned mode) {
  const std::optional<std::string> unixPath = UnixPathOf(path);
  char octal[8];
  // Mode 420, which is 0644 in octal, is printed as "0644", the form chmod reads.
  std::snprintf(octal, sizeof octal, "%04o", mode);
  // The path is tested first, as it may only be dereferenced when there is one.
  return unixPath && RunUnixProgram({"/bin/chmod", octal, *unixPath});
}

bool SetUnixOwner(const std::filesystem::path& path, unsigned id) {
  const std::optional<std::string> unixPath = UnixPathOf(path);
  const std::string owner = std::to_string(id) + ":" + std::to_string(id);
  return unixPath && RunUnixProgram({"/bin/chown", owner, *unixPath});
}

}  // namespace TestSupport

#endif
