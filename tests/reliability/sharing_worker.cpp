// A host process for the sharing tests: it loads the runtime library as any host does and
// stores its own setting (the info value of profile type "worker-ID") in turns with another
// worker, or freely in a loop, reporting on its standard output one flushed line at a time.
//
//   sharing_worker turns PATH ID COUNT MODE TURNFILE   sets MODE (0 last writer, 1 merge),
//       opens, reports "opened"; then for i = 0 .. COUNT-1 waits until TURNFILE holds
//       "ID i", stores value i (twice where ID is 0 and i is a multiple of 5), reports
//       "store i CODE [CODE]", and passes the turn on ("OTHER i", or "0 i+1" from worker 1)
//   sharing_worker loop PATH ID SECONDS               merge mode: stores 0, 1, 2... for the
//       time, then reports "last VALUE failures F stores N" (VALUE the last store that
//       landed, -1 for none)
//   sharing_worker once PATH                          merge mode: opens, stores once, reports
//       "code CODE ms MILLISECONDS" (the store's result and how long it took)
//   sharing_worker hold PATH                          takes the lock of PATH.lock the way
//       merging stores do, reports "holding", and sleeps until killed
// Exit code 0 when the mode ran, 2 for a wrong command line, 3 when a turn never came.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "kavix_runtime.h"

namespace {

// A turn that does not come within this time means the other worker has died.
constexpr auto kTurnTimeout = std::chrono::seconds(60);

void Report(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool ParseNumber(const char* text, long& number) {
  char* end = nullptr;
  number = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && number >= 0;
}

std::string TypeOf(const std::string& id) {
  return "worker-" + id;
}

int Store(const std::string& id, long value) {
  SaveProfileInfo(TypeOf(id).c_str(), "counter", "value", std::to_string(value).c_str());
  return KavixGetLastResult();
}

std::string ReadTurn(const std::string& turnFile) {
  std::ifstream in(turnFile, std::ios::binary);
  std::string text;
  std::getline(in, text);
  return text;
}

// Written whole beside it and renamed over, so the other worker never reads half a turn.
void PassTurn(const std::string& turnFile, const std::string& turn) {
  const std::string temporary = turnFile + ".next";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << turn << "\n";
  }
#ifdef _WIN32
  // The other worker's read holds the turn file without delete sharing for a moment.
  while (!MoveFileExA(temporary.c_str(), turnFile.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    std::this_thread::yield();
  }
#else
  std::rename(temporary.c_str(), turnFile.c_str());
#endif
}

int Turns(const char* path, const std::string& id, long count, long mode,
          const std::string& turnFile) {
  KavixSetSharing(static_cast<int>(mode));
  OpenRuntimeFile(path);
  Report("opened");
  const std::string other = id == "0" ? "1" : "0";
  for (long i = 0; i < count; ++i) {
    const std::string mine = id + " " + std::to_string(i);
    const auto deadline = std::chrono::steady_clock::now() + kTurnTimeout;
    // Briefly at once, then in short sleeps: a waiter that spins would slow the other.
    for (int look = 0; ReadTurn(turnFile) != mine; ++look) {
      if (std::chrono::steady_clock::now() > deadline) return 3;
      if (look < 50) {
        std::this_thread::yield();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    std::string line = "store " + std::to_string(i) + " " + std::to_string(Store(id, i));
    if (id == "0" && i % 5 == 0) line += " " + std::to_string(Store(id, i));
    Report(line);
    PassTurn(turnFile,
             id == "0" ? other + " " + std::to_string(i) : other + " " + std::to_string(i + 1));
  }
  CloseRuntimeFile();
  return 0;
}

int Loop(const char* path, const std::string& id, long seconds) {
  KavixSetSharing(KAVIX_SHARING_MERGE);
  OpenRuntimeFile(path);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long last = -1;
  long failures = 0;
  long stores = 0;
  for (long value = 0; std::chrono::steady_clock::now() < end; ++value) {
    const int code = Store(id, value);
    ++stores;
    if (code >= KAVIX_RESULT_NO_DOCUMENT) {
      ++failures;
    } else {
      last = value;
    }
  }
  CloseRuntimeFile();
  std::ostringstream line;
  line << "last " << last << " failures " << failures << " stores " << stores;
  Report(line.str());
  return 0;
}

int Once(const char* path) {
  KavixSetSharing(KAVIX_SHARING_MERGE);
  OpenRuntimeFile(path);
  const auto start = std::chrono::steady_clock::now();
  const int code = Store("0", 1);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  CloseRuntimeFile();
  Report("code " + std::to_string(code) + " ms " + std::to_string(took.count()));
  return 0;
}

int Hold(const std::string& path) {
  const std::string lockPath = path + ".lock";
#ifdef _WIN32
  const HANDLE file = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED at{};
  if (file == INVALID_HANDLE_VALUE || !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    return 1;
  }
#else
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &range) != 0) return 1;
#endif
  Report("holding");
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const char* path = argv[2];
  long number = 0;
  long sharing = 0;
  if (mode == "turns" && argc == 7 && ParseNumber(argv[4], number) &&
      ParseNumber(argv[5], sharing)) {
    return Turns(path, argv[3], number, sharing, argv[6]);
  }
  if (mode == "loop" && argc == 5 && ParseNumber(argv[4], number)) {
    return Loop(path, argv[3], number);
  }
  if (mode == "once" && argc == 3) return Once(path);
  if (mode == "hold" && argc == 3) return Hold(path);
  return 2;
}
