// The platform's plotter output and progress object as the device uses them: made by the class
// factory, writing to the file or device the host shoebox names, and their test switches.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "device_support.h"
#include "mx_plotter_device.h"

namespace {
using namespace kervo::test;

class Plotter_Output : public Device_Test {
 protected:
  void TearDown() override {
    // The sink is global, and the tests install lambdas that refer to their own local variables.
    // Left in place, it would let a later test write through references that no longer exist.
    kervo::plotcfg::set_device_sink(nullptr);
    Device_Test::TearDown();
  }
  // A definition whose host shoebox names `output`.
  std::unique_ptr<MX_Std_Plotter_Definition> definition_naming(const std::u16string& output) {
    // The shoeboxes below are locals whose addresses are passed on, while the returned definition
    // is used after they are gone; this relies on the setters copying them.
    auto definition = std::make_unique<MX_Std_Plotter_Definition>(handler);
    MX_Vendrak_Shoebox vendrak;
    vendrak.set_output_name(output);
    MX_Shoebox shoebox;
    shoebox.set_vendrak_shoebox(&vendrak);
    definition->set_shoebox(&shoebox);
    return definition;
  }
  MX_Smart_Pointer<MX_Plotter_IO> make_output() {
    MX_Std_Plotter_Class_Factory factory;
    return MX_Smart_Pointer<MX_Plotter_IO>(factory.MV_Create_Plotter_IO(handler));
  }
};

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
// so a missing file fails any comparison with real text.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Plotter_Output, FactoryMakesOneOutputPerCallOrNullWhenSwitched) {
  auto first = make_output();
  auto second = make_output();
  ASSERT_TRUE(first);
  EXPECT_NE(first.get(), second.get());
  // The number is how many calls still succeed before the failure: one passes, the next returns
  // null, and the one after works again because the switch is used up.
  kervo::plotcfg::fail_next_create("MV_Create_Plotter_IO", 1);
  EXPECT_TRUE(make_output());
  EXPECT_FALSE(make_output());
  EXPECT_TRUE(make_output());
}

TEST_F(Plotter_Output, FileTakesItsNameOnlyWhenTheOutputEndsWell) {
  Scratch_Dir dir("plotter_output");
  fs::path file = dir / "sheet.prn";
  auto output = make_output();
  auto definition = definition_naming(u16(file.string()));
  ASSERT_TRUE(output->initialize(definition.get()));
  definition.reset();  // the output keeps nothing of the definition
  ASSERT_TRUE(output->begin(nullptr));
  EXPECT_TRUE(output->is_ready());
  EXPECT_EQ(output->write("page", 4), 4);
  // Until end() the bytes are not visible under the final name, so nobody can pick up a
  // half-written sheet.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(output->end());
  EXPECT_EQ(contents(file), "page");

  // A job that never ends leaves the earlier file as it was.
  ASSERT_TRUE(output->begin(nullptr));
  output->write("half", 4);
  // Drops the output without end(). The folder must then hold just the earlier file, which shows
  // that the unfinished one was cleaned up.
  output.reset();
  EXPECT_EQ(contents(file), "page");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Each output writes a file of its own beside the name: two at once each end whole, and whatever
// lies at a name of the old fixed kind is neither written through nor removed.
TEST_F(Plotter_Output, TwoOutputsToOneNameAtOnceEachWriteTheirOwnFile) {
  Scratch_Dir dir("plotter_outputs");
  const fs::path file = dir / "sheet.prn";
  { std::ofstream(file.string() + ".part") << "the user's"; }
  auto first = make_output(), second = make_output();
  auto definition = definition_naming(u16(file.string()));
  ASSERT_TRUE(first->initialize(definition.get()));
  ASSERT_TRUE(second->initialize(definition.get()));
  ASSERT_TRUE(first->begin(nullptr));
  ASSERT_TRUE(second->begin(nullptr));
  // The two texts differ in content and length, so mixed or left-over bytes would show in the
  // result.
  EXPECT_EQ(first->write("first", 5), 5);
  EXPECT_EQ(second->write("second", 6), 6);
  EXPECT_TRUE(second->end());
  EXPECT_EQ(contents(file), "second");
  // The output that ends last takes the name: "first" replaces "second" although it began earlier.
  EXPECT_TRUE(first->end());
  EXPECT_EQ(contents(file), "first");
  EXPECT_EQ(contents(file.string() + ".part"), "the user's");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST_F(Plotter_Output, FileThatCannotBeOpenedIsReportedToTheHandler) {
  auto output = make_output();
  auto definition = definition_naming(u"/nonexistent/folder/sheet.prn");
  ASSERT_TRUE(output->initialize(definition.get()));
  // initialize() accepts the name without trying it; the failure comes only when begin() opens the
  // file.
  EXPECT_FALSE(output->begin(nullptr));
  EXPECT_FALSE(output->is_ready());
  ASSERT_EQ(handler->reports().size(), 1u);
  EXPECT_NE(handler->reports()[0].find("/nonexistent/folder/sheet.prn"), std::string::npos);
}

TEST_F(Plotter_Output, NameWithoutFileGoesToTheDeviceSinkWithItsSwitches) {
  std::string sink;
  kervo::plotcfg::set_device_sink([&](const void* data, size_t length) {
    sink.append(static_cast<const char*>(data), length);
    return static_cast<long long>(length);
  });
  auto output = make_output();
  // The path ends in its folder and holds no file name, which sends the output to the sink instead
  // of the disk.
  auto definition = definition_naming(u"c:\\");
  ASSERT_TRUE(output->initialize(definition.get()));
  ASSERT_TRUE(output->begin(nullptr));
  EXPECT_TRUE(output->is_ready());
  // The switch also acts on an output that has already begun, and turning it off makes the output
  // ready again.
  kervo::plotcfg::make_output_not_ready(true);
  EXPECT_FALSE(output->is_ready());
  kervo::plotcfg::make_output_not_ready(false);

  // Allows 6 bytes in all: the first write takes 4, the second the remaining 2 of its 4, the third
  // none. end() still succeeds, and bytes_written() counts what was taken, not what was offered.
  kervo::plotcfg::make_output_short_after(6);
  EXPECT_EQ(output->write("abcd", 4), 4);
  EXPECT_EQ(output->write("efgh", 4), 2);
  EXPECT_EQ(output->write("ijkl", 4), 0);
  EXPECT_TRUE(output->end());
  EXPECT_EQ(sink, "abcdef");
  EXPECT_EQ(output->bytes_written(), 6);
}

TEST_F(Plotter_Output, SinkAnsweringMoreOrLessThanItWasGivenCountsWhatItCouldHaveTaken) {
  long long answer = 0;
  // Captured by reference, so the test can change the sink's answer between writes.
  kervo::plotcfg::set_device_sink([&](const void*, size_t) { return answer; });
  auto output = make_output();
  // An empty name goes to the sink too.
  auto definition = definition_naming(u"");
  ASSERT_TRUE(output->initialize(definition.get()));
  ASSERT_TRUE(output->begin(nullptr));
  // The answer is held between 0 and the length offered: -5 counts as 0 and 100 as 4, so the total
  // is 4 and the caller can never be told of more bytes than it gave.
  answer = -5;
  EXPECT_EQ(output->write("abcd", 4), 0);
  answer = 100;
  EXPECT_EQ(output->write("abcd", 4), 4);
  EXPECT_EQ(output->bytes_written(), 4);
}

TEST_F(Plotter_Output, ProgressCancelsAfterTheGivenQueriesAndKeepsCancelling) {
  MX_Progress progress;
  // Two cancel queries pass before cancelling starts. The failure report before them uses up
  // neither, but it is counted by failures().
  kervo::plotcfg::make_cancel_after_queries(2);
  EXPECT_EQ(progress.status(MX_Progress::Report_Failure), 0);  // no cancel query
  EXPECT_EQ(progress.status(MX_Progress::Query_Cancel), 0);
  EXPECT_EQ(progress.status(MX_Progress::Query_Cancel), 0);
  EXPECT_NE(progress.status(MX_Progress::Query_Cancel), 0);
  EXPECT_NE(progress.status(MX_Progress::Query_Cancel), 0);
  // The count belongs to the switch, not to one progress object, so a new object is cancelled at
  // its first query until the faults are cleared.
  MX_Progress other;
  EXPECT_NE(other.status(MX_Progress::Query_Cancel), 0);
  EXPECT_EQ(progress.failures(), 1);

  kervo::plotcfg::clear_output_faults();
  MX_Progress fresh;
  EXPECT_EQ(fresh.status(MX_Progress::Query_Cancel), 0);
}

}  // namespace
