// Shared ownership of platform objects: the process-wide pool counts the holders of each object.
#pragma once
#include <utility>

#include "mx_object.h"

#define PLOTCFG_API __attribute__((visibility("default")))

class PLOTCFG_API MX_SPMem_Pool {
 public:
  void add(const MX_Object* object);
  // Drops one holder and answers the count left (0 also for an object the pool does not know).
  int release(const MX_Object* object);
  int count(const MX_Object* object) const;
};

PLOTCFG_API MX_SPMem_Pool& SPMP();

// Copies add a holder, destruction releases one; the last holder deletes the object.
template <class T>
class MX_Smart_Pointer {
 public:
  MX_Smart_Pointer() = default;
  MX_Smart_Pointer(T* object) : m_object(object) { hold(); }
  MX_Smart_Pointer(const MX_Smart_Pointer& other) : m_object(other.m_object) { hold(); }
  MX_Smart_Pointer(MX_Smart_Pointer&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  template <class U>
  MX_Smart_Pointer(const MX_Smart_Pointer<U>& other) : m_object(other.get()) {
    hold();
  }
  MX_Smart_Pointer& operator=(MX_Smart_Pointer other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~MX_Smart_Pointer() { reset(); }

  void reset() {
    if (T* object = std::exchange(m_object, nullptr))
      if (SPMP().release(object) == 0) delete object;
  }
  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  bool is_null() const { return m_object == nullptr; }

 private:
  void hold() {
    if (m_object) SPMP().add(m_object);
  }
  T* m_object = nullptr;
};
