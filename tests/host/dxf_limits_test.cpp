// The reader's limits from their other side: what is still read at a limit, and what a file's counts and
// lists cost in memory while it is read.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kervo_dxf/dxf_file.h"

namespace kervo::dxf {
namespace {

std::string entities(const std::string& body) { return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n"; }

// Knots clamped at both ends, then control points that zigzag from (0, 0) to (degree, 0).
std::string spline_groups(int degree, int knot_code, int point_code) {
  std::string text;
  for (int i = 0; i < 2 * (degree + 1); ++i) text += std::to_string(knot_code) + "\n" + (i <= degree ? "0" : "1") + "\n";
  for (int i = 0; i <= degree; ++i)
    text += std::to_string(point_code) + "\n" + std::to_string(i) + "\n" + std::to_string(point_code + 10) + "\n" +
            (i % 2 && i < degree ? "1" : "0") + "\n";
  return text;
}

std::string spline(int degree) {
  const std::string n = std::to_string(degree + 1);
  return "0\nSPLINE\n8\n0\n70\n8\n71\n" + std::to_string(degree) + "\n72\n" + std::to_string(2 * (degree + 1)) +
         "\n73\n" + n + "\n74\n0\n" + spline_groups(degree, 40, 10);
}

std::string hatch_spline_edge(int degree) {
  return "0\nHATCH\n8\n0\n10\n0\n20\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n1\n72\n4\n94\n" +
         std::to_string(degree) + "\n73\n0\n74\n0\n95\n" + std::to_string(2 * (degree + 1)) + "\n96\n" +
         std::to_string(degree + 1) + "\n" + spline_groups(degree, 40, 10) + "97\n0\n75\n1\n76\n1\n98\n0\n";
}

struct Degree_Case {
  const char* name;
  std::string entity;
};

class DxfSplineDegree : public testing::TestWithParam<Degree_Case> {};

// The highest degree a spline may have is read and flattened as a curve, not refused and not drawn as
// its control polygon.
TEST_P(DxfSplineDegree, OfTheLimitIsReadAsACurve) {
  const Drawing d = Dxf_File::parse(entities(GetParam().entity), "degree.dxf").drawing();
  ASSERT_EQ(d.polylines.size() + d.polygons.size(), 1u);
  const std::vector<Point>& points = d.polylines.empty() ? d.polygons[0].rings.at(0) : d.polylines[0].points;
  EXPECT_EQ(points.front(), (Point{0, 0}));
  EXPECT_NEAR(points.back().x, Dxf_File::max_spline_degree, 1e-9);
  // The control polygon's corners reach 1; the curve smooths them away.
  const auto highest = std::max_element(points.begin(), points.end(), [](Point a, Point b) { return a.y < b.y; });
  EXPECT_GT(highest->y, 0.1);
  EXPECT_LT(highest->y, 0.9);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DxfSplineDegree,
                         testing::Values(Degree_Case{"Spline", spline(Dxf_File::max_spline_degree)},
                                         Degree_Case{"HatchSplineEdge", hatch_spline_edge(Dxf_File::max_spline_degree)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The library makes an array of the vertices a LEADER declares, though a LEADER is never drawn: the
// count is charged at its own line.
TEST(DxfDeclaredCounts, ALeadersVertexCountIsChargedAtItsLine) {
  const std::string leader = "0\nLEADER\n8\n0\n76\n1000000\n10\n0\n20\n0\n";  // 76 at line 9
  try {
    Dxf_File::parse(entities(leader), "leader.dxf", 100'000);
    FAIL() << "no error";
  } catch (const Dxf_Error& e) {
    EXPECT_EQ(e.line(), 9u) << e.what();
    EXPECT_EQ(e.detail().rfind("the drawing's entities need more than the ", 0), 0u) << e.what();
  }
}

// What this process holds in memory now.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A block's entities grow without copying the ones read: a block of 2^19 + 1 POINTs, one past a
// doubling, takes about what is charged to the budget for it, not twice that. Read in a child of its
// own, whose peak is that reading's.
TEST(DxfMemory, ABlockOfHalfAMillionEntitiesTakesWhatIsChargedForIt) {
#ifdef KERVO_DXF_SKIP_MEMORY_PEAKS
  GTEST_SKIP() << "the sanitizer's own memory hides the reading's; the normal build runs it";
#endif
  const std::string head = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n";  // 12 lines
  const std::string tail = "0\nENDBLK\n0\nENDSEC\n0\nEOF\n";
  const std::string point = "0\nPOINT\n10\n1\n20\n2\n";  // 6 lines
  // What a POINT is charged, from where a budget of a megabyte refuses them.
  std::string few;
  for (int i = 0; i < 10'000; ++i) few += point;
  std::size_t refused_at = 0;
  try {
    Dxf_File::parse(head + few + tail, "few.dxf", 1 << 20);
  } catch (const Dxf_Error& e) {
    refused_at = e.line();
  }
  ASSERT_GT(refused_at, 12u);
  const double charged_each = double(1 << 20) / double((refused_at - 13) / 6 + 1);

  const std::size_t count = (1 << 19) + 1;
  const auto dir = std::filesystem::path(KERVO_TEST_DIR) / "scratch" / "dxf_block_memory";
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "block.dxf", std::ios::binary);
    out << head;
    for (std::size_t i = 0; i < count; ++i) out << point;
    out << tail;
  }
  int at_start[2];  // the child's resident memory before it reads
  ASSERT_EQ(pipe(at_start), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::size_t before = resident_bytes();
    int status = 0;
    try {
      Dxf_File::load(dir / "block.dxf");
    } catch (...) {
      status = 1;
    }
    (void)!write(at_start[1], &before, sizeof before);
    _exit(status);
  }
  close(at_start[1]);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  std::size_t before = 0;
  ASSERT_EQ(read(at_start[0], &before, sizeof before), ssize_t(sizeof before));
  close(at_start[0]);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the block was not read";

  const double charged = charged_each * count, peak = double(usage.ru_maxrss) * 1024;
  // Halfway between the charge and the twice that a copy on growing takes.
  EXPECT_LT(peak - double(before), 1.5 * charged)
      << "charged " << charged / 1e6 << " MB, the reading's peak " << (peak - double(before)) / 1e6 << " MB";
}

}  // namespace
}  // namespace kervo::dxf
