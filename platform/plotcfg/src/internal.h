// Shared inside the plot configuration library.
#pragma once
#include <string>

#include "mx_exception.h"

namespace kervo::plotcfg::internal {
// True when a test switch makes this MV_Create_ call answer null.
bool create_fails(const char* operation);
// Runs the test fault of this setter, if one is set.
void setter_fault(const char* setter);
// Counts a cancel query of a progress object; true once the cancel switch says the user cancels.
bool cancel_query_due();
[[noreturn]] void throw_no_memory(const char16_t* what);

// A new copy of an MX_Object-derived value; a null source gives null. MX_Object's allocator
// answers null when memory runs out, which becomes an MX_Error 100.
template <class T>
T* new_copy(const T* source, const char16_t* what) {
  if (!source) return nullptr;
  T* copy = new T(*source);
  if (!copy) throw_no_memory(what);
  return copy;
}
}  // namespace kervo::plotcfg::internal
