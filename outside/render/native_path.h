// The 8-bit Windows paths of the records, made into paths of this system.
#pragma once

#include <string>
#include <string_view>

namespace kervo::render {

std::string cp1252_to_utf8(std::string_view text);

// "X:" maps to $KERVO_DRIVE_X (else "/"), "\" to "/", as the driver's Windows layer maps them.
std::string native_path(std::string_view windows_path_1252);

}  // namespace kervo::render
