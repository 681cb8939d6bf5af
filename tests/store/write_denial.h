// Running host code against a runtime file that it may read but not write. The tests run as
// root, which ignores file modes: on POSIX the code runs in a child process as
// another local user, with the file read-only; on Windows this process holds the file open
// with a handle that shares reading only, so that nobody else may write, rename or delete it.
#pragma once

#include <functional>
#include <string>

#include "runtime_file.h"

namespace StoreTest {

enum class DenialResult {
  kActionSucceeded,
  kActionFailed,
  kNotDenied,  // the file could still be written: the check would prove nothing
  kSetupFailed,
};

// Runs `action` while the file `name` in `folder` cannot be written, and reports whether
// the action returned true. On POSIX the action runs in a forked child; what it changes in
// memory is lost with the child.
DenialResult RunWithWriteDenied(const TestFolder& folder, const std::string& name,
                                const std::function<bool()>& action);

}  // namespace StoreTest
