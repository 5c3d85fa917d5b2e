// The class library's dialogs: message maps, modal runs, data exchange with its checks, owner-drawn
// lists, sliders, module state, the file dialog, device contexts and palettes.
#include <gtest/gtest.h>

#include <fstream>
#include <new>

#include "afxwin.h"
#include "dialog_fixture.h"

namespace {
using namespace kervo::test;

// A list whose entries are drawn by its object: a square of the entry's item data and the text.
class Swatch_List : public CComboBox {
 public:
  // Appended at each draw and never cleared, so the last element is the entry drawn most recently.
  std::vector<UINT> drawn;  // item ids
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    drawn.push_back(item->itemID);
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect r(item->rcItem);
    // The item data is the COLORREF stored with CB_SETITEMDATA, red in the lowest byte: 0x0000FF
    // gives red 255, green 0 and blue 0.
    CBrush swatch(PALETTERGB(GetRValue(item->itemData), GetGValue(item->itemData), GetBValue(item->itemData)));
    // Inset by 2 on each side, and as wide as it is high: in an entry 16 high it is 12 by 12, from
    // left + 2 to left + 14.
    CRect square(r.left + 2, r.top + 2, r.left + r.Height() - 2, r.bottom - 2);
    dc->FillRect(square, &swatch);
    CString text;
    // An id of -1 arrives when there is no entry to draw, as in an empty selection field. The text
    // then stays empty instead of being fetched for an index that doesn't exist.
    if (static_cast<int>(item->itemID) >= 0) GetLBText(static_cast<int>(item->itemID), text);
    dc->SetBkColor(GetSysColor(COLOR_WINDOW));
    dc->ExtTextOut(square.right + 4, r.top + 1, ETO_CLIPPED, r, text, nullptr);
    if (item->itemState & ODS_FOCUS) dc->DrawFocusRect(r);
  }
};

// The controls dialog of dialogs_test, as a class with a message map and a data exchange.
class Test_Dialog : public CDialog {
 public:
  // The cast picks the constructor that takes a resource id, since a bare 0 could also mean a null
  // template name. The real template is handed over in the body.
  explicit Test_Dialog(CWnd* parent = nullptr) : CDialog(UINT(0), parent) {
    // Kept in a member because InitModalIndirect gets a pointer into it and DoModal comes later; a
    // local template would be gone by then.
    template_ = controls_template();
    InitModalIndirect(template_.get());
  }
  // Static, so that a test can also create the same dialog without a modal run, from a template of
  // its own.
  static Template controls_template() {
    Template t(u"MFC controls", 220, 130);
    t.add(u"COMBOBOX", u"", 10, 10, 10, 90, 60, drop_list)
        .add(u"COMBOBOX", u"", 11, 110, 10, 90, 60, colour_list)
        .add(u"BUTTON", u"Bidirectional", 12, 10, 30, 80, 10, check_box)
        .add(u"EDIT", u"", 13, 110, 30, 30, 12, edit_field)
        .add(u"msctls_trackbar32", u"", 14, 10, 50, 120, 23, slider)
        .add(u"BUTTON", u"OK", IDOK, 40, 100, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON)
        .add(u"BUTTON", u"Cancel", IDCANCEL, 110, 100, 50, 14, WS_TABSTOP);
    return t;
  }

  int m_bidirectional = 1;
  // Not a full entry: the exchange looks for an entry that begins with it, ignoring case, and so
  // finds "Satin".
  CString m_paper = CString(u"sat");
  CString m_density = CString(u"12");
  // As an index, -1 means no selection.
  int preselected_paper = -1;  // selected before the exchange loads the text
  Swatch_List m_list;
  CSliderCtrl m_slider;
  std::vector<Heard> log;
  bool exchange_in_handler = false;

 protected:
  // One function serves both directions, and dx tells which: CDialog::OnInitDialog runs it to load
  // the controls, CDialog::OnOK to save them. A check has to follow the exchange of its own field
  // directly, because a failure sends the focus to the field exchanged last.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Check(dx, 12, m_bidirectional);
    // The first run ties the object to its window, which is when m_list starts to draw the
    // entries. Until then m_list and m_slider have no window.
    DDX_Control(dx, 11, m_list);
    DDX_CBString(dx, 10, m_paper);
    DDX_Control(dx, 14, m_slider);
    DDX_Text(dx, 13, m_density);
    DDV_MaxChars(dx, m_density, 3);
  }
  // The order matters. The lists are filled first, because the exchange inside
  // CDialog::OnInitDialog can select "sat" only if the entry is there. The slider is set up
  // afterwards, because that same exchange gives m_slider its window.
  BOOL OnInitDialog() override {
    // Addressed by control id, which works before any member object is attached.
    for (const char16_t* name : {u"Gloss", u"Matte", u"Satin"}) SendDlgItemMessage(10, CB_ADDSTRING, 0, LPARAM(name));
    SendDlgItemMessage(10, CB_SETCURSEL, WPARAM(preselected_paper));
    const std::pair<const char16_t*, COLORREF> colours[] = {{u"White", 0xFFFFFF}, {u"Red", 0x0000FF}};
    for (auto [name, colour] : colours) {
      // The answer is the index where the entry landed; the colour is stored at that index, so the
      // two stay together wherever the list puts the entry.
      auto at = SendDlgItemMessage(11, CB_ADDSTRING, 0, LPARAM(name));
      SendDlgItemMessage(11, CB_SETITEMDATA, WPARAM(at), LPARAM(colour));
    }
    SendDlgItemMessage(11, CB_SETCURSEL, 1);
    CDialog::OnInitDialog();
    m_slider.SetRange(-50, 50, TRUE);
    m_slider.SetTicFreq(50);
    m_slider.SetPageSize(1);
    m_slider.SetPos(0);
    log.push_back({"init", 0, 0});
    // TRUE leaves it to the dialog to set the initial focus.
    return TRUE;
  }
  void OnOK() override {
    // Logged before the base class runs, so an OK that a failing check turns down is in the log as
    // well.
    log.push_back({"OnOK", 0, 0});
    CDialog::OnOK();
  }
  void OnCancel() override {
    log.push_back({"OnCancel", 0, 0});
    CDialog::OnCancel();
  }
  afx_msg void OnBidirectional() { log.push_back({"OnBidirectional", 12, IsDlgButtonChecked(12) ? 1 : 0}); }
  afx_msg void OnSelchangePaper() {
    // Entries hold the handler's name, the control id and a value read at the time of the call,
    // here the index of the new selection.
    log.push_back({"OnSelchangePaper", 10, static_cast<int>(SendDlgItemMessage(10, CB_GETCURSEL))});
  }
  afx_msg void OnCloseupColour() { log.push_back({"OnCloseupColour", 11, m_list.GetCurSel()}); }
  afx_msg void OnUpdateDensity() {
    // The value is the length of the text at that moment, so typing shows up as a rising count.
    log.push_back({"OnUpdateDensity", 13, GetDlgItem(13)->GetWindowTextLength()});
    if (exchange_in_handler) {
      // Saves first, so the other members take the controls' current state and the load that
      // follows doesn't put old values back.
      UpdateData(TRUE);
      m_density = CString(u"5");
      UpdateData(FALSE);  // rewrites the edit: its notification must not come back here
    }
  }
  afx_msg void OnCustomdrawSlider(NMHDR*, LRESULT* result) {
    log.push_back({"OnCustomdrawSlider", 14, m_slider.GetPos()});
    *result = 0;
  }
  afx_msg void OnReleasedcaptureSlider(NMHDR*, LRESULT* result) {
    // The position is read from the control itself, so the log shows where the drag ended.
    log.push_back({"OnReleasedcaptureSlider", 14, m_slider.GetPos()});
    *result = 0;
  }
  afx_msg BOOL OnHelpInfo(HELPINFO* info) {
    log.push_back({"OnHelpInfo", info->iCtrlId, 0});
    // TRUE marks the help request as handled.
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()

 private:
  Template template_{u""};
};

// Notifications not listed here go on to the map of CDialog. OK and Cancel take that way and come
// back through the virtual OnOK and OnCancel, which is why they have no entries.
BEGIN_MESSAGE_MAP(Test_Dialog, CDialog)
ON_BN_CLICKED(12, &Test_Dialog::OnBidirectional)
ON_WM_HELPINFO()
ON_CBN_SELCHANGE(10, &Test_Dialog::OnSelchangePaper)
ON_CBN_CLOSEUP(11, &Test_Dialog::OnCloseupColour)
ON_EN_UPDATE(13, &Test_Dialog::OnUpdateDensity)
ON_NOTIFY(NM_CUSTOMDRAW, 14, &Test_Dialog::OnCustomdrawSlider)
ON_NOTIFY(NM_RELEASEDCAPTURE, 14, &Test_Dialog::OnReleasedcaptureSlider)
END_MESSAGE_MAP()

std::vector<Heard> only(const std::vector<Heard>& log, const std::vector<std::string>& names) {
  std::vector<Heard> out;
  for (const Heard& h : log)
    if (std::find(names.begin(), names.end(), h.what) != names.end()) out.push_back(h);
  return out;
}

// A host window, active, as the program that opens the dialogs has one.
class MfcDialogs : public Dialog_Test {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    // Created after the base fixture is set up. It is visible and the first window, so it becomes
    // the active one, which dialogs without a parent take as their owner.
    host_ = CreateWindowExW(0, u"STATIC", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                            nullptr);
  }
  HWND host_ = nullptr;
};

// ---- Message maps and data exchange -------------------------------------------------------------

TEST_F(MfcDialogs, DataExchangeLoadsAndSavesMembers) {
  Test_Dialog dialog;
  // The steps are queued beforehand, because DoModal doesn't return until the dialog has ended.
  // "show" writes the state of the controls to the script output before the later steps change it.
  script("show\n"
         "click 12\n"
         "pick 10 0\n"
         "settext 13 \"7\"\n"
         "click 1");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const std::string shown = win::script_output();
  EXPECT_NE(shown.find("  12 BUTTON \"Bidirectional\" check 1"), std::string::npos) << "1 ticks the box\n" << shown;
  EXPECT_NE(shown.find("  10 COMBOBOX selection 2 "), std::string::npos) << "\"sat\" selects Satin\n" << shown;
  EXPECT_NE(shown.find("  13 EDIT \"12\""), std::string::npos) << shown;
  // The box began ticked from the member's 1, so one click clears it.
  EXPECT_EQ(dialog.m_bidirectional, 0);
  EXPECT_EQ(dialog.m_paper, CString(u"Gloss"));
  EXPECT_EQ(dialog.m_density, CString(u"7"));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_list.m_hWnd, nullptr) << "detached when its window went";
}

TEST_F(MfcDialogs, EmptyTextKeepsTheListsSelection) {
  Test_Dialog dialog;
  // There is no text to look for, so loading leaves the selection made in OnInitDialog, index 1,
  // as it was.
  dialog.m_paper = CString();
  dialog.preselected_paper = 1;
  script("show\nclick 2");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_NE(win::script_output().find("  10 COMBOBOX selection 1 "), std::string::npos) << win::script_output();
  EXPECT_EQ(dialog.m_paper, CString()) << "Cancel exchanges nothing";
}

// The first OK meets 4 characters where 3 are allowed: the check shows its message and stops the
// save, and the dialog stays. The second OK, with "99", passes. Both reach OnOK, hence the count
// of two.
TEST_F(MfcDialogs, FailingCheckShowsItsMessageAndKeepsTheDialogOpen) {
  Test_Dialog dialog;
  script("type 13 \"4567\"\n"  // the limit the check sets refuses the fourth character
         "settext 13 \"1234\"\n"
         "click 1\n"
         "answer ok\n"
         "show\n"
         "settext 13 \"99\"\n"
         "click 1");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(win::message_boxes().size(), 1u);
  EXPECT_EQ(win::message_boxes()[0].text, u"Please enter no more than 3 characters.");
  EXPECT_EQ(win::message_boxes()[0].style, UINT(MB_ICONEXCLAMATION));
  EXPECT_NE(win::script_output().find("  13 EDIT \"1234\" focus"), std::string::npos)
      << "the focus goes back to the field\n" << win::script_output();
  EXPECT_EQ(only(dialog.log, {"OnOK"}).size(), 2u);
  EXPECT_EQ(dialog.m_density, CString(u"99"));
  auto updates = only(dialog.log, {"OnUpdateDensity"});
  ASSERT_GE(updates.size(), 3u);
  // Index 2 is the third keystroke only because loading "12" at the start logs no update; with one
  // more entry in front, the value here would be 2.
  EXPECT_EQ(updates[2].value, 3) << "4567 typed over the selected 12: 4, 45, 456";
}

TEST_F(MfcDialogs, HandlersAreFoundInTheMapInTheirOrder) {
  Test_Dialog dialog;
  // F1 is pressed while the edit has the focus, so the help request carries id 13. Opening the
  // colour list and closing it keeps the selection, index 1.
  script("click 12\n"
         "pick 10 \"Matte\"\n"
         "dropdown 11\n"
         "drag 14 -20\n"
         "focus 13\n"
         "key f1\n"
         "key escape");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // The custom draws are left out here, since they come as often as the slider is painted, and are
  // checked on their own below.
  EXPECT_EQ(only(dialog.log, {"OnBidirectional", "OnSelchangePaper", "OnCloseupColour", "OnReleasedcaptureSlider",
                              "OnHelpInfo", "OnCancel"}),
            (std::vector<Heard>{{"OnBidirectional", 12, 0},
                                {"OnSelchangePaper", 10, 1},
                                {"OnCloseupColour", 11, 1},
                                {"OnReleasedcaptureSlider", 14, -20},
                                {"OnHelpInfo", 13, 0},
                                {"OnCancel", 0, 0}}));
  auto draws = only(dialog.log, {"OnCustomdrawSlider"});
  ASSERT_GE(draws.size(), 3u) << "custom draw when shown and while dragged";
  EXPECT_EQ(draws.front().value, 0);
  EXPECT_EQ(draws.back().value, -20);
}

TEST_F(MfcDialogs, NotificationsWaitWhileTheDataExchangeRuns) {
  Test_Dialog dialog;
  dialog.exchange_in_handler = true;
  // The "9" replaces the selected "12" and calls the handler, which writes "5" back into the edit.
  // If that change called the handler again, it would write once more and never finish.
  script("type 13 \"9\"\nclick 2");
  dialog.DoModal();
  auto updates = only(dialog.log, {"OnUpdateDensity"});
  EXPECT_EQ(updates, (std::vector<Heard>{{"OnUpdateDensity", 13, 1}}))
      << "the exchange's own change of the field does not call the handler again";
  // The value set in the handler remains: Cancel saves nothing over it.
  EXPECT_EQ(dialog.m_density, CString(u"5"));
}

TEST_F(MfcDialogs, ControlIsSubclassedAtTheFirstExchangeAndDrawsItsEntries) {
  Test_Dialog dialog;
  script("snapshot \"mfc_controls.png\"\nclick 2");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(dialog.m_list.drawn.empty());
  // Index 1 was selected in OnInitDialog, and the closed list draws its selected entry in the
  // field.
  EXPECT_EQ(dialog.m_list.drawn.back(), 1u) << "the selected entry";

  Test_Dialog open;
  open.m_paper = CString(u"Gloss");
  // Created without a modal run, so the test keeps control and can look at the live windows.
  // OnInitDialog runs here too, and with it the first exchange.
  ASSERT_TRUE(open.CreateIndirect(Test_Dialog::controls_template().get()));
  HWND list = ::GetDlgItem(open.m_hWnd, 11);
  // The control's own window procedure has been replaced, which is how messages reach m_list's
  // DrawItem.
  EXPECT_EQ(GetWindowLongPtrW(list, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));
  // The permanent lookup finds objects a program attached itself and never makes one up, so it
  // tells m_list apart from the temporary object of the check box below.
  EXPECT_EQ(CWnd::FromHandlePermanent(list), &open.m_list);
  EXPECT_EQ(CWnd::FromHandle(list), &open.m_list);
  CWnd* temporary = open.GetDlgItem(12);
  EXPECT_EQ(CWnd::FromHandlePermanent(temporary->m_hWnd), nullptr) << "a temporary object for a plain control";
  EXPECT_EQ(open.GetDlgItem(12), temporary) << "the same one while the window lives";
  open.DestroyWindow();
  EXPECT_EQ(open.m_list.m_hWnd, nullptr);
}

// ---- Modal runs -------------------------------------------------------------------------------

struct Modal_Case {
  const char* name;
  // The steps that end the dialog; the test puts "show" in front of them.
  const char* script;
  INT_PTR result;
  const char* handler;
};
class MfcModal : public MfcDialogs, public ::testing::WithParamInterface<Modal_Case> {};

TEST_P(MfcModal, ActiveWindowOwnsTheDialogAndWaitsDisabled) {
  // The dialog gets no parent, so the checks at the end mean something only if the host is active
  // to begin with.
  ASSERT_EQ(GetActiveWindow(), host_);
  Test_Dialog dialog;  // no parent
  script(std::string("show\n") + GetParam().script);
  EXPECT_EQ(dialog.DoModal(), GetParam().result);
  // Exactly one entry: the expected handler ran once and the other not at all.
  EXPECT_EQ(only(dialog.log, {"OnOK", "OnCancel"}), (std::vector<Heard>{{GetParam().handler, 0, 0}}));
  EXPECT_TRUE(IsWindowEnabled(host_));
  EXPECT_EQ(GetActiveWindow(), host_);
  // The host is the one top-level window left, so the dialog's window has been destroyed.
  EXPECT_EQ(win::top_level_windows(), std::vector<HWND>{host_});
}

// Pressing Enter must do the same as clicking OK, and Escape and the close box the same as Cancel,
// down to the handler that is called.
INSTANTIATE_TEST_SUITE_P(Endings, MfcModal,
                         ::testing::Values(Modal_Case{"ok", "click 1", IDOK, "OnOK"},
                                           Modal_Case{"enter", "key enter", IDOK, "OnOK"},
                                           Modal_Case{"cancel", "click 2", IDCANCEL, "OnCancel"},
                                           Modal_Case{"escape", "key escape", IDCANCEL, "OnCancel"},
                                           Modal_Case{"close_box", "close", IDCANCEL, "OnCancel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MfcDialogs, OwnerIsDisabledWhileTheDialogRuns) {
  struct Watching : Test_Dialog {
    using Test_Dialog::Test_Dialog;
    HWND owner = nullptr;
    // Starts as true, so the test also fails if OnOK never runs.
    bool owner_enabled = true;
    void OnOK() override {
      // The owner is enabled again by the time DoModal returns, so its state has to be read from
      // inside the run.
      owner_enabled = ::IsWindowEnabled(owner);
      Test_Dialog::OnOK();
    }
  };
  CWnd parent;
  parent.Attach(host_);
  Watching dialog(&parent);
  dialog.owner = host_;
  script("click 1");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Detached before parent is destroyed, because a CWnd's destructor would destroy the window it
  // still holds, and the checks below need the host.
  parent.Detach();
  EXPECT_FALSE(dialog.owner_enabled);
  EXPECT_TRUE(IsWindowEnabled(host_));
  EXPECT_TRUE(IsWindow(host_)) << "the parent window itself is not touched";
}

// A handler that throws anything, as `new` throws std::bad_alloc: the run ends with -1, the dialog is
// gone and its owner enabled and active again; the next dialog runs as usual.
TEST_F(MfcDialogs, AnyExceptionEndsTheRunAndGivesTheOwnerBack) {
  struct Throwing : Test_Dialog {
    using Test_Dialog::Test_Dialog;
    void OnOK() override { throw std::bad_alloc(); }
  };
  CWnd parent;
  parent.Attach(host_);
  {
    Throwing dialog(&parent);
    // The second step throws, so "click 2" must never be reached and is the one step left over.
    script("click 12\nclick 1\nclick 2");
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(win::steps_left(), 1u) << "the run ended at the throw";
    // Drops the unused click, which would otherwise still be waiting when the next dialog runs.
    win::clear_script();
  }
  EXPECT_TRUE(IsWindowEnabled(host_));
  EXPECT_EQ(GetActiveWindow(), host_);
  EXPECT_EQ(win::top_level_windows(), std::vector<HWND>{host_});
  // Uses the same parent, so an owner left disabled or a run left half finished would show here.
  Test_Dialog next(&parent);
  script("click 1");
  EXPECT_EQ(next.DoModal(), IDOK);
  parent.Detach();
}

TEST_F(MfcDialogs, DialogThatCannotBeMadeAnswersMinusOne) {
  CDialog no_template(UINT(0));
  // No template was given at all, while the next dialog names one that can't be found; both answer
  // -1.
  EXPECT_EQ(no_template.DoModal(), -1);
  CDialog missing(4711);
  EXPECT_EQ(missing.DoModal(), -1) << "no such template in the resource source";
}

// ---- Module state and resources ------------------------------------------------------------------

TEST_F(MfcDialogs, TemplatesComeFromTheModuleStatesResourceSource) {
  HMODULE res = LoadLibraryW(u16((driver_dir() / "en-US" / "KERVO_Durnv_en18_64_14Res.dll").string()).c_str());
  ASSERT_NE(res, nullptr);
  {
    // The same id as in the next block, looked up before the switch, so the differing results can
    // only come from the module state.
    CDialog from_host(112);
    EXPECT_EQ(from_host.DoModal(), -1) << "the host program has no such template";
  }
  {
    AFX_MODULE_STATE library{nullptr, res, res, false};
    // Switches the state until the end of the enclosing block, so the dialog and the string load
    // have to stay inside these braces.
    AFX_MANAGE_STATE(&library);
    CDialog status(112);
    script("show");
    EXPECT_EQ(status.DoModal(), IDCANCEL) << "no step left: cancelled";
    EXPECT_NE(win::script_output().find("window \"Print Spool Status\" template 112"), std::string::npos)
        << win::script_output();
    CString text;
    EXPECT_TRUE(text.LoadString(2)) << "strings come from the same source";
  }
  EXPECT_EQ(AfxGetResourceHandle(), nullptr) << "the host's state is back";
  // Freed only after the block, when the state that names this module as its resource source is no
  // longer current.
  FreeLibrary(res);
}

// ---- Messages and file dialogs -------------------------------------------------------------------

TEST_F(MfcDialogs, MessageBoxesAreOwnedByTheActiveWindow) {
  struct Asking : Test_Dialog {
    int own = 0, app = 0;
    void OnOK() override {
      // Asked from within OnOK, so the dialog is still open and active. The null caption makes the
      // message box find a title for itself.
      own = MessageBox(u"Reset?", nullptr, MB_YESNO);
      app = AfxMessageBox(u"Contents of the selected file are incorrect.", MB_OK | MB_ICONHAND);
      Test_Dialog::OnOK();
    }
  } dialog;
  // One answer for each box, in the order they open. "show" comes after the first answer and so
  // describes the second box.
  script("click 1\nanswer yes\nshow\nanswer ok");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.own, IDYES);
  EXPECT_EQ(dialog.app, IDOK);
  ASSERT_EQ(win::message_boxes().size(), 2u);
  EXPECT_EQ(win::message_boxes()[0].caption, u"mfc_dialog_test") << "no application name: the module's name";
  EXPECT_NE(win::script_output().find("window \"mfc_dialog_test\""), std::string::npos);
}

class MfcFileDialog : public MfcDialogs, public ::testing::WithParamInterface<bool> {
 protected:
  Scratch_Dir folder_{"mfc_file"};
};

TEST_P(MfcFileDialog, SaveDialogInEitherStyle) {
  win::set_drive('R', folder_.path().string());
  std::filesystem::create_directories(folder_ / "backup");
  CFileDialog save(FALSE, u"px_", u"kervoDurnv.px_", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                   u"Advanced Definitions (kervoDurnv.px_)|*.px_||", nullptr, 0, GetParam());
  // Set on the structure after construction and before DoModal, which reads it.
  save.m_ofn.lpstrInitialDir = u"R:\\";
  save.m_ofn.lpstrTitle = u"Select Folder";
  // The name is typed without an extension; the default one, px_, is added to give mine.px_ in the
  // results below.
  script(std::string("snapshot \"file_dialog_") + (GetParam() ? "newer" : "classic") +
         ".png\"\nfile \"R:\\backup\\mine\"");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), CString(u"R:\\backup\\mine.px_"));
  EXPECT_EQ(save.GetFileName(), CString(u"mine.px_"));
  EXPECT_EQ(save.GetFileExt(), CString(u"px_"));
  EXPECT_EQ(save.GetFileTitle(), CString(u"mine"));
  EXPECT_EQ(save.GetFolderPath(), CString(u"R:\\backup"));
  const auto& record = win::file_dialogs().at(0);
  EXPECT_TRUE(record.save);
  EXPECT_EQ(record.newer_style, GetParam());
  EXPECT_EQ(record.owner, host_) << "no parent: the active window";
  EXPECT_EQ(record.initial_name, u"kervoDurnv.px_");
  EXPECT_EQ(record.default_extension, u"px_");
  // The bars of the filter string separate description and pattern, and the doubled bar at the end
  // closes the list without adding an entry.
  EXPECT_EQ(record.filter, (std::vector<std::u16string>{u"Advanced Definitions (kervoDurnv.px_)", u"*.px_"}));
  // Masked, because the flags may hold further bits besides the two that were passed.
  EXPECT_EQ(record.flags & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY), DWORD(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY));

  CFileDialog open(TRUE, u"px_", u"*.px_", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, u"A (x)|*.px_||", nullptr, 0,
                   GetParam());
  script("file cancel");
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(host_));
}

INSTANTIATE_TEST_SUITE_P(Styles, MfcFileDialog, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "newer" : "classic"); });

// ---- Device contexts and palettes -----------------------------------------------------------------

TEST_F(MfcDialogs, PaletteOfA256ColourDisplay) {
  PALETTEENTRY system[256];
  CDC screen;
  // The context comes from GetDC, so it has to go back through ReleaseDC. It is detached at the
  // end so that the destructor of screen doesn't delete it.
  screen.Attach(::GetDC(nullptr));
  EXPECT_EQ(GetSystemPaletteEntries(screen.GetSafeHdc(), 0, 256, system), 0u) << "true colour has no palette";

  win::set_display_colours(256);
  ASSERT_EQ(GetSystemPaletteEntries(screen.GetSafeHdc(), 0, 256, system), 256u);
  // The reserved colours sit half at each end, in entries 0 to 9 and 246 to 255; the four entries
  // checked below lie in those ranges.
  EXPECT_EQ(screen.GetDeviceCaps(NUMRESERVED), 20);
  // Drops the flags of an entry, so that colours alone are compared.
  auto rgb = [](const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); };
  EXPECT_EQ(rgb(system[0]), RGB(0, 0, 0));
  EXPECT_EQ(rgb(system[7]), RGB(192, 192, 192));
  EXPECT_EQ(rgb(system[249]), RGB(255, 0, 0));
  EXPECT_EQ(rgb(system[255]), RGB(255, 255, 255));

  // LOGPALETTE already contains one entry, so 255 more make room for 256.
  std::vector<unsigned char> bytes(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 256;
  std::copy(system, system + 256, logical->palPalEntry);
  // Entry 10 is the first one past the lower reserved colours. PC_NOCOLLAPSE asks for an entry of
  // its own, where the colour would otherwise be matched to one already present.
  logical->palPalEntry[10] = {0x01, 0x01, 0xFF, PC_NOCOLLAPSE};
  CPalette palette;
  ASSERT_TRUE(palette.CreatePalette(logical));
  EXPECT_EQ(palette.GetEntryCount(), 256);

  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
  // The palette selected before comes back and is kept, since it has to be selected again before
  // ours can be deleted.
  CPalette* previous = memory.SelectPalette(&palette, FALSE);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->GetSafeHandle(), GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(GetCurrentObject(memory.GetSafeHdc(), OBJ_PAL), palette.GetSafeHandle());
  EXPECT_GT(memory.RealizePalette(), 0u);
  // Read anew, because system still holds the colours from before the palette was realised.
  GetSystemPaletteEntries(screen.GetSafeHdc(), 0, 256, system);
  EXPECT_EQ(rgb(system[10]), RGB(0x01, 0x01, 0xFF)) << "the realised palette takes the free entries";
  EXPECT_FALSE(DeleteObject(palette.GetSafeHandle())) << "selected";
  // Frees our palette from the context before that is deleted; the second half of the test shows
  // what happens without this step.
  memory.SelectPalette(previous, FALSE);
  EXPECT_TRUE(memory.DeleteDC());

  // A palette left selected in a context that is deleted stays in use.
  CPalette left;
  ASSERT_TRUE(left.CreatePalette(logical));
  CDC other;
  ASSERT_TRUE(other.CreateCompatibleDC(&screen));
  other.SelectPalette(&left, FALSE);
  EXPECT_TRUE(other.DeleteDC());
  EXPECT_FALSE(DeleteObject(left.GetSafeHandle()));
  ::ReleaseDC(nullptr, screen.Detach());
}

}  // namespace
