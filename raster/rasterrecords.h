// The records handed to the maker's rendering library, written field by field by the names of
// record_layouts.h. Each record starts zero-filled, so no stale byte reaches the library.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "record_layouts.h"

template <class Record>
struct Library_Record {
  static constexpr size_t size = record_size<Record>;
  alignas(8) unsigned char bytes[size] = {};

  template <class T>
  void put(Record_Field<Record, T> field, std::type_identity_t<T> value) {
    static_assert(std::endian::native == std::endian::little && sizeof(void*) == 8);
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(bytes + field.offset, &value, sizeof value);
  }

  // Reading at an offset the reader names itself, as the library does.
  uint16_t u16(size_t offset) const { return get<uint16_t>(offset); }
  int32_t i32(size_t offset) const { return get<int32_t>(offset); }
  uint64_t u64(size_t offset) const { return get<uint64_t>(offset); }
  const void* ptr(size_t offset) const { return reinterpret_cast<const void*>(get<uint64_t>(offset)); }

 private:
  template <class T>
  T get(size_t offset) const {
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
  }
};

struct Job_Settings : Library_Record<Job_Settings> {};
struct Paper_Settings : Library_Record<Paper_Settings> {};
struct Job_Identity : Library_Record<Job_Identity> {};
struct Module_List : Library_Record<Module_List> {};
struct Page_Settings : Library_Record<Page_Settings> {};
struct Borderless_Settings : Library_Record<Borderless_Settings> {};
struct Band_Header : Library_Record<Band_Header> {};
struct Band_Buffer : Library_Record<Band_Buffer> {};
struct Band_Rect : Library_Record<Band_Rect> {};
struct Band_Result : Library_Record<Band_Result> {};
