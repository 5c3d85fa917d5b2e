/*
 * Tests the printer data format from both ends: rows go through encode_row and back, records built
 * by Stream go through parse and Row_Reader, and write_png and the kervo-prn tool work on the same
 * small job. Stream accepts records in any order, so good and malformed data come from one
 * builder. For the picture tests, interposed_open and write stand between the writer and the
 * system. Both obey and fill the shared `calls`, which Files::SetUp clears, so a test states its
 * wishes there before write_png and reads the findings after it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string_view>

#include "interposed_open.h"
#include "kervo_prn.h"

namespace {
// Set by a test: what the system does with a picture's temporary file ("*.tmp").
struct Temporary_Calls {
  std::string victim;          // when set, a link to it, then a file of another, lie at the first two names tried
  std::string planted;         // the name of that file
  // Counts the names taken while victim is set: 1 after the link, 2 after the file; later
  // creations go through untouched.
  int planted_count = 0;
  int signal_inside_creation;  // raised from inside the call that creates it
  bool full_disk;              // every write into it fails
  int writes;
  mode_t access_while_written;  // what its mode grants group and others at any write
  mode_t mode_at_first_write;
  mode_t access_asked_at_creation;  // what its creation asked for group and others, whatever the umask
} calls;
}  // namespace

// Every open and write of the program, the picture writer's among them, passes through here.
int interposed_open(const char* path, int flags, mode_t mode) {
  const bool creates_temporary = (flags & O_CREAT) && std::string_view(path).ends_with(".tmp");
  // Gathered over every attempt, failed ones included, so one request that is too open still shows
  // at the end.
  if (creates_temporary) calls.access_asked_at_creation |= mode & 077;
  // Each obstacle is laid just before the open below goes out with the same path. With O_EXCL that
  // open fails with EEXIST and the writer has to choose another name; without it, the first open
  // would reach the victim through the link.
  if (creates_temporary && !calls.victim.empty() && calls.planted_count < 2) {
    if (calls.planted_count++ == 0) {
      (void)::symlink(calls.victim.c_str(), path);
    } else {
      calls.planted = path;
      // Raw system calls, so that laying the file does not come back into interposed_open or
      // write.
      const int other = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_EXCL, 0644));
      (void)::syscall(SYS_write, other, "another's", 9);
      ::close(other);
    }
  }
  const int descriptor = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
  // Raised once the file exists but before the caller has its descriptor: a program that ended
  // here would leave the file behind.
  if (descriptor >= 0 && creates_temporary && calls.signal_inside_creation) ::raise(calls.signal_inside_creation);
  return descriptor;
}

// Has the C library's name and linkage, so the program's calls to write bind to it. Descriptors
// that are no temporary file go straight to the system.
extern "C" ssize_t write(int descriptor, const void* bytes, size_t count) {
  struct stat info {};
  if (kervo::test::is_temporary(descriptor) && ::fstat(descriptor, &info) == 0) {
    // The mode is read afresh at each write: the first is kept whole, and the bits of group and
    // others are gathered over all, so a file open to others for a single write is noticed.
    if (calls.writes++ == 0) calls.mode_at_first_write = info.st_mode & 07777;
    calls.access_while_written |= info.st_mode & 077;
    if (calls.full_disk) {
      errno = ENOSPC;
      return -1;
    }
  }
  return ::syscall(SYS_write, descriptor, bytes, count);
}

namespace kervo::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---- Row compression ----

Bytes encode(const Bytes& cells) {
  Bytes out(prn::max_encoded_row(cells.size() / 4));  // exactly the promised room: overruns show
  out.resize(prn::encode_row(cells.data(), cells.size() / 4, out.data()));
  return out;
}

// The values keep their byte order in memory: on a little-endian machine 0x00FFFFFF becomes the
// bytes FF FF FF 00.
Bytes cells_of(const std::vector<uint32_t>& values) {
  Bytes cells(values.size() * 4);
  std::memcpy(cells.data(), values.data(), cells.size());
  return cells;
}

struct Row_Case {
  const char* name;
  std::vector<uint32_t> (*make)();
};
void PrintTo(const Row_Case& c, std::ostream* os) { *os << c.name; }


std::vector<uint32_t> pairs_and_singles() {  // the costliest pattern: runs of two between single cells
  std::vector<uint32_t> v;
  for (uint32_t k = 0; k < 300; ++k) v.insert(v.end(), {k * 3, k * 3, k * 3 + 1});
  return v;
}
// No two neighbours are equal, so none of the 501 cells can join a run.
std::vector<uint32_t> alternating() {
  std::vector<uint32_t> v;
  for (uint32_t k = 0; k < 501; ++k) v.push_back(k & 1 ? 0xFFFFFF : 0);
  return v;
}
// Eight cells, at 5, 9006 and on to 63012, break the row into runs of up to 9000, and the last
// cell differs too, so a single cell follows a long run at the very end.
std::vector<uint32_t> long_runs() {
  std::vector<uint32_t> v(70000, 0xFFFFFF);
  for (size_t k = 5; k < v.size(); k += 9001) v[k] = 0x123;
  v.back() = 7;
  return v;
}
// Lengths of 1 to 12 over four values, so neighbouring runs sometimes merge. The last run is not
// trimmed: the row ends with 5000 to 5011 cells.
std::vector<uint32_t> random_short_runs() {
  std::mt19937 random(3);
  std::vector<uint32_t> v;
  while (v.size() < 5000) v.insert(v.end(), random() % 12 + 1, random() % 4);
  return v;
}
std::vector<uint32_t> single_cell() { return {0xDEADBEEF}; }

class Row_Codec : public ::testing::TestWithParam<Row_Case> {};

TEST_P(Row_Codec, DecodesToTheSameCellsWithinTheRoomPromised) {
  Bytes cells = cells_of(GetParam().make());
  Bytes encoded = encode(cells);
  EXPECT_LE(encoded.size(), prn::max_encoded_row(cells.size() / 4));
  Bytes decoded(cells.size());
  // decode_row answers the bytes it consumed. That must match exactly, because a band holds its
  // rows end to end with no lengths between them, and a byte too many or too few would spoil the
  // next row.
  EXPECT_EQ(prn::decode_row(encoded.data(), encoded.size(), decoded.data(), cells.size() / 4), encoded.size());
  EXPECT_EQ(decoded, cells);
}

INSTANTIATE_TEST_SUITE_P(Rows, Row_Codec,
                         ::testing::Values(Row_Case{"PairsAndSingles", pairs_and_singles},
                                           Row_Case{"Alternating", alternating}, Row_Case{"LongRuns", long_runs},
                                           Row_Case{"RandomShortRuns", random_short_runs},
                                           Row_Case{"SingleCell", single_cell}),
                         [](const auto& info) { return info.param.name; });

TEST(Row_Codec_Size, BlankRowIsOneToken) {
  Bytes cells = cells_of(std::vector<uint32_t>(23700, 0x00FFFFFF));
  EXPECT_LE(encode(cells).size(), 8u);
}

// ---- Printer data built record by record ----

class Stream {
 public:
  // Each step appends to out_ and answers the stream for the next. None checks the order, so a
  // test can leave out or misplace a record and get data that is malformed in just that way.
  Stream& magic() {
    out_.append(prn::kMagic, sizeof prn::kMagic);
    return *this;
  }
  Stream& job(const prn::Job_Header& h = header()) {
    prn::append_job_header(out_, h);
    return *this;
  }
  Stream& page() {
    prn::append_page_header(out_, {14, 220});
    return *this;
  }
  // Only the first rows * width * 4 bytes of cells are read, so a case may pass kTwoRows for a
  // band of one row. Each row is encoded on its own, and the position from open_record goes back
  // to close_record once the payload is complete.
  Stream& band(int32_t top, int32_t rows, int32_t width, const Bytes& cells) {
    size_t start = prn::open_record(out_, prn::kTagBand);
    out_.append_i32(top);
    out_.append_i32(rows);
    out_.append_i32(width);
    for (int32_t r = 0; r < rows; ++r) {
      Bytes row(cells.begin() + r * width * 4, cells.begin() + (r + 1) * width * 4);
      Bytes e = encode(row);
      out_.append(e.data(), e.size());
    }
    prn::close_record(out_, start);
    return *this;
  }
  // The array reference accepts four letters and their terminator; a literal of another length
  // does not compile. The payload goes in as it is, neither checked nor encoded.
  Stream& record(const char (&tag)[5], const Bytes& payload) {
    size_t start = prn::open_record(out_, prn::make_tag(tag));
    out_.append(payload.data(), payload.size());
    prn::close_record(out_, start);
    return *this;
  }
  Stream& page_end(int32_t width, int32_t rows) {
    size_t start = prn::open_record(out_, prn::kTagPageEnd);
    out_.append_i32(width);
    out_.append_i32(rows);
    prn::close_record(out_, start);
    return *this;
  }
  Stream& job_end() { return record("JEND", {}); }
  Bytes bytes() const { return Bytes(out_.data(), out_.data() + out_.size()); }

  static prn::Job_Header header() {
    prn::Job_Header h;
    h.print_mode = 7;
    h.colour_mode = 101;
    h.paper_width = 8419;
    h.print_flags = 5;
    h.feed_offset = -70;
    h.job_name = "plan \"A\".vdk";
    h.user_name = "h\xc3\xa9l\xc3\xa8ne";
    return h;
  }

 private:
  prn::Byte_Buffer out_;
};

// Three rows of four cells: row y, cell x is (x, y, x + y, 0).
Bytes page_cells(int32_t width = 4, int32_t rows = 3) {
  Bytes cells;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < width; ++x) cells.insert(cells.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 0});
  return cells;
}

// first and count are rows of four bytes a cell: rows_of(cells, 2, 1) at width 4 gives bytes 32 to
// 47.
Bytes rows_of(const Bytes& cells, int32_t first, int32_t count, int32_t width = 4) {
  return Bytes(cells.begin() + first * width * 4, cells.begin() + (first + count) * width * 4);
}

// Three rows go out as bands of two and one, so both band heights are covered; the page end
// repeats width 4 and height 3.
Bytes good_job() {
  Bytes cells = page_cells();
  return Stream().magic().job().page().band(0, 2, 4, rows_of(cells, 0, 2)).band(2, 1, 4, rows_of(cells, 2, 1))
      .page_end(4, 3).job_end().bytes();
}

TEST(Printer_Data, GoodJobGivesHeaderAndRows) {
  Bytes data = good_job();
  std::vector<prn::Job> jobs = prn::parse(data);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].header.job_name, "plan \"A\".vdk");
  EXPECT_EQ(jobs[0].header.feed_offset, -70);
  EXPECT_EQ(jobs[0].page.width, 4);
  EXPECT_EQ(jobs[0].page.height, 3);
  Bytes cells = page_cells();
  prn::Row_Reader rows(data, jobs[0].page);
  for (int32_t y = 0; y < 3; ++y) {
    const uint8_t* row = rows.next();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Bytes(row, row + 16), rows_of(cells, y, 1));
  }
  EXPECT_EQ(rows.next(), nullptr);
}

TEST(Printer_Data, ReplayedCopiesFollowOneAnother) {
  Bytes one = good_job();
  Bytes two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(prn::parse(two).size(), 2u);
}

TEST(Printer_Data, JobWithoutPageIsWellFormed) {
  std::vector<prn::Job> jobs = prn::parse(Stream().magic().job().job_end().bytes());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_FALSE(jobs[0].has_page);
}

TEST(Printer_Data, HeaderJson) {
  // Fragments are looked for one by one, so the fields between them are free. Quotes in the name
  // must be escaped, UTF-8 bytes left alone, and the last fragment takes in the closing braces and
  // the newline.
  std::string json = prn::header_json(prn::parse(good_job()));
  for (const char* expected :
       {"{\"jobs\":1,\"print_mode\":7,\"colour_mode\":101,", "\"paper_width\":8419,", "\"feed_offset\":-70,",
        "\"bidirectional\":true,", "\"user_name\":\"h\xc3\xa9l\xc3\xa8ne\",", "\"job_name\":\"plan \\\"A\\\".vdk\",",
        "\"page\":{\"mode_code\":14,\"gamma\":220,\"width\":4,\"height\":3}}\n"})
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\nin " << json;
}

TEST(Printer_Data, EveryCutShortCopyIsRefused) {
  Bytes data = good_job();
  // Some of these lengths fall between two records: everything up to there is whole, and only the
  // missing end of the job can give the cut away.
  for (size_t n = 0; n < data.size(); ++n)
    EXPECT_THROW(prn::parse(std::span(data.data(), n)), prn::Format_Error) << n << " bytes";
}

struct Malformed_Case {
  const char* name;
  std::function<Bytes()> make;
  const char* message;
};
void PrintTo(const Malformed_Case& c, std::ostream* os) { *os << c.name; }


Bytes with_byte(Bytes data, size_t at, uint8_t value) {
  data.at(at) = value;
  return data;
}

const Bytes kCells = page_cells();
const Bytes kTwoRows = rows_of(kCells, 0, 2);

// Takes rows already encoded, so a case can break their tokens. With none, the payload ends after
// the three numbers, which is enough where those alone must be refused.
Bytes band_payload(int32_t top, int32_t rows, int32_t width, const Bytes& encoded_rows) {
  prn::Byte_Buffer p;
  for (int32_t v : {top, rows, width}) p.append_i32(v);
  if (!encoded_rows.empty()) p.append(encoded_rows.data(), encoded_rows.size());
  return Bytes(p.data(), p.data() + p.size());
}

// Each message is a part of the expected text, not the whole. A token in the hand-made rows is a
// count shifted left by one, with the low bit set for a run: 5 << 1 | 1 repeats one cell five
// times in a row of four, and 4 << 1 promises four separate cells, 16 bytes, where only four bytes
// follow. A token of 0 is refused even though the run of four after it would fill the row.
const Malformed_Case kMalformed[] = {
    {"Empty", [] { return Bytes{}; }, "no printer data"},
    {"BadSignature", [] { return with_byte(good_job(), 0, 'X'); }, "bad signature at byte 0"},
    {"Version", [] { return with_byte(good_job(), 16, 2); }, "unsupported printer data version 2"},
    {"NoJobHeader", [] { return Stream().magic().page().bytes(); }, "does not start with a JOBH record"},
    {"UnknownRecord", [] { return Stream().magic().job().record("XXXX", {}).bytes(); }, "unknown record XXXX"},
    {"BandOutsidePage", [] { return Stream().magic().job().band(0, 2, 4, kTwoRows).bytes(); }, "misplaced BAND"},
    {"SecondPage", [] { return Stream().magic().job().page().page_end(0, 0).page().bytes(); }, "misplaced PAGE"},
    {"JobEndsInsidePage", [] { return Stream().magic().job().page().band(0, 2, 4, kTwoRows).job_end().bytes(); },
     "misplaced JEND"},
    {"TopSkips", [] { return Stream().magic().job().page().band(0, 2, 4, kTwoRows).band(3, 1, 4, kTwoRows).bytes(); },
     "top 3 where row 2 was due"},
    {"WidthChanges",
     [] { return Stream().magic().job().page().band(0, 1, 4, kTwoRows).band(1, 1, 2, kTwoRows).bytes(); },
     "width 2 in a page of width 4"},
    {"ThreeRowBand", [] { return Stream().magic().job().page().record("BAND", band_payload(0, 3, 4, {})).bytes(); },
     "3 rows"},
    {"HugeWidth",
     [] { return Stream().magic().job().page().record("BAND", band_payload(0, 1, prn::kMaxRowCells + 1, {})).bytes(); },
     "width"},
    {"RunPastRowEnd",
     [] { return Stream().magic().job().page().record("BAND", band_payload(0, 1, 4, {5 << 1 | 1, 1, 2, 3, 0})).bytes(); },
     "malformed row 0"},
    {"EmptyToken",
     [] { return Stream().magic().job().page().record("BAND", band_payload(0, 1, 4, {0, 8 | 1, 1, 2, 3, 0})).bytes(); },
     "malformed row 0"},
    {"LiteralCutShort",
     [] { return Stream().magic().job().page().record("BAND", band_payload(0, 1, 4, {4 << 1, 1, 2, 3, 0})).bytes(); },
     "malformed row 0"},
    {"BytesAfterRows",
     [] { return Stream().magic().job().page().record("BAND", band_payload(0, 1, 4, {4 << 1 | 1, 1, 2, 3, 0, 9})).bytes(); },
     "bytes left after its rows"},
    {"PageEndDisagrees",
     [] { return Stream().magic().job().page().band(0, 2, 4, kTwoRows).page_end(4, 3).bytes(); }, "PEND"},
    {"TextTooLong",
     [] {
       Bytes d = Stream().magic().job().job_end().bytes();
       uint32_t huge = 5000;  // the first text's length
       // Skips the signature, the record header, the four bytes ahead of the header's numbers and
       // the numbers themselves, four bytes each. The length is overwritten in place and no text
       // is added, so it claims more than the record holds.
       std::memcpy(&d[sizeof prn::kMagic + prn::kRecordHeaderBytes + 4 + 4 * std::size(prn::kHeaderNumbers)], &huge, 4);
       return d;
     },
     "text of 5000 bytes"},
    {"RecordRunsPastEnd", [] { return with_byte(good_job(), 13, 0xFF); }, "runs past the end"},
};

class Malformed : public ::testing::TestWithParam<Malformed_Case> {};

TEST_P(Malformed, IsRefusedWithAClearMessage) {
  Bytes data = GetParam().make();
  try {
    prn::parse(data);
    ADD_FAILURE() << "accepted";
  } catch (const prn::Format_Error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Data, Malformed, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return info.param.name; });

// ---- PNG preview and the kervo-prn tool ----

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process number keep runs at the same time apart.
    dir_ = fs::path(KERVO_TEST_DIR) / "scratch" / (std::string("prn_") + info->name() + "_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // calls is shared by the whole program, so one test's wishes must not reach the next.
    calls = {};
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const Bytes& data) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return p;
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs kervo-prn through the shell; answers its exit status.
  int run(const std::string& arguments) {
    // The arguments go to the shell as they are: a caller quotes its own paths and may add a
    // redirection such as < file. The tool is a process of its own, out of reach of calls.
    std::string command = std::string("\"") + KERVO_HOST_DIR + "/kervo-prn\" " + arguments + " >\"" +
                          (dir_ / "out").string() + "\" 2>\"" + (dir_ / "err").string() + "\"";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out() const { return slurp(dir_ / "out"); }
  std::string err() const { return slurp(dir_ / "err"); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir_;
};

TEST_F(Files, PngShowsTheCells) {
  Bytes data = good_job();
  fs::path png = dir_ / "page.png";
  prn::write_png(data, png.string());
  png_image image{};
  // The version must be set before the file is opened, and the format after it, since opening
  // fills in the file's own. PNG_IMAGE_SIZE then comes to 4 * 3 * 3 = 36 bytes.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
  image.format = PNG_FORMAT_RGB;
  ASSERT_EQ(image.width, 4u);
  ASSERT_EQ(image.height, 3u);
  Bytes rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      const uint8_t* p = &rgb[(y * 4 + x) * 3];
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[1], y);
      EXPECT_EQ(p[2], x + y);
    }
}

TEST_F(Files, PngThatCannotBeWrittenIsAnError) {
  EXPECT_THROW(prn::write_png(good_job(), (dir_ / "missing" / "page.png").string()), std::runtime_error);
  // This data parses, but has no page to draw, so the refusal must leave no x.png behind.
  EXPECT_THROW(prn::write_png(Stream().magic().job().job_end().bytes(), (dir_ / "x.png").string()),
               prn::Format_Error);
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

// The picture goes to a file of its own, renamed over the name: a link there is replaced, not
// written through, nothing else beside it is taken, and a write that fails leaves no file behind.
TEST_F(Files, PngReplacesTheNameThroughAFileOfItsOwn) {
  const fs::path png = dir_ / "page.png", victim = dir_ / "victim";
  std::ofstream(victim) << "not a picture";
  // The link's target lends the picture neither its mode nor its owner: the picture is a new file.
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(victim.c_str(), 4321, 4322), 0);
  }
  fs::create_symlink(victim, png);
  // Under 022 a new file gets 0644, which tells it from the target's 0600. The mask belongs to the
  // whole process, so it is put back after the call.
  const mode_t mask = ::umask(022);
  prn::write_png(good_job(), png.string());
  ::umask(mask);
  EXPECT_FALSE(fs::is_symlink(png));
  EXPECT_EQ(slurp(victim), "not a picture");
  EXPECT_EQ(slurp(png).substr(1, 3), "PNG");
  struct stat picture {};
  ASSERT_EQ(::lstat(png.c_str(), &picture), 0);
  EXPECT_EQ(picture.st_mode & 07777, 0644u);
  EXPECT_EQ(picture.st_uid, ::geteuid());

  std::ofstream(dir_ / "page.png.part") << "the user's";
  static std::vector<std::string> noted;
  noted.clear();
  prn::write_png(good_job(), png.string(), [](const std::string& name) { noted.push_back(name); });
  ASSERT_EQ(noted.size(), 2u);
  const fs::path temporary = noted[0];
  EXPECT_EQ(temporary.parent_path(), png.parent_path());
  EXPECT_TRUE(temporary.filename().string().starts_with("page.png.") && noted[0].ends_with(".tmp")) << noted[0];
  EXPECT_EQ(noted[1], "");  // renamed: nothing left for a signal to remove
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(slurp(dir_ / "page.png.part"), "the user's");

  fs::remove(png);
  fs::create_directory(png);  // cannot be replaced by a file
  EXPECT_THROW(prn::write_png(good_job(), png.string()), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(png));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"page.png", "page.png.part", "victim"}));
}

// A picture replaced keeps its mode, and its owner and group where the user may set them, and is
// never readable by more than that while it is written.
TEST_F(Files, PngKeepsWhatThePictureItReplacesKept) {
  struct Case {
    mode_t mode;
    uid_t owner;  // root's unless set
    gid_t group;
  } const cases[] = {{0640, 0, 0}, {0600, 0, 0}, {0600, 4321, 4322}};
  const fs::path png = dir_ / "page.png";
  for (const Case& c : cases) {
    if (c.owner != 0 && ::geteuid() != 0) continue;  // giving files to other users takes root
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.owner));
    std::ofstream(png) << "old";
    ASSERT_EQ(::chmod(png.c_str(), c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(png.c_str(), c.owner, c.group), 0);
    }
    // Cleared for each case, as the mode bits gathered in the last one would otherwise remain.
    calls = {};
    const mode_t mask = ::umask(022);
    prn::write_png(good_job(), png.string());
    ::umask(mask);
    struct stat after {};
    ASSERT_EQ(::lstat(png.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (c.owner != 0) {
      EXPECT_EQ(after.st_uid, c.owner);
      EXPECT_EQ(after.st_gid, c.group);
    }
    EXPECT_GT(calls.writes, 0);
    // For 0640 the group's read bit, 040, may show at a write; any bit for others leaves a
    // remainder.
    EXPECT_EQ(calls.access_while_written & ~c.mode, 0u);
    // Created private, and given its mode before its first byte: each on its own.
    EXPECT_EQ(calls.access_asked_at_creation, 0u);
    EXPECT_EQ(calls.mode_at_first_write, c.mode);
    EXPECT_EQ(slurp(png).substr(1, 3), "PNG");
    fs::remove(png);
  }
}

// A set-user-ID picture keeps the bit that its writing cleared: what it keeps is given again after
// its last byte. Written as the picture's owner, who holds no right to keep the bit through a write.
TEST_F(Files, PngKeepsASetIdBitThatItsWritingCleared) {
  constexpr uid_t user = 4321;
  const fs::path png = dir_ / "page.png";
  std::ofstream(png) << "old";
  if (::geteuid() == 0) {
    // chown can clear a set-user-ID bit, so the mode is set after it. The directory is opened
    // because the child, as another user, creates and renames a file there.
    ASSERT_EQ(::chown(png.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  }
  ASSERT_EQ(::chmod(png.c_str(), 04755), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Groups go first: with the user changed, the right to change them is gone. Status 2 marks a
    // failed switch and 1 an exception; _exit keeps the child from running the parent's tests and
    // cleanup.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
                             ::setresuid(user, user, user) != 0))
      ::_exit(2);
    try {
      prn::write_png(good_job(), png.string());
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat after {};
  ASSERT_EQ(::lstat(png.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 04755u);
  EXPECT_EQ(slurp(png).substr(1, 3), "PNG");
}

// A full disk is told as the system tells it, and leaves the picture that was there as it was.
TEST_F(Files, PngOnAFullDiskSaysSoAndLeavesNothing) {
  const fs::path png = dir_ / "page.png";
  std::ofstream(png) << "old";
  calls.full_disk = true;
  try {
    prn::write_png(good_job(), png.string());
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + png.string() + ": No space left on device");
  }
  EXPECT_EQ(names(), std::vector<std::string>{"page.png"});
  EXPECT_EQ(slurp(png), "old");
}

// Nothing at a temporary name is written through: neither a link nor a file of another.
TEST_F(Files, PngIsWrittenOnlyToAFileItCreated) {
  const fs::path png = dir_ / "page.png";
  std::ofstream(dir_ / "victim") << "victim";
  // The first two names are now taken just before the writer's open, so the picture can come only
  // from a third attempt or later; planted_count shows that both obstacles were met.
  calls.victim = (dir_ / "victim").string();
  prn::write_png(good_job(), png.string());
  EXPECT_EQ(calls.planted_count, 2);
  EXPECT_EQ(slurp(dir_ / "victim"), "victim");
  EXPECT_EQ(slurp(calls.planted), "another's");
  EXPECT_EQ(slurp(png).substr(1, 3), "PNG");
}

// SIGINT or SIGTERM arriving while the temporary file is made waits until it is told to the
// program, which then removes it.
char noted_name[PATH_MAX];
// Keeps to calls allowed in a signal handler and to a plain array. The default action is restored
// before raising again, so the process ends by the signal and the parent can read its number.
void remove_noted(int signal_number) {
  if (noted_name[0]) ::unlink(noted_name);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

TEST_F(Files, PngTemporaryFileIsToldBeforeASignalCanEndTheProgram) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(signal_number, remove_noted);
      // Set only in the child's copy of calls. Were the signal delivered at once, noted_name would
      // still be empty and the file would stay; the empty directory below shows that it waited.
      calls.signal_inside_creation = signal_number;
      prn::write_png(good_job(), (dir_ / "page.png").string(), [](const std::string& name) {
        std::snprintf(noted_name, sizeof noted_name, "%s", name.c_str());
      });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(names(), std::vector<std::string>{});
  }
}

// A name near the longest a name may be is cut between characters for the temporary name.
TEST_F(Files, PngTemporaryNameIsCutBetweenCharacters) {
  // 241 bytes and seven two-byte characters make 255, the usual limit of a file name, so there is
  // no room for a suffix without a cut. Half a character left over would stand at byte 242, where
  // the dot is expected.
  std::string file(241, 'c');
  for (int i = 0; i < 7; ++i) file += "\u00e9";
  static std::vector<std::string> noted;
  noted.clear();
  prn::write_png(good_job(), (dir_ / file).string(), [](const std::string& name) { noted.push_back(name); });
  ASSERT_FALSE(noted.empty());
  EXPECT_EQ(fs::path(noted[0]).filename().string().substr(0, 242), std::string(241, 'c') + ".");
  EXPECT_EQ(names(), std::vector<std::string>{file});
}

TEST_F(Files, ToolPrintsHeaderAndWritesPng) {
  fs::path in = write("job.prn", good_job());
  ASSERT_EQ(run("--header --png \"" + (dir_ / "p.png").string() + "\" \"" + in.string() + "\""), 0) << err();
  EXPECT_EQ(out().rfind("{\"jobs\":1,", 0), 0u) << out();
  EXPECT_TRUE(fs::file_size(dir_ / "p.png") > 0);
  // Without a file name the tool reads standard input.
  ASSERT_EQ(run("--header < \"" + in.string() + "\""), 0) << err();
  EXPECT_NE(out().find("\"height\":3"), std::string::npos);
}

TEST_F(Files, ToolRefusesBrokenDataWithOneMessage) {
  Bytes cut = good_job();
  cut.resize(cut.size() - 3);
  fs::path in = write("cut.prn", cut);
  EXPECT_EQ(run("--header \"" + in.string() + "\""), 1);
  EXPECT_EQ(out(), "");
  std::string message = err();
  EXPECT_EQ(message.rfind("kervo-prn: " + in.string() + ": truncated printer data", 0), 0u) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
  EXPECT_EQ(run("--header \"" + (dir_ / "none.prn").string() + "\""), 1);
  EXPECT_NE(err().find("cannot open"), std::string::npos);
  // Wrong usage answers 2, apart from the 1 of data or files that fail.
  EXPECT_EQ(run("--no-such-option"), 2);
}

}  // namespace
}  // namespace kervo::test
