// The openings of a dialog on the host window with the script as the user: a small dialog of the
// test's own stands for the driver's, so cutting the script, keeping only after OK, the lines of
// failures and what --show writes are seen whatever the driver's dialog does.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "properties_session.h"

namespace kervo::properties {
namespace {

using kervo::test::Template;

// The scripts in the tests name these controls by number, for example "pick 1002 2" and "click
// 1032", so a change here must be made in the script texts too.
constexpr int paper_list = 1002, question_button = 1032;

// The "configuration": the paper chosen at OK.
int paper = 1;

// The choice lives in the global `paper` and not in the dialog, so a second opening starts from
// what the last OK stored. A cancel leaves `paper` as it was.
INT_PTR CALLBACK paper_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // The entries must be in the list before the selection is set, since an index into an empty
    // list selects nothing. Their order gives the indices used throughout: 0 Bond, 1 Matte, 2
    // Gloss.
    for (const char16_t* name : {u"Bond", u"Matte", u"Gloss"})
      SendDlgItemMessageW(dialog, paper_list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessageW(dialog, paper_list, CB_SETCURSEL, paper, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      // Stored before the dialog ends, because `keep` reads `paper` only once the opening is over.
      paper = static_cast<int>(SendDlgItemMessageW(dialog, paper_list, CB_GETCURSEL, 0, 0));
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case question_button:
      // The box is modal: this call returns only when the box is answered, so the script has to
      // answer it before its next step on the dialog. The answer itself is ignored.
      MessageBoxW(dialog, u"Really?", u"Question", MB_OKCANCEL);
      return TRUE;
  }
  return FALSE;
}

// The records below grow over all runs of one test. A test that runs more than one script must
// clear what it compares.
class PropertiesSession : public kervo::test::Dialog_Test {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    // `paper` is shared by the whole process, so an OK in one test would otherwise decide the
    // starting entry of the next.
    paper = 1;
  }

  // Runs the session on the test's dialog; what it kept, wrote and noted is recorded.
  bool run(const std::string& script, bool show = false, const std::string& snapshots = {}) {
    Host_Window host;
    Session s;
    s.script = script;
    s.host = host.handle();
    s.show = show;
    s.snapshot_folder = snapshots;
    // The lambdas hold references to locals of `run` and to the fixture, which is enough because
    // the session is over before `run` returns.
    s.open = [&](HWND parent) {
      ++openings;
      EXPECT_EQ(parent, host.handle());
      Template t(u"Paper");
      t.add(u"COMBOBOX", u"", paper_list, 10, 10, 90, 60, kervo::test::drop_list)
          .add(u"BUTTON", u"Question...", question_button, 110, 10, 60, 14, WS_TABSTOP)
          .add(u"BUTTON", u"OK", IDOK, 40, 100, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON)
          .add(u"BUTTON", u"Cancel", IDCANCEL, 110, 100, 50, 14, WS_TABSTOP);
      // The dialog call returns the value given to EndDialog, or 0 or -1 when no dialog could be
      // made, so a failed creation counts as an opening without OK.
      return DialogBoxIndirectParamW(nullptr, t.get(), parent, paper_proc, 0) == IDOK;
    };
    s.keep = [&] { kept.push_back(paper); };
    s.write = [&](const std::string& text) { written += text; };
    s.note = [&](const std::string& line) { notes.push_back(line); };
    return run_session(s);
  }

  // The session must fail with this line.
  void expect_failure(const std::string& script, const std::string& line) {
    // Only Script_Failure is caught. Any other exception goes on to the test framework and fails
    // the test there.
    try {
      run(script);
      ADD_FAILURE() << "no failure";
    } catch (const Script_Failure& e) {
      EXPECT_EQ(std::string(e.what()), line);
    }
  }

  int openings = 0;
  std::vector<int> kept;
  std::string written;
  std::vector<std::string> notes;
};

// `last_ok` is the answer of the final opening alone: "ok then cancel" keeps one paper and still
// expects false.
struct Session_Case {
  const char* name;
  const char* script;
  int openings;
  std::vector<int> kept;  // the paper after each OK
  bool last_ok;
};

TEST_F(PropertiesSession, OpensOncePerPartAndKeepsAfterEachOkOnly) {
  const Session_Case cases[] = {
      {"ok", "pick 1002 2\nclick 1\n", 1, {2}, true},
      {"ok then cancel", "pick 1002 2\nclick 1\nreopen\npick 1002 0\nclick 2\n", 2, {2}, false},
      {"cancel then ok", "pick 1002 0\nclick 2\nreopen # the button again\npick 1002 \"Gloss\"\nkey enter\n", 2, {2},
       true},
      {"two oks, the second from the first's choice", "pick 1002 0\nclick 1\nreopen\nclick 1\n", 2, {0, 0}, true},
      {"closed", "close\n", 1, {}, false},
  };
  for (const Session_Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called by hand so that each row starts from paper 1 again, whatever the row before it chose.
    SetUp();
    const bool ok = run(c.script);
    EXPECT_EQ(ok, c.last_ok);
    EXPECT_EQ(openings, c.openings);
    EXPECT_EQ(kept, c.kept);
    EXPECT_TRUE(notes.empty()) << notes.front();
    // SetUp does not empty the records, so the counts of one row would otherwise be added to the
    // next.
    openings = 0;
    kept.clear();
    notes.clear();
  }
}

// The part after the last `reopen` is empty but still counts as a part: the first opening keeps 0,
// the second is cancelled for want of steps, and the session answers false.
TEST_F(PropertiesSession, AReopenAtTheEndOpensOnceMoreWithNoStepsAndThatIsCancelled) {
  EXPECT_FALSE(run("pick 1002 0\nclick 1\nreopen\n"));
  EXPECT_EQ(openings, 2);
  EXPECT_EQ(kept, std::vector<int>{0});
  EXPECT_EQ(notes, std::vector<std::string>{"dialog \"Paper\": no step left, cancelled"});
}

TEST_F(PropertiesSession, AFailedStepStopsWithItsLineInTheWholeScriptAndKeepsNothingMore) {
  expect_failure("pick 1002 2\nclick 1\nreopen\n\npick 1002 \"Foil\"\nclick 1\nreopen\nclick 1\n",
                 "line 5: pick 1002 \"Foil\": there is no entry \"Foil\" in list 1002");
  EXPECT_EQ(openings, 2) << "no opening after the failure";
  EXPECT_EQ(kept, std::vector<int>{2}) << "the first OK was kept, nothing after";
}

TEST_F(PropertiesSession, AScriptThatCannotBeReadOpensNothing) {
  // The bad step stands in the second part, yet not even the first part opens, so the whole script
  // is read before any dialog is shown.
  expect_failure("click 1\nreopen\nwiggle 3\n", "line 3: there is no step 'wiggle'");
  EXPECT_EQ(openings, 0);
}

TEST_F(PropertiesSession, StepsLeftWhenTheDialogHasEndedAreAFailureAndTheOkIsNotKept) {
  expect_failure("click 1\n# after\npick 1002 1\nclick 1\n",
                 "line 3: pick 1002 1: no dialog was open for this step (the dialog ended with OK: the "
                 "advanced-definitions working copy is rewritten, the configuration is not saved)");
  kept.clear();
  // After a cancel the message ends without the addition in brackets that follows an OK.
  expect_failure("click 2\npick 1002 1\n", "line 2: pick 1002 1: no dialog was open for this step");
  EXPECT_TRUE(kept.empty());
}

// --show: each dialog (and message box) as it first shows, after its initialisation, in order with
// what `show` steps write.
TEST_F(PropertiesSession, ShowWritesEveryDialogAsItOpensInOrderWithShowSteps) {
  // Set after SetUp so that the dialog opens with entry 2 and the step shows entry 0, which tells
  // the two texts apart.
  paper = 2;
  EXPECT_TRUE(run("pick 1002 0\nshow\nclick 1032\nanswer cancel\nclick 1\n", true));
  const std::string opened = "window \"Paper\"\n  1002 COMBOBOX selection 2 entries [\"Bond\", \"Matte\", \"Gloss\"]";
  const std::string stepped = "window \"Paper\"\n  1002 COMBOBOX selection 0 entries";
  const auto at_open = written.find(opened), at_step = written.find(stepped),
             at_box = written.find("window \"Question\"");
  ASSERT_NE(at_open, std::string::npos) << written;
  ASSERT_NE(at_step, std::string::npos) << written;
  ASSERT_NE(at_box, std::string::npos) << written;
  EXPECT_LT(at_open, at_step);
  EXPECT_LT(at_step, at_box);
  EXPECT_EQ(written.find("Vendrak"), std::string::npos) << "the host window is not a dialog";

  // The first run ended with OK on entry 0, so this run opens with that entry, and its text must
  // not be mixed with the earlier one.
  written.clear();
  EXPECT_TRUE(run("show\nclick 1\n"));
  EXPECT_EQ(written.find("window \"Paper\""), written.rfind("window \"Paper\"")) << "without --show, the step only";
}

TEST_F(PropertiesSession, SnapshotsGoIntoTheFolderGiven) {
  kervo::test::Scratch_Dir dir("snapshots");
  EXPECT_TRUE(run("snapshot \"paper.png\"\nclick 1\n", false, dir.path().string()));
  // file_size throws when the file is missing, so this one line checks both that it exists and
  // that it has content.
  EXPECT_GT(std::filesystem::file_size(dir / "paper.png"), 100u);
}

}  // namespace
}  // namespace kervo::properties
