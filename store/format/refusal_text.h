// The library's words for a refused text (text_rules.h): which argument it is and which rule
// it fails, as KavixGetLastResultText and the tool say it. A name is quoted (escaped as the
// log escapes, cut at kQuotedNameBytes); a value never is, since it may be a secret.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "store/format/text_rules.h"

namespace Store {
namespace Format {

constexpr std::size_t kQuotedNameBytes = 64;

// What a refused text is: a value is never quoted; a name, and a value that names (a profile
// type, an endpoint identifier), is.
enum class TextKind { kValue, kNamingValue, kElementName, kAttributeName };

// "the element name "eq gain" holds a space": `what` ("the element name") followed by the
// quoted `text` for a name, and the rule's words. Throws std::bad_alloc.
std::string RefusalText(std::string_view what, TextKind kind, std::string_view text, TextRule rule);

// The refusal of `text` as `what` under its kind's rule, or empty when it passes.
std::string ValueRefusalText(std::string_view what, std::string_view text,
                             TextKind kind = TextKind::kValue);
std::string ElementNameRefusalText(std::string_view name);
std::string AttributeNameRefusalText(std::string_view name);

}  // namespace Format
}  // namespace Store
