/*
 * Holds three tables of texts, each text paired with the verdict expected of the code under test.
 * The tables differ because the rules do: "1st", "b:c" and the empty text are good attribute names
 * but bad element names, while "a=b" is the reverse. Each table is built at the first call and
 * lives until the program ends, so callers may keep the reference.
 */
#include "writable_names.h"

namespace TestSupport {

const std::vector<WritableCase>& ElementNameCases() {
  // Entries with a null byte are built with an explicit length, since a plain literal would end at
  // the null: "a\0b" would shrink to "a". A null is accepted inside a name but not as its first
  // byte.
  static const std::vector<WritableCase> cases = {
      {"Runtime", true},
      {"kavix_enabled", true},
      {"a", true},
      {"e", true},
      {"e2", true},
      {"Z", true},
      {"_x", true},
      {"a1-b.c", true},
      {"x-1.y", true},
      {"\xC3\xA9", true},
      {"\xC3\xA9t\xC3\xA9", true},
      {"\xC3\xA9l\xC3\xA9ment", true},
      {"\x80", true},
      {"\xFF", true},
      {"a=b", true},
      {"a<b", true},
      {"a\"b", true},
      {"a\"b'", true},
      {std::string("a\0b", 3), true},
      {"", false},
      {"1a", false},
      {"1st", false},
      {"-a", false},
      {"-x", false},
      {".a", false},
      {".x", false},
      {"?a", false},
      {"!a", false},
      {"@a", false},
      {"<a", false},
      {"\x7F", false},
      {std::string("\0a", 2), false},
      {":a", false},
      {"a:b", false},
      {"a:", false},
      {"a b", false},
      {" a", false},
      {" x", false},
      {"a\t", false},
      {"a\tb", false},
      {"a\rb", false},
      {"a\nb", false},
      {"a/b", false},
      {"a/", false},
      {"a>b", false},
  };
  return cases;
}

const std::vector<WritableCase>& AttributeNameCases() {
  // There is no rule for the first character here, so a digit, a quote or nothing at all may start
  // the name. What counts is whether one of the excluded characters occurs anywhere.
  static const std::vector<WritableCase> cases = {
      {"value", true}, {"tuning_file", true}, {"a", true},    {"x", true},        {"q:x", true},
      {"b:c", true},   {"1st", true},         {"", true},     {"\xC3\xA9", true}, {"a\"b", true},
      {"\"q", true},   {"a'b", true},         {"a<b", true},  {"a b", false},     {" a", false},
      {"a\t", false},  {"a\tb", false},       {"a\r", false}, {"a\rb", false},    {"a\nb", false},
      {"a=b", false},  {"=", false},          {"a/b", false}, {"/", false},       {"a>b", false},
      {">", false},
  };
  return cases;
}

const std::vector<WritableCase>& AttributeValueCases() {
  // A value with one kind of quote can be enclosed in the other kind. With both kinds, as in
  // a"b'c, either enclosure would end too early. Markup characters and line breaks alone do not
  // make a value unwritable.
  static const std::vector<WritableCase> cases = {
      {"", true},        {"plain", true},   {"a\"b", true},
      {"\"", true},      {"it's", true},    {"'", true},
      {"<>&/=", true},   {"a\nb", true},    {"line\r\nbreak", true},
      {"a\"b'c", false}, {"\"'", false},    {"'\"", false},
      {"x'y\"", false},  {"x'y\"z", false},
  };
  return cases;
}

}  // namespace TestSupport
