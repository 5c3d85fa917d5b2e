// The colour lists of dialog 101: their entries, the entry a stored colour opens on, the choice of an
// entry by colour, the owner-drawn entries as they come out in pixels, and the display palette of a
// 256-colour display.
#include <gtest/gtest.h>

#include <algorithm>

#include "colour_lists_support.h"

namespace {
using namespace kervo::test;

CString own_text(UINT id) { return CString(own_string(id)); }

class ColourLists : public Dialog_Test {
 protected:
  void TearDown() override {
    dialog_.reset();
    DestroyDisplayPalette();
    Dialog_Test::TearDown();
  }
  // Dialog 101 open without a modal loop, its lists filled from these values.
  Colour_Lists_Dialog& open(const std::array<int32_t, 6>& values, const CString& label = CString()) {
    definition_ = colour_definition({values});
    dialog_ = std::make_unique<Colour_Lists_Dialog>(definition_, values);
    for (Color_Row& row : dialog_->rows) row.label = label;
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EXPECT_TRUE(dialog_->Create(101u));
    dialog_->ShowWindow(SW_SHOW);
    return *dialog_;
  }
  MX_Smart_Pointer<MX_Plotter_Definition> definition_;
  std::unique_ptr<Colour_Lists_Dialog> dialog_;
};

TEST_F(ColourLists, EntriesNameTheColoursAndCarryTheirValues) {
  Colour_Lists_Dialog& dialog = open({0, 0, 0, 0x0101FF, 0, 0});
  for (size_t i : {size_t(0), size_t(3)}) {
    CColorComboBox& list = dialog.rows[i].list;
    const bool converted = is_converted_row(i);
    SCOPED_TRACE(colour_list_ids[i]);
    ASSERT_EQ(list.GetCount(), converted ? 9 : 8);
    for (int entry = 0; entry < named_color_count; ++entry) {
      CString text;
      list.GetLBText(entry, text);
      EXPECT_EQ(text, own_text(first_color_name_id + entry));
      EXPECT_EQ(item_data(list, entry), static_cast<int32_t>(ColorListValues[entry]));
    }
    if (!converted) continue;
    CString text;
    list.GetLBText(other_colors_position, text);
    EXPECT_EQ(text, own_text(other_colors_name_id));
    EXPECT_EQ(item_data(list, other_colors_position), 0x0101FF) << "the row's own colour";
  }
  // Filling again replaces the entries.
  FillConvertedColorList(dialog.rows[3].list, 0x00FF00, dialog.rows[3].label);
  EXPECT_EQ(dialog.rows[3].list.GetCount(), 9);
  EXPECT_EQ(dialog.rows[3].list.GetCurSel(), 3);
  EXPECT_EQ(item_data(dialog.rows[3].list, other_colors_position), 0x00FF00);
}

// The entry a stored colour opens on, and the label that then names it.
TEST_F(ColourLists, StoredColourOpensItsEntry) {
  const CString unchanged(u"as it was");
  struct Case {
    size_t row;
    int32_t value;
    int selection;
    UINT label_id;  // 0: the label stays as it was
  };
  const Case cases[] = {
      {0, 0x000000, 0, 3},    // "White" writes 0
      {1, 0xFFFFFF, 7, 10},   // "Black" writes 0xFFFFFF
      {2, 0x0000FF, 1, 4},
      {0, 0x0101FF, -1, 0},   // not a list value: nothing selected in an Original Screen Color list
      {1, -1, -1, 0},
      {3, 0x000000, 0, 3},
      {4, 0xFFFFFF, 7, 10},
      {5, 0xFF00FF, 6, 9},
      {3, 0x0101FF, 8, 11},   // close to red, not red: "Other Colors"
      {4, 0x123456, 8, 11},
      {5, -1, 8, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "list " << colour_list_ids[c.row] << " value " << std::hex << c.value);
    std::array<int32_t, 6> values{};
    values[c.row] = c.value;
    Colour_Lists_Dialog& dialog = open(values, unchanged);
    const Color_Row& row = dialog.rows[c.row];
    EXPECT_EQ(row.list.GetCurSel(), c.selection);
    EXPECT_EQ(row.label, c.label_id ? own_text(c.label_id) : unchanged);
    if (is_converted_row(c.row)) {
      EXPECT_EQ(item_data(row.list, other_colors_position), c.value);
    }
    dialog_.reset();
  }
}

TEST_F(ColourLists, SelectColorItemTakesListValuesOnly) {
  Colour_Lists_Dialog& dialog = open({0, 0, 0, 0x0101FF, 0, 0});
  CColorComboBox& list = dialog.rows[3].list;
  const std::pair<int32_t, int> cases[] = {
      {0x000000, 0}, {0x0000FF, 1}, {0x00FFFF, 2}, {0x00FF00, 3}, {0xFFFF00, 4}, {0xFF0000, 5}, {0xFF00FF, 6},
      {0xFFFFFF, 7},
      {0x0101FF, 8}, {-1, 8}, {0x010000FF, 8}, {0xFEFEFE, 8},  // any other value leaves the selection
  };
  for (const auto& [value, entry] : cases) {
    list.SetCurSel(other_colors_position);
    SelectColorItem(list, value);
    EXPECT_EQ(list.GetCurSel(), entry) << std::hex << value;
  }
}

// ---- drawing

// The owner-drawn field of a list as drawn, with the entry's parts where its item rectangle puts them.
struct Drawn_Entry {
  win::Window_Picture picture;
  DRAWITEMSTRUCT item{};
  Color_Item_Layout layout{};
  uint32_t at(LONG x, LONG y) const { return picture.pixels[size_t(y) * picture.width + size_t(x)]; }
  uint32_t swatch() const { return at((layout.swatch.left + layout.swatch.right) / 2, (layout.swatch.top + layout.swatch.bottom) / 2); }
  uint32_t swatch_frame() const { return at(layout.swatch.left, (layout.swatch.top + layout.swatch.bottom) / 2); }
  uint32_t background() const { return at(layout.swatch.right + 1, (layout.swatch.top + layout.swatch.bottom) / 2); }
  // The darkest pixel of the text, the background when there is none.
  uint32_t text() const {
    uint32_t darkest = background();
    auto level = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    for (LONG y = item.rcItem.top + 1; y < item.rcItem.bottom - 1; ++y)
      for (LONG x = layout.text_x; x < item.rcItem.right - 1; ++x)
        if (level(at(x, y)) < level(darkest)) darkest = at(x, y);
    return darkest;
  }
  // Pixels of the item's top edge that are not the background: the focus rectangle's dots.
  int top_edge_marks() const {
    int marks = 0;
    for (LONG x = item.rcItem.left + 1; x < item.rcItem.right - 1; ++x) marks += at(x, item.rcItem.top) != background();
    return marks;
  }
};

// Within the blending of a glyph's edge.
bool near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 4) return false;
  return true;
}

Drawn_Entry draw(Colour_Lists_Dialog& dialog, size_t row) {
  Drawn_Entry out;
  dialog.drawn.clear();
  HWND list = dialog.rows[row].list.GetSafeHwnd();
  out.picture = win::draw_window(list);
  EXPECT_TRUE(out.picture.problems.empty()) << out.picture.problems.front();
  const auto mine = std::find_if(dialog.drawn.begin(), dialog.drawn.end(),
                                 [&](const DRAWITEMSTRUCT& d) { return d.hwndItem == list; });
  EXPECT_NE(mine, dialog.drawn.end()) << "no entry drawn";
  if (mine == dialog.drawn.end()) return out;
  out.item = *mine;
  out.layout = ColorItemLayout(out.item.rcItem, 0);  // the swatch and the text's left edge only
  return out;
}

TEST_F(ColourLists, EntriesDrawTheirSwatchTextAndState) {
  const uint32_t white = 0xFFFFFF, black = 0x000000;
  const uint32_t window = pixel_of(GetSysColor(COLOR_WINDOW)), face = pixel_of(GetSysColor(COLOR_BTNFACE));
  const uint32_t text = pixel_of(GetSysColor(COLOR_WINDOWTEXT)), grey_text = pixel_of(GetSysColor(COLOR_GRAYTEXT));
  struct Case {
    const char* name;
    size_t row;
    int32_t value, custom;
    bool disabled, focused;
    uint32_t swatch, background, text;
  };
  const Case cases[] = {
      {"named colour", 0, 0x0000FF, -1, false, false, 0xFF0000, window, text},
      {"white writes 0, shows white", 1, 0x000000, -1, false, false, white, window, text},
      {"black", 2, 0xFFFFFF, -1, false, false, black, window, text},
      {"disabled", 0, 0x00FF00, -1, true, false, 0x00FF00, face, grey_text},
      {"focused", 1, 0xFF0000, -1, false, true, 0x0000FF, window, text},
      {"other colours without a custom colour", 3, 0x0101FF, -1, false, false, white, window, text},
      {"other colours with its custom colour", 4, 0x0101FF, 0x0101FF, false, false, 0xFF0101, window, text},
      {"other colours, custom colour black", 5, 0x7F7FFF, 0x000000, false, false, black, window, text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int32_t, 6> values{};
    values[c.row] = c.value;
    Colour_Lists_Dialog& dialog = open(values);
    Color_Row& row = dialog.rows[c.row];
    row.list.m_customColor = c.custom;
    if (c.disabled) row.list.EnableWindow(FALSE);
    if (c.focused) row.list.SetFocus();
    const Drawn_Entry entry = draw(dialog, c.row);
    EXPECT_EQ(entry.item.itemID, static_cast<UINT>(row.list.GetCurSel()));
    EXPECT_EQ(entry.swatch(), c.swatch);
    EXPECT_EQ(entry.swatch_frame(), black);
    EXPECT_EQ(entry.background(), c.background);
    EXPECT_PRED2(near, entry.text(), c.text) << "the text's darkest pixel";
    EXPECT_EQ((entry.item.itemState & ODS_FOCUS) != 0, c.focused) << "state " << entry.item.itemState;
    EXPECT_EQ(entry.top_edge_marks() > 0, c.focused);
    dialog_.reset();
  }
}

TEST_F(ColourLists, ListWithoutSelectionDrawsNothing) {
  Colour_Lists_Dialog& dialog = open({0x0101FF, 0, 0, 0, 0, 0});
  const Drawn_Entry entry = draw(dialog, 0);
  EXPECT_EQ(entry.item.itemID, static_cast<UINT>(-1));
  // The field keeps what the list painted: the window colour, no swatch frame.
  const RECT& r = entry.item.rcItem;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) ASSERT_EQ(entry.at(x, y), pixel_of(GetSysColor(COLOR_WINDOW))) << x << "," << y;
}

// ---- the display palette

TEST_F(ColourLists, TrueColourDisplayNeedsNoPalette) {
  BuildDisplayPalette();
  EXPECT_EQ(DisplayPalette, nullptr);
  Colour_Lists_Dialog& dialog = open({0, 0, 0, 0x7F7FFF, 0, 0});
  dialog.rows[3].list.m_customColor = 0x7F7FFF;
  EXPECT_EQ(DisplayPalette, nullptr);
  EXPECT_EQ(draw(dialog, 3).swatch(), 0xFF7F7Fu) << "drawn in its own colour";
}

TEST_F(ColourLists, PaletteDisplayGetsCubeAndGreysBetweenTheStaticColours) {
  win::set_display_colours(256);
  std::array<PALETTEENTRY, 256> system{};
  {
    CDC screen;
    ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
    ASSERT_EQ(GetSystemPaletteEntries(screen.GetSafeHdc(), 0, 256, system.data()), 256u);
  }
  BuildDisplayPalette();
  ASSERT_NE(DisplayPalette, nullptr);
  std::array<PALETTEENTRY, 256> entries{};
  ASSERT_EQ(DisplayPalette->GetPaletteEntries(0, 256, entries.data()), 256u);
  auto same = [](const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
  };
  for (int i : {0, 1, 7, 9, 246, 250, 255}) EXPECT_TRUE(same(entries[i], system[i])) << "static entry " << i;
  const BYTE levels[6] = {0, 51, 102, 153, 204, 255};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        const int i = 10 + 36 * r + 6 * g + b;
        EXPECT_TRUE(same(entries[i], {levels[r], levels[g], levels[b], PC_NOCOLLAPSE})) << "cube entry " << i;
      }
  for (int k = 0; k < 20; ++k) {
    const BYTE grey = static_cast<BYTE>(k * 255 / 19);
    EXPECT_TRUE(same(entries[226 + k], {grey, grey, grey, PC_NOCOLLAPSE})) << "grey entry " << 226 + k;
  }
  // Built once: a second opening keeps it.
  const HGDIOBJ built = DisplayPalette->GetSafeHandle();
  BuildDisplayPalette();
  EXPECT_EQ(DisplayPalette->GetSafeHandle(), built);

  // Swatches take the palette's nearest colour: (255, 127, 127) is drawn as the cube's (255, 102, 102).
  Colour_Lists_Dialog& dialog = open({0, 0, 0, 0x7F7FFF, 0, 0});
  dialog.rows[3].list.m_customColor = 0x7F7FFF;
  EXPECT_EQ(draw(dialog, 3).swatch(), 0xFF6666u);
  EXPECT_EQ(DisplayPalette->GetSafeHandle(), built);
  dialog_.reset();

  // Drawing put it back out of every device context, so it can go.
  DestroyDisplayPalette();
  EXPECT_EQ(DisplayPalette, nullptr);
  EXPECT_EQ(GetObjectType(built), 0u);
}

// ---- pictures

// The six lists closed, then one list "open": its field drawn with each entry chosen in turn, stacked
// below each other as the drop-down part shows them.
TEST_F(ColourLists, PicturesShowEverySwatch) {
  const std::array<int32_t, 6> values = {0x000000, 0x0000FF, 0x00FFFF, 0x0101FF, 0xFF0000, 0xFFFFFF};
  definition_ = colour_definition({values});
  Colour_Lists_Dialog dialog(definition_, values);
  dialog.rows[3].list.m_customColor = 0x0101FF;
  script("snapshot \"colour_lists_closed.png\"\nclose");
  {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_TRUE(fs::exists(snapshot_dir() / "colour_lists_closed.png"));

  Colour_Lists_Dialog& open_dialog = open(values);
  CColorComboBox& list = open_dialog.rows[3].list;
  list.m_customColor = 0x7F7FFF;
  win::Window_Picture stacked;
  std::vector<uint32_t> swatches;
  for (int entry = 0; entry < list.GetCount(); ++entry) {
    list.SetCurSel(entry);
    const Drawn_Entry drawn = draw(open_dialog, 3);
    swatches.push_back(drawn.swatch());
    const RECT& r = drawn.item.rcItem;
    stacked.width = r.right - r.left;  // the entries without the field's frame and button
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) stacked.pixels.push_back(drawn.at(x, y));
    stacked.height += r.bottom - r.top;
  }
  std::string error;
  EXPECT_TRUE(win::write_png(stacked, (snapshot_dir() / "colour_list_open.png").string(), &error)) << error;
  const std::vector<uint32_t> expected = {0xFFFFFF, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                          0x0000FF, 0xFF00FF, 0x000000, 0xFF7F7F};
  EXPECT_EQ(swatches, expected);
}

}  // namespace
