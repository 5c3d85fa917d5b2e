// A picture with three copies to the device, through the picture output and the rendering library:
// one rendering pass, three identical copies, and the status window kept as a PNG.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "output_fixture.h"
#include "win32_windows_stand_in.h"

namespace {

using namespace kervo::test;
namespace win = kervo::win32;

// Prints one picture with three copies and checks that the library starts one job while the device
// receives the spooled bytes three times. The fixture works inside the scratch folder, where
// kervo.cpy is written, and goes back to the old folder before the base class cleans up. A window
// observer captures the status dialog during the run for the checks at the end.
class CopiesPlot : public Output_Fixture {
 protected:
  void SetUp() override {
    Output_Fixture::SetUp();
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(scratch_.path().c_str()), 0) << "an empty output name puts kervo.cpy in the current folder";
  }
  void TearDown() override {
    // The observer refers to local variables of the test body, which are gone by now, so it must
    // not be called again.
    win::set_window_observer(nullptr);
    EXPECT_EQ(chdir(old_cwd_), 0);
    Output_Fixture::TearDown();
  }
  char old_cwd_[4096] = {};
};

TEST_F(CopiesPlot, ThreeCopiesToTheDeviceFromOneRenderingPass) {
  std::optional<win::Window_Picture> picture;
  int dialog_id = 0;
  win::set_window_observer([&](win::Window_Event event, HWND w) {
    auto info = win::window_info(w);
    // The picture is taken on destruction, while the window can still be drawn. Windows without a
    // template are skipped, and a later dialog would replace an earlier one.
    if (event != win::Window_Event::destroying || !info || !info->template_id) return;
    dialog_id = info->template_id;
    picture = win::draw_window(w);
  });
  begin();
  device_.m_copies = 3;  // as the media configuration would ask
  draw32(3, 2, 0x00FFFFFF);
  draw32(4, 5, 0x000000FF);
  device_.end_picture();

  std::vector<std::string> names = calls();
  EXPECT_EQ(std::count(names.begin(), names.end(), "InitJob"), 1) << "one rendering pass";
  auto parsed = jobs();
  ASSERT_EQ(parsed.size(), 3u);
  std::ifstream in(scratch_ / "kervo.cpy", std::ios::binary);
  std::vector<uint8_t> spooled{std::istreambuf_iterator<char>(in), {}};
  // With an empty file the expected bytes below would be empty too, and the comparison would prove
  // nothing.
  ASSERT_FALSE(spooled.empty()) << "kervo.cpy stays";
  std::vector<uint8_t> three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), spooled.begin(), spooled.end());
  EXPECT_TRUE(sent_ == three) << "the device received the spooled copy three times";

  EXPECT_EQ(dialog_id, 112);
  ASSERT_TRUE(picture);
  // The streamed message is evaluated only on failure, so front() is never called on an empty
  // list.
  EXPECT_TRUE(picture->problems.empty()) << picture->problems.front();
  fs::create_directories(fs::path(KERVO_TEST_DIR) / "pictures");
  std::string error;
  EXPECT_TRUE(win::write_png(*picture, (fs::path(KERVO_TEST_DIR) / "pictures" / "copies_plot_status.png").string(),
                             &error))
      << error;
}

}  // namespace
