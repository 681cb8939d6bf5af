/*
 * Turns a failed text rule into words for a person. The three functions named after a kind of text
 * run the matching rule from text_rules.h, return an empty string for kAccepted and otherwise pass
 * the rule on to RefusalText. That one joins the subject, the quoted text where the kind allows
 * it, and the phrase that RuleWords picks.
 */
#include "store/format/refusal_text.h"

#include "store/log_text.h"

namespace Store {
namespace Format {
namespace {

// The bytes that end a name of `kind` (text_rules.h), NUL aside.
std::string_view EndingBytes(TextKind kind) {
  // Every kind other than kElementName gets the attribute set, so the two differ only in ':'
  // against '='.
  return kind == TextKind::kElementName ? std::string_view(" \t\r\n/>:")
                                        : std::string_view(" \t\r\n/>=");
}

std::string ByteWords(char byte) {
  switch (byte) {
    case ' ':
      return "a space";
    case '\t':
      return "a tab";
    case '\r':
      return "a CR";
    case '\n':
      return "a LF";
    default:
      return std::string("'") + byte + "'";
  }
}

std::string RuleWords(TextKind kind, std::string_view text, TextRule rule) {
  switch (rule) {
    case TextRule::kAccepted:
      return "is accepted";
    case TextRule::kHoldsNul:
      return "holds a NUL byte";
    case TextRule::kBothQuotes:
      return "holds both a double quote and an apostrophe";
    case TextRule::kEmptyName:
      return "is empty";
    case TextRule::kBadNameStart:
      return "does not start with an ASCII letter, '_' or a byte of 0x80 or above";
    case TextRule::kNameEndingByte: {
      // The first such byte is the one reported: "eq gain/x" holds a space at 2 and '/' at 7, and
      // reads "holds a space".
      const std::size_t at = text.find_first_of(EndingBytes(kind));
      return at == std::string_view::npos ? "holds a byte that ends a name"
                                          : "holds " + ByteWords(text[at]);
    }
  }
  // Each enumerator returns inside the switch, so only a value outside the enum gets here.
  return "cannot be stored";
}

}  // namespace

std::string RefusalText(std::string_view what, TextKind kind, std::string_view text,
                        TextRule rule) {
  std::string out(what);
  if (kind != TextKind::kValue) {
    out += " \"";
    // The cut comes before the escaping, so the limit counts bytes of the name and the quoted form
    // can be longer. A name of 64 bytes appears whole; one of 65 loses its last byte and gains
    // "...".
    AppendEscaped(out, text.substr(0, kQuotedNameBytes));
    out += text.size() > kQuotedNameBytes ? "...\"" : "\"";
  }
  out += ' ';
  out += RuleWords(kind, text, rule);
  return out;
}

std::string ValueRefusalText(std::string_view what, std::string_view text, TextKind kind) {
  // `kind` decides only whether the text is quoted; the rule applied is ValueRule for either kind
  // of value.
  const TextRule rule = ValueRule(text);
  return rule == TextRule::kAccepted ? std::string() : RefusalText(what, kind, text, rule);
}

std::string ElementNameRefusalText(std::string_view name) {
  const TextRule rule = ElementNameRule(name);
  return rule == TextRule::kAccepted
             ? std::string()
             : RefusalText("the element name", TextKind::kElementName, name, rule);
}

std::string AttributeNameRefusalText(std::string_view name) {
  const TextRule rule = AttributeNameRule(name);
  return rule == TextRule::kAccepted
             ? std::string()
             : RefusalText("the attribute name", TextKind::kAttributeName, name, rule);
}

}  // namespace Format
}  // namespace Store
