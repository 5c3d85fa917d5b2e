// An advanced-definitions text checked, and its papers taken into the slots, as the settings
// dialog does with the file it reads.
#include <cstdint>
#include <string_view>

#include "advanced_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ValidateDefinitionText(text);
  FillPaperSlots(text);
  return 0;
}
