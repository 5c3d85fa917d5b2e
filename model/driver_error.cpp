#include "driver_error.h"

#include "mfcdll1.h"

void throw_mx_error(int code, const char16_t* where, const char16_t* detail, const char16_t* revision) {
  throw MX_Error(get_resource_handle(), code, where, 0, detail, revision);
}

void throw_mx_severe_error(int code, const char16_t* where, const char16_t* detail, const char16_t* revision) {
  throw MX_Severe_Error(get_resource_handle(), code, where, 0, detail, revision);
}

void add_routine_text(MX_Exception& e, const char16_t* routine) {
  if (e.m_context_count < MX_Exception::max_context) e.append_context(routine);
}
