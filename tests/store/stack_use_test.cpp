// The stack the exports need: every export, on a runtime file nested as deep as the parser
// accepts (and one level deeper, which is refused), run on a host thread with a small stack,
// and the stack it touched measured against the figure the header states.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "host_fixture.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sys/mman.h>
#endif

namespace StoreTest {
namespace {

// The figure include/kavix_runtime.h states for every export.
constexpr std::size_t kStatedStackBytes = 32 * 1024;
// The stack of the small host thread: what a host's worker thread might get.
constexpr std::size_t kSmallThreadStackBytes = 64 * 1024;
// Nesting the parser accepts, the root counted.
constexpr int kDeepestAcceptedNesting = 256;

#if defined(__SANITIZE_ADDRESS__)
#define KAVIX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVIX_TEST_ASAN 1
#endif
#endif

// A runtime document whose root holds a chain of `levels` - 1 nested elements, each with
// an attribute, so that the document is `levels` deep.
std::string nestedRuntimeFile(int levels) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime>";
  for (int level = 1; level < levels; ++level) text += "<n a=\"" + std::to_string(level) + "\">";
  for (int level = levels - 1; level >= 1; --level) text += "</n>";
  return text + "</Runtime>\r\n";
}

// Every export once, on the runtime file at `path`.
void callEveryExport(const RuntimeApi& api, const std::string& path) {
  api.OpenRuntimeFile(path.c_str());
  api.SaveKavixEnable(0);
  (void)api.LoadKavixEnable();
  api.SaveSelectedProfile("Music");
  (void)api.LoadSelectedProfile();
  api.SaveSystemID("HOST-1");
  api.SaveProfileInfo("Music", "bass", "level", "3");
  (void)api.LoadProfileInfo("Music", "bass", "level");
  api.SaveSelectedPeripheral("{0.0.0.00000000}.{a}", "tuning.xml");
  (void)api.LoadSelectedPeripheral("{0.0.0.00000000}.{a}");
  api.CloseRuntimeFile();
}

#if defined(_WIN32)

struct ThreadWork {
  std::function<void()> work;
};

DWORD WINAPI runWork(LPVOID parameter) {
  static_cast<ThreadWork*>(parameter)->work();
  return 0;
}

// Runs `work` on a thread that reserves only `stackBytes` of stack.
bool runOnSmallStack(std::size_t stackBytes, const std::function<void()>& work) {
  ThreadWork data{work};
  HANDLE thread =
      CreateThread(nullptr, stackBytes, runWork, &data, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  return code == 0;
}

#else

struct ThreadWork {
  std::function<void()> work;
  std::uintptr_t entry = 0;  // an address in the thread function's frame
};

void* runWork(void* parameter) {
  ThreadWork* data = static_cast<ThreadWork*>(parameter);
  volatile char marker = 0;
  data->entry = reinterpret_cast<std::uintptr_t>(&marker);
  data->work();
  return nullptr;
}

// Runs `work` on a thread whose stack is `stackBytes`, as a host that sets its threads'
// stack size does.
bool runOnSmallStack(std::size_t stackBytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, stackBytes);
  ThreadWork data{work};
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, runWork, &data) == 0;
  pthread_attr_destroy(&attributes);
  return started && pthread_join(thread, nullptr) == 0;
}

// The bytes of stack `work` touched below its caller's frame, measured on a large stack
// painted with a pattern beforehand: the lowest byte that no longer holds the pattern.
std::size_t measureStackUse(const std::function<void()>& work) {
  constexpr std::size_t kStackBytes = 4 * 1024 * 1024;
  constexpr unsigned char kPaint = 0xA5;
  void* memory =
      mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return SIZE_MAX;
  unsigned char* stack = static_cast<unsigned char*>(memory);
  for (std::size_t i = 0; i < kStackBytes; ++i) stack[i] = kPaint;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, memory, kStackBytes);
  ThreadWork data{work};
  pthread_t thread;
  std::size_t used = SIZE_MAX;
  if (pthread_create(&thread, &attributes, runWork, &data) == 0 &&
      pthread_join(thread, nullptr) == 0) {
    std::size_t lowest = 0;
    while (lowest < kStackBytes && stack[lowest] == kPaint) ++lowest;
    used = data.entry - reinterpret_cast<std::uintptr_t>(stack + lowest);
  }
  pthread_attr_destroy(&attributes);
  munmap(memory, kStackBytes);
  return used;
}

#endif

class StackUseTest : public HostTest {};

// Before the mend an open kept a 64 KiB read buffer on the stack and each nesting level cost
// a frame of recursion: on a 64 KiB thread it ran off the end of the stack.
TEST_F(StackUseTest, EveryExportRunsOnASmallThreadStackAtTheDeepestNesting) {
  for (const int levels : {kDeepestAcceptedNesting, kDeepestAcceptedNesting + 1}) {
    SCOPED_TRACE(std::to_string(levels) + " levels");
    folder().write(kFileName, nestedRuntimeFile(levels));
    const std::string path = folder().file(kFileName);
    bool ran = false;
    ASSERT_TRUE(runOnSmallStack(kSmallThreadStackBytes, [&] {
      callEveryExport(api(), path);
      ran = true;
    }));
    EXPECT_TRUE(ran);
  }
  // The accepted document was read and kept: its depth survived every save.
  folder().write(kFileName, nestedRuntimeFile(kDeepestAcceptedNesting));
  open();
  api().SaveKavixEnable(1);
  api().CloseRuntimeFile();
  const std::string saved = fileBytes().value_or("");
  EXPECT_NE(saved.find("<n a=\"255\"/>"), std::string::npos);
}

#if !defined(_WIN32)
TEST_F(StackUseTest, EveryExportStaysWithinTheStatedStack) {
#if defined(KAVIX_TEST_ASAN)
  GTEST_SKIP() << "AddressSanitizer's red zones enlarge every frame; the figure is for the "
                  "library as shipped";
#endif
  for (const int levels : {kDeepestAcceptedNesting, kDeepestAcceptedNesting + 1}) {
    SCOPED_TRACE(std::to_string(levels) + " levels");
    folder().write(kFileName, nestedRuntimeFile(levels));
    const std::string path = folder().file(kFileName);
    const std::size_t used = measureStackUse([&] { callEveryExport(api(), path); });
    std::printf("stack use: %zu bytes for every export at %d levels\n", used, levels);
    EXPECT_LE(used, kStatedStackBytes);
  }
}
#endif

}  // namespace
}  // namespace StoreTest
