// Which texts the store writes, one rule per kind of text in the file: an attribute value
// (every stored value, profile type, endpoint identifier and tuning file), an element name
// and an attribute name (a profile value's). A text is written only when it reads back from
// the file exactly as it was given. Each rule says which of its conditions a text fails, so
// that a caller can name it in its own words; the store only asks whether it passes.
#pragma once

#include <string_view>

namespace Store {
namespace Format {

enum class TextRule {
  kAccepted,        // the text is written and reads back as given
  kHoldsNul,        // a NUL byte: it would end the text handed to the library
  kBothQuotes,      // a value holding both '"' and '\'': no quote can enclose it
  kEmptyName,       // an element name that is empty: such an element is never written
  kBadNameStart,    // an element name that does not start with an ASCII letter, '_' or a
                    // byte of 0x80 or above
  kNameEndingByte,  // a space, tab, CR, LF, '/' or '>' in a name, '=' in an attribute
                    // name, or ':' in an element name (which would make a prefix)
};

// The rule a text fails as an attribute value.
TextRule ValueRule(std::string_view value);
// The rule a text fails as an element name (of a profile value).
TextRule ElementNameRule(std::string_view name);
// The rule a text fails as an attribute name (of a profile value).
TextRule AttributeNameRule(std::string_view name);

}  // namespace Format
}  // namespace Store
