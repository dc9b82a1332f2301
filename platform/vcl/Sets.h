/*
 * Stores each member as the bit at its enumerator's value in a bitset of N bits, so unions,
 * differences and comparisons work on whole bit sets.
 */
#pragma once
// TSet<E>: a set of enumeration members, like the option sets of the
// form library (Include, Exclude, Contains, + and -).
#include <bitset>
#include <initializer_list>

template <typename E, int N = 64>
class TSet {
 public:
  TSet() = default;
  TSet(std::initializer_list<E> members) {
    // A member's value must lie in 0 to N - 1: bitset throws std::out_of_range for others, and a
    // negative one turns into a huge index.
    for (E m : members) bits_.set(size_t(m));
  }
  bool Contains(E m) const { return bits_.test(size_t(m)); }
  void Include(E m) { bits_.set(size_t(m)); }
  void Exclude(E m) { bits_.reset(size_t(m)); }
  bool Empty() const { return bits_.none(); }
  TSet operator+(E m) const {
    TSet s = *this;
    s.Include(m);
    return s;
  }
  TSet operator-(E m) const {
    TSet s = *this;
    s.Exclude(m);
    return s;
  }
  TSet operator+(const TSet& o) const {
    TSet s;
    s.bits_ = bits_ | o.bits_;
    return s;
  }
  TSet operator-(const TSet& o) const {
    TSet s;
    s.bits_ = bits_ & ~o.bits_;
    return s;
  }
  friend bool operator==(const TSet& a, const TSet& b) { return a.bits_ == b.bits_; }

 private:
  std::bitset<N> bits_;
};
