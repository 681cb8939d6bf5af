// The merge is the edits of the stores (setting_edits.h), one batch per kind of setting.
#include "store/format/settings_merge.h"

#include <string>

#include "store/format/flag_value.h"
#include "store/format/names.h"
#include "store/format/setting_edits.h"

namespace Store {
namespace Format {

void MergeSettings(Orlo::XmlElement& root, const RuntimeSettings& settings) {
  if (settings.enabled) StoreScalar(root, kEnabledElement, std::to_string(*settings.enabled));
  for (const TextSetting& text : kTextSettings) {
    const std::optional<std::string>& value = settings.*(text.field);
    if (value) StoreScalar(root, text.element, *value);
  }
  StoreProfileValues(root, settings.profiles);
  StoreTuningFiles(root, settings.peripherals);
}

}  // namespace Format
}  // namespace Store
