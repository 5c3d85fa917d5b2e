/*
 * Replaces the string's text with a pattern filled in from variable arguments.
 */
#include <cstdarg>

#include "mx_string.h"
#include "win32_stand_in.h"

MX_String::~MX_String() = default;

void MX_String::Format(const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  m_text = kervo::win32::vformat(pattern, args);
  va_end(args);
}
