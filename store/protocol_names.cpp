// The names that the runtime file protocol makes beside the runtime file, and the
// recognizer that tells them from every other name.
#include <string>

#include "store/protocol_steps.h"
#include "store/runtime_store.h"

namespace Store {
namespace Protocol {
namespace {

constexpr char kTemporarySuffix[] = ".tmp";
constexpr std::size_t kSuffixLength = sizeof kTemporarySuffix - 1;
constexpr std::size_t kSpaceDigits = 8;    // 32 bits
constexpr std::size_t kRandomDigits = 16;  // 64 bits
constexpr std::size_t kHashDigits = 16;    // 64 bits of the whole name, in a shortened one
constexpr char kShortenedMark = '~';

#ifdef _WIN32
constexpr char kSeparators[] = "/\\:";  // ':' ends a drive, as in "C:name"
#else
constexpr char kSeparators[] = "/";
#endif

std::string Hex(std::uint64_t value, std::size_t digits) {
  static const char kHex[] = "0123456789abcdef";
  std::string text(digits, '0');
  for (std::size_t i = digits; i-- > 0; value >>= 4) text[i] = kHex[value & 0xF];
  return text;
}

bool IsHex(const std::string& text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::uint64_t ParseHex(const std::string& text, std::size_t from, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    const char c = text[i];
    value = (value << 4) | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return value;
}

// FNV-1a over the whole name: a shortened name still names exactly one runtime file.
std::uint64_t NameHash(const std::string& name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// `name` as it stands in a made name with `room` units left for it: whole where it fits,
// otherwise its longest prefix of whole UTF-8 characters, "~" and the name's hash.
std::string BaseFitting(const std::string& name, std::size_t room) {
  if (Platform::nameLength(name) <= room) return name;
  const std::string mark = std::string(1, kShortenedMark) + Hex(NameHash(name), kHashDigits);
  std::size_t cut = name.size();
  while (cut > 0) {
    // Never inside a character: continuation bytes (10xxxxxx) are not cut points.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    if (Platform::nameLength(name.substr(0, cut) + mark) <= room) break;
    --cut;
  }
  return name.substr(0, cut) + mark;
}

std::string TemporarySuffix(std::uint32_t processId, std::uint32_t space,
                            const std::string& random) {
  return "." + std::to_string(processId) + "." + Hex(space, kSpaceDigits) + "." + random +
         kTemporarySuffix;
}

std::size_t Room(std::size_t limit, const std::string& suffix) {
  const std::size_t used = Platform::nameLength(suffix);
  return limit > used ? limit - used : 0;
}

}  // namespace

std::string TemporaryName(const std::string& name, std::size_t limit, std::uint32_t processId,
                          std::uint32_t space, std::uint64_t random) {
  const std::string suffix = TemporarySuffix(processId, space, Hex(random, kRandomDigits));
  return BaseFitting(name, Room(limit, suffix)) + suffix;
}

std::string RejectedName(const std::string& name, std::size_t limit) {
  return BaseFitting(name, Room(limit, kRejectedSuffix)) + kRejectedSuffix;
}

bool ParseTemporaryName(const std::string& entry, const std::string& name, std::size_t limit,
                        TemporaryTag& tag) {
  // From the end: ".tmp", 16 hex digits, '.', 8 hex digits, '.', decimal digits, '.'.
  if (entry.size() < kSuffixLength + kRandomDigits + kSpaceDigits + 5) return false;
  if (entry.compare(entry.size() - kSuffixLength, kSuffixLength, kTemporarySuffix) != 0) {
    return false;
  }
  const std::size_t randomAt = entry.size() - kSuffixLength - kRandomDigits;
  const std::size_t spaceAt = randomAt - 1 - kSpaceDigits;
  if (entry[randomAt - 1] != '.' || !IsHex(entry, randomAt, kRandomDigits)) return false;
  if (entry[spaceAt - 1] != '.' || !IsHex(entry, spaceAt, kSpaceDigits)) return false;
  const std::size_t pidEnd = spaceAt - 1;
  std::size_t pidAt = pidEnd;
  while (pidAt > 0 && entry[pidAt - 1] >= '0' && entry[pidAt - 1] <= '9') --pidAt;
  if (pidAt == pidEnd || pidAt == 0 || entry[pidAt - 1] != '.' || pidEnd - pidAt > 10) {
    return false;
  }
  std::uint64_t pid = 0;
  for (std::size_t i = pidAt; i < pidEnd; ++i)
    pid = pid * 10 + static_cast<std::uint64_t>(entry[i] - '0');
  if (pid > UINT32_MAX) return false;
  const std::string base = entry.substr(0, pidAt - 1);
  if (base != name && base != BaseFitting(name, Room(limit, entry.substr(pidAt - 1)))) {
    return false;
  }
  tag.processId = static_cast<std::uint32_t>(pid);
  tag.space = static_cast<std::uint32_t>(ParseHex(entry, spaceAt, kSpaceDigits));
  return true;
}

void SplitPath(const std::string& path, std::string& prefix, std::string& name) {
  const std::size_t cut = path.find_last_of(kSeparators);
  if (cut == std::string::npos) {
    prefix.clear();
    name = path;
  } else {
    prefix = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
  }
}

bool IsAbsolute(const std::string& path) {
#ifdef _WIN32
  return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
         (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
          (path[1] == '\\' || path[1] == '/'));
#else
  return !path.empty() && path[0] == '/';
#endif
}

}  // namespace Protocol
}  // namespace Store
