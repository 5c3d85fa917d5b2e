#pragma once
#include <string>
#include <string_view>

#include "kervo_saving.h"
#include "win32_stand_in.h"

namespace kervo::win32 {
std::u16string_view view(LPCWSTR text);
// Copies text into a buffer of size characters with its terminator; false (buffer empty) when it does not fit.
bool copy_to(std::u16string_view text, WCHAR* buffer, size_t size);
std::string env(const char* name);

// The signals that end a program wait while one lives; what a saved file keeps of the one it replaces.
using saving::Held_Signals;
using saving::take_identity;
}  // namespace kervo::win32
