// The owner-drawn colour lists of the Custom Properties dialog, the display palette they draw with on
// a 256-colour display, and "Other Colors" through the colour dialog library.
#pragma once
#include <cstdint>

#include "afxwin.h"
#include "color_lists.h"
#include "mx_plotter_def.h"

// A list of colour names with a swatch beside each name.
class CColorComboBox : public CComboBox {
 public:
  ~CColorComboBox() override;
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  int32_t m_customColor = -1;  // swatch of "Other Colors"; -1: none, drawn white
};

// Built at the first opening on a 256-colour display; lives until the driver library is unloaded.
extern CPalette* DisplayPalette;
// Builds DisplayPalette when the display has a system palette and it is not built yet.
void BuildDisplayPalette();
// Deletes DisplayPalette (the driver library's unload).
void DestroyDisplayPalette();

// Fills an Original Screen Color list (entries 0 to 7) and selects the entry of a list value; the
// label then names it. Any other value leaves the label and the selection.
void FillOriginalColorList(CComboBox& list, int32_t color_value, CString& label);
// Fills a Print Converted Color list: entries 0 to 7 and "Other Colors" carrying the value, which is
// selected (and named by the label) unless the value is a list value.
void FillConvertedColorList(CComboBox& list, int32_t color_value, CString& label);
// Selects the entry of a list value; any other value leaves the selection.
void SelectColorItem(CComboBox& list, int32_t color_value);

// One of the six colour lists with what the dialog keeps of it.
struct Color_Row {
  CColorComboBox list;
  CString label;                             // the entry the data exchange selects by name
  int32_t color_value = 0;                   // as the row's item holds it
  int other_colors_position = 0;             // 8 once filled
  MX_Smart_Pointer<MX_Custom_Config_Item> item;  // null when the configuration lacks it
  int32_t last_chosen = -1;                  // last colour taken from the colour dialog
};

// The colour dialog library of one Custom Properties dialog; loaded at the first close-up on "Other
// Colors" and never unloaded.
struct Color_Library {
  HMODULE module = nullptr;
};

// The close-up of a colour list: takes the selected entry's colour into the row and, on "Other
// Colors", offers the colour dialog library's picker. Nothing happens without capabilities, a
// configuration, the list or the row's item.
void CloseUpColorList(CWnd& dialog, const MX_Plotter_Definition* definition, Color_Row& row, Color_Library& library);
