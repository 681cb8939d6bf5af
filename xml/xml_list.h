// The ordered lists of the element tree: an element's attribute records and its child elements,
// linked through the members themselves (each has a next and a previous link), so that a list
// entry takes no memory of its own. A member is in at most one list. Appending and removing
// by position are constant time, a member's pointer stays valid while it is listed, and
// iteration runs in the order members were appended. The list owns nothing: the element that
// holds it destroys its members (xml/xml_element.h).
#pragma once

#include <cstddef>
#include <iterator>

namespace Orlo {

class XmlElement;

template <typename T>
class XmlList {
 public:
  // Walks the members in order, giving each as a pointer.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;

    iterator() noexcept = default;
    explicit iterator(T* at) noexcept : at_(at) {}
    T* operator*() const noexcept { return at_; }
    iterator& operator++() noexcept {
      at_ = XmlList::nextOf(at_);
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      at_ = XmlList::nextOf(at_);
      return before;
    }
    bool operator==(const iterator& other) const noexcept { return at_ == other.at_; }
    bool operator!=(const iterator& other) const noexcept { return at_ != other.at_; }

   private:
    T* at_ = nullptr;
  };
  using const_iterator = iterator;
  using value_type = T*;

  XmlList() noexcept = default;
  // A list is its members' links: copying it would list them twice. A copy of the members is
  // a std::vector<T*>(list.begin(), list.end()).
  XmlList(const XmlList&) = delete;
  XmlList& operator=(const XmlList&) = delete;

  iterator begin() const noexcept { return iterator(first_); }
  iterator end() const noexcept { return iterator(); }
  bool empty() const noexcept { return first_ == nullptr; }
  // The first and last member; the list must not be empty.
  T* front() const noexcept { return first_; }
  T* back() const noexcept { return last_; }
  // Counts the members: linear.
  std::size_t size() const noexcept {
    std::size_t count = 0;
    for (const T* at = first_; at != nullptr; at = at->next_) ++count;
    return count;
  }

  // Unlinks the member at `at` (not destroyed: the caller owns it now); returns the position
  // after it.
  iterator erase(iterator at) noexcept {
    T* const member = *at;
    T* const after = member->next_;
    unlink(member);
    return iterator(after);
  }
  // Unlinks `member` when it is in this list (walking it to find out); the member is not
  // destroyed. Does nothing otherwise.
  void remove(const T* member) noexcept {
    for (T* at = first_; at != nullptr; at = at->next_) {
      if (at == member) {
        unlink(at);
        return;
      }
    }
  }
  // Unlinks the first (last) member; the list must not be empty.
  void pop_front() noexcept { unlink(first_); }
  void pop_back() noexcept { unlink(last_); }

 private:
  friend class XmlElement;

  static T* nextOf(const T* member) noexcept { return member->next_; }

  // Links `member`, which is in no list, at the end. Only the element checks what joins it.
  void push_back(T* member) noexcept {
    member->next_ = nullptr;
    member->previous_ = last_;
    if (last_ != nullptr) {
      last_->next_ = member;
    } else {
      first_ = member;
    }
    last_ = member;
  }
  // Links the members `first` to `last`, chained by their links, at the front.
  void prependChain(T* first, T* last) noexcept {
    first->previous_ = nullptr;
    last->next_ = first_;
    if (first_ != nullptr) {
      first_->previous_ = last;
    } else {
      last_ = last;
    }
    first_ = first;
  }
  // Empties the list, leaving its members' links as they stand.
  void release() noexcept { first_ = last_ = nullptr; }
  void unlink(T* member) noexcept {
    if (member->previous_ != nullptr) {
      member->previous_->next_ = member->next_;
    } else {
      first_ = member->next_;
    }
    if (member->next_ != nullptr) {
      member->next_->previous_ = member->previous_;
    } else {
      last_ = member->previous_;
    }
    member->next_ = member->previous_ = nullptr;
  }

  T* first_ = nullptr;
  T* last_ = nullptr;
};

}  // namespace Orlo
