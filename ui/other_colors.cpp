// "Other Colors" of a colour list: the colour dialog library's picker over the colours it numbers.
#include <array>
#include <string>

#include "color_combo.h"
#include "own_resources.h"

namespace {

using Init_Color_Dll = int (*)();
using Do_Color_Dialog = int (*)(CDC* dc, int initial, int count, int, int);

constexpr char16_t color_library_name[] = u"color.dll";

// The colour dialog library beside the driver library, by its full path: a library of that name
// anywhere else (the current folder, say) is never taken for it. Empty when the path is not known.
std::u16string color_library_path() {
  std::array<WCHAR, 2048> module{};
  const DWORD length = GetModuleFileNameW(own_module(), module.data(), static_cast<DWORD>(module.size()));
  if (length == 0 || length >= module.size()) return {};  // none, or cut to fit
  std::u16string path(module.data(), length);
  const size_t folder_end = path.find_last_of(u"\\/");
  if (folder_end == std::u16string::npos) return {};
  path.resize(folder_end + 1);
  path += color_library_name;
  return path;
}

HMODULE load_color_library() {
  const std::u16string path = color_library_path();
  if (path.empty()) return nullptr;
  HMODULE library = LoadLibraryW(path.c_str());
  if (!library) return nullptr;
  if (auto init = reinterpret_cast<Init_Color_Dll>(reinterpret_cast<void*>(GetProcAddress(library, "InitColorDLL"))))
    init();
  return library;
}

// The library's answer, or the initial index when no device context could be made for it.
int run_color_dialog(CWnd& dialog, Do_Color_Dialog do_color_dialog, int initial) {
  CDC memory;
  CDC* window_dc = dialog.GetDC();
  const BOOL made = memory.CreateCompatibleDC(window_dc);
  if (window_dc) dialog.ReleaseDC(window_dc);
  if (!made) return initial;
  CPalette* replaced = DisplayPalette ? memory.SelectPalette(DisplayPalette, FALSE) : nullptr;
  const int result = do_color_dialog(&memory, initial, static_cast<int>(PaletteColors.size()), 0, 0);
  if (replaced) memory.SelectPalette(replaced, FALSE);
  memory.DeleteDC();
  return result;
}

}  // namespace

void CloseUpColorList(CWnd& dialog, const MX_Plotter_Definition* definition, Color_Row& row, Color_Library& library) {
  if (!definition) return;
  const MX_Smart_Pointer<MX_Plotter_Capabilities> capabilities = definition->get_plotter_capabilities();
  const MX_Smart_Pointer<MX_Plotter_Configuration> configuration = definition->get_plotter_configuration();
  if (!capabilities || !configuration || !row.list.GetSafeHwnd() || !row.item) return;

  const int selected = row.list.GetCurSel();
  if (selected < 0) return;  // nothing chosen: entry 8 keeps its colour
  // The row's own colour, not a copy: the data exchange redraws the custom colour from it.
  int32_t& color_value = row.color_value;
  color_value = static_cast<int32_t>(static_cast<uint32_t>(row.list.GetItemData(selected)));

  if (selected == row.other_colors_position) {
    if (!library.module) library.module = load_color_library();
    auto do_color_dialog = library.module ? reinterpret_cast<Do_Color_Dialog>(reinterpret_cast<void*>(
                                                GetProcAddress(library.module, "DoColorDialog")))
                                          : nullptr;
    if (do_color_dialog) {
      const int initial = ColorToPaletteIndex(color_value);
      const int result = run_color_dialog(dialog, do_color_dialog, initial);
      // The initial index, 0 or less, or an index the table does not have: no new colour.
      if (result != initial && result > 0 && result < static_cast<int>(PaletteColors.size())) {
        color_value = static_cast<int32_t>(PaletteColors[static_cast<size_t>(result)]);
        row.list.m_customColor = color_value;
        row.last_chosen = color_value;
      }
    }
  }
  row.list.SetItemData(row.other_colors_position, static_cast<DWORD_PTR>(static_cast<uint32_t>(color_value)));
  SelectColorItem(row.list, color_value);
}
