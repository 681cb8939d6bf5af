// The stamp of a POSIX status, for the file system seam's looks, which carry it for free.
#pragma once

#include <sys/stat.h>

#include "platform/file_stamp.h"

namespace Platform {

FileStamp stampOf(const struct stat& info);

}  // namespace Platform
