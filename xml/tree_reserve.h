// What a freed tree leaves for the next parse. When a tree is destroyed, its elements and
// attribute records are kept alive, each still in its list entry and with its texts' heap
// blocks, instead of being freed one by one: the next parse takes them back, and builds a
// tree of the same shape without one heap allocation. The global allocator is then out of
// the loop of repeated opens, where it took most of the time.
//
// What it keeps is bounded: objects are kept only while everything the tree memory holds
// (the pools' chunks, and the kept objects' list entries and texts) stays within
// kTreeReserveLimitBytes, and only objects whose texts are short. A tree too large for
// that is freed as before, and then the reserve is emptied too, so that the pools can give
// all their chunks back. Nothing is kept once the library is unloaded.
//
// Safe to use from several threads: the reserve is taken and given back whole, under a
// spin lock, once per parse and once per destroyed tree. Built with KAVIX_XML_NO_POOL the
// reserve keeps nothing, so that the sanitizers see every use after free.
#pragma once

#include <cstddef>
#include <list>

#include "xml/slot_pool.h"
#include "xml/xml_element.h"

namespace Orlo {

// Objects a parse took from the reserve. Each is handed out with its text and prefix empty
// (their room kept) and its lists empty; the caller sets the rest. What is left goes back
// when the supply is destroyed.
class TreeSupply {
 public:
  TreeSupply() noexcept;
  ~TreeSupply();
  TreeSupply(const TreeSupply&) = delete;
  TreeSupply& operator=(const TreeSupply&) = delete;

  // Moves a kept element in its list entry to the end of `children` and returns it; null
  // when none is left. Needs no memory.
  XmlElement* appendElement(std::list<XmlElement*>& children) noexcept;
  // As appendElement, for an attribute record; its name and value are for the caller to set.
  XmlAttribute* appendRecord(std::list<XmlAttribute*>& attributes) noexcept;

 private:
  std::list<XmlElement*> elements_;
  std::list<XmlAttribute*> records_;
  std::size_t bytes_ = 0;  // list entries and text blocks of the objects still here
};

// Takes apart what a destroyed tree leaves: keeps what fits the reserve, destroys the rest
// (its slots back to the pools a batch at a time), and gives what it kept to the reserve
// when it is destroyed. Needs no memory.
class TreeRecycler {
 public:
  TreeRecycler() noexcept;
  ~TreeRecycler();
  TreeRecycler(const TreeRecycler&) = delete;
  TreeRecycler& operator=(const TreeRecycler&) = delete;

  // Takes every record of `records`, the last first, and empties the list.
  void takeRecords(std::list<XmlAttribute*>& records) noexcept;
  // Takes the element in the entry `entry` of `list`, which holds no children and no
  // attribute records, and removes the entry from `list`.
  void takeElement(std::list<XmlElement*>& list, std::list<XmlElement*>::iterator entry) noexcept;

 private:
  std::list<XmlElement*> elements_;
  std::list<XmlAttribute*> records_;
  std::size_t bytes_ = 0;      // list entries and text blocks of what is kept here
  std::size_t room_ = 0;       // what the reserve may hold beside the pools' chunks
  std::size_t budget_ = 0;     // how much of that this tree may fill
  bool emptyReserve_ = false;  // the tree memory is past the limit: the reserve goes too
  SlotReturn elementSlots_;
  SlotReturn recordSlots_;
};

// Most bytes the tree memory holds with objects kept for the next parse: the pools' chunks
// plus the kept objects' list entries and texts, as requested of the heap (each heap block
// costs glibc another 8 to 16 bytes). About the tree of a 2,000-endpoint runtime file.
inline constexpr std::size_t kTreeReserveLimitBytes = 1024 * 1024;

// A kept object's texts are each at most this long.
inline constexpr std::size_t kTreeReserveMaxTextBytes = 127;

}  // namespace Orlo
