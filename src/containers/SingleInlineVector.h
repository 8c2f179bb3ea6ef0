#pragma once
// A small ordered list that keeps its first element in place.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace marrowby {

// An ordered list whose first element is kept in place: only a second element moves the elements
// to the heap. For lists that nearly always hold one element of a plain type (a trigger's entries).
// REQUIRES: T is trivially copyable and trivially destructible.
template <class T>
class SingleInlineVector {
 public:
  SingleInlineVector() {}
  SingleInlineVector(std::initializer_list<T> elements) {
    reserve(elements.size());
    for (const T& element : elements) push_back(element);
  }
  SingleInlineVector(const SingleInlineVector& other) {
    reserve(other.size_);
    for (const T& element : other) push_back(element);
  }
  SingleInlineVector(SingleInlineVector&& other) noexcept
      : size_(other.size_), capacity_(other.capacity_) {
    if (other.onHeap()) {
      storage_.heap = other.storage_.heap;
      other.capacity_ = 1;
    } else {
      storage_.inPlace = other.storage_.inPlace;
    }
    other.size_ = 0;
  }
  SingleInlineVector& operator=(SingleInlineVector other) noexcept {
    swap(other);
    return *this;
  }
  ~SingleInlineVector() {
    if (onHeap()) delete[] storage_.heap;
  }

  void push_back(const T& element) {
    if (size_ == capacity_) reserve(std::size_t{capacity_} * 2);
    data()[size_++] = element;
  }
  // Room for n elements without another allocation.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    if (n > UINT32_MAX) throw std::length_error("too many elements");
    T* grown = new T[n];
    std::copy(begin(), end(), grown);
    if (onHeap()) delete[] storage_.heap;
    storage_.heap = grown;
    capacity_ = static_cast<uint32_t>(n);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  // REQUIRES: i < size().
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("element index");
    return data()[i];
  }
  // REQUIRES: !empty().
  const T& back() const { return data()[size_ - 1]; }
  T& back() { return data()[size_ - 1]; }

 private:
  bool onHeap() const { return capacity_ > 1; }
  const T* data() const { return onHeap() ? storage_.heap : &storage_.inPlace; }
  T* data() { return onHeap() ? storage_.heap : &storage_.inPlace; }
  void swap(SingleInlineVector& other) noexcept {
    std::swap(storage_, other.storage_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  union Storage {
    Storage() : inPlace() {}
    T inPlace;
    T* heap;
  };
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "elements are copied as plain bytes");
  Storage storage_;
  uint32_t size_ = 0;
  uint32_t capacity_ = 1;
};

}  // namespace marrowby
