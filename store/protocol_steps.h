// The steps of the runtime file protocol, shared by its files (runtime_file_protocol.h
// describes the protocol): the names it makes, what a save learns once and checks each
// time, and the save itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "store/runtime_file_protocol.h"

namespace Store {
namespace Protocol {

// ---- Names (protocol_names.cpp) ----

// A temporary file's name, parsed.
struct TemporaryTag {
  std::uint32_t processId = 0;
  std::uint32_t space = 0;  // the maker's machine and process-id namespace
};

// The name of a temporary of the runtime file `name`, fitting `limit` (nameLength units).
std::string TemporaryName(const std::string& name, std::size_t limit, std::uint32_t processId,
                          std::uint32_t space, std::uint64_t random);
// The name of the rejected copy of the runtime file `name`, fitting `limit`.
std::string RejectedName(const std::string& name, std::size_t limit);
// Whether `entry` is a temporary of the runtime file `name` (either form); `tag` gets its
// maker.
bool ParseTemporaryName(const std::string& entry, const std::string& name, std::size_t limit,
                        TemporaryTag& tag);
// The folder part of `path` with its trailing separator (empty for the current folder), and
// the name after it.
void SplitPath(const std::string& path, std::string& prefix, std::string& name);
// The folder of a prefix that SplitPath made ("." for the current one).
std::string FolderOf(const std::string& prefix);
// Whether a link's text is an absolute path.
bool IsAbsolute(const std::string& path);

// ---- What a save learns once and checks each time (runtime_file_protocol.cpp) ----

// Learned at open: nothing here changes while the document is open.
struct Session {
  std::string path;    // absolute, as the host named it
  std::string prefix;  // its folder, with the separator
  std::string name;
  std::size_t nameLimit = 255;
  std::uint32_t processId = 0;
  std::uint32_t user = 0;
  std::uint32_t space = 0;
  std::uint32_t defaultMode = 0644;
  bool replaceCanLeaveNoFile = false;
  // Whether the folder is sticky and world-writable, and its owner: links in it are
  // followed only when the process's user or this owner owns them.
  bool sharedFolder = false;
  std::uint32_t folderOwner = 0;
  std::uint64_t seed = 0;
  std::uint64_t saves = 0;
  // The complete temporary beside a file that an in-place write left torn, kept until a
  // later save lands.
  std::string keptTemporary;
  // Set when an unreadable file could not be copied aside because a file that this process
  // may not remove (another user's, in a sticky folder) holds the rejected copy's name: no
  // save of this open overwrites the unreadable file.
  bool keepFileAsItIs = false;
};

// The session of the runtime file that the store has open (empty path: none).
Session& CurrentSession();

// Learns `path`'s facts; false for a path that names no file (empty, a folder's name).
bool Learn(const std::string& path, Session& session);

// Where a save of the session's file goes, checked at every save.
struct Target {
  std::string path;
  std::string prefix;
  std::string name;
  std::size_t nameLimit = 255;
  Platform::FileInfo info;  // what stands at `path` (never a link but a dangling one)
};

// Decides the one path that every step of a save or an open uses. False where nothing may
// be read or written there: another user's link in a shared folder, a loop of links.
bool LocateTarget(const Session& session, Target& target);
// Whether what stands at the target may be replaced or written at all: nothing, or a
// regular file within the size limit (a dangling link counts as nothing).
bool MayBeSaved(const Target& target);
// Why a save may not go to the target: the refusal for a target that MayBeSaved rejects.
FileOutcome RefusalOf(const Target& target);

// A fresh temporary name's random part.
std::uint64_t NextRandom(Session& session);

// Saves `bytes` over the target by replacing it, or in place (see the protocol). With
// `onlyIfMissing`, the file is made only while nothing stands there, never replaced.
FileOutcome SaveBytes(Session& session, const std::string& bytes, bool onlyIfMissing);
// Keeps `bytes` (the unreadable file at the target) as the rejected copy beside it, a new
// private file of this process (see the protocol). Returns whether the copy was made.
bool KeepRejectedCopy(Session& session, const Target& target, const std::string& bytes);

// ---- Reading (runtime_file_reading.cpp) ----

// ReadRuntimeFile, keeping the bytes of an accepted file too when `keepBytes`.
ReadResult ReadFile(const std::string& path, bool keepBytes);

}  // namespace Protocol
}  // namespace Store
