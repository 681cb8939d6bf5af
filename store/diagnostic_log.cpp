// The diagnostic log's file or stream, its cap, rotation and collapsed repeats
// (diagnostic_log.h).
#include "store/diagnostic_log.h"

#include <chrono>
#include <string>

#include "platform/diagnostics.h"
#include "store/call_result.h"
#include "store/log_text.h"

namespace Store {
namespace {

using Clock = std::chrono::steady_clock;

// The environment variables: the log ("stderr" or a file path) and the file's cap in bytes.
constexpr const char* kLogVariable = "KAVIX_RUNTIME_LOG";
constexpr const char* kMaxBytesVariable = "KAVIX_RUNTIME_LOG_MAX_BYTES";
// Events of one code and path within this time of the line written for them are counted,
// not written, so that a host failing in a loop writes a few lines a minute.
constexpr auto kRepeatWindow = std::chrono::seconds(60);
// The code name of the line that counts lines lost before the next one.
constexpr const char* kDroppedName = "KAVIX_LOG_DROPPED";

// A cap in bytes: a decimal number above 0; anything else gives the default.
std::uint64_t MaxBytesOf(const std::string& value) {
  if (value.empty() || value.size() > 19) return kDefaultLogMaxBytes;
  std::uint64_t bytes = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return kDefaultLogMaxBytes;
    bytes = bytes * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return bytes > 0 ? bytes : kDefaultLogMaxBytes;
}

// "<UTC time> <process id> <path> <name> ", the path escaped ("-" for none).
std::string LineStart(const char* name, const std::string& path) {
  std::string start = Platform::utcTime();
  start += ' ';
  start += std::to_string(Platform::fileSystem().processId());
  start += ' ';
  if (path.empty()) {
    start += '-';
  } else {
    AppendEscaped(start, path);
  }
  start += ' ';
  start += name;
  start += ' ';
  return start;
}

const char* NameOf(int code) {
  const char* name = ResultName(code);
  return name != nullptr ? name : "KAVIX_RESULT_UNKNOWN";
}

class LogChannel {
 public:
  LogChannel() = default;
  ~LogChannel() {
    try {
      endRepeats();
    } catch (...) {
    }
    Platform::closeLog(file_);
  }
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  void event(int code, const std::string& path, const std::string& text) {
    if (!start()) return;
    const Clock::time_point now = Clock::now();
    if (hasLast_ && code == lastCode_ && path == lastPath_ && now - lastLineAt_ < kRepeatWindow) {
      ++repeats_;
      return;
    }
    std::string lines;
    std::size_t count = appendRepeats(lines);
    lines += EventLine(code, path, text);
    ++count;
    lastPath_ = path;
    lastCode_ = code;
    lastLineAt_ = now;
    hasLast_ = true;
    send(lines, count);
  }

  void endRepeats() {
    if (!started_) return;
    std::string lines;
    const std::size_t count = appendRepeats(lines);
    hasLast_ = false;
    if (count > 0) send(lines, count);
  }

 private:
  // Reads the variables at the first event; false when no log is named.
  bool start() {
    if (!started_) {
      started_ = true;
      setting_ = Platform::environmentValue(kLogVariable);
      maxBytes_ = MaxBytesOf(Platform::environmentValue(kMaxBytesVariable));
      if (!setting_.empty()) file_ = Platform::openLog(setting_);
    }
    return !setting_.empty();
  }

  // The "repeated" line of a pending count; the number of lines appended.
  std::size_t appendRepeats(std::string& lines) {
    if (!hasLast_ || repeats_ == 0) return 0;
    lines += LineStart(NameOf(lastCode_), lastPath_);
    lines += "repeated " + std::to_string(repeats_) + " times\n";
    repeats_ = 0;
    return 1;
  }

  // Writes `count` lines, after the count of any lost before them, in one write.
  void send(const std::string& lines, std::size_t count) {
    std::string bytes;
    // A line cut short by a full disk is ended, so that this one starts its own.
    if (cut_) bytes += '\n';
    if (dropped_ > 0) {
      bytes += LineStart(kDroppedName, std::string());
      bytes += "dropped " + std::to_string(dropped_) + " lines\n";
    }
    bytes += lines;
    const Platform::LogWrite result = write(bytes);
    if (result == Platform::LogWrite::kWritten) {
      dropped_ = 0;
      cut_ = false;
    } else {
      dropped_ += count;
      if (result == Platform::LogWrite::kCut) cut_ = true;
    }
  }

  // The file as the path names it now: one that someone renamed or removed is reopened.
  // At the cap the file is rotated (when the path still names this process's file) and a
  // new one begun; a line that would pass the cap of a file that stays is not written.
  Platform::LogWrite write(const std::string& bytes) {
    if (file_ == Platform::kStandardErrorLog) return Platform::writeLog(file_, bytes);
    if (file_ == Platform::kInvalidFile || !Platform::logIsAt(file_, setting_)) reopen();
    if (!passesCap(bytes.size())) return Platform::writeLog(file_, bytes);
    if (!Platform::rotateLog(file_, setting_) && Platform::logIsAt(file_, setting_)) {
      return Platform::LogWrite::kDropped;
    }
    // Rotated, by this process or by another writer meanwhile: the new file.
    reopen();
    if (passesCap(bytes.size())) return Platform::LogWrite::kDropped;
    return Platform::writeLog(file_, bytes);
  }

  // Whether `size` more bytes would pass the cap; a file's first line always goes.
  bool passesCap(std::size_t size) const {
    if (file_ == Platform::kInvalidFile) return false;
    const std::uint64_t now = Platform::logSize(file_);
    return now > 0 && now + size > maxBytes_;
  }

  void reopen() {
    Platform::closeLog(file_);
    file_ = Platform::openLog(setting_);
  }

  bool started_ = false;
  std::string setting_;
  Platform::FileHandle file_ = Platform::kInvalidFile;
  std::uint64_t maxBytes_ = kDefaultLogMaxBytes;
  // The last line's event, and the repeats of it counted since.
  bool hasLast_ = false;
  int lastCode_ = 0;
  std::string lastPath_;
  Clock::time_point lastLineAt_;
  std::uint64_t repeats_ = 0;
  // Lines lost since the last that got through, and whether that write was cut short.
  std::uint64_t dropped_ = 0;
  bool cut_ = false;
};

LogChannel channel;

}  // namespace

std::string EventLine(int code, const std::string& path, const std::string& text) {
  return LineStart(NameOf(code), path) + text + "\n";
}

void WriteLogLine(int code, const std::string& path, const std::string& text) {
  try {
    channel.event(code, path, text);
  } catch (...) {
    // Out of memory: the line is lost.
  }
}

void EndLogRepeats() {
  try {
    channel.endRepeats();
  } catch (...) {
  }
}

}  // namespace Store
