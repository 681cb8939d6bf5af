// The settings the tool prints, compares and imports: the store's read-only view of a runtime
// document (store/format/settings_view.h), named in the tool's namespace. No copy of it.
#pragma once

#include "store/format/settings_view.h"

namespace Tool {

using Store::Format::FindProfileValue;
using Store::Format::FindTuningFile;
using Store::Format::Peripheral;
using Store::Format::Profile;
using Store::Format::ProfileValue;
using Store::Format::RuntimeSettings;
using Store::Format::SettingsFromDocument;

}  // namespace Tool
