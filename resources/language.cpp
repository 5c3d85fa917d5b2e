// One language's resources, gathered from the tables in resources/<lang>/ (and resources/common/).
// A table a language does not have is empty.
#include "kervo_resource.h"

namespace {
const RES_STRING strings[] = {
#include "strings.inc"
};

#if __has_include("dialogs.inc")
#include "dialogs.inc"
#else
const RES_DIALOG* const dialogs = nullptr;
constexpr uint32_t dialog_count = 0;
#endif

#if __has_include("bitmaps.inc")
#include "bitmaps.inc"
#else
const RES_BITMAP* const bitmaps = nullptr;
constexpr uint32_t bitmap_count = 0;
#endif

#if __has_include("tables.inc")
#include "tables.inc"
#else
const RES_TEXT_TABLE* const tables = nullptr;
constexpr uint32_t table_count = 0;
#endif
}  // namespace

extern const RES_LANGUAGE kervo_language_resources;
const RES_LANGUAGE kervo_language_resources = {
    strings, sizeof strings / sizeof strings[0], dialogs, dialog_count, bitmaps, bitmap_count, tables, table_count};
