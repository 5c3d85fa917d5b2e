#include "color_combo.h"

#include <string>
#include <vector>

#include "mfcdll1.h"
#include "mx_palette.h"
#include "own_resources.h"

CPalette* DisplayPalette = nullptr;

CColorComboBox::~CColorComboBox() = default;

namespace {

// The text of an entry, read into room as large as the list says the text is.
std::u16string entry_text(const CComboBox& list, int index) {
  const int length = list.GetLBTextLen(index);
  if (length <= 0) return {};
  std::vector<WCHAR> text(static_cast<size_t>(length) + 1, 0);
  if (list.GetLBText(index, text.data()) == CB_ERR) return {};
  text.back() = 0;
  return std::u16string(text.data());
}

DWORD_PTR item_data_of(int32_t color_value) { return static_cast<DWORD_PTR>(static_cast<uint32_t>(color_value)); }

// Entries 0 to 7 with their list values.
void fill_named_colors(CComboBox& list) {
  list.ResetContent();
  for (int i = 0; i < named_color_count; ++i) list.AddString(own_string(first_color_name_id + i).c_str());
  for (int i = 0; i < named_color_count; ++i) list.SetItemData(i, ColorListValues[i]);
}

// Selects the entry of a list value and names it in the label; false for any other value.
bool select_named(CComboBox& list, int32_t color_value, CString& label) {
  const int entry = ColorListEntry(color_value);
  if (entry < 0) return false;
  label = own_string(first_color_name_id + entry);
  list.SetCurSel(entry);
  return true;
}

// Palette entries carry red in bits 16 to 23 and blue in 0 to 7.
PALETTEENTRY logical_entry(uint32_t entry) {
  return {static_cast<BYTE>(entry >> 16), static_cast<BYTE>(entry >> 8), static_cast<BYTE>(entry), PC_NOCOLLAPSE};
}

}  // namespace

void CColorComboBox::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item || item->itemID == static_cast<UINT>(-1)) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  if (!dc) return;

  CPalette* replaced = nullptr;
  if (DisplayPalette) {
    replaced = dc->SelectPalette(DisplayPalette, FALSE);
    dc->RealizePalette();
  }
  // A selected entry is drawn as any other: the swatch shows the choice.
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  dc->SetTextColor(GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  dc->SetBkColor(GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));

  const std::u16string text = entry_text(*this, static_cast<int>(item->itemID));
  SIZE extent{};
  GetTextExtentPoint32W(dc->GetSafeHdc(), text.c_str(), static_cast<int>(text.size()), &extent);
  const RECT& area = item->rcItem;
  const Color_Item_Layout layout = ColorItemLayout(area, extent.cy);
  dc->ExtTextOut(layout.text_x, layout.text_y, ETO_CLIPPED | ETO_OPAQUE, &area, text.c_str(),
                 static_cast<UINT>(text.size()), nullptr);

  CBrush swatch;
  swatch.CreateSolidBrush(SwatchFillColor(GetSwatchIndex(text), m_customColor));
  dc->FillRect(&layout.swatch, &swatch);
  dc->FrameRect(&layout.swatch, CBrush::FromHandle(GetStockObject(BLACK_BRUSH)));
  swatch.DeleteObject();

  if (item->itemState & ODS_FOCUS) dc->DrawFocusRect(&area);
  if (replaced) dc->SelectPalette(replaced, FALSE);
}

void FillOriginalColorList(CComboBox& list, int32_t color_value, CString& label) {
  fill_named_colors(list);
  select_named(list, color_value, label);
}

void FillConvertedColorList(CComboBox& list, int32_t color_value, CString& label) {
  fill_named_colors(list);
  list.AddString(own_string(other_colors_name_id).c_str());
  list.SetItemData(other_colors_position, item_data_of(color_value));
  if (select_named(list, color_value, label)) return;
  label = own_string(other_colors_name_id);
  list.SetCurSel(other_colors_position);
}

void SelectColorItem(CComboBox& list, int32_t color_value) {
  const int entry = ColorListEntry(color_value);
  if (entry >= 0) list.SetCurSel(entry);
}

void BuildDisplayPalette() {
  constexpr int entry_count = 256;
  std::vector<BYTE> bytes(sizeof(LOGPALETTE) + (entry_count - 1) * sizeof(PALETTEENTRY), 0);
  auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = entry_count;
  {
    CDC screen;
    if (!screen.CreateCompatibleDC(nullptr)) return;
    // A display without a palette answers fewer entries: the colours need no palette there.
    if (GetSystemPaletteEntries(screen.GetSafeHdc(), 0, entry_count, logical->palPalEntry) != entry_count) return;
  }

  // A 6x6x6 colour cube from entry 10 and a grey ramp after it, up to the 20 static colours at the end.
  constexpr int first_free = 10, cube_entries = 216, last_free = 245;
  MX_Palette platform;
  MX_Color_Cube cube({2, 2, 2}, 1.0f, 0);
  cube.set_levels({6, 6, 6});
  cube.validate();
  cube.set_first_index(first_free);
  int last = first_free - 1;
  if (platform.install(cube)) {
    last = first_free + cube.size() - 1;
    if (cube.size() == cube_entries) {
      const int greys = last_free - last;
      for (int i = 0; i < greys; ++i) {
        const uint32_t level = static_cast<uint32_t>(i * 255 / (greys - 1));
        platform.set_entry(last + 1 + i, 0xFF000000u | level << 16 | level << 8 | level);
      }
      last = last_free;
    }
  }
  for (int i = first_free; i <= last && i < entry_count; ++i) logical->palPalEntry[i] = logical_entry(platform.entry(i));

  if (DisplayPalette) return;
  auto* palette = new CPalette;
  if (!palette->CreatePalette(logical)) {
    delete palette;
    return;
  }
  DisplayPalette = palette;
  at_driver_unload(&DestroyDisplayPalette);
}

void DestroyDisplayPalette() {
  delete DisplayPalette;  // its handle goes with it
  DisplayPalette = nullptr;
}
