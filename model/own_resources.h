// Named text tables of a module's resources: the driver library's own (its language's paper-size
// and list names), or those of another module such as a language resource library.
#pragma once
#include <span>
#include <string>

#include "windows.h"

// The texts of the table `name` in `module`; empty when the module has no such table.
std::span<const char16_t* const> text_table(HMODULE module, LPCWSTR name);

// The driver library itself, as opposed to its language resource library.
HMODULE own_module();

std::span<const char16_t* const> own_text_table(LPCWSTR name);
// A string of the driver library's own string table; empty when it has none of that id.
std::u16string own_string(UINT id);
