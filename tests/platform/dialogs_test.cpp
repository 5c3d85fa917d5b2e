// Headless dialogs: the controls' messages and notifications, modal runs, message boxes, file
// dialogs and the scripted user that drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "dialog_fixture.h"

namespace {
using namespace kervo::test;

// What the dialog procedure heard, and what a test wants it to do besides.
std::vector<Heard> heard;
// Called at the top of recording_proc, before the message is recorded, so entries a test pushes
// from here come ahead of the one for the message itself. An empty function means nothing extra is
// done.
std::function<void(HWND, UINT, WPARAM, LPARAM)> also;

int check_of(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0)); }
int selection_of(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }
// Reads at most 255 characters and the terminator; longer text would be cut, which the short texts
// in these tests never reach.
std::u16string text_of(HWND window) {
  WCHAR buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return buffer;
}

// Turns each message of interest into a Heard entry: a name, an id and one value, read at the
// moment the message arrives. That timing lets tests prove whether a control had already changed
// when its owner was told. Messages without a case, such as WM_DRAWITEM, return FALSE even when
// the test's own function has acted on them.
INT_PTR CALLBACK recording_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (also) also(dialog, message, wparam, lparam);
  switch (message) {
    // TRUE leaves the initial focus to the dialog manager; FALSE would mean the procedure had set
    // it.
    case WM_INITDIALOG:
      heard.push_back({"WM_INITDIALOG", 0, 0});
      return TRUE;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      heard.push_back({"WM_MEASUREITEM", int(m->CtlID), int(m->itemID)});
      // An owner-drawn combo box takes its heights from this answer.
      // OwnerMeasuresAndDrawsTheColourList reads the same 18 back with CB_GETITEMHEIGHT, so the
      // two must change together.
      m->itemHeight = 18;
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wparam), code = HIWORD(wparam);
      auto control = reinterpret_cast<HWND>(lparam);
      // A command can come without a control handle. Its kind is then empty, so it falls through
      // to the last branch and is recorded with -1 instead of a check state.
      std::u16string kind = control ? win::window_info(control)->class_name : u"";
      // The value is the selection at the time of the notification. For a first pick of entry 2,
      // CBN_DROPDOWN therefore carries -1 and CBN_SELCHANGE already carries 2.
      if (kind == u"COMBOBOX")
        heard.push_back({notification_name(code), id, selection_of(dialog, id)});
      else if (kind == u"EDIT")
        heard.push_back({code == EN_UPDATE ? "EN_UPDATE" : code == EN_CHANGE ? "EN_CHANGE" : std::to_string(code), id,
                         GetWindowTextLengthW(control)});
      else
        heard.push_back({"WM_COMMAND", id, control ? check_of(dialog, id) : -1});
      // The id becomes the result of the modal call, which is how run() comes to answer IDOK or
      // IDCANCEL. The command is recorded above and seen by the test's function before the dialog
      // is told to end.
      if (code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) EndDialog(dialog, id);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lparam);
      int pos = static_cast<int>(SendMessageW(h->hwndFrom, TBM_GETPOS, 0, 0));
      heard.push_back({h->code == NM_CUSTOMDRAW ? "NM_CUSTOMDRAW" : h->code == NM_RELEASEDCAPTURE ? "NM_RELEASEDCAPTURE"
                                                                                                   : "WM_NOTIFY",
                       int(h->idFrom), pos});
      // A dialog procedure's return value only says that the message was handled; the answer to a
      // notification travels in DWLP_MSGRESULT. CDRF_DODEFAULT lets the slider draw itself and
      // asks for no further drawing stages, so one painting gives one NM_CUSTOMDRAW.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, CDRF_DODEFAULT);
      return TRUE;
    }
    case WM_HSCROLL:
      // The id here is the scroll code, such as TB_THUMBTRACK, and not the control's id. The
      // position is asked from the slider because the high word of wparam holds it only for the
      // two thumb codes.
      heard.push_back({"WM_HSCROLL", LOWORD(wparam), static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lparam),
                                                                                   TBM_GETPOS, 0, 0))});
      return TRUE;
    case WM_ENABLE:
      heard.push_back({"WM_ENABLE", 0, int(wparam)});
      return TRUE;
    case WM_HELP: {
      auto* info = reinterpret_cast<HELPINFO*>(lparam);
      // The context id is cast to int to fit a Heard entry, so a value like 0x80650013 turns
      // negative. F1AsksForHelpOnTheFocusedControl applies the same cast to what it expects.
      heard.push_back({"WM_HELP", info->iCtrlId, int(info->dwContextId)});
      return TRUE;
    }
  }
  return FALSE;
}

// Only what a test names, in order.
std::vector<Heard> only(const std::vector<std::string>& names) {
  // Works on a copy and leaves the full record alone, so a test may filter the same run several
  // times with different names. A name left out hides its entries: a test that wants to prove
  // silence has to list it.
  std::vector<Heard> out;
  for (const Heard& h : heard)
    if (std::find(names.begin(), names.end(), h.what) != names.end()) out.push_back(h);
  return out;
}

// A visible popup without a parent, so that it can be active, be disabled by a modal dialog and
// appear among the top-level windows.
HWND owner_window() {
  return CreateWindowExW(0, u"STATIC", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                         nullptr);
}

// A dialog of each kind of control: list 10, colour list 11, check box 12, edit 13, slider 14,
// push button 15, and OK and Cancel.
Template controls() {
  // The edit's last argument is its help id, which comes back as dwContextId in WM_HELP; the check
  // box has none and reports 0. Ids, texts and the starting "0" are relied on by the scripts and
  // expected messages below. The lists start empty and the slider has its default range until a
  // test fills them in.
  Template t(u"Controls", 220, 130);
  t.add(u"COMBOBOX", u"", 10, 10, 10, 90, 60, drop_list)
      .add(u"COMBOBOX", u"", 11, 110, 10, 90, 60, colour_list)
      .add(u"BUTTON", u"Bidirectional", 12, 10, 30, 80, 10, check_box)
      .add(u"EDIT", u"0", 13, 110, 30, 30, 12, edit_field, 0x80650013)
      .add(u"msctls_trackbar32", u"", 14, 10, 50, 120, 23, slider)
      .add(u"BUTTON", u"Reset", 15, 140, 50, 60, 14, WS_TABSTOP)
      .add(u"BUTTON", u"OK", IDOK, 40, 100, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON)
      .add(u"BUTTON", u"Cancel", IDCANCEL, 110, 100, 50, 14, WS_TABSTOP);
  return t;
}

// Appends in the order given, unless the list has CBS_SORT. Tests whose dialog is run modally call
// it during WM_INITDIALOG, since their script needs the entries in place before its first step.
void fill(HWND dialog, int id, std::initializer_list<const char16_t*> entries) {
  for (const char16_t* e : entries) SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e));
}

// Fixture for tests of the controls dialog. run() drives it with a script and returns once it has
// ended; open() gives back a live modeless dialog that the test sends messages to directly.
class Dialogs : public Dialog_Test {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    // The record and the extra function are globals shared by the whole file, so what an earlier
    // test left must be dropped before this one starts.
    heard.clear();
    also = nullptr;
  }
  void TearDown() override {
    // Emptied before the base class cleans up, so a message arriving during that cleanup does not
    // run the finished test's function.
    also = nullptr;
    Dialog_Test::TearDown();
  }
  // Runs the controls dialog modally over a host window with a script; answers its result.
  INT_PTR run(const std::string& steps, HWND owner = nullptr) {
    // The steps have to be loaded first: the modal call below does not return until the dialog has
    // ended, so nothing could be loaded after it.
    script(steps);
    Template t = controls();
    return DialogBoxIndirectParamW(nullptr, t.get(), owner, recording_proc, 0);
  }
  // Returns at once, with WM_INITDIALOG and whatever creation caused already in the record. Tests
  // that count messages exactly either filter with only() or clear the record first.
  HWND open() {
    Template t = controls();
    HWND dialog = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, recording_proc, 0);
    ShowWindow(dialog, SW_SHOW);
    return dialog;
  }
};

// ---- Combo boxes ------------------------------------------------------------------------------

struct List_Step {
  // One message to a list, the value it must return and the selection that must hold afterwards. A
  // null text is sent as an lparam of 0, for messages that take none.
  UINT message;
  WPARAM wparam;
  const char16_t* text;
  LRESULT result;
  int selection;
};

TEST_F(Dialogs, DropDownListAnswersItsMessagesAsWindowsDoes) {
  HWND dialog = open();
  HWND list = GetDlgItem(dialog, 10);
  // The rows build on each other, so one cannot be moved or removed alone. After the insertions
  // the list is Gloss, Matte, Satin, standard, Vellum, with indexes 0 to 4; index -1 in
  // CB_INSERTSTRING appends. CB_SELECTSTRING matches beginnings without regard to case: "s"
  // searched after entry 3 passes Vellum, wraps to the start and stops at Satin, 2.
  // CB_FINDSTRINGEXACT needs the whole text and leaves the selection alone. Deleting entry 0
  // leaves 4 entries and moves the selection from 2 to 1, so it still points at Satin.
  const List_Step steps[] = {
      {CB_ADDSTRING, 0, u"Gloss", 0, -1},
      {CB_ADDSTRING, 0, u"Satin", 1, -1},
      {CB_ADDSTRING, 0, u"standard", 2, -1},
      {CB_INSERTSTRING, 1, u"Matte", 1, -1},  // Gloss Matte Satin standard
      {CB_INSERTSTRING, 9, u"x", CB_ERR, -1},
      {CB_INSERTSTRING, WPARAM(-1), u"Vellum", 4, -1},
      {CB_GETCOUNT, 0, nullptr, 5, -1},
      {CB_SETCURSEL, 2, nullptr, 2, 2},
      {CB_SETCURSEL, 7, nullptr, CB_ERR, -1},  // an index outside the list clears the selection
      {CB_SELECTSTRING, WPARAM(-1), u"sat", 2, 2},
      {CB_SELECTSTRING, WPARAM(-1), u"STAN", 3, 3},
      {CB_SELECTSTRING, WPARAM(-1), u"", CB_ERR, 3},  // an empty text finds nothing, the selection stays
      {CB_SELECTSTRING, WPARAM(-1), u"Foil", CB_ERR, 3},
      {CB_SELECTSTRING, 3, u"s", 2, 2},  // searches after the entry given, then from the start
      {CB_FINDSTRINGEXACT, WPARAM(-1), u"MATTE", 1, 2},
      {CB_FINDSTRINGEXACT, WPARAM(-1), u"Mat", CB_ERR, 2},
      {CB_GETITEMDATA, 9, nullptr, CB_ERR, 2},
      {CB_GETLBTEXTLEN, 1, nullptr, 5, 2},
      {CB_GETLBTEXTLEN, 5, nullptr, CB_ERR, 2},
      {CB_DELETESTRING, 0, nullptr, 4, 1},
      {CB_RESETCONTENT, 0, nullptr, CB_OKAY, -1},
  };
  for (const List_Step& s : steps) {
    // Puts the message number and wparam into a failure's output, as all rows share the same two
    // expectations.
    SCOPED_TRACE(std::to_string(s.message) + " " + std::to_string(s.wparam));
    EXPECT_EQ(SendMessageW(list, s.message, s.wparam, reinterpret_cast<LPARAM>(s.text)), s.result);
    // Checked after every row, including the queries, to show that a message which should not move
    // the selection did not.
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), s.selection);
  }
  EXPECT_TRUE(only({"CBN_SELCHANGE", "CBN_DROPDOWN", "CBN_CLOSEUP"}).empty()) << "programs changing a list tell nobody";
}

TEST_F(Dialogs, DropDownListKeepsItemDataTextAndSortOrder) {
  HWND dialog = open();
  HWND list = GetDlgItem(dialog, 10);
  fill(dialog, 10, {u"White", u"Red"});
  EXPECT_TRUE(SendMessageW(list, CB_SETITEMDATA, 1, 0x0000FF));
  // With two entries the valid indexes are 0 and 1, so 2 is the first one refused.
  EXPECT_EQ(SendMessageW(list, CB_SETITEMDATA, 2, 1), CB_ERR);
  EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, 1, 0), 0x0000FF);
  WCHAR text[16];
  // The result is the length without the terminator, 3 for "Red"; the buffer needs room for the
  // terminator too.
  EXPECT_EQ(SendMessageW(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 3);
  EXPECT_EQ(std::u16string(text), u"Red");
  SendMessageW(list, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(text_of(list), u"Red") << "a drop-down list's text is its selection";
  // A drop-down list has no edit field to take a text, so WM_SETTEXT is refused and the selected
  // entry's text remains.
  EXPECT_EQ(SendMessageW(list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Blue")), CB_ERR);
  EXPECT_EQ(text_of(list), u"Red");

  Template t(u"Sorted");
  // CBS_SORT makes CB_ADDSTRING place each entry by its text. The capital C is there to show that
  // case is ignored: b, a, C must give "abC", while ordering by character code would give "Cab".
  t.add(u"COMBOBOX", u"", 20, 5, 5, 80, 50, drop_list | CBS_SORT);
  HWND sorted_dialog = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, recording_proc, 0);
  fill(sorted_dialog, 20, {u"b", u"a", u"C"});
  HWND sorted = GetDlgItem(sorted_dialog, 20);
  std::u16string order;
  for (int i = 0; i < 3; ++i) {
    SendMessageW(sorted, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    order += text;
  }
  EXPECT_EQ(order, u"abC");
}

TEST_F(Dialogs, PickWithTheMouseAndDropDownWithoutAChange) {
  also = [](HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) fill(dialog, 10, {u"Gloss", u"Matte", u"Satin"});
  };
  // "Satin" is entry 2, so the first pick moves the selection from -1 to 2. The bare dropdown
  // leaves it there, and the last pick, given as an index instead of a text, moves it to 0.
  EXPECT_EQ(run("focus 10\n"
                "pick 10 \"Satin\"\n"
                "dropdown 10\n"
                "pick 10 0\n"
                "click 1\n"),
            IDOK);
  std::vector<Heard> expected = {
      {"CBN_SETFOCUS", 10, -1},
      // a pick: the list opens, the selection changes, the list closes, the choice is confirmed
      {"CBN_DROPDOWN", 10, -1},
      {"CBN_SELCHANGE", 10, 2},
      {"CBN_CLOSEUP", 10, 2},
      {"CBN_SELENDOK", 10, 2},
      // opened and closed again: nothing else
      {"CBN_DROPDOWN", 10, 2},
      {"CBN_CLOSEUP", 10, 2},
      {"CBN_DROPDOWN", 10, 2},
      {"CBN_SELCHANGE", 10, 0},
      {"CBN_CLOSEUP", 10, 0},
      {"CBN_SELENDOK", 10, 0},
      {"CBN_KILLFOCUS", 10, 0},  // the OK button takes the focus
  };
  // The edit notifications and CBN_SELENDCANCEL are listed although none is expected: if one came,
  // it would enter the comparison and fail it.
  EXPECT_EQ(only({"CBN_SETFOCUS", "CBN_KILLFOCUS", "CBN_SELCHANGE", "CBN_DROPDOWN", "CBN_CLOSEUP", "CBN_SELENDOK",
                  "CBN_EDITCHANGE", "CBN_EDITUPDATE", "CBN_SELENDCANCEL"}),
            expected);
}

TEST_F(Dialogs, OwnerMeasuresAndDrawsTheColourList) {
  struct Drawn {
    UINT item, state;
    UINT_PTR data;
    RECT rect;
  };
  // Static, so the function stored in the global can use it without a capture and it stays valid
  // after the test body returns, as the dialog is not destroyed here. It is cleared next because a
  // static would keep its entries if the test ran again in the same process.
  static std::vector<Drawn> drawn;
  drawn.clear();
  also = [](HWND dialog, UINT message, WPARAM, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
      fill(dialog, 11, {u"White", u"Red"});
      // The item data is what lets the owner know which colour to paint. The same value must
      // arrive in the DRAWITEMSTRUCT, so it shows that the data follows its entry into the
      // drawing.
      SendDlgItemMessageW(dialog, 11, CB_SETITEMDATA, 1, 0x0000FF);
      SendDlgItemMessageW(dialog, 11, CB_SETCURSEL, 1, 0);
    }
    if (message == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      drawn.push_back({d->itemID, d->itemState, d->itemData, d->rcItem});
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(d->hDC, &d->rcItem, red);
      DeleteObject(red);
      // The focus rectangle is drawn only when the list asks for it through the item state, as an
      // owner-drawn control leaves this to its owner.
      if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
    }
  };
  HWND dialog = open();
  auto measured = only({"WM_MEASUREITEM", "WM_INITDIALOG"});
  EXPECT_EQ(measured, (std::vector<Heard>{{"WM_MEASUREITEM", 11, 0}, {"WM_MEASUREITEM", 11, -1}, {"WM_INITDIALOG", 0, 0}}))
      << "the owner measures the entries and the field while the list is made";
  EXPECT_EQ(SendDlgItemMessageW(dialog, 11, CB_GETITEMHEIGHT, WPARAM(-1), 0), 18);

  win::Window_Picture picture = win::draw_window(dialog);
  // The list is closed, so a single item is drawn: the selected entry, in the field. Asserted,
  // since the lines below index the first element.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].item, 1u);
  EXPECT_EQ(drawn[0].data, 0x0000FFu);
  // The field without focus carries this flag alone; the selected and focus flags must appear only
  // after SetFocus below.
  EXPECT_EQ(drawn[0].state, UINT(ODS_COMBOBOXEDIT));
  RECT list{}, frame{};
  GetWindowRect(GetDlgItem(dialog, 11), &list);
  GetWindowRect(dialog, &frame);
  // Window rectangles are in screen coordinates while the picture starts at the dialog's corner,
  // so the dialog's origin is subtracted and the item's offset inside the list added. The extra 3
  // pixels move the sample off the edge of the item and into its filled area.
  int x = list.left - frame.left + drawn[0].rect.left + 3, y = list.top - frame.top + drawn[0].rect.top + 3;
  // Picture pixels hold red in the high byte, so red is 0xFF0000 here, whereas the COLORREF in the
  // item data above has it in the low byte as 0x0000FF.
  EXPECT_EQ(picture.pixels[size_t(y) * picture.width + x], 0xFF0000u) << "the owner's drawing is in the picture";

  SetFocus(GetDlgItem(dialog, 11));
  // Disables the other list, to show that a neighbour's state does not leak into the flags of list
  // 11.
  EnableWindow(GetDlgItem(dialog, 10), FALSE);
  win::draw_window(dialog);
  EXPECT_EQ(drawn.back().state, UINT(ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS));
  // Disabling the list that has the focus must replace the selected and focus flags with
  // ODS_DISABLED, not add to them.
  EnableWindow(GetDlgItem(dialog, 11), FALSE);
  win::draw_window(dialog);
  EXPECT_EQ(drawn.back().state, UINT(ODS_COMBOBOXEDIT | ODS_DISABLED));
}

// A static text breaks between words; a word wider than its line is not broken but cut at the box's
// right edge, as Windows draws it.
TEST_F(Dialogs, StaticTextKeepsAWordWiderThanItsLineWhole) {
  Template t(u"Labels", 120, 60);
  // Both boxes have the same size, so the only difference is the space: "(%%%)" offers no place to
  // break, "ab cd" offers one.
  t.add(u"STATIC", u"(%%%)", 20, 10, 10, 12, 24, SS_LEFT).add(u"STATIC", u"ab cd", 21, 40, 10, 12, 24, SS_LEFT);
  HWND dialog = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  const win::Window_Picture picture = win::draw_window(dialog);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  // The height of one text line, used to cut the controls into rows of text. It must be measured
  // with the font the labels are drawn in, or the bands would straddle two lines.
  const int line = win::text_extent(u"MS Sans Serif", 9, u"X").cy;
  // Dark pixels in a band of rows of a control, and in its last column.
  auto ink = [&](int id, int first_row, int rows, bool last_column_only) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    int count = 0;
    for (int y = r.top + first_row; y < std::min<int>(r.top + first_row + rows, r.bottom); ++y)
      for (int x = last_column_only ? r.right - 1 : r.left; x < r.right; ++x)
        count += (picture.pixels[size_t(y - frame.top) * picture.width + size_t(x - frame.left)] & 0xFF) < 0x80;
    return count;
  };
  EXPECT_GT(ink(20, 0, line, true), 0) << "the word runs on to the edge";
  EXPECT_EQ(ink(20, line, line, false), 0) << "nothing of it on a second line";
  EXPECT_GT(ink(21, line, line, false), 0) << "two words still take two lines";
  DestroyWindow(dialog);
}

// ---- Buttons, edits ----------------------------------------------------------------------------

TEST_F(Dialogs, CheckBoxChangesBeforeItsOwnerHearsTheClick) {
  // The recorded value is the check state read while the owner handles the click: 1 and then 0
  // means the box had already toggled each time. Button 15 has no check state and reports 0. The
  // space key reaches it because the click before gave it the focus.
  EXPECT_EQ(run("click 12\nclick 12\nclick 15\nkey space\nclick 1"), IDOK);
  EXPECT_EQ(only({"WM_COMMAND"}), (std::vector<Heard>{{"WM_COMMAND", 12, 1},
                                                     {"WM_COMMAND", 12, 0},
                                                     {"WM_COMMAND", 15, 0},
                                                     {"WM_COMMAND", 15, 0},  // space on the focused button
                                                     {"WM_COMMAND", IDOK, 0}}));
  HWND dialog = open();
  HWND box = GetDlgItem(dialog, 12);
  SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED) << "a two-state box shows at most checked";
}

TEST_F(Dialogs, EditTellsOfEveryChangeAndKeepsItsLimit) {
  HWND dialog = open();
  HWND edit = GetDlgItem(dialog, 13);
  // Drops what creating the dialog recorded, so the comparison below, which is not filtered, sees
  // just the two texts set here.
  heard.clear();
  SetWindowTextW(edit, u"12");
  SetWindowTextW(edit, u"12");
  EXPECT_EQ(heard, (std::vector<Heard>{{"EN_UPDATE", 13, 2}, {"EN_CHANGE", 13, 2}, {"EN_UPDATE", 13, 2},
                                       {"EN_CHANGE", 13, 2}}))
      << "setting the same text again is a change all the same";

  heard.clear();
  SendMessageW(edit, EM_LIMITTEXT, 3, 0);
  // Setting a text leaves the caret at its start, so it is moved behind "12" first; otherwise the
  // typed 3 would give "312".
  SendMessageW(edit, EM_SETSEL, 2, 2);
  SendMessageW(edit, WM_CHAR, u'3', 1);
  SendMessageW(edit, WM_CHAR, u'4', 1);  // past the limit: refused
  EXPECT_EQ(text_of(edit), u"123");
  EXPECT_EQ(only({"EN_UPDATE", "EN_CHANGE"}), (std::vector<Heard>{{"EN_UPDATE", 13, 3}, {"EN_CHANGE", 13, 3}}));
  // recording_proc has no name for EN_MAXTEXT and records its number as text. It is the last entry
  // because the refused character causes no update or change after it.
  EXPECT_EQ(heard.back(), (Heard{std::to_string(EN_MAXTEXT), 13, 3}));

  // From 0 to -1 selects the whole text, so the next character replaces all of "123".
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_CHAR, u'-', 1);
  EXPECT_EQ(text_of(edit), u"-") << "typing replaces the selection";
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"12345"));
  EXPECT_EQ(text_of(edit), u"12345") << "the limit is for typing only";
  // Starting at 9 makes sure that the zeros checked below were written by EM_GETSEL.
  DWORD from = 9, to = 9;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 0u) << "a new text puts the caret at its start";
}

TEST_F(Dialogs, TypingSendsTheNotificationsAfterEachCharacter) {
  // Typing gives one pair of notifications per character, with lengths 1, 2 and 3, while settext
  // replaces the whole text at once and gives a single pair with length 1.
  EXPECT_EQ(run("type 13 \"-20\"\nsettext 13 \"7\"\nclick 1"), IDOK);
  EXPECT_EQ(only({"EN_UPDATE", "EN_CHANGE"}),
            (std::vector<Heard>{{"EN_UPDATE", 13, 1}, {"EN_CHANGE", 13, 1},  // "-" replaced the selected "0"
                                {"EN_UPDATE", 13, 2}, {"EN_CHANGE", 13, 2},
                                {"EN_UPDATE", 13, 3}, {"EN_CHANGE", 13, 3},
                                {"EN_UPDATE", 13, 1}, {"EN_CHANGE", 13, 1}}));
}

// ---- Trackbars -----------------------------------------------------------------------------------

void set_up_slider(HWND dialog) {
  // The range is set before the position because a position is kept inside the range that holds
  // when it is set. The tests below count on these numbers: start 10, limits -50 and 50, and a
  // page of 5. The line size is left at its default of 1.
  HWND s = GetDlgItem(dialog, 14);
  SendMessageW(s, TBM_SETRANGEMIN, FALSE, -50);
  SendMessageW(s, TBM_SETRANGEMAX, TRUE, 50);
  SendMessageW(s, TBM_SETTICFREQ, 50, 0);
  SendMessageW(s, TBM_SETPAGESIZE, 0, 5);
  SendMessageW(s, TBM_SETPOS, TRUE, 10);
}

TEST_F(Dialogs, SliderMovedByTheProgramTellsNobodyUntilItPaints) {
  HWND dialog = open();
  set_up_slider(dialog);
  HWND s = GetDlgItem(dialog, 14);
  EXPECT_EQ(SendMessageW(s, TBM_GETPOS, 0, 0), 10);
  SendMessageW(s, TBM_SETPOS, TRUE, 80);
  EXPECT_EQ(SendMessageW(s, TBM_GETPOS, 0, 0), 50) << "kept inside the range";
  EXPECT_TRUE(only({"NM_CUSTOMDRAW", "WM_HSCROLL"}).empty()) << "never from inside the message that moved it";
  EXPECT_EQ(SendMessageW(s, TBM_GETNUMTICS, 0, 0), 2);
  // UpdateWindow paints only if something is waiting to be painted. Moving the thumb merely marked
  // the slider, so the first call brings the single NM_CUSTOMDRAW, with the final position 50, and
  // the second finds nothing to do.
  UpdateWindow(s);
  EXPECT_EQ(only({"NM_CUSTOMDRAW"}), (std::vector<Heard>{{"NM_CUSTOMDRAW", 14, 50}}));
  UpdateWindow(s);
  EXPECT_EQ(only({"NM_CUSTOMDRAW"}).size(), 1u) << "painted once for one change";
}

TEST_F(Dialogs, SliderDraggedAndMovedWithKeys) {
  also = [](HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) set_up_slider(dialog);
  };
  // The drag goes from 10 to -20, then the right key adds 1 for -19 and page up subtracts the page
  // of 5 for -24.
  EXPECT_EQ(run("drag 14 -20\nkey right\nkey pageup\nclick 1"), IDOK);
  auto got = only({"WM_HSCROLL", "NM_RELEASEDCAPTURE", "NM_CUSTOMDRAW"});
  // The drag: the thumb follows the mouse in steps, painted between them; then it is let go.
  auto release = std::find(got.begin(), got.end(), Heard{"NM_RELEASEDCAPTURE", 14, -20});
  // The release splits the record into drag and keys. Without it the iterator arithmetic below
  // would run past the end, so the test stops here.
  ASSERT_NE(release, got.end());
  std::vector<Heard> drag(got.begin(), release + 1);
  // The last position starts at the slider's initial 10, so the first tracked step must already
  // lie below it.
  int tracks = 0, draws_between = 0, last = 10;
  for (size_t i = 0; i < drag.size(); ++i) {
    if (drag[i].what == "WM_HSCROLL" && drag[i].id == TB_THUMBTRACK) {
      EXPECT_LT(drag[i].value, last) << "moving towards -20";
      last = drag[i].value;
      ++tracks;
      // Counts a tracking step only when a painting follows it directly. The final step may be
      // followed by the release instead, hence the allowance of one in the check below.
      if (i + 1 < drag.size() && drag[i + 1].what == "NM_CUSTOMDRAW") ++draws_between;
    }
  }
  EXPECT_GE(tracks, 2);
  EXPECT_GE(draws_between, tracks - 1) << "the slider paints while it moves";
  // The last three entries of the drag must be exactly these and in this order: the final
  // position, the end of tracking, then the capture let go.
  EXPECT_EQ(std::vector<Heard>(release - 2, release + 1),
            (std::vector<Heard>{{"WM_HSCROLL", TB_THUMBPOSITION, -20}, {"WM_HSCROLL", TB_ENDTRACK, -20},
                                {"NM_RELEASEDCAPTURE", 14, -20}}));
  // The keys: a line and a page, each ended; capture is never released.
  std::vector<Heard> keys(release + 1, got.end());
  // How often the slider paints is not the point for the keys, so those entries are removed before
  // the exact comparison.
  std::erase_if(keys, [](const Heard& h) { return h.what == "NM_CUSTOMDRAW"; });
  EXPECT_EQ(keys, (std::vector<Heard>{{"WM_HSCROLL", TB_LINEDOWN, -19},
                                      {"WM_HSCROLL", TB_ENDTRACK, -19},
                                      {"WM_HSCROLL", TB_PAGEUP, -24},
                                      {"WM_HSCROLL", TB_ENDTRACK, -24}}));
}

// ---- Keys, help, modal runs ------------------------------------------------------------------------

struct Ending {
  // Becomes part of the test's name, so it must be unique in the list and made of letters, digits
  // and underscores.
  const char* name;
  const char* script;
  INT_PTR result;
};
class ModalEnding : public Dialogs, public ::testing::WithParamInterface<Ending> {};

TEST_P(ModalEnding, OwnerWaitsDisabledAndComesBack) {
  HWND owner = owner_window();
  static bool owner_enabled_inside = true;
  // The static is initialised once but the test runs for each ending, so it is set to true again
  // every time. The false expected below can then only come from the function that follows.
  owner_enabled_inside = true;
  // Runs before recording_proc calls EndDialog for the same command, and so while the owner is
  // still waiting. Asking after run() would be too late, as the owner is enabled again by then.
  also = [owner](HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL))
      owner_enabled_inside = IsWindowEnabled(owner);
  };
  EXPECT_EQ(run(GetParam().script, owner), GetParam().result);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(win::top_level_windows(), std::vector<HWND>{owner});
}

// Escape and the close box are expected to arrive as an IDCANCEL command, since recording_proc
// ends the dialog for nothing else. The escape case first focuses button 15, to show that the
// focused button does not matter to that key.
INSTANTIATE_TEST_SUITE_P(Steps, ModalEnding,
                         ::testing::Values(Ending{"ok", "click 1", IDOK}, Ending{"cancel", "click 2", IDCANCEL},
                                           Ending{"enter", "key enter", IDOK},
                                           Ending{"escape", "focus 15\nkey escape", IDCANCEL},
                                           Ending{"close_box", "close", IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dialogs, EnterPressesTheFocusedButtonElseTheDefault) {
  // Button 15 does not end the dialog, so the script can go on. The edit is no button, so Enter
  // there goes to OK, the default one.
  EXPECT_EQ(run("focus 15\nkey enter\nfocus 13\nkey enter"), IDOK);
  EXPECT_EQ(only({"WM_COMMAND"}), (std::vector<Heard>{{"WM_COMMAND", 15, 0}, {"WM_COMMAND", IDOK, 0}}));
}

TEST_F(Dialogs, ScriptThatRunsOutCancelsTheDialogAndSaysSo) {
  // Clicking the check box does not end the dialog, so it would wait forever once the script is
  // used up; it is cancelled instead and the reason reported.
  EXPECT_EQ(run("click 12"), IDCANCEL);
  EXPECT_EQ(win::script_reports(), std::vector<std::string>{"dialog \"Controls\": no step left, cancelled"});
}

TEST_F(Dialogs, F1AsksForHelpOnTheFocusedControl) {
  EXPECT_EQ(run("focus 13\nkey f1\nfocus 12\nkey f1\nclick 1"), IDOK);
  EXPECT_EQ(only({"WM_HELP"}), (std::vector<Heard>{{"WM_HELP", 13, int(0x80650013)}, {"WM_HELP", 12, 0}}));
}

// ---- Message boxes -----------------------------------------------------------------------------

TEST_F(Dialogs, MessageBoxAnsweredByTheScriptOverItsDisabledOwner) {
  // Static so that the function can store the box's result without a capture.
  static int answer = 0;
  also = [](HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wparam) == 15) {
      heard.push_back({"box", 0, 0});
      // The call blocks inside the handling of button 15's command, and the script goes on in the
      // meantime: its snapshot and answer steps are used up by the box. The procedure is entered
      // again for the WM_ENABLE messages, which is why they fall between "box" and "answered". The
      // command itself is recorded only after this function returns.
      answer = MessageBoxW(dialog, u"The selected file cannot be read.", u"Custom Properties Error",
                           MB_YESNO | MB_ICONERROR);
      heard.push_back({"answered", 0, answer});
    }
  };
  EXPECT_EQ(run("click 15\n"
                "snapshot \"message_box.png\"\n"
                "answer no\n"
                "click 1"),
            IDOK);
  EXPECT_EQ(answer, IDNO);
  ASSERT_EQ(win::message_boxes().size(), 1u);
  EXPECT_EQ(win::message_boxes()[0].text, u"The selected file cannot be read.");
  EXPECT_EQ(win::message_boxes()[0].caption, u"Custom Properties Error");
  EXPECT_EQ(win::message_boxes()[0].style, UINT(MB_YESNO | MB_ICONERROR));
  EXPECT_EQ(win::message_boxes()[0].answer, IDNO);
  EXPECT_TRUE(std::filesystem::exists(snapshot_dir() / "message_box.png"));
  EXPECT_EQ(only({"box", "WM_ENABLE", "answered"}),
            (std::vector<Heard>{{"box", 0, 0}, {"WM_ENABLE", 0, FALSE}, {"WM_ENABLE", 0, TRUE}, {"answered", 0, IDNO}}))
      << "the dialog waits, disabled, while its box is open";
}

TEST_F(Dialogs, MessageBoxWithoutStepTakesItsDefaultButton) {
  // No script is loaded, so each box falls back to its default button. Of Yes, No and Cancel,
  // MB_DEFBUTTON3 names the third, Cancel.
  EXPECT_EQ(MessageBoxW(nullptr, u"Continue?", u"c", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Done", nullptr, MB_OK), IDOK);
  // A null caption is kept as an empty text in the record, while the report uses the title "Error"
  // that such a box shows.
  EXPECT_EQ(win::message_boxes()[1].caption, u"") << "recorded as given";
  EXPECT_EQ(win::script_reports(), (std::vector<std::string>{"message box \"c\": no step left, answered Cancel",
                                                             "message box \"Error\": no step left, answered OK"}));
}

// ---- File dialogs ------------------------------------------------------------------------------

class FileDialogs : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    // Maps drive Q to the scratch folder, so paths in the tests are fixed whatever the real folder
    // is called. The file made next is the one that exists for the replace and open cases; "mine"
    // and "none" must stay absent.
    win::set_drive('Q', folder_.path().string());
    std::ofstream(folder_ / "kervoDurnv.px_") << "<kervo>";
  }
  BOOL ask(bool save, DWORD flags, const char16_t* name = u"kervoDurnv.px_") {
    // copy() writes no terminator and is limited to 259 characters, which leaves room in the 260
    // of file_ for the zero added on the next line.
    std::u16string(name).copy(file_, 259);
    file_[std::u16string_view(name).size()] = 0;
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    // Pairs of description and pattern, each ended by a zero, with one more zero ending the list.
    // The literal's own terminator supplies that last one after the written \0.
    ofn.lpstrFilter = u"Advanced Definitions (kervoDurnv.px_)\0*.px_\0";
    ofn.lpstrFile = file_;
    ofn.nMaxFile = 260;
    ofn.lpstrInitialDir = u"Q:\\";
    ofn.lpstrDefExt = u"px_";
    ofn.Flags = flags;
    ofn.lpstrTitle = save ? u"Select Folder" : nullptr;
    // The dialog works on the member, so a test can read the offsets it fills in after ask()
    // returns. The pointers inside stay valid: they lead to file_ and to literals.
    ofn_ = ofn;
    return save ? GetSaveFileNameW(&ofn_) : GetOpenFileNameW(&ofn_);
  }
  Scratch_Dir folder_{"file_dialogs"};
  WCHAR file_[260];
  OPENFILENAMEW ofn_{};
};

TEST_F(FileDialogs, SaveAsksBeforeReplacingAndGivesThePath) {
  // There is no file "mine.px_", so the first step with a name is accepted without a question and
  // ends this dialog; the steps after it are not needed by it.
  script("snapshot \"file_dialog_save.png\"\n"
         "file \"mine\"\n"
         "file \"kervoDurnv\"\n"
         "answer no\n"
         "file \"kervoDurnv\"\n"
         "answer yes\n");
  ASSERT_TRUE(ask(true, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY));
  EXPECT_EQ(std::u16string(file_), u"Q:\\mine.px_") << "the first answer, with the default extension";
  // In "Q:\mine.px_" the name starts at index 3, after the drive, colon and backslash. It takes 3
  // to 6, the dot is at 7, and so the extension starts at 8.
  EXPECT_EQ(ofn_.nFileOffset, 3);
  EXPECT_EQ(ofn_.nFileExtension, 8);

  // Answering no returns to the file dialog, which needs a new name, so the same one is given
  // again and confirmed the second time.
  script("file \"kervoDurnv\"\nanswer no\nfile \"kervoDurnv\"\nanswer yes\n");
  ASSERT_TRUE(ask(true, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY));
  EXPECT_EQ(std::u16string(file_), u"Q:\\kervoDurnv.px_");
  // One box for the no and one for the yes; the earlier save under a new name added none. The file
  // dialogs are also counted as two, one per call and not one per name tried.
  ASSERT_EQ(win::message_boxes().size(), 2u);
  EXPECT_EQ(win::message_boxes()[0].text, u"kervoDurnv.px_ already exists.\nDo you want to replace it?");
  const auto& records = win::file_dialogs();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].title, u"Select Folder");
  EXPECT_EQ(records[0].initial_folder, u"Q:\\");
  EXPECT_EQ(records[0].filter, (std::vector<std::u16string>{u"Advanced Definitions (kervoDurnv.px_)", u"*.px_"}));
  EXPECT_EQ(records[1].answer, u"Q:\\kervoDurnv.px_");
}

TEST_F(FileDialogs, OpenWantsAFileThatExistsAndCanBeCancelled) {
  // The missing file brings a message box that must be answered, and the dialog stays open
  // afterwards, so a further step is needed to cancel it.
  script("file \"Q:\\none.px_\"\nanswer ok\nfile cancel");
  EXPECT_FALSE(ask(false, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, u"*.px_"));
  // The call returns FALSE both for a cancel and for a failure; a zero here is what tells the
  // caller it was a cancel.
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled is no error";
  ASSERT_EQ(win::message_boxes().size(), 1u);
  EXPECT_EQ(win::message_boxes()[0].text, u"Q:\\none.px_\nFile not found.\nCheck the file name and try again.");
  EXPECT_EQ(win::file_dialogs()[0].answer, u"");

  script("show\nfile \"kervoDurnv.px_\"");
  ASSERT_TRUE(ask(false, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, u"*.px_"));
  EXPECT_EQ(std::u16string(file_), u"Q:\\kervoDurnv.px_");
  // The text looked for ends in a backslash and the letter n, not in a line break.
  EXPECT_NE(win::script_output().find("kervoDurnv.px_\\n"), std::string::npos) << "the folder's matching files are listed";
}

// ---- Steps that cannot be done ---------------------------------------------------------------------

struct Bad_Step {
  const char* name;
  const char* script;
  // The full expected message: the line in the script, the step as written and the reason.
  const char* error;
};
class BadStep : public Dialogs, public ::testing::WithParamInterface<Bad_Step> {};

TEST_P(BadStep, StopsTheScriptNamingStepAndLine) {
  // Sets up what the cases need: two entries, so that index 2 is the first one missing, and a
  // disabled button 15. The slider is left at its default range of 0 to 100, so 101 is just
  // outside.
  also = [](HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
      fill(dialog, 10, {u"Gloss", u"Matte"});
      EnableWindow(GetDlgItem(dialog, 15), FALSE);
    }
  };
  EXPECT_EQ(run(std::string("click 12\n") + GetParam().script + "\nclick 1"), IDCANCEL)
      << "the steps after the error are dropped and the dialog is cancelled";
  expect_error(GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadStep,
    ::testing::Values(
        Bad_Step{"no_such_text", "pick 10 \"Foil\"", "line 2: pick 10 \"Foil\": there is no entry \"Foil\" in list 10"},
        Bad_Step{"no_such_index", "pick 10 2", "line 2: pick 10 2: list 10 has no entry 2 (it has 2)"},
        Bad_Step{"no_such_control", "click 99", "line 2: click 99: there is no control 99 in \"Controls\""},
        Bad_Step{"disabled", "click 15", "line 2: click 15: control 15 is disabled"},
        Bad_Step{"not_an_edit", "type 12 \"x\"", "line 2: type 12 \"x\": control 12 is not an edit field"},
        Bad_Step{"out_of_range", "drag 14 101",
                 "line 2: drag 14 101: position 101 is outside the range 0 to 100 of slider 14"},
        Bad_Step{"no_message_box", "answer yes", "line 2: answer yes: no message box is open (\"Controls\" is active)"},
        Bad_Step{"no_file_dialog", "file cancel",
                 "line 2: file cancel: no file dialog is open (\"Controls\" is active)"},
        Bad_Step{"no_colour_dialog", "colour 5",
                 "line 2: colour 5: no colour dialog is open (\"Controls\" is active)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dialogs, ScriptThatCannotBeReadLoadsNothing) {
  std::string error;
  EXPECT_FALSE(win::load_script("click 1\n# a comment\nwiggle 3\n", &error));
  EXPECT_EQ(error, "line 3: there is no step 'wiggle'");
  EXPECT_FALSE(win::load_script("type 13 \"unfinished", &error));
  EXPECT_EQ(error, "line 1: a text has no closing quote");
  EXPECT_FALSE(win::load_script("key f13", &error));
  EXPECT_EQ(error, "line 1: no key is called 'f13'");
  EXPECT_EQ(win::steps_left(), 0u);
}

TEST_F(Dialogs, ShowListsTheControlsAndSnapshotDrawsTheWindow) {
  also = [](HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
      // The quotes inside the entry are there to test the listing, which doubles them: the entry
      // appears as "Matte ""2""" with its enclosing quotes.
      fill(dialog, 10, {u"Gloss", u"Matte \"2\""});
      SendDlgItemMessageW(dialog, 10, CB_SETCURSEL, 1, 0);
      set_up_slider(dialog);
    }
  };
  // The click on 12 both checks the box and gives it the focus, and the listing must show the two
  // together. Ending with Cancel shows that show and snapshot leave the dialog running for the
  // steps after them.
  EXPECT_EQ(run("click 12\nshow\nsnapshot \"controls.png\"\nclick 2"), IDCANCEL);
  const std::string out = win::script_output();
  EXPECT_NE(out.find("window \"Controls\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  10 COMBOBOX selection 1 entries [\"Gloss\", \"Matte \"\"2\"\"\"]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  12 BUTTON \"Bidirectional\" check 1 focus\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  14 msctls_trackbar32 \"\" position 10 range -50 to 50\n"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(snapshot_dir() / "controls.png"));
}

}  // namespace
