// The writer's rendering into a string, for a caller that keeps the text in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xml/xml_element.h"

namespace Orlo {

// Appends to `bytes` what XmlElement::write writes of the element at nesting level `depth`,
// every line feed (those inside names, values and texts too) as CR LF. Throws
// std::bad_alloc when memory runs out; `bytes` then holds part of the text.
void writeCrLf(std::string& bytes, const XmlElement* element, int depth);

// Takes rendered bytes block by block, in order.
class ByteSink {
 public:
  // Takes `size` bytes; false stops the rendering.
  virtual bool put(const char* data, std::size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

// `head` followed by what writeCrLf appends for the element at nesting level `depth`, its
// size counted when made, written later in blocks through a caller's buffer. Making it walks
// the tree once and takes all the memory the writing needs (the longest line, the deepest
// nesting); the writing takes none. The tree and `head` must not change in between.
class CrLfRendering {
 public:
  // Throws std::bad_alloc.
  CrLfRendering(std::string_view head, const XmlElement* element, int depth);
  ~CrLfRendering();
  CrLfRendering(const CrLfRendering&) = delete;
  CrLfRendering& operator=(const CrLfRendering&) = delete;

  // The bytes that writeTo hands over.
  std::uint64_t size() const { return size_; }
  // Hands `sink` every byte through `buffer` of `capacity` bytes (at least 2): each block is
  // the buffer filled, the last one the rest. Returns false as soon as the sink does. May
  // be called again, for the same bytes.
  bool writeTo(ByteSink& sink, char* buffer, std::size_t capacity) const;

 private:
  struct Room;
  std::string_view head_;
  const XmlElement* element_;
  int depth_;
  std::uint64_t size_ = 0;
  bool plain_ = false;             // no part holds a line feed
  bool doubleQuotesOnly_ = false;  // no value holds a double quote
  std::unique_ptr<Room> room_;     // the writer's line buffer and stack, taken beforehand
};

}  // namespace Orlo
