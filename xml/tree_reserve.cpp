// The reserve of objects that freed trees leave for the next parse.
#include "xml/tree_reserve.h"

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "xml/tree_memory.h"
#include "xml/tree_pools.h"

namespace Orlo {
namespace {

using ElementList = std::list<XmlElement*>;
using RecordList = std::list<XmlAttribute*>;

#if defined(KAVIX_XML_NO_POOL)
constexpr bool kEnabled = false;
#else
constexpr bool kEnabled = true;
#endif

// A list entry: two links and the pointer it holds.
constexpr std::size_t kEntryBytes = 3 * sizeof(void*);

// The heap block of a text: none while it fits inside the string, else its room and a NUL.
std::size_t textBytes(const std::string& text) noexcept {
  static const std::size_t inlineRoom = std::string().capacity();
  return text.capacity() > inlineRoom ? text.capacity() + 1 : 0;
}

bool isShort(const std::string& text) noexcept {
  return text.capacity() <= kTreeReserveMaxTextBytes;
}

bool fits(const XmlElement& element) noexcept {
  return isShort(element.prefix) && isShort(element.name) && isShort(element.text);
}

bool fits(const XmlAttribute& record) noexcept {
  return isShort(record.prefix) && isShort(record.name) && isShort(record.value);
}

std::size_t keptBytes(const XmlElement& element) noexcept {
  return kEntryBytes + textBytes(element.prefix) + textBytes(element.name) +
         textBytes(element.text);
}

std::size_t keptBytes(const XmlAttribute& record) noexcept {
  return kEntryBytes + textBytes(record.prefix) + textBytes(record.name) + textBytes(record.value);
}

// Whether `object` may be kept beside the `kept` bytes already claimed within `budget`;
// when it may, its bytes are added to `kept`. With no budget (a tree too large to keep) no
// text is looked at.
template <typename Object>
bool claim(const Object& object, std::size_t budget, std::size_t& kept) noexcept {
  if (budget == 0 || !fits(object)) return false;
  const std::size_t bytes = keptBytes(object);
  if (kept + bytes > budget) return false;
  kept += bytes;
  return true;
}

struct Kept {
  ElementList elements;
  RecordList records;
};

// Constant-initialised and trivially destructible, as the pools are: trees destroyed after
// the library's static objects find it closed and free their objects as before. The lists
// are built on first use, in storage that stays valid until the program ends.
class Reserve {
 public:
  void lock() noexcept {
    while (locked_.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

  // The kept objects; null once closed, and always with KAVIX_XML_NO_POOL. Called locked.
  Kept* kept() noexcept {
    if (!kEnabled || closed_) return nullptr;
    if (!built_) {
      ::new (static_cast<void*>(storage_)) Kept();
      built_ = true;
    }
    return std::launder(reinterpret_cast<Kept*>(storage_));
  }

  // Moves every kept object into `elements` and `records` and, with `close`, keeps nothing
  // from now on. Returns their bytes. Called locked.
  std::size_t takeAll(ElementList& elements, RecordList& records, bool close) noexcept {
    std::size_t taken = 0;
    if (Kept* all = kept()) {
      elements.splice(elements.end(), all->elements);
      records.splice(records.end(), all->records);
      taken = bytes;
      bytes = 0;
      if (close) {
        all->~Kept();
        built_ = false;
      }
    }
    if (close) closed_ = true;
    return taken;
  }

  std::size_t bytes = 0;  // list entries and text blocks of the kept objects

 private:
  std::atomic<bool> locked_{false};
  bool built_ = false;
  bool closed_ = false;
  alignas(Kept) unsigned char storage_[sizeof(Kept)] = {};
};

Reserve reserve;

std::size_t poolHeldBytes() noexcept {
  return elementPool().heldBytes() + attributePool().heldBytes();
}

// Destroys kept objects and empties both lists; their slots go back to the pools.
void destroy(ElementList& elements, RecordList& records) noexcept {
  {
    SlotReturn slots(elementPool(), sizeof(XmlElement));
    for (XmlElement* element : elements) {
      element->~XmlElement();
      slots.add(element);
    }
  }
  elements.clear();
  {
    SlotReturn slots(attributePool(), sizeof(XmlAttribute));
    for (XmlAttribute* record : records) {
      record->~XmlAttribute();
      slots.add(record);
    }
  }
  records.clear();
}

void release(bool close) noexcept {
  ElementList elements;
  RecordList records;
  reserve.lock();
  reserve.takeAll(elements, records, close);
  reserve.unlock();
  destroy(elements, records);
}

// Empties and closes the reserve when the library is unloaded or the program ends.
struct ReleaseAtUnload {
  ~ReleaseAtUnload() { release(true); }
} releaseAtUnload;

}  // namespace

TreeSupply::TreeSupply() noexcept {
  reserve.lock();
  bytes_ = reserve.takeAll(elements_, records_, false);
  reserve.unlock();
}

TreeSupply::~TreeSupply() {
  if (elements_.empty() && records_.empty()) return;
  reserve.lock();
  // Given back only where no freed tree has filled the reserve meanwhile, so that it never
  // holds more than one tree's worth.
  Kept* kept = reserve.kept();
  const bool back = kept != nullptr && reserve.bytes == 0;
  if (back) {
    kept->elements.splice(kept->elements.begin(), elements_);
    kept->records.splice(kept->records.begin(), records_);
    reserve.bytes = bytes_;
  }
  reserve.unlock();
  if (!back) destroy(elements_, records_);
}

XmlElement* TreeSupply::appendElement(std::list<XmlElement*>& children) noexcept {
  if (elements_.empty()) return nullptr;
  XmlElement* element = elements_.front();
  bytes_ -= keptBytes(*element);
  children.splice(children.end(), elements_, elements_.begin());
  element->prefix.clear();
  element->text.clear();
  return element;
}

XmlAttribute* TreeSupply::appendRecord(std::list<XmlAttribute*>& attributes) noexcept {
  if (records_.empty()) return nullptr;
  XmlAttribute* record = records_.front();
  bytes_ -= keptBytes(*record);
  attributes.splice(attributes.end(), records_, records_.begin());
  record->prefix.clear();
  return record;
}

TreeRecycler::TreeRecycler() noexcept
    : elementSlots_(elementPool(), sizeof(XmlElement)),
      recordSlots_(attributePool(), sizeof(XmlAttribute)) {
  const std::size_t held = poolHeldBytes();
  reserve.lock();
  const bool open = reserve.kept() != nullptr;
  const std::size_t used = held + reserve.bytes;
  reserve.unlock();
  if (!open) return;
  if (used <= kTreeReserveLimitBytes) {
    room_ = kTreeReserveLimitBytes - held;
    budget_ = kTreeReserveLimitBytes - used;
  } else {
    emptyReserve_ = true;
  }
}

TreeRecycler::~TreeRecycler() {
  ElementList dropElements;
  RecordList dropRecords;
  reserve.lock();
  Kept* kept = reserve.kept();
  if (emptyReserve_) {
    reserve.takeAll(dropElements, dropRecords, false);
  } else if (kept != nullptr && reserve.bytes + bytes_ <= room_) {
    // Checked again: another thread's tree may have been kept meanwhile.
    kept->elements.splice(kept->elements.end(), elements_);
    kept->records.splice(kept->records.end(), records_);
    reserve.bytes += bytes_;
  }
  reserve.unlock();
  dropElements.splice(dropElements.end(), elements_);
  dropRecords.splice(dropRecords.end(), records_);
  destroy(dropElements, dropRecords);
}

void TreeRecycler::takeRecords(std::list<XmlAttribute*>& records) noexcept {
  while (!records.empty()) {
    XmlAttribute* record = records.back();
    if (claim(*record, budget_, bytes_)) {
      // At the front: the kept objects end up in the order the tree was built, which the
      // next parse takes them in.
      records_.splice(records_.begin(), records, std::prev(records.end()));
    } else {
      records.pop_back();
      record->~XmlAttribute();
      recordSlots_.add(record);
    }
  }
}

void TreeRecycler::takeElement(std::list<XmlElement*>& list,
                               std::list<XmlElement*>::iterator entry) noexcept {
  XmlElement* element = *entry;
  if (claim(*element, budget_, bytes_)) {
    elements_.splice(elements_.begin(), list, entry);
  } else {
    list.erase(entry);
    element->~XmlElement();
    elementSlots_.add(element);
  }
}

std::size_t treeReserveBytes() noexcept {
  reserve.lock();
  const std::size_t bytes = reserve.bytes;
  reserve.unlock();
  return bytes;
}

void releaseTreeReserve() noexcept {
  release(false);
}

}  // namespace Orlo
