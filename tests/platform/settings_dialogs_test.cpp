// The "KERVO Custom Properties" (101) and "Paper Config" (133) templates of every language, taken from
// the driver library's own resources and run modally by a small dialog class with a scripted user;
// their pictures go to <build>/tests/snapshots/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "afxwin.h"
#include "dialog_fixture.h"

namespace {
using namespace kervo::test;

// code goes into the library's file name and the snapshot names, folder into the host language
// variable. Neither can be derived from the other: "ge" goes with de-DE and "sc" with zh-CN.
struct Language {
  const char* code;
  const char* folder;
};
const Language languages[] = {{"en", "en-US"}, {"fr", "fr-FR"}, {"ge", "de-DE"}, {"it", "it-IT"},
                              {"ko", "ko-KR"}, {"sc", "zh-CN"}, {"sp", "es-ES"}, {"tc", "zh-TW"}};

// Owner-drawn entries: a swatch of the entry's colour and its text.
class Colour_List : public CComboBox {
 public:
  // The order of drawing matters: the text call is opaque over the whole entry and paints its
  // background, so the swatch, its frame and the focus rectangle have to come after it or they
  // would be wiped out.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect r(item->rcItem);
    // The swatch keeps 2 pixels clear above and below: an entry 16 high gets a square of 12, from
    // left + 2 to left + 14, and its text starts at left + 17.
    int side = r.Height() - 4;
    CBrush swatch(PALETTERGB(GetRValue(item->itemData), GetGValue(item->itemData), GetBValue(item->itemData)));
    CRect square(r.left + 2, r.top + 2, r.left + 2 + side, r.bottom - 2);
    dc->SetBkColor(GetSysColor(item->itemState & ODS_DISABLED ? COLOR_BTNFACE : COLOR_WINDOW));
    dc->SetTextColor(GetSysColor(item->itemState & ODS_DISABLED ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    CString text;
    // itemID is -1 when there is no entry to draw, as in an empty list; the cast makes that
    // visible in the unsigned field, and the text stays empty.
    if (static_cast<int>(item->itemID) >= 0) GetLBText(static_cast<int>(item->itemID), text);
    CSize size = dc->GetTextExtent(text);
    dc->ExtTextOut(r.left + side + 5, r.top + (r.Height() - size.cy) / 2, ETO_CLIPPED | ETO_OPAQUE, r, text, nullptr);
    dc->FillRect(square, &swatch);
    dc->FrameRect(square, CBrush::FromHandle(GetStockObject(BLACK_BRUSH)));
    if (item->itemState & ODS_FOCUS) dc->DrawFocusRect(r);
  }
};

// Fills every list and sets every slider of whichever template it runs, and keeps what the user chose.
class Settings_Dialog : public CDialog {
 public:
  explicit Settings_Dialog(UINT id) : CDialog(id) {}
  // Filled in OnOK only, so a dialog left another way leaves it empty. Reading an id that is not
  // there with [] gives 0.
  std::map<int, int> chosen;  // list and slider ids: selection or position at OK

 protected:
  // Goes through the child windows and treats each by its window class, not its id, which lets one
  // class serve both templates.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      auto info = win::window_info(child);
      if (info->class_name == u"COMBOBOX") {
        if (info->style & CBS_OWNERDRAWFIXED) {
          // An owner-drawn box needs an object whose DrawItem can be called. It is attached before
          // the entries are added, so it is in place for the first drawing.
          lists_.push_back(std::make_unique<Colour_List>());
          lists_.back()->SubclassWindow(child);
        }
        // A COLORREF has red in its lowest byte, so 0x0000FF is red and 0x00FFFF yellow.
        const std::pair<const char16_t*, COLORREF> entries[] = {
            {u"White", 0xFFFFFF}, {u"Red", 0x0000FF}, {u"Yellow", 0x00FFFF}, {u"Green", 0x00FF00}};
        for (auto [name, colour] : entries) {
          // The colour is stored at the index the box returns, since a sorted box may put an entry
          // elsewhere than at its end.
          auto at = ::SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
          ::SendMessageW(child, CB_SETITEMDATA, WPARAM(at), LPARAM(colour));
        }
        ::SendMessageW(child, CB_SETCURSEL, 0, 0);
      } else if (info->class_name == u"msctls_trackbar32") {
        ::SendMessageW(child, TBM_SETRANGEMIN, FALSE, -50);
        ::SendMessageW(child, TBM_SETRANGEMAX, TRUE, 50);
        ::SendMessageW(child, TBM_SETTICFREQ, 50, 0);
        ::SendMessageW(child, TBM_SETPOS, TRUE, 0);
      }
    }
    // TRUE leaves it to the dialog to set the first focus.
    return TRUE;
  }
  // The controls are read before the base class ends the dialog. After DoModal returns their
  // windows are gone, so the test can only look at chosen.
  void OnOK() override {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      auto info = win::window_info(child);
      if (info->class_name == u"COMBOBOX") chosen[info->id] = int(::SendMessageW(child, CB_GETCURSEL, 0, 0));
      if (info->class_name == u"msctls_trackbar32") chosen[info->id] = int(::SendMessageW(child, TBM_GETPOS, 0, 0));
    }
    CDialog::OnOK();
  }

 private:
  // Held by pointer because the subclassed windows refer to these objects, which must not move
  // when the vector grows.
  std::vector<std::unique_ptr<Colour_List>> lists_;
};

// The driver library of a language, loaded as the host loads it, in the host language of its own.
class Driver_Library {
 public:
  // The variable is set before the load, so code that runs while the library loads already finds
  // it. A failed load leaves module_ null, and the test then reports path().
  explicit Driver_Library(const Language& lang) {
    setenv("KERVO_HOST_LANGUAGE", lang.folder, 1);
    path_ = driver_dir() / (std::string("KERVO_Durnv_") + lang.code + "18_64_14.mvx");
    module_ = LoadLibraryW(u16(path_.string()).c_str());
  }
  // Unsetting the variable keeps this language from reaching the next test in the process.
  ~Driver_Library() {
    if (module_) FreeLibrary(module_);
    unsetenv("KERVO_HOST_LANGUAGE");
  }
  HMODULE get() const { return module_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  HMODULE module_;
};

// The result points into the library's own resource, so it is good only while the library stays
// loaded. A missing template gives null.
const RES_DIALOG* template_of(HMODULE module, int id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
  return found ? static_cast<const RES_DIALOG*>(LockResource(LoadResource(module, found))) : nullptr;
}

// Every control of the template is there, in order, as the template makes it, inside the dialog.
void expect_every_control_in_place(HWND dialog, const RES_DIALOG& t) {
  auto info = win::window_info(dialog);
  // The loop takes children by the template's index, so the counts have to agree first. A failure
  // here leaves this function only, not the test that called it.
  ASSERT_EQ(info->children.size(), t.item_count);
  RECT client{};
  GetClientRect(dialog, &client);
  for (uint32_t i = 0; i < t.item_count; ++i) {
    const RES_DIALOG_ITEM& item = t.items[i];
    auto c = win::window_info(info->children[i]);
    SCOPED_TRACE("control " + std::to_string(i + 1) + ", id " + std::to_string(item.id));
    EXPECT_EQ(c->class_name, item.class_name);
    EXPECT_EQ(c->id, item.id);
    // A control is made as a child window whether or not its template says so, hence the added
    // WS_CHILD. WS_BORDER is masked on both sides, so a difference in that bit alone does not
    // count.
    EXPECT_EQ(c->style & ~DWORD(WS_BORDER), (item.style | WS_CHILD) & ~DWORD(WS_BORDER));
    EXPECT_EQ(GetWindowContextHelpId(info->children[i]), item.help_id);
    // Template coordinates are dialog units; MapDialogRect turns them into pixels by the dialog's
    // font.
    RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogRect(dialog, &r);
    EXPECT_EQ(c->rect.left, r.left);
    EXPECT_EQ(c->rect.top, r.top);
    EXPECT_EQ(c->rect.right, r.right);
    EXPECT_LE(c->rect.bottom, r.bottom) << "a list is as tall as its field until it drops down";
    EXPECT_LE(c->rect.right, client.right) << "inside the dialog";
    EXPECT_LE(c->rect.bottom, client.bottom) << "inside the dialog";
  }
}

// WithParamInterface adds the parameter to a fixture that already has its test base; TestWithParam
// would bring in a second one.
class SettingsDialogs : public Dialog_Test, public ::testing::WithParamInterface<Language> {};

TEST_P(SettingsDialogs, BothTemplatesRunFromTheDriverLibrary) {
  const Language& lang = GetParam();
  Driver_Library driver(lang);
  ASSERT_NE(driver.get(), nullptr) << "cannot load " << driver.path();
  // Makes the driver library the current module until the test ends, so that the dialogs look up
  // 101 and 133 there and not in the test program. It has to come before the first dialog.
  AFX_MODULE_STATE library{nullptr, driver.get(), driver.get(), false};
  AFX_MANAGE_STATE(&library);
  const std::string code = lang.code;

  for (int id : {101, 133}) {
    const RES_DIALOG* t = template_of(driver.get(), id);
    ASSERT_NE(t, nullptr) << "template " << id;
    // A plain dialog first, with no lists filled and no script, to compare the controls with the
    // template as they are made.
    CDialog modeless(static_cast<UINT>(id));
    ASSERT_TRUE(modeless.Create(static_cast<UINT>(id)));
    expect_every_control_in_place(modeless.m_hWnd, *t);
    win::Window_Picture picture = win::draw_window(modeless.m_hWnd);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(picture.problems.empty()) << picture.problems.front();
    modeless.DestroyWindow();
  }

  Settings_Dialog custom_properties(101);
  // The script is handed over before DoModal, which does not return until the dialog ends; its
  // last step clicks button 1, IDOK. Picks count from 0, so "Red", the second entry, is expected
  // as 1.
  script("pick 1002 1\n"
         "click 1001\n"
         "pick 1008 \"Red\"\n"
         "focus 1011\n"
         "snapshot \"custom_properties_" + code + ".png\"\n"
         "click 1");
  ASSERT_EQ(custom_properties.DoModal(), IDOK);
  EXPECT_EQ(custom_properties.chosen[1002], 1);
  EXPECT_EQ(custom_properties.chosen[1008], 1);

  Settings_Dialog paper_config(133);
  // Both drags stay within the sliders' range of -50 to 50. Slider 1040 starts at 0 and one press
  // of the right key takes it to 1. Enter closes the dialog through OK.
  script("drag 1034 -20\n"
         "type 1036 \"12\"\n"
         "drag 1043 40\n"
         "pick 1032 2\n"
         "focus 1040\n"
         "key right\n"
         "snapshot \"paper_config_" + code + ".png\"\n"
         "key enter");
  ASSERT_EQ(paper_config.DoModal(), IDOK);
  EXPECT_EQ(paper_config.chosen[1034], -20);
  EXPECT_EQ(paper_config.chosen[1043], 40);
  EXPECT_EQ(paper_config.chosen[1032], 2);
  EXPECT_EQ(paper_config.chosen[1040], 1);
  // The language code in the names keeps the languages from overwriting each other's pictures.
  EXPECT_TRUE(std::filesystem::exists(snapshot_dir() / ("custom_properties_" + code + ".png")));
  EXPECT_TRUE(std::filesystem::exists(snapshot_dir() / ("paper_config_" + code + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsDialogs, ::testing::ValuesIn(languages),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
