// Holds the library's parser and writer to the reference copy in reference_parser/ (the
// byte-at-a-time reader they replaced, on the library's own character cursor, which was never
// rewritten): for any input, both parsers must build the same tree or raise the same kind of
// exception with the same message, leave their cursors at the same place and keep the same
// partly read element; both writers must write the same bytes; the one-pass reading of CR LF
// bytes must build what the reference builds of their normalised copy; the line-end
// normalisation and the writability rules must agree. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

#include "reference_parser/string_util.h"
#include "reference_parser/xml_element.h"
#include "xml/parser.h"
#include "xml/string_util.h"
#include "xml/xml_element.h"

namespace {

namespace Ref = OrloReference;

// Which exception a parse raised, and its message.
struct Outcome {
  enum class Kind { kNone, kParser, kElement, kOutOfMemory } kind = Kind::kNone;
  std::string message;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.kind == b.kind && a.message == b.message;
}

void check(bool same) {
  if (!same) std::abort();
}

void checkSameTree(const Ref::XmlElement* reference, const Orlo::XmlElement* element) {
  check(reference->prefix == std::string_view(element->prefix) &&
        reference->name == std::string_view(element->name) &&
        reference->text == std::string_view(element->text));
  check(reference->attributes.size() == element->attributes.size());
  check(reference->children.size() == element->children.size());
  auto attribute = element->attributes.begin();
  for (const Ref::XmlAttribute* expected : reference->attributes) {
    check(expected->prefix == std::string_view((*attribute)->prefix) &&
          expected->name == std::string_view((*attribute)->name) &&
          expected->value == std::string_view((*attribute)->value));
    ++attribute;
  }
  auto child = element->children.begin();
  for (const Ref::XmlElement* expected : reference->children) checkSameTree(expected, *child++);
}

template <typename Element, typename Parse>
Outcome run(Parse&& parse) {
  Outcome outcome;
  try {
    parse();
  } catch (const typename Element::Exception& e) {
    outcome = {Outcome::Kind::kElement, e.what()};
  } catch (const std::bad_alloc&) {
    outcome = {Outcome::Kind::kOutOfMemory, ""};
  }
  return outcome;
}

// Catches the cursor's exception, which either element parser lets through.
template <typename Element, typename Parse>
Outcome runCatchingCursor(Parse&& parse) {
  try {
    return run<Element>(parse);
  } catch (const Orlo::Parser::Exception& e) {
    return {Outcome::Kind::kParser, e.what()};
  }
}

// The whole-text parse, as parseText does it.
void compareWholeText(const std::string& text) {
  std::unique_ptr<Ref::XmlElement> reference;
  std::unique_ptr<Orlo::XmlElement> element;
  const Outcome expected = runCatchingCursor<Ref::XmlElement>(
      [&] { reference.reset(Ref::XmlElement::parseText(text)); });
  const Outcome got = runCatchingCursor<Orlo::XmlElement>(
      [&] { element.reset(Orlo::XmlElement::parseText(text)); });
  check(expected == got);
  check((reference == nullptr) == (element == nullptr));
  if (reference == nullptr) return;
  checkSameTree(reference.get(), element.get());

  std::ostringstream referenceText;
  std::ostringstream elementText;
  Ref::XmlElement::write(referenceText, reference.get(), 0);
  Orlo::XmlElement::write(elementText, element.get(), 0);
  check(referenceText.str() == elementText.str());
}

// parse() into an element that already holds something, from a cursor inside the text: the
// cursor's end position and what the element keeps must agree, on success and on failure.
void compareInPlace(const std::string& text, std::size_t start) {
  const auto length = static_cast<std::uint32_t>(text.size());
  Orlo::Parser referenceCursor(text.data(), length);
  Orlo::Parser cursor(text.data(), length);
  referenceCursor.seek(text.data() + start);
  cursor.seek(text.data() + start);
  Ref::XmlElement reference("kept", "old text");
  Orlo::XmlElement element("kept", "old text");
  reference.appendAttribute(new Ref::XmlAttribute("a", "1", ""));
  element.appendAttribute(new Orlo::XmlAttribute("a", "1", ""));
  const Outcome expected =
      runCatchingCursor<Ref::XmlElement>([&] { reference.parse(referenceCursor); });
  const Outcome got = runCatchingCursor<Orlo::XmlElement>([&] { element.parse(cursor); });
  check(expected == got);
  check(referenceCursor.current - referenceCursor.begin == cursor.current - cursor.begin);
  checkSameTree(&reference, &element);
}

// Where the cursor at `offset` of the file's bytes stands in their normalised copy: before
// every CR LF pair whose CR precedes it (on a pair's LF it stands where the pair's LF went).
std::size_t normalisedOffset(const std::string& bytes, std::size_t offset) {
  std::size_t pairs = 0;
  for (std::size_t at = 0; at + 1 < bytes.size() && at < offset; ++at) {
    if (bytes[at] == '\r' && bytes[at + 1] == '\n') ++pairs;
  }
  return offset - pairs;
}

// The file's bytes read in one pass, each CR LF pair as LF, against the reference reading
// their normalised copy: the same tree, the same exception and message, the cursor at the
// same place of the text, from the start and from inside the text.
void compareFileBytes(const std::string& bytes, const std::string& normalized, std::size_t start) {
  std::unique_ptr<Ref::XmlElement> reference;
  std::unique_ptr<Orlo::XmlElement> element;
  const Outcome expected = runCatchingCursor<Ref::XmlElement>(
      [&] { reference.reset(Ref::XmlElement::parseText(normalized)); });
  const Outcome got = runCatchingCursor<Orlo::XmlElement>(
      [&] { element.reset(Orlo::XmlElement::parseText(bytes, Orlo::LineEnds::kCrLfAsLf)); });
  check(expected == got);
  check((reference == nullptr) == (element == nullptr));
  if (reference != nullptr) checkSameTree(reference.get(), element.get());

  Orlo::Parser referenceCursor(normalized.data(), static_cast<std::uint32_t>(normalized.size()));
  Orlo::Parser cursor(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                      Orlo::LineEnds::kCrLfAsLf);
  referenceCursor.seek(normalized.data() + normalisedOffset(bytes, start));
  cursor.seek(bytes.data() + start);
  Ref::XmlElement kept("kept", "old text");
  Orlo::XmlElement readInPlace("kept", "old text");
  const Outcome expectedInPlace =
      runCatchingCursor<Ref::XmlElement>([&] { kept.parse(referenceCursor); });
  const Outcome gotInPlace =
      runCatchingCursor<Orlo::XmlElement>([&] { readInPlace.parse(cursor); });
  check(expectedInPlace == gotInPlace);
  check(static_cast<std::size_t>(referenceCursor.current - referenceCursor.begin) ==
        normalisedOffset(bytes, static_cast<std::size_t>(cursor.current - cursor.begin)));
  checkSameTree(&kept, &readInPlace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string normalized = Orlo::StringUtil::normalizeLineEnds(bytes);
  check(Ref::StringUtil::normalizeLineEnds(bytes) == normalized);
  check(Ref::XmlElement::isWritableElementName(bytes) ==
        Orlo::XmlElement::isWritableElementName(bytes));
  check(Ref::XmlElement::isWritableAttributeName(bytes) ==
        Orlo::XmlElement::isWritableAttributeName(bytes));
  check(Ref::XmlElement::isWritableAttributeValue(bytes) ==
        Orlo::XmlElement::isWritableAttributeValue(bytes));

  compareWholeText(normalized);
  compareWholeText(bytes);
  // A start taken from the input, so that parses from inside the text are tried as well.
  const std::size_t start = size == 0 ? 0 : data[0] % (size + 1);
  compareInPlace(bytes, start);
  compareFileBytes(bytes, normalized, start);
  return 0;
}
