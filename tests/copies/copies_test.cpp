// Copies through "kervo.cpy" and the "Print Spool Status" window, run at the places where the picture
// output runs them: the spool set-up, the job's opening, the window, one chunk per row of the band
// loop, the job's closing, the replay and the clean-up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "kervo_resource.h"
#include "mfcdll1.h"
#include "own_resources.h"
#include "raster.h"
#include "rastercopies.h"
#include "test_support.h"
#include "win32_windows_stand_in.h"

namespace {

using namespace kervo::test;
namespace win = kervo::win32;

// A device whose plotter output is a byte string.
class Recording_Driver : public RASTER_Driver {
 public:
  int write_output(const void* data, int length) override {
    output.append(static_cast<const char*>(data), static_cast<size_t>(length));
    ++writes;
    // The hook runs after the append, so a test that looks at output from inside it already sees
    // the block just written.
    if (after_write) after_write();
    return 0;
  }
  std::string output;
  int writes = 0;
  std::function<void()> after_write;
};

// Holds copies of the window's texts and bars, so a test can examine them after the window has
// been destroyed. A template_id of 0 means that no window information was found.
struct Window_Seen {
  int template_id = 0;
  std::u16string title, item_1041, item_1042;
  std::vector<win::Progress_Info> bars;
};

std::u16string item_text(HWND dialog, int id) {
  // The buffer starts as zeros, so an item without text gives an empty string. A text longer than
  // 127 characters is cut there, which leaves room for the terminator.
  WCHAR buffer[128] = {};
  GetDlgItemTextW(dialog, id, buffer, 128);
  return buffer;
}

Window_Seen see(HWND dialog) {
  Window_Seen seen;
  auto info = win::window_info(dialog);
  if (!info) return seen;
  seen.template_id = info->template_id;
  seen.title = info->text;
  seen.item_1041 = item_text(dialog, 1041);
  seen.item_1042 = item_text(dialog, 1042);
  seen.bars = win::progress_bars(dialog);
  return seen;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The blocks the rendering library delivers: the job's opening, one band per two rows (a final
// single row has its own), the closing; sizes differ from band to band.
std::string band_block(int top) { return "band" + std::to_string(top) + std::string(7 + top * 13 % 41, 'a' + top % 26); }
// Both opening blocks are delivered before the first spool_close_chunk call, so together they form
// the first chunk of the spool.
const std::string opening_blocks[] = {"JOB-HEADER:settings", "PAGE-HEADER"};
const std::string closing_blocks[] = {"PAGE-END", "JOB-END"};

// Builds the expected bytes of one copy in the order in which run_picture delivers them. With 7
// rows the bands start at 0, 2, 4 and 6, the last covering a single row; with 20 rows they start
// at 0, 2 and so on up to 18.
std::string one_copy(int rows) {
  std::string copy = opening_blocks[0] + opening_blocks[1];
  for (int top = 0; top < rows; top += 2) copy += band_block(top);
  return copy + closing_blocks[0] + closing_blocks[1];
}

// The texts of the deliverable's language; English ones are also checked word for word.
const bool english = std::string(KERVO_TEST_LANGUAGE_FOLDER) == "en-US";

std::u16string spool_status_text(int index) {
  std::span<const char16_t* const> texts = own_text_table(u"SpoolStatusTexts");
  // An index past the end gives a visible marker text, so a short table fails the comparison
  // instead of being read out of bounds. Negative indexes are not caught.
  return index < static_cast<int>(texts.size()) ? texts[index] : u"<missing>";
}
std::u16string current_page_text() { return spool_status_text(1); }
std::u16string copies_title(int copies) {
  std::u16string title = spool_status_text(0);
  // The first table text must contain "%d". Without it find returns npos and replace throws
  // std::out_of_range, which ends the test with an exception.
  return title.replace(title.find(u"%d"), 2, u16(std::to_string(copies)));
}

// The id must belong to an existing dialog resource, because the result of the lookup is
// dereferenced without a check. The reference points into the resource data, so nothing is copied
// or freed here.
const RES_DIALOG& dialog_template(int id) {
  HMODULE res = get_resource_handle();
  return *static_cast<const RES_DIALOG*>(LockResource(LoadResource(res, FindResourceW(res, MAKEINTRESOURCEW(id), RT_DIALOG))));
}

class Copies : public ::testing::Test {
 protected:
  // Makes the scratch folder both the working folder and drive X:, so an empty output name and
  // "X:" lead to the same place. The 20 rows and 3 copies are defaults that a test may change
  // until it calls run_picture.
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    win::set_drive('X', dir_.path().string());
    device_.m_progress = &progress_;
    device_.m_raster_max_y = 20;
    device_.m_copies = 3;
    Active_Driver = &device_;
  }
  void TearDown() override {
    // The observer goes first because it captures this fixture: destroying a leftover window while
    // it is still set would call it again and overwrite closed_.
    win::set_window_observer(nullptr);
    for (HWND w : win::top_level_windows()) DestroyWindow(w);
    spool_cleanup();
    Active_Driver = nullptr;
    // Leaves the scratch folder before dir_ is destroyed, so that the process does not keep a
    // working folder that may be gone.
    EXPECT_EQ(chdir(old_cwd_), 0);
  }

  // What the write callback does with a block.
  void deliver(const std::string& block) {
    // Without an active driver the device gets nothing, but the block is still recorded below.
    // That is how PageWithoutDrawingSendsNothing ends with a full spool file and no device writes.
    if (Active_Driver) device_.write_output(block.data(), static_cast<int>(block.size()));
    spool_record(block.data(), static_cast<int>(block.size()));
  }

  // One picture of `rows` rows with the output name `name`.
  void run_picture(const char16_t* name) {
    // The destroying event is the last moment at which texts and bar positions can still be read.
    // Windows with template id 0 are passed over, so they cannot replace the snapshot of the
    // dialog.
    win::set_window_observer([this](win::Window_Event event, HWND w) {
      auto info = win::window_info(w);
      if (event == win::Window_Event::destroying && info && info->template_id) closed_ = see(w);
    });
    const int rows = device_.m_raster_max_y;
    // Must run before the window opens, because it can lower m_copies to 1, as it does for a named
    // output file or a folder that does not exist. The window then shows its single-copy form.
    spool_setup(device_, name);
    for (const std::string& block : opening_blocks) deliver(block);
    status_window_open(device_, name);
    auto top = win::top_level_windows();
    if (!top.empty()) opened_ = see(top.front());
    spool_close_chunk();
    bool cancelled = false;
    for (int i = 0; i < rows && !cancelled; ++i) {
      // The bars advance before the hook and the cancel check, so the row in which a cancel
      // arrives is still counted on the window.
      status_window_row();
      if (at_row) at_row(i);
      // Checked after the hook and before the band is delivered, so a cancel raised in at_row
      // takes effect in the same row and that row's band is not sent.
      if (progress_cancelled()) {
        spool_cancel(device_);
        cancelled = true;
        break;
      }
      // A band covers two rows and arrives with the second of them: row 1 delivers band 0, row 3
      // delivers band 2. The chunk is closed on even rows too, which keeps the number of chunks
      // tied to the number of rows and not to the number of bands.
      if (i % 2 == 1) deliver(band_block(i - 1));
      spool_close_chunk();
    }
    // With an odd row count the last row of the loop has an even index and delivers nothing. For 7
    // rows this step sends the band starting at row 6 and closes a further chunk for it.
    if (!cancelled && rows % 2 == 1) {
      deliver(band_block(rows - 1));
      spool_close_chunk();
    }
    // The closing blocks are sent after a cancel as well, so the job on the device is always ended
    // properly. They are left as the last, still open chunk when the replay starts.
    for (const std::string& block : closing_blocks) deliver(block);
    if (before_replay) before_replay();
    spool_replay(device_);
    // Counted before status_window_close, so a value of 0 shows that spool_replay has already
    // closed the window itself.
    windows_after_replay_ = win::top_level_windows().size();
    status_window_close();
    spool_cleanup();
  }

  bool progress_cancelled() { return progress_.status(MX_Progress::Query_Cancel) != 0; }
  fs::path spool_path() const { return dir_ / "kervo.cpy"; }
  // Finds a bar by its exact top coordinate and gives null if there is none. The pointer refers
  // into seen.bars and is valid only while that snapshot exists.
  const win::Progress_Info* bar_at(const Window_Seen& seen, int top) const {
    for (const auto& bar : seen.bars)
      if (bar.rect.top == top) return &bar;
    return nullptr;
  }

  Scratch_Dir dir_{"copies"};
  char old_cwd_[4096] = {};
  // Declared before device_, which keeps a pointer to it, so it is destroyed after the device.
  MX_Progress progress_;
  Recording_Driver device_;
  std::function<void(int)> at_row;
  std::function<void()> before_replay;
  std::optional<Window_Seen> opened_, closed_;
  // Starts at a value no test expects, so a picture that never reached the replay cannot pass for
  // one with no windows left.
  size_t windows_after_replay_ = 99;
};

// ---- where the output goes ----------------------------------------------------------------------

struct Device_Case {
  const char* label;
  const char16_t* name;
  const char* spool_folder;  // in the scratch folder
};

class CopiesToDevice : public Copies, public ::testing::WithParamInterface<Device_Case> {};

TEST_P(CopiesToDevice, ThreeIdenticalCopiesFromOneRenderingAndTheSpoolFileStays) {
  const Device_Case& c = GetParam();
  // The folder has to exist beforehand: the spool set-up does not create it, and a picture sent to
  // an absent folder falls back to one copy.
  fs::create_directories(dir_ / c.spool_folder);
  device_.m_raster_max_y = 7;  // a final single-row band
  run_picture(c.name);

  const std::string copy = one_copy(7);
  EXPECT_EQ(device_.output, copy + copy + copy);
  // Read after spool_cleanup has run, so this also shows that the clean-up leaves the file in
  // place.
  EXPECT_EQ(read_file(dir_ / c.spool_folder / "kervo.cpy"), copy) << "stays on disk after the picture";
  EXPECT_EQ(device_.m_copies, 3);
  EXPECT_EQ(windows_after_replay_, 0u);
}

// The label becomes the test's name, because gtest accepts only letters, digits and underscores
// there and the output names contain colons and slashes.
INSTANTIATE_TEST_SUITE_P(Names, CopiesToDevice,
                         ::testing::Values(Device_Case{"Empty", u"", "."},
                                           Device_Case{"FolderWithBackslash", u"X:\\spool\\", "spool"},
                                           Device_Case{"FolderWithSlash", u"X:/spool/", "spool"},
                                           Device_Case{"DriveOnly", u"X:", "."}),
                         [](const auto& info) { return std::string(info.param.label); });

class CopiesToFile : public Copies, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(CopiesToFile, NamedFileReceivesOneCopyWithoutSpoolFile) {
  fs::create_directories(dir_ / "out");
  run_picture(GetParam());
  EXPECT_EQ(device_.output, one_copy(20));
  EXPECT_EQ(device_.m_copies, 1);
  // Both likely places are checked, the working folder and the folder of the named file.
  EXPECT_FALSE(fs::exists(spool_path()));
  EXPECT_FALSE(fs::exists(dir_ / "out" / "kervo.cpy"));
  ASSERT_TRUE(opened_);
  EXPECT_EQ(opened_->template_id, 116);
  EXPECT_EQ(opened_->item_1041, current_page_text());
}

INSTANTIATE_TEST_SUITE_P(Names, CopiesToFile,
                         ::testing::Values(u"X:\\out\\plot.prn", u"plot", u"X:\\out\\.prn", u"X:\\out\\plot"));

// ---- the status window ------------------------------------------------------------------------

TEST_F(Copies, SeveralCopiesShowTheTitleAndTwoBars) {
  device_.m_raster_max_y = 200;
  run_picture(u"");
  ASSERT_TRUE(opened_);
  EXPECT_EQ(opened_->template_id, 112);
  EXPECT_EQ(opened_->title, copies_title(3));
  if (english) {
    EXPECT_EQ(u8(opened_->title), "Print Spool Status (3 Copies)");
  }
  EXPECT_EQ(opened_->item_1041, dialog_template(112).items[0].text) << "the template's own text stays";
  ASSERT_EQ(opened_->bars.size(), 2u);
  // Tops 25 and 75 tell the two bars apart only when there are several copies. With one copy the
  // rows bar itself stands at 25.
  const win::Progress_Info* copies = bar_at(*opened_, 25);
  const win::Progress_Info* rows = bar_at(*opened_, 75);
  ASSERT_TRUE(copies && rows);
  EXPECT_EQ(copies->rect.left, 15);
  EXPECT_EQ(copies->rect.right - copies->rect.left, 300);
  EXPECT_EQ(copies->rect.bottom - copies->rect.top, 20);
  EXPECT_EQ(copies->low, 0);
  EXPECT_EQ(copies->high, 100);
  EXPECT_EQ(copies->pos, 1) << "stepped once when the window opens";
  EXPECT_EQ(rows->rect.left, 15);
  EXPECT_EQ(rows->high, 200);
  EXPECT_EQ(rows->step, 1);

  // 200 rows a copy and a step every 6 rows: each copy moves the copies bar a third of the way.
  ASSERT_TRUE(closed_);
  ASSERT_EQ(closed_->bars.size(), 2u);
  // The interval is 200 x 3 / 100 = 6 rows, and 200 / 6 gives 33 whole steps per copy. With the
  // step made at opening the bar ends at 100, its upper limit.
  EXPECT_EQ(bar_at(*closed_, 25)->pos, 1 + 33 + 33 + 33);
  EXPECT_EQ(bar_at(*closed_, 75)->high, 201) << "the replay counts chunks: opening, 200 rows, closing";
}

TEST_F(Copies, OneCopyShowsCurrentPageAndOnlyTheRowsBar) {
  device_.m_copies = 1;
  run_picture(u"");
  ASSERT_TRUE(opened_);
  EXPECT_EQ(opened_->template_id, 112);
  EXPECT_EQ(opened_->title, dialog_template(112).caption);
  EXPECT_EQ(opened_->item_1041, current_page_text());
  EXPECT_EQ(opened_->item_1042, u"");
  ASSERT_EQ(opened_->bars.size(), 1u);
  EXPECT_EQ(opened_->bars[0].rect.top, 25);
  EXPECT_EQ(opened_->bars[0].high, 20);
  // The snapshot is taken before the first row, and unlike the copies bar the rows bar is not
  // stepped when the window opens.
  EXPECT_EQ(opened_->bars[0].pos, 0);
  EXPECT_EQ(device_.output, one_copy(20));
  EXPECT_FALSE(fs::exists(spool_path()));
}

TEST_F(Copies, PageWithoutDrawingSendsNothing) {
  Active_Driver = nullptr;
  run_picture(u"");
  ASSERT_TRUE(opened_);
  EXPECT_EQ(opened_->template_id, 117);
  EXPECT_EQ(device_.writes, 0) << "neither the first copy nor a replayed one";
  // Exactly one copy in the file also shows that the replay does not record its own blocks again.
  EXPECT_EQ(read_file(spool_path()), one_copy(20));
}

TEST_F(Copies, StatusWindowDrawnToPng) {
  device_.m_raster_max_y = 40;
  std::optional<win::Window_Picture> picture;
  at_row = [&](int row) {
    // Row 19 is the twentieth of 40, so the picture shows the rows bar about half full. The window
    // has to be drawn here because it no longer exists when run_picture returns.
    if (row == 19) picture = win::draw_window(win::top_level_windows().front());
  };
  run_picture(u"");
  ASSERT_TRUE(picture);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(picture->problems.empty()) << picture->problems.front();
  fs::create_directories(fs::path(KERVO_TEST_DIR) / "pictures");
  const fs::path png = fs::path(KERVO_TEST_DIR) / "pictures" / "copies_status_3_copies.png";
  std::string error;
  ASSERT_TRUE(win::write_png(*picture, png.string(), &error)) << error;
  EXPECT_GT(fs::file_size(png), 100u);
}

// The copies-step interval is rows x copies / 100 without overflow; a range above 65,535 wraps.
TEST_F(Copies, LargeRowsAndCopiesStepTheCopiesBarByTheirInterval) {
  // 70,050 x 40,000 is 2,802,000,000, more than a signed 32-bit integer can hold; divided by 100
  // it gives the interval of 28,020,000 used below.
  device_.m_raster_max_y = 70050;
  device_.m_copies = 40000;
  // The window is opened without spool_setup and run_picture, so the copy count stays at 40,000
  // and no picture data is produced.
  status_window_open(device_, u"");
  HWND dialog = win::top_level_windows().front();
  for (int i = 0; i < 70050; ++i) status_window_row();
  Window_Seen seen = see(dialog);
  ASSERT_EQ(seen.bars.size(), 2u);
  EXPECT_EQ(bar_at(seen, 25)->pos, 1) << "one interval is 28,020,000 rows";
  // The upper limit keeps only its low 16 bits: 70,050 - 65,536 = 4,514.
  EXPECT_EQ(bar_at(seen, 75)->high, 70050 - 65536);
  status_window_close();
  EXPECT_FALSE(IsWindow(dialog));
}

// ---- cancel -----------------------------------------------------------------------------------

TEST_F(Copies, CancelInTheBandLoopMakesNoReplay) {
  at_row = [&](int row) {
    // By row 6 the bands starting at 0, 2 and 4 have gone out with rows 1, 3 and 5. The next band
    // would follow with row 7 and is never delivered.
    if (row == 6) progress_.cancel();
  };
  run_picture(u"");
  EXPECT_EQ(device_.m_copies, 1);
  std::string expected = opening_blocks[0] + opening_blocks[1] + band_block(0) + band_block(2) + band_block(4) +
                         closing_blocks[0] + closing_blocks[1];
  EXPECT_EQ(device_.output, expected);
  EXPECT_EQ(windows_after_replay_, 0u) << "the window closes without a replay";
}

TEST_F(Copies, CancelInTheReplayOfCopyTwoSendsTheClosingChunkOnceMore) {
  const std::string copy = one_copy(20);
  // The place is recognised by the number of bytes sent, so the test does not depend on how many
  // writes the replay uses for the opening blocks.
  device_.after_write = [&] {
    // The second block of copy 2 is its first band.
    if (device_.output.size() == copy.size() + opening_blocks[0].size() + opening_blocks[1].size() +
                                     band_block(0).size())
      progress_.cancel();
  };
  run_picture(u"");
  // After the cancel the rest of copy 2 is skipped up to its closing chunk, and copy 3 is not
  // started.
  EXPECT_EQ(device_.output, copy + opening_blocks[0] + opening_blocks[1] + band_block(0) + closing_blocks[0] +
                                closing_blocks[1]);
  EXPECT_EQ(windows_after_replay_, 0u);
}

// ---- the spool file is the driver's own -------------------------------------------------------

TEST_F(Copies, PlantedLinkIsNotFollowed) {
  const fs::path target = dir_ / "precious.txt";
  std::ofstream(target) << "keep me";
  fs::create_symlink(target, spool_path());
  run_picture(u"");
  EXPECT_EQ(read_file(target), "keep me");
  // The link is neither replaced nor removed. The spool set-up gives up the file and the picture
  // goes out as a single copy.
  EXPECT_TRUE(fs::is_symlink(spool_path()));
  EXPECT_EQ(device_.output, one_copy(20)) << "no spool file, one copy";
  ASSERT_TRUE(opened_);
  EXPECT_EQ(opened_->item_1041, current_page_text());
}

TEST_F(Copies, SpoolFileThatCannotBeCreatedGivesOneCopy) {
  run_picture(u"X:\\missing\\folder\\");
  EXPECT_EQ(device_.output, one_copy(20));
  EXPECT_EQ(device_.m_copies, 1);
}

TEST_F(Copies, SpoolFileCutBeforeTheReplayGivesNoFurtherCopy) {
  // 30 bytes is exactly the length of the two opening blocks, 19 + 11. The first chunk could still
  // be read in full, so the shortfall has to be noticed before anything is sent.
  before_replay = [&] { fs::resize_file(spool_path(), 30); };
  run_picture(u"");
  EXPECT_EQ(device_.output, one_copy(20)) << "no partial copy";
}

TEST_F(Copies, SpoolFileReplacedBeforeTheReplayIsNotRead) {
  before_replay = [&] {
    fs::remove(spool_path());
    // The new file has the same length as the recorded copy, so a size check could not tell them
    // apart. Three correct copies are possible only if the replay reads through the file opened
    // earlier and not by its path.
    std::ofstream(spool_path()) << std::string(one_copy(20).size(), 'x');
  };
  run_picture(u"");
  const std::string copy = one_copy(20);
  EXPECT_EQ(device_.output, copy + copy + copy) << "the replay reads what the first copy wrote";
}

// A file-size limit makes a spool write fall short part-way through a block.
class CopiesShortSpoolWrite : public Copies {
 protected:
  void SetUp() override {
    Copies::SetUp();
    // The default action of SIGXFSZ ends the process. When it is ignored, a write beyond the limit
    // falls short or fails with an error, which is the case under test.
    old_signal_ = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit_), 0);
  }
  void TearDown() override {
    // The limit is lifted before the base class cleans up, so that nothing done there is still
    // subject to it.
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    signal(SIGXFSZ, old_signal_);
    Copies::TearDown();
  }
  void limit_files_to(rlim_t bytes) {
    rlimit limit = old_limit_;
    // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft one
    // again without special rights.
    limit.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  rlimit old_limit_{};
  sighandler_t old_signal_ = SIG_DFL;
};

TEST_F(CopiesShortSpoolWrite, OnlyWrittenBytesCountAndNoCopyIsReplayed) {
  // The limit is 30 + 5 = 35 bytes. The first band has 12 bytes, so only 5 of them fit and the
  // spool breaks off inside that block.
  const size_t limit = opening_blocks[0].size() + opening_blocks[1].size() + 5;
  limit_files_to(limit);
  run_picture(u"");
  // The limit holds for the whole process, so it is removed at once and not left in place until
  // TearDown.
  setrlimit(RLIMIT_FSIZE, &old_limit_);
  EXPECT_EQ(device_.output, one_copy(20)) << "the first copy is not affected";
  EXPECT_EQ(fs::file_size(spool_path()), limit);
}

}  // namespace
