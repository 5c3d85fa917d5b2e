// An A0 page at 720 dpi is about 23,700 cells a row and 33,900 rows, sent two rows a call.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "job_records.h"
#include "kervo_prn_format.h"

namespace {

constexpr int32_t kWidth = 23700;
constexpr int32_t kBandsPerRun = 512;  // a slice of the page, enough to leave the caches

// The values double as benchmark arguments: DenseRange(Blank, Noise) runs 0, 1 and 2, and each is
// cast back to a Pattern. Blank must stay first and Noise last, or a pattern drops out of the
// runs.
enum Pattern { Blank, Drawing, Noise };

// A slice of page: blank, a line drawing (a few strokes a row), or noise.
std::vector<uint8_t> page_slice(Pattern pattern) {
  // Two rows a band: 512 bands make 1,024 rows of 94,800 bytes, about 97 MB.
  const size_t cells = size_t(kWidth) * 2 * kBandsPerRun;
  std::vector<uint32_t> v(cells, 0x00FFFFFF);
  // The fixed seed gives the same page in every run, so timings can be compared.
  std::mt19937 random(1);
  if (pattern == Noise)
    for (auto& c : v) c = random() & 0x00FFFFFF;
  if (pattern == Drawing)
    for (size_t row = 0; row < cells / kWidth; ++row)
      for (int stroke = 0; stroke < 12; ++stroke) {
        // A stroke has at most 32 cells and starts at 23,659 at the latest, so it ends by cell
        // 23,690 and never runs into the next row.
        size_t x = random() % (kWidth - 40);
        uint32_t colour = random() & 0x00FFFFFF;
        for (size_t k = 0; k < 3 + random() % 30; ++k) v[row * kWidth + x + k] = colour;
      }
  std::vector<uint8_t> bytes(cells * 4);
  std::memcpy(bytes.data(), v.data(), bytes.size());
  return bytes;
}

void BM_EncodeRow(benchmark::State& state) {
  std::vector<uint8_t> page = page_slice(static_cast<Pattern>(state.range(0)));
  // Allocated once, outside the timed loop, so that only the encoding is measured.
  std::vector<uint8_t> out(kervo::prn::max_encoded_row(kWidth));
  size_t rows = page.size() / (size_t(kWidth) * 4), row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kervo::prn::encode_row(&page[row * kWidth * 4], kWidth, out.data()));
    // Walks through all 1,024 rows and starts again, so that one cached row is not encoded over
    // and over.
    row = (row + 1) % rows;
  }
  // Counts the cells read, not the encoded bytes, so the rate compares directly with BM_Memcpy.
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * 4);
}
BENCHMARK(BM_EncodeRow)->ArgName("blank_drawing_noise")->DenseRange(Blank, Noise);

// Drops what it is handed, which keeps file and device time out of the measurement.
int discard(void*, const uint8_t*, int) { return 1; }

// The whole path the driver drives: BandOut with checks, compression and delivery in blocks.
void BM_BandOut(benchmark::State& state) {
  kervo::test::Rendering_Library library;
  if (!library.loaded()) {
    state.SkipWithError("K_RBN4Q2.DLL not loadable");
    return;
  }
  std::vector<uint8_t> page = page_slice(static_cast<Pattern>(state.range(0)));
  kervo::test::Job_Records records;
  // The callback has to be in the record before init_job is given it.
  kervo::test::put(records.module_list, 0x20, &discard);
  // One iteration is a whole job, so opening and closing the job and its page are timed along with
  // the bands.
  for (auto _ : state) {
    void* job = nullptr;
    library.init_job(&job, records.job_settings.data(), records.module_list.data());
    library.init_page(job, records.page_settings.data());
    for (int32_t b = 0; b < kBandsPerRun; ++b) {
      // Band b starts at row 2b: band 3 is rows 6 and 7, from byte 568,800 of the slice.
      kervo::test::Band band(2 * b, 2, kWidth, &page[size_t(b) * 2 * kWidth * 4]);
      if (library.band_out(job, band) != 0) state.SkipWithError("BandOut refused a band");
    }
    library.terminate_page(job);
    library.destroy_job(job);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_BandOut)->ArgName("blank_drawing_noise")->DenseRange(Blank, Noise)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> page = page_slice(Blank);
  std::vector<uint8_t> copy(page.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), page.data(), page.size());
    // Makes the compiler treat the copy as read, so it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
