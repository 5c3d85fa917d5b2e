// The resource directory that every module carries, exported under RESOURCE_DIRECTORY_SYMBOL.
// Each language's resources are written once under resources/<lang>/ as tables of these records.
#pragma once
#include <cstdint>

#define RESOURCE_DIRECTORY_SYMBOL "KervoResourceDirectory"

struct RES_STRING {
  uint16_t id;
  const char16_t* text;
};

// A control of a dialog template; positions and sizes in dialog units.
struct RES_DIALOG_ITEM {
  const char16_t* class_name;  // u"BUTTON", u"STATIC", u"COMBOBOX", u"msctls_trackbar32", ...
  const char16_t* text;        // for STATIC with SS_BITMAP: u"#<bitmap id>"
  uint16_t id;
  int16_t x, y, cx, cy;
  uint32_t style;
  uint32_t help_id = 0;  // help context id the control's WM_HELP carries; 0: none
};

struct RES_DIALOG {
  uint16_t id;
  const char16_t* caption;
  int16_t x, y, cx, cy;
  uint32_t style;
  const char16_t* font;
  uint16_t font_points;
  const RES_DIALOG_ITEM* items;
  uint32_t item_count;
};

// A bitmap as the bytes of a .bmp file.
struct RES_BITMAP {
  uint16_t id;
  const unsigned char* bmp;
  uint32_t size;
};

// A named, localised text table (paper names, list names, messages).
struct RES_TEXT_TABLE {
  const char* name;
  const char16_t* const* texts;
  uint32_t count;
};

// The entry of a named table over a whole array of texts.
template <uint32_t N>
constexpr RES_TEXT_TABLE text_table_entry(const char* name, const char16_t* const (&texts)[N]) {
  return {name, texts, N};
}

struct RES_LANGUAGE {
  const RES_STRING* strings;
  uint32_t string_count;
  const RES_DIALOG* dialogs;
  uint32_t dialog_count;
  const RES_BITMAP* bitmaps;
  uint32_t bitmap_count;
  const RES_TEXT_TABLE* tables;
  uint32_t table_count;
};

struct RES_VERSION {
  uint16_t file_version[4];
  const char16_t* file_version_text;
  const unsigned char* translation;  // "\VarFileInfo\Translation": pairs of language and code page
  uint32_t translation_bytes;
};

struct RES_DIRECTORY {
  const RES_LANGUAGE* language;
  const RES_VERSION* version;
};
