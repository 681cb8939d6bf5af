// The ordered lists of the element tree: an element's attribute records and its child elements,
// linked through the members themselves (each has a next and a previous link), so that a list
// entry takes no memory of its own. The list holds only its first member, whose previous link
// is the last member: one pointer per list. A member is in at most one list. Appending and removing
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
  T* back() const noexcept { return first_->previous_; }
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
  void pop_back() noexcept { unlink(first_->previous_); }

 private:
  friend class XmlElement;

  static T* nextOf(const T* member) noexcept { return member->next_; }

  // Links `member`, which is in no list, at the end. Only the element checks what joins it.
  void push_back(T* member) noexcept {
    member->next_ = nullptr;
    if (first_ == nullptr) {
      member->previous_ = member;
      first_ = member;
      return;
    }
    T* const last = first_->previous_;
    member->previous_ = last;
    last->next_ = member;
    first_->previous_ = member;
  }
  // Links the members `first` to `last`, chained by their links, at the front.
  void prependChain(T* first, T* last) noexcept {
    T* const end = first_ != nullptr ? first_->previous_ : last;
    last->next_ = first_;
    if (first_ != nullptr) first_->previous_ = last;
    first->previous_ = end;
    first_ = first;
  }
  // Empties the list, leaving its members' links as they stand.
  void release() noexcept { first_ = nullptr; }
  void unlink(T* member) noexcept {
    T* const after = member->next_;
    T* const before = member->previous_;  // the last member, for the first
    if (member == first_) {
      first_ = after;
      if (after != nullptr) after->previous_ = before;
    } else {
      before->next_ = after;
      if (after != nullptr) {
        after->previous_ = before;
      } else {
        first_->previous_ = before;  // it was the last
      }
    }
    member->next_ = member->previous_ = nullptr;
  }

  T* first_ = nullptr;  // its previous link is the last member
};

}  // namespace Orlo
