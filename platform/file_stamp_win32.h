// The stamp of what GetFileInformationByHandle tells, for the file system seam's looks
// through a handle.
#pragma once

#include <windows.h>

#include "platform/file_stamp.h"

namespace Platform {

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info);

}  // namespace Platform
