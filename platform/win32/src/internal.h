#pragma once
#include <string>
#include <string_view>

#include "win32_stand_in.h"

namespace kervo::win32 {
std::u16string_view view(LPCWSTR text);
// Copies text into a buffer of size characters with its terminator; false (buffer empty) when it does not fit.
bool copy_to(std::u16string_view text, WCHAR* buffer, size_t size);
std::string env(const char* name);
}  // namespace kervo::win32
