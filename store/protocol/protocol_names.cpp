// The names that the runtime file protocol makes beside the runtime file, and the
// recognizer that tells them from every other name.
#include <string>

#include "store/protocol/protocol_steps.h"

namespace Store {
namespace Protocol {
namespace {

constexpr std::size_t kSuffixLength = sizeof kTemporarySuffix - 1;
constexpr std::size_t kSpaceDigits = 8;    // 32 bits
constexpr std::size_t kRandomDigits = 16;  // 64 bits
constexpr std::size_t kHashDigits = 16;    // 64 bits of the whole name, in a shortened one
constexpr char kShortenedMark = '~';
constexpr std::size_t kMarkLength = 1 + kHashDigits;

#ifdef _WIN32
// A ':' elsewhere than after a drive letter ("C:name") is a stream's, never a separator.
constexpr char kSeparators[] = "/\\";
#else
constexpr char kSeparators[] = "/";
#endif

std::string Hex(std::uint64_t value, std::size_t digits) {
  static const char kHex[] = "0123456789abcdef";
  std::string text(digits, '0');
  for (std::size_t i = digits; i-- > 0; value >>= 4) text[i] = kHex[value & 0xF];
  return text;
}

bool IsHex(const std::string& text, std::size_t from, std::size_t count, bool anyCase = false) {
  if (from + count > text.size()) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (anyCase && c >= 'A' && c <= 'F'))) {
      return false;
    }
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

// FNV-1a over bytes.
std::uint64_t BytesHash(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// The hash of the whole name in a shortened one: over the name's key, so that every spelling
// the file system takes for one name (any letter case on Windows) gives the same hash.
std::uint64_t NameHash(const std::string& name) {
  return BytesHash(Platform::nameKey(name));
}

// Whether `name` itself ends like a shortened name, "~" and 16 hex digits (of either case:
// Windows matches names ignoring it).
bool HasShortenedForm(const std::string& name) {
  return name.size() >= kMarkLength && name[name.size() - kMarkLength] == kShortenedMark &&
         IsHex(name, name.size() - kHashDigits, kHashDigits, true);
}

// Whether the made names of `name` take the shortened form: where the whole name does not fit
// the `room` left, and always for a name that has that form itself, so that no made name of
// one runtime file equals a shortened made name of another.
bool NeedsShortening(const std::string& name, std::size_t room) {
  return Platform::nameLength(name) > room || HasShortenedForm(name);
}

// `name` as it stands in a made name with `room` units left for it: whole where it fits,
// otherwise its longest prefix of whole UTF-8 characters, "~" and the name's hash.
std::string BaseFitting(const std::string& name, std::size_t room) {
  if (!NeedsShortening(name, room)) return name;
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

// Whether `base`, the part of a listed entry before a made suffix with `room` units left for
// the name, is what that suffix's maker made of the runtime file `name`. The whole name only
// where it needs no shortening; the shortened form only where it does, with the hash of the
// whole name (over its key, or over its bytes as the release before made it). The name part
// compares as the file system matches names (any letter case on Windows).
bool IsBaseOf(const std::string& base, const std::string& name, std::size_t room) {
  if (!NeedsShortening(name, room)) return Platform::sameName(base, name);
  if (base.size() < kMarkLength || base[base.size() - kMarkLength] != kShortenedMark ||
      !IsHex(base, base.size() - kHashDigits, kHashDigits)) {
    return false;
  }
  const std::uint64_t hash = ParseHex(base, base.size() - kHashDigits, kHashDigits);
  if (hash != NameHash(name) && hash != BytesHash(name)) return false;
  const std::string made = BaseFitting(name, room);
  return Platform::sameName(base.substr(0, base.size() - kMarkLength),
                            made.substr(0, made.size() - kMarkLength));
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

std::string LockName(const std::string& name, std::size_t limit) {
  return BaseFitting(name, Room(limit, kLockSuffix)) + kLockSuffix;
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
  if (!IsBaseOf(entry.substr(0, pidAt - 1), name, Room(limit, entry.substr(pidAt - 1)))) {
    return false;
  }
  tag.processId = static_cast<std::uint32_t>(pid);
  tag.space = static_cast<std::uint32_t>(ParseHex(entry, spaceAt, kSpaceDigits));
  return true;
}

bool IsRejectedName(const std::string& entry, const std::string& name, std::size_t limit) {
  const std::size_t suffixLength = std::char_traits<char>::length(kRejectedSuffix);
  return entry.size() > suffixLength &&
         entry.compare(entry.size() - suffixLength, suffixLength, kRejectedSuffix) == 0 &&
         IsBaseOf(entry.substr(0, entry.size() - suffixLength), name, Room(limit, kRejectedSuffix));
}

void SplitPath(const std::string& path, std::string& prefix, std::string& name) {
  std::size_t cut = path.find_last_of(kSeparators);
#ifdef _WIN32
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;  // "C:name"
#endif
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
