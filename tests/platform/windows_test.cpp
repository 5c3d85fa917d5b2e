// Headless windows: messages, progress bars, destruction and activation, the "Print Spool Status"
// dialogs of every language's resource library, and drawing them to PNG.
#include "windows.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>

#include "test_support.h"
#include "win32_windows_stand_in.h"

using kervo::test::u16;
using kervo::test::u8;
namespace win = kervo::win32;
namespace fs = std::filesystem;

namespace {

// Drives Win32 window calls without a display and checks both what they return and the state they
// leave behind. Tests make windows through popup and progress_in, or from dialog templates in a
// loaded resource DLL, then send messages and compare the outcome with what progress_bars,
// window_info and draw_window report. Windows, activation and the observer are shared by the whole
// process, so the Windows fixture clears them after each test. The dialog tests also share the
// global status: open_status must reset it before creation, because status_proc reads and fills it
// while the dialog is being created.
constexpr uint32_t face = 0xF0F0F0;

// Visible by default, so creating one also moves the activation to it; pass WS_POPUP alone where
// that must not happen. For a popup, the parent argument of CreateWindowExW names the owner.
HWND popup(const char16_t* text = u"popup", HWND owner = nullptr, DWORD style = WS_POPUP | WS_VISIBLE) {
  return CreateWindowExW(0, u"STATIC", text, style, 0, 0, 200, 100, owner, nullptr, nullptr, nullptr);
}

// WS_BORDER takes one pixel on each side, so the 300 pixels of outer width leave 298 for the bar
// itself. The drawing test counts on that number.
HWND progress_in(HWND parent, int x, int y) {
  return CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, x, y, 300, 20, parent, nullptr,
                         nullptr, nullptr);
}

// Every window a test leaves is destroyed, so tests do not see each other's windows.
class Windows : public ::testing::Test {
 protected:
  // The observer goes first. Test bodies install lambdas that capture their locals by reference,
  // and those locals are gone by now, so a notice sent by the DestroyWindow calls below would
  // reach dead objects.
  void TearDown() override {
    win::set_window_observer(nullptr);
    // Destroying an owner also takes the windows it owns, so a later handle in this loop may
    // already be dead. DestroyWindow then just returns false.
    for (HWND w : win::top_level_windows()) DestroyWindow(w);
  }
};

// ---- Progress bars ------------------------------------------------------------------------------

struct Progress_Step {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  // What SendMessageW must return. For the messages that set or move something this is the value
  // from before, so a step also checks what the previous one left.
  LRESULT result;
  // The bar's state after the message has been handled, as win::progress_bars reports it.
  int low, high, pos;
};
// The steps run in order on one bar, each starting from the state the one before left. The name
// becomes the end of the test's name, so it may hold only letters, digits and underscores and must
// be unique.
struct Progress_Case {
  const char* name;
  std::vector<Progress_Step> steps;
};

// WithParamInterface is used instead of TestWithParam because Windows already derives from
// ::testing::Test, and a second Test base would be ambiguous.
class ProgressMessages : public Windows, public ::testing::WithParamInterface<Progress_Case> {};

// A new bar is made for each case, so each starts with the range 0 to 100, position 0 and step 10
// that the case "defaults_and_step" pins down.
TEST_P(ProgressMessages, ChangeRangeAndPositionAsWindowsDoes) {
  HWND owner = popup();
  HWND bar = progress_in(owner, 0, 0);
  ASSERT_NE(bar, nullptr);
  int n = 0;
  for (const Progress_Step& s : GetParam().steps) {
    // All steps fail on the same source lines, so the trace carries the step's index, counted from
    // 0.
    SCOPED_TRACE("step " + std::to_string(n++));
    EXPECT_EQ(SendMessageW(bar, s.message, s.wparam, s.lparam), s.result);
    auto state = win::progress_bars(bar);
    // Fatal, because state[0] is read below and must exist.
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].low, s.low);
    EXPECT_EQ(state[0].high, s.high);
    EXPECT_EQ(state[0].pos, s.pos);
  }
}

// Each row reads message, wparam, lparam, result, low, high, position. MAKELPARAM keeps 16 bits of
// each half, so a maximum of 70000 arrives as 4464 and 65536 as 0, while PBM_SETRANGE32 carries
// 70000 whole. Shrinking the range pulls the position along: 80 becomes 50 when the maximum drops
// to 50. A step past the end wraps: in the range 0 to 4 with step 3, position 3 goes to 6, which
// is 2 beyond the end, and the bar lands on 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressMessages,
    ::testing::Values(Progress_Case{"defaults_and_step",
                                    {{PBM_GETPOS, 0, 0, 0, 0, 100, 0},
                                     {PBM_STEPIT, 0, 0, 0, 0, 100, 10},
                                     {PBM_SETSTEP, 1, 0, 10, 0, 100, 10},
                                     {PBM_STEPIT, 0, 0, 10, 0, 100, 11}}},
                      Progress_Case{"range_in_high_word_returns_old_range",
                                    {{PBM_SETRANGE, 0, MAKELPARAM(0, 300), MAKELONG(0, 100), 0, 300, 0},
                                     {PBM_GETRANGE, TRUE, 0, 0, 0, 300, 0},
                                     {PBM_GETRANGE, FALSE, 0, 300, 0, 300, 0}}},
                      Progress_Case{"sixteen_bit_maximum_wraps",
                                    {{PBM_SETRANGE, 0, MAKELPARAM(0, 70000), MAKELONG(0, 100), 0, 70000 - 65536, 0},
                                     {PBM_SETRANGE32, 0, 70000, MAKELONG(0, 70000 - 65536), 0, 70000, 0}}},
                      Progress_Case{"position_is_kept_inside_the_range",
                                    {{PBM_SETPOS, 150, 0, 0, 0, 100, 100},
                                     {PBM_SETPOS, static_cast<WPARAM>(-5), 0, 100, 0, 100, 0},
                                     {PBM_SETPOS, 80, 0, 0, 0, 100, 80},
                                     {PBM_SETRANGE, 0, MAKELPARAM(0, 50), MAKELONG(0, 100), 0, 50, 50},
                                     {PBM_DELTAPOS, static_cast<WPARAM>(-20), 0, 50, 0, 50, 30}}},
                      Progress_Case{"step_past_the_end_starts_over",
                                    {{PBM_SETRANGE, 0, MAKELPARAM(0, 4), MAKELONG(0, 100), 0, 4, 0},
                                     {PBM_SETSTEP, 3, 0, 10, 0, 4, 0},
                                     {PBM_STEPIT, 0, 0, 0, 0, 4, 3},
                                     {PBM_STEPIT, 0, 0, 3, 0, 4, 2}}},
                      Progress_Case{"empty_range_stays_put",
                                    {{PBM_SETRANGE, 0, MAKELPARAM(0, 65536), MAKELONG(0, 100), 0, 0, 0},
                                     {PBM_STEPIT, 0, 0, 0, 0, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Windows, GetRangeFillsTheRecordAndObserverSeesEveryChange) {
  HWND bar = progress_in(popup(), 0, 0);
  std::vector<HWND> changed;
  // Installed after the bar exists and filtered by event, so the list holds only changes of
  // progress state.
  win::set_window_observer([&](win::Window_Event e, HWND w) {
    if (e == win::Window_Event::progress_changed) changed.push_back(w);
  });
  SendMessageW(bar, PBM_SETRANGE32, 5, 9);
  PBRANGE range{};
  // A non-null lparam points to a PBRANGE to fill. The table cases above pass 0 and look at the
  // return value alone.
  SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 5);
  EXPECT_EQ(range.iHigh, 9);
  SendMessageW(bar, PBM_GETPOS, 0, 0);      // a read changes nothing
  SendMessageW(bar, PBM_SETRANGE32, 5, 9);  // nor does setting what is there
  SendMessageW(bar, PBM_STEPIT, 0, 0);
  // One entry for the first PBM_SETRANGE32, although it moves both ends of the range, and one for
  // the step.
  EXPECT_EQ(changed, (std::vector<HWND>{bar, bar}));
}

// ---- Texts, handles, classes --------------------------------------------------------------------

TEST_F(Windows, TextIsCutToTheBufferAndAlwaysTerminated) {
  HWND w = popup(u"Current Page");
  EXPECT_EQ(GetWindowTextLengthW(w), 12);
  // Room for seven characters and the terminating zero, so "Current Page" is cut right after
  // "Current" and the returned count leaves out the zero.
  WCHAR small[8];
  EXPECT_EQ(GetWindowTextW(w, small, 8), 7);
  EXPECT_EQ(u8(small), "Current");
  // Starts as 'x' so that the check below proves a zero was written even when there is room for
  // nothing else.
  WCHAR one[1] = {u'x'};
  EXPECT_EQ(GetWindowTextW(w, one, 1), 0);
  EXPECT_EQ(one[0], 0);
  // A null text counts as success and leaves the window with an empty text.
  EXPECT_TRUE(SetWindowTextW(w, nullptr));
  EXPECT_EQ(GetWindowTextLengthW(w), 0);
}

TEST_F(Windows, StaleHandlesAndUnknownClassesAreRefused) {
  HWND w = popup();
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(SetWindowTextW(w, u"x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // A dead handle gives 0, the same answer as a bar at position 0, so the return value alone
  // cannot tell the two apart.
  EXPECT_EQ(SendMessageW(w, PBM_GETPOS, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // The same lower-case class name succeeds as a popup just below, so the refusal here comes from
  // the destroyed parent and not from the name.
  EXPECT_EQ(CreateWindowExW(0, u"static", u"", WS_CHILD, 0, 0, 1, 1, w, nullptr, nullptr, nullptr), nullptr)
      << "a child needs a living parent";
  EXPECT_NE(CreateWindowExW(0, u"static", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr)
      << "class names are compared without case";
}

TEST_F(Windows, ButtonsKeepTheirCheckState) {
  // For a child window the HMENU argument carries the control id, which is why GetDlgCtrlID
  // answers 7 at the end.
  HWND box = CreateWindowExW(0, u"BUTTON", u"&Bidirectional", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 100, 14,
                             popup(), reinterpret_cast<HMENU>(7), nullptr, nullptr);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetDlgCtrlID(box), 7);
}

// ---- Destruction and activation -----------------------------------------------------------------

TEST_F(Windows, DestroyTakesOwnedWindowsAndChildrenAndReturnsActivationToTheOwner) {
  HWND main = popup(u"main");
  EXPECT_EQ(GetActiveWindow(), main);
  HWND child = progress_in(main, 1, 1);
  // GetParent answers with the owner for a popup, so it shows that the child handle passed here
  // was replaced by its top-level window.
  HWND owned = popup(u"owned", child);  // owned by the top-level window of the child
  EXPECT_EQ(GetParent(owned), main);
  EXPECT_EQ(GetActiveWindow(), owned);
  HWND grandchild = progress_in(owned, 0, 0);

  // Only the owned window and its own child go. The bar in main stays, although its handle was the
  // one given as owner.
  EXPECT_TRUE(DestroyWindow(owned));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_TRUE(IsWindow(child));

  // The handle is not kept; the empty list of top-level windows below shows that this window went
  // together with its owner.
  popup(u"owned again", main);
  EXPECT_TRUE(DestroyWindow(main));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(win::top_level_windows().empty());
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Windows, HiddenWindowsAreNotActiveAndChildrenFollowTheirParentsVisibility) {
  HWND main = popup(u"main");
  HWND quiet = popup(u"quiet", main, WS_POPUP);
  EXPECT_EQ(GetActiveWindow(), main) << "a window created hidden is not activated";
  HWND bar = progress_in(quiet, 0, 0);
  // The bar has WS_VISIBLE itself, but IsWindowVisible also asks the parent, which is still
  // hidden.
  EXPECT_FALSE(IsWindowVisible(bar));
  ShowWindow(quiet, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(GetActiveWindow(), quiet);
  // Hiding the active window passes the activation back to its owner, just as destroying it does.
  ShowWindow(quiet, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), main);
  // The return value tells the earlier state, not success: false here because main was enabled
  // until this call.
  EXPECT_FALSE(EnableWindow(main, FALSE));
  EXPECT_FALSE(IsWindowEnabled(main));
  EXPECT_NE(EnableWindow(main, TRUE), 0) << "answers that it was disabled";
}

// ---- The "Print Spool Status" dialogs of the resource libraries ---------------------------------

struct Language {
  // Goes into the DLL's file name and the generated test's name. The folder is spelled
  // differently, so German is "ge" here but "de-DE" there.
  const char* code;
  const char* folder;
};
// English must stay first, because the SpoolStatus fixture loads languages[0] and its tests
// compare English texts.
const Language languages[] = {{"en", "en-US"}, {"fr", "fr-FR"}, {"ge", "de-DE"}, {"it", "it-IT"},
                              {"ko", "ko-KR"}, {"sc", "zh-CN"}, {"sp", "es-ES"}, {"tc", "zh-TW"}};

// For English this gives en-US/KERVO_Durnv_en18_64_14Res.dll below the driver folder.
fs::path resource_library(const Language& lang) {
  return kervo::test::driver_dir() / lang.folder / (std::string("KERVO_Durnv_") + lang.code + "18_64_14Res.dll");
}

// A language resource library, loaded for the test.
class Resource_Library {
 public:
  // A failed load leaves module_ null and throws nothing, so a test has to check get() before it
  // uses the library.
  explicit Resource_Library(const Language& lang) : module_(LoadLibraryW(u16(resource_library(lang)).c_str())) {}
  ~Resource_Library() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// What the status window's procedure does: on WM_INITDIALOG one or two progress bars, 300 x 20 pixels.
struct Status_Proc_State {
  HWND handle = nullptr;
  LPARAM init_param = 0;
  // Zero means no copies bar is made, and the rows bar moves up into its place.
  int copies_range = 0;
  int rows_range = 0;
  HWND copies_bar = nullptr, rows_bar = nullptr;
  // Messages in the order they arrive, including those sent while the dialog is being destroyed.
  std::vector<UINT> messages;
};
// Global because status_proc is a plain callback with no state of its own. Only one status dialog
// at a time can be followed through it.
Status_Proc_State status;

// Records each message, then acts on WM_INITDIALOG alone. It returns 0 for the others, which
// leaves them to the default handling of dialogs.
INT_PTR CALLBACK status_proc(HWND w, UINT message, WPARAM, LPARAM lparam) {
  status.handle = w;
  status.messages.push_back(message);
  if (message != WM_INITDIALOG) return 0;
  status.init_param = lparam;
  int y = 25;
  if (status.copies_range) {
    status.copies_bar = progress_in(w, 15, y);
    // MAKELPARAM keeps 16 bits, so a range above 65535 would wrap here as it does in the progress
    // table.
    SendMessageW(status.copies_bar, PBM_SETRANGE, 0, MAKELPARAM(0, status.copies_range));
    // The default step is 10; with 1, each PBM_STEPIT stands for a single copy, and for a single
    // row on the other bar.
    SendMessageW(status.copies_bar, PBM_SETSTEP, 1, 0);
    y = 75;
  }
  status.rows_bar = progress_in(w, 15, y);
  SendMessageW(status.rows_bar, PBM_SETRANGE, 0, MAKELPARAM(0, status.rows_range));
  SendMessageW(status.rows_bar, PBM_SETSTEP, 1, 0);
  // A nonzero answer to WM_INITDIALOG leaves the initial focus to the dialog manager.
  return 1;
}

// The ranges must be in status before CreateDialogParamW, which calls status_proc before it
// returns. The active window becomes the owner, so a dialog still open from an earlier call would
// own the new one.
HWND open_status(HMODULE res, int id, int copies_range, int rows_range) {
  status = {};
  status.copies_range = copies_range;
  status.rows_range = rows_range;
  return CreateDialogParamW(res, MAKEINTRESOURCEW(id), GetActiveWindow(), status_proc, 0x5A);
}

// Texts longer than 127 characters come back cut, since the buffer also holds the terminating
// zero.
std::u16string item_text(HWND dialog, int id) {
  WCHAR buffer[128];
  GetDlgItemTextW(dialog, id, buffer, 128);
  return buffer;
}

// Makes the folder on first use; create_directories accepts one that is already there.
fs::path picture_path(const std::string& name) {
  fs::path dir = fs::path(KERVO_TEST_DIR) / "pictures";
  fs::create_directories(dir);
  return dir / (name + ".png");
}

class SpoolStatus : public Windows {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can use res_ without
  // checking it again.
  void SetUp() override { ASSERT_TRUE(res_.get()) << "cannot load " << resource_library(languages[0]); }
  // Freed with the fixture object, after TearDown has destroyed the windows, so the library
  // outlives the dialogs built from it.
  Resource_Library res_{languages[0]};
};

TEST_F(SpoolStatus, DialogIsBuiltFromTheTemplateAndItsProcedureAddsTheBars) {
  std::vector<std::pair<win::Window_Event, HWND>> events;
  // Installed before the dialog is opened, so that its own created notice can be checked as the
  // first event.
  win::set_window_observer([&](win::Window_Event e, HWND w) { events.push_back({e, w}); });
  HWND dialog = open_status(res_.get(), 112, 100, 480);
  ASSERT_NE(dialog, nullptr);

  EXPECT_EQ(status.handle, dialog);
  EXPECT_EQ(status.init_param, 0x5A);
  EXPECT_EQ(status.messages.front(), static_cast<UINT>(WM_INITDIALOG)) << "the first message a dialog procedure gets";
  auto info = win::window_info(dialog);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->template_id, 112);
  EXPECT_EQ(u8(info->text), "Print Spool Status");
  // The mask includes WS_SYSMENU but the expected value does not, so this also checks that the
  // dialog has no system menu.
  EXPECT_EQ(info->style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFOREGROUND),
            static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_SETFOREGROUND));
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(win::top_level_windows(), std::vector<HWND>{dialog});
  EXPECT_EQ(u8(item_text(dialog, 1041)), "Number of Copies");
  EXPECT_EQ(u8(item_text(dialog, 1042)), "Current Page");
  EXPECT_EQ(GetDlgItem(dialog, 4711), nullptr);
  EXPECT_FALSE(SetDlgItemTextW(dialog, 4711, u"x"));

  auto bars = win::progress_bars(dialog);
  ASSERT_EQ(bars.size(), 2u);
  // The bars come in the order they were created, copies before rows.
  EXPECT_EQ(bars[0].bar, status.copies_bar);
  EXPECT_EQ(bars[0].rect.left, 15);
  EXPECT_EQ(bars[0].rect.top, 25);
  EXPECT_EQ(bars[0].rect.right - bars[0].rect.left, 300);
  EXPECT_EQ(bars[0].high, 100);
  EXPECT_EQ(bars[1].rect.top, 75);
  EXPECT_EQ(bars[1].high, 480);
  EXPECT_EQ(bars[1].step, 1);

  // From here on the window is changed from outside, as a running job would, and each change is
  // read back.
  SetWindowTextW(dialog, u"Print Spool Status (3 Copies)");
  SetDlgItemTextW(dialog, 1041, u"Current Page");
  SetDlgItemTextW(dialog, 1042, u"");
  SendMessageW(status.rows_bar, PBM_STEPIT, 0, 0);
  SendMessageW(status.rows_bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(u8(win::window_info(dialog)->text), "Print Spool Status (3 Copies)");
  EXPECT_EQ(u8(item_text(dialog, 1041)), "Current Page");
  EXPECT_EQ(item_text(dialog, 1042), u"");
  EXPECT_EQ(SendMessageW(status.rows_bar, PBM_GETPOS, 0, 0), 2);

  // Copied before the dialog goes, so that each child's handle can still be tested afterwards.
  std::vector<HWND> children = win::window_info(dialog)->children;
  // Cleared so that the count below sees only what destruction sends.
  status.messages.clear();
  ASSERT_TRUE(DestroyWindow(dialog));
  EXPECT_EQ(std::count(status.messages.begin(), status.messages.end(), WM_DESTROY), 1);
  for (HWND c : children) EXPECT_FALSE(IsWindow(c));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_TRUE(win::top_level_windows().empty());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), std::make_pair(win::Window_Event::created, dialog));
  // The rows bar was created last and its notice ends the list, so the dialog's own destroying
  // notice, checked next, came before it.
  EXPECT_EQ(events.back(), std::make_pair(win::Window_Event::destroying, status.rows_bar));
  EXPECT_TRUE(std::count(events.begin(), events.end(), std::make_pair(win::Window_Event::destroying, dialog)));
}

TEST_F(SpoolStatus, MissingTemplateAndProcedureThatClosesAtOnceGiveNoWindow) {
  EXPECT_EQ(CreateDialogParamW(res_.get(), MAKEINTRESOURCEW(999), nullptr, status_proc, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  // Template 112 exists in the loaded library, but a null module must not find it there.
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(112), nullptr, status_proc, 0), nullptr);

  // Has to stay without captures, or it would not convert to the plain function pointer that
  // CreateDialogParamW takes. The window is gone before creation ends, so the caller must get null
  // and not a dead handle.
  auto closing = [](HWND w, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) DestroyWindow(w);
    return 0;
  };
  EXPECT_EQ(CreateDialogParamW(res_.get(), MAKEINTRESOURCEW(112), nullptr, closing, 0), nullptr);
  EXPECT_TRUE(win::top_level_windows().empty());
}

TEST_F(SpoolStatus, DialogUnitsFollowTheFontOfTheTemplate) {
  HWND dialog = open_status(res_.get(), 112, 0, 10);
  ASSERT_NE(dialog, nullptr);
  // Four horizontal or eight vertical dialog units make one base unit. The sizes below are
  // computed from these values, so the bounds are what ties them to a plausible font.
  SIZE base = win::dialog_base_units(u"MS Sans Serif", 9);
  EXPECT_GE(base.cx, 5);
  EXPECT_LE(base.cx, 10);
  EXPECT_GE(base.cy, 11);
  EXPECT_LE(base.cy, 18);
  RECT client{};
  GetClientRect(dialog, &client);
  // MulDiv rounds to the nearest: with a base width of 6, 287 units are 430.5 and give 431 pixels.
  EXPECT_EQ(client.right, MulDiv(287, base.cx, 4));
  EXPECT_EQ(client.bottom, MulDiv(91, base.cy, 8));
  // Item 1042's place in dialog units, which MapDialogRect turns into pixels in place.
  RECT r{10, 36, 53, 44};
  ASSERT_TRUE(MapDialogRect(dialog, &r));
  RECT item{};
  GetWindowRect(GetDlgItem(dialog, 1042), &item);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  EXPECT_EQ(item.left - frame.left - 3, r.left) << "the frame is 3 pixels wide";
  EXPECT_EQ(item.right - item.left, r.right - r.left);
  EXPECT_EQ(win::progress_bars(dialog).size(), 1u);
  EXPECT_EQ(win::progress_bars(dialog)[0].rect.top, 25) << "without copies the rows bar takes the first place";
}

// Width and height are the big-endian numbers at bytes 16 and 20, behind the signature and the
// IHDR chunk's length and name. A file shorter than 24 bytes leaves the stream failed and gives
// false.
bool is_png_of_size(const fs::path& path, int width, int height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  return in && head[1] == 'P' && head[2] == 'N' && head[3] == 'G' && be32(16) == width && be32(20) == height;
}

// Rows lie one after another from the top without padding. The caller keeps x and y inside the
// picture.
uint32_t pixel(const win::Window_Picture& p, int x, int y) { return p.pixels[size_t(y) * p.width + x]; }

TEST_F(SpoolStatus, DrawnToPngWithTextBitmapsAndProgress) {
  HWND dialog = open_status(res_.get(), 112, 100, 200);
  ASSERT_NE(dialog, nullptr);
  for (int i = 0; i < 50; ++i) SendMessageW(status.rows_bar, PBM_STEPIT, 0, 0);  // a quarter of the rows
  win::Window_Picture picture = win::draw_window(dialog);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(picture.problems.empty()) << picture.problems.front();
  RECT frame{};
  GetWindowRect(dialog, &frame);
  ASSERT_EQ(picture.width, frame.right - frame.left);
  ASSERT_EQ(picture.height, frame.bottom - frame.top);
  std::set<uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
  EXPECT_GT(colours.size(), 50u) << "text, pictures and bars are drawn";

  RECT bar{};
  GetWindowRect(status.rows_bar, &bar);
  // The picture starts at the corner of the window's frame, so screen positions are taken relative
  // to it. The bar is 20 pixels high, which puts mid at its middle.
  int left = bar.left - frame.left, top = bar.top - frame.top, mid = top + 10;
  // The left + 1 steps over the border. Of the 298 inner pixels about 74 are filled at 50 of 200
  // rows, so 298 / 8 = 37 lies well inside the filled part and 298 * 3 / 4 = 223 well outside.
  EXPECT_NE(pixel(picture, left + 1 + 298 / 8, mid), face) << "filled to a quarter";
  EXPECT_NE(pixel(picture, left + 1 + 298 / 8, mid), pixel(picture, left + 1 + 298 * 3 / 4, mid))
      << "filled part differs from the rest";
  HWND logo = nullptr;
  const std::vector<HWND> children = win::window_info(dialog)->children;
  for (HWND child : children)
    if (win::window_info(child)->text == u"#138") logo = child;
  RECT at{};
  // If no child carries the text "#138", logo is still null and the test stops here.
  ASSERT_TRUE(GetWindowRect(logo, &at));
  EXPECT_EQ(at.right - at.left, 112) << "a picture takes the size of its bitmap";
  EXPECT_EQ(pixel(picture, at.left - frame.left + 31, at.top - frame.top + 12), 0x162E6Eu) << "the K of the logo";

  fs::path png = picture_path("spool_status_en_112_progress");
  std::string error;
  ASSERT_TRUE(win::write_png(picture, png.string(), &error)) << error;
  EXPECT_TRUE(is_png_of_size(png, picture.width, picture.height));
  EXPECT_FALSE(win::write_png(picture, "/nonexistent-folder/x.png", &error));
  EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}

// Every language: the three dialogs with their pictures, texts that fit their labels, the texts
// the driver sets, drawn without a problem.
class SpoolStatusLanguage : public Windows, public ::testing::WithParamInterface<Language> {};

// The width a text takes in the dialog's font, as the drawing measures it to break lines.
int text_width_px(const std::u16string& text) { return win::text_extent(u"MS Sans Serif", 9, text).cx; }

TEST_P(SpoolStatusLanguage, DialogsPicturesAndTexts) {
  const Language& lang = GetParam();
  Resource_Library res(lang);
  ASSERT_TRUE(res.get()) << "cannot load " << resource_library(lang);

  HRSRC table = FindResourceW(res.get(), u"SpoolStatusTexts", RT_TEXT_TABLE);
  ASSERT_NE(table, nullptr) << "the texts the driver sets in the window";
  const auto& texts = *static_cast<const RES_TEXT_TABLE*>(LockResource(LoadResource(res.get(), table)));
  // Fatal, because both entries are read on the next line.
  ASSERT_EQ(texts.count, 2u);
  std::u16string title = texts.texts[0], current_page = texts.texts[1];
  EXPECT_NE(title.find(u"%d"), std::u16string::npos);
  // Compared as std::string, since == on two char pointers would compare addresses.
  if (std::string(lang.code) == "en") {
    EXPECT_EQ(u8(title), "Print Spool Status (%d Copies)");
    EXPECT_EQ(u8(current_page), "Current Page");
  }

  // Runs in step with the ids in the loop: dialog 112 shows bitmap 139, 116 shows 140 and 117
  // shows 141, each after the logo 138.
  const int pictures[3] = {139, 140, 141};
  for (int i = 0; i < 3; ++i) {
    const int id = std::array{112, 116, 117}[i];
    SCOPED_TRACE("dialog " + std::to_string(id));
    HWND dialog = open_status(res.get(), id, 100, 300);
    ASSERT_NE(dialog, nullptr);
    const auto& t = *static_cast<const RES_DIALOG*>(
        LockResource(LoadResource(res.get(), FindResourceW(res.get(), MAKEINTRESOURCEW(id), RT_DIALOG))));
    EXPECT_EQ(t.cx, 287);
    EXPECT_EQ(t.cy, 91);
    // text_width_px measures at 9 points, so the width checks below mean something only while the
    // template uses that size.
    EXPECT_EQ(t.font_points, 9);

    std::vector<int> bitmaps;
    const std::vector<HWND> children = win::window_info(dialog)->children;
    for (HWND child : children) {
      auto c = win::window_info(child);
      // A bitmap control's text is its resource number behind a "#", so "#139" gives 139.
      if ((c->style & SS_TYPEMASK) == SS_BITMAP) bitmaps.push_back(std::stoi(u8(c->text.substr(1))));
    }
    EXPECT_EQ(bitmaps, (std::vector<int>{138, pictures[i]}));

    HWND copies = GetDlgItem(dialog, 1041), page = GetDlgItem(dialog, 1042);
    ASSERT_TRUE(copies && page);
    auto width = [](HWND w) {
      RECT r{};
      GetWindowRect(w, &r);
      return int(r.right - r.left);
    };
    EXPECT_LE(text_width_px(win::window_info(copies)->text), width(copies));
    EXPECT_LE(text_width_px(current_page), width(copies)) << "item 1041 shows this with one copy";
    EXPECT_LE(text_width_px(win::window_info(page)->text), width(page));

    auto picture = win::draw_window(dialog);
    EXPECT_TRUE(picture.problems.empty()) << picture.problems.front();
    std::string error;
    EXPECT_TRUE(win::write_png(
        picture, picture_path("spool_status_" + std::string(lang.code) + "_" + std::to_string(id)).string(), &error))
        << error;
    // Closed inside the loop, or open_status would take this dialog as the owner of the next. The
    // library is also freed when the test body ends, before TearDown would destroy the window.
    DestroyWindow(dialog);
  }

  auto bmp_size = [&](int id) {
    auto* b = static_cast<const RES_BITMAP*>(
        LockResource(LoadResource(res.get(), FindResourceW(res.get(), MAKEINTRESOURCEW(id), RT_BITMAP))));
    // The height ends at byte 25, so 26 bytes are the least that can be read. A missing or shorter
    // bitmap gives 0 by 0, which the checks below refuse.
    if (!b || b->size < 26) return std::pair{0, 0};
    auto le32 = [&](int at) { return int(b->bmp[at] | (b->bmp[at + 1] << 8) | (b->bmp[at + 2] << 16)); };
    return std::pair{le32(18), le32(22)};
  };
  EXPECT_EQ(bmp_size(138), std::make_pair(112, 24)) << "the maker's logo";
  for (int id : pictures) EXPECT_NE(bmp_size(id), std::make_pair(0, 0)) << id;
}

INSTANTIATE_TEST_SUITE_P(All, SpoolStatusLanguage, ::testing::ValuesIn(languages),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
