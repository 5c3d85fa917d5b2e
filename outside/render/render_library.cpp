// K_RBN4Q2.DLL: turns a job handed over in the driver's records into KERVO printer data.
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

#include "job.h"
#include "native_path.h"
#include "records.h"
#include "trace.h"

// C linkage keeps the names unmangled, and default visibility keeps them exported even when the
// build hides other symbols.
#define KERVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace kervo::render {
namespace {

// Result codes, as the driver knows them.
constexpr int kOk = 0;
constexpr int kCallOrder = -2;   // "API Call Procedure Violation"
// Also the answer when InitJob gets no place to store the handle.
constexpr int kMemory = -4;      // "Failed to write to memory."
constexpr int kBadHandle = -5;   // "Incorrect handle used."
constexpr int kFailure = -10;    // "An error has occurred. The cause cannot be identified."
constexpr int kSpooler = -15;    // "Spooler Error"

// Handles are these ids cast to pointers, never addresses. Ids start at 1 and are not reused, so a
// null handle or that of a destroyed job is simply not found.
struct Registry {
  std::mutex mutex;
  std::unordered_map<uint64_t, std::unique_ptr<Job>> jobs;
  uint64_t next_id = 1;
  int init_job_calls = 0;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The lock covers the lookup only. The pointer stays valid until forget_job, so calls on one
// handle must not overlap, DestroyJob above all.
Job* find_job(void* handle) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.jobs.find(reinterpret_cast<uint64_t>(handle));
  return it == r.jobs.end() ? nullptr : it->second.get();
}

void forget_job(uint64_t id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Erasing destroys the Job, which also stops and joins its helper thread.
  r.jobs.erase(id);
}

// Exceptions must not leave through the C entry points, so they become result codes here.
template <typename F>
int guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return kMemory;
  } catch (...) {
    return kFailure;
  }
}

bool path_exists(const char* path) {
  if (!path) return false;
  size_t n = strnlen(path, kPathBufferBytes);
  // Reaching the limit means that no NUL was found within 1024 bytes. The longest path accepted is
  // thus 1023 bytes.
  if (n == 0 || n == kPathBufferBytes) return false;
  struct stat st;
  return ::stat(native_path({path, n}).c_str(), &st) == 0;
}

// Each version is checked before any other field of its record is used, since the offsets hold for
// that version only. header_from_records relies on this check and follows the paper and identity
// pointers without testing them.
int check_job_records(const void* js, const void* ml) {
  using namespace job_settings;
  if (!js || !ml || u16_at(js, kVersion) != kExpectedVersion) return kFailure;
  const void* paper = ptr_at(js, kPaper);
  const void* identity = ptr_at(js, kIdentity);
  if (!paper || u16_at(paper, paper_settings::kVersion) != paper_settings::kExpectedVersion) return kFailure;
  if (!identity || u16_at(identity, job_identity::kVersion) != job_identity::kExpectedVersion) return kFailure;
  if (i32_at(ml, module_list::kCount) != module_list::kExpectedCount) return kFailure;
  if (!ptr_at(ml, module_list::kCallback)) return kSpooler;
  // The count was checked to be 1, so only list[0] is looked at.
  auto list = static_cast<const char* const*>(ptr_at(ml, module_list::kPathList));
  if (!list) return kFailure;
  for (const char* path : {text_at(js, kLibraryPath), text_at(ml, module_list::kFirstPath),
                           text_at(ml, module_list::kSecondPath), list[0]})
    if (!path_exists(path)) return kFailure;
  return kOk;
}

std::string identity_text(const void* identity, size_t offset) {
  const char* text = text_at(identity, offset);
  if (!text) return {};
  int32_t length = i32_at(identity, offset + job_identity::kLengthAfter);
  size_t limit = static_cast<size_t>(std::clamp<int32_t>(length, 0, prn::kMaxTextBytes));
  // The text ends at its NUL or at its stated length, whichever comes first: "report" with length
  // 20 gives 6 bytes, with length 3 "rep". A negative length gives an empty text. The upper limit
  // is the one the reader applies to texts.
  return std::string(text, strnlen(text, limit));
}

prn::Job_Header header_from_records(const void* js) {
  using namespace job_settings;
  prn::Job_Header h;
  h.print_mode = i32_at(js, kPrintMode);
  h.colour_mode = i32_at(js, kColourMode);
  h.colour_mode_2 = i32_at(js, kColourMode2);
  h.resolution_x = i32_at(js, kResolution);
  h.resolution_y = i32_at(js, kResolution + 4);
  h.output_resolution_x = i32_at(js, kResolution + 8);
  h.output_resolution_y = i32_at(js, kResolution + 12);
  int32_t* geometry[] = {&h.paper_width, &h.paper_length, &h.printable_width, &h.printable_length,
                         &h.area_width,  &h.area_length,  &h.offset,          &h.margin};
  // The list must follow the order of the fields in the record, 4 bytes apart from 0x1C: entry 2
  // is read at 0x24, the printable width.
  for (size_t k = 0; k < std::size(geometry); ++k) *geometry[k] = i32_at(js, kGeometry + 4 * k);
  h.media_type = i32_at(js, kMediaType);
  h.mode_source = i32_at(js, kModeSource);
  h.print_flags = i32_at(js, kPrintFlags);
  h.media_flags = i32_at(js, kMediaFlags);
  h.media_source = i32_at(js, kMediaSource);
  h.paper_code = i32_at(js, kPaperCode);
  // The pointer is optional. Without it both members keep the values a new Job_Header has.
  if (const void* borderless = ptr_at(js, kBorderless)) {
    h.borderless = 1;
    h.borderless_settings = i32_at(borderless, borderless_settings::kWord);
  }
  h.borderless_extension = i32_at(js, kBorderlessExtension);

  const void* paper = ptr_at(js, kPaper);
  h.paper_id = i32_at(paper, paper_settings::kPaperId);
  h.ink_density_scale = i32_at(paper, paper_settings::kInkDensity);
  // The cast restores the sign: 0xFFFE is -2, not 65534.
  h.feed_offset = static_cast<int16_t>(u16_at(paper, paper_settings::kFeedOffset));
  h.thickness = u16_at(paper, paper_settings::kThickness);
  h.suction = u16_at(paper, paper_settings::kSuction);
  h.drying_time = u16_at(paper, paper_settings::kDryingTime);
  h.platen_gap = u16_at(paper, paper_settings::kPlatenGap);
  h.roll_tension = u16_at(paper, paper_settings::kRollTension);

  const void* identity = ptr_at(js, kIdentity);
  h.user_name = identity_text(identity, job_identity::kUserName);
  h.job_name = identity_text(identity, job_identity::kJobName);
  h.computer_name = identity_text(identity, job_identity::kComputerName);
  h.driver_name = identity_text(identity, job_identity::kDriverName);
  h.os_text = identity_text(identity, job_identity::kOsText);
  return h;
}

int init_job(void** handle, const void* js, const void* ml, uint64_t& id) {
  if (!handle) return kMemory;
  *handle = nullptr;
  if (int result = check_job_records(js, ml)) return result;
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    // The number is spent even if the job then fails to start.
    id = r.next_id++;
  }
  auto job = std::make_unique<Job>(id, field_at<Write_Callback>(ml, module_list::kCallback));
  // Runs without the registry lock, so a write callback that calls back into the library does not
  // deadlock. The job is registered only after its header has gone out; if start throws, the job
  // is destroyed and the handle stays null.
  job->start(header_from_records(js));
  {
    std::lock_guard lock(r.mutex);
    r.jobs.emplace(id, std::move(job));
  }
  *handle = reinterpret_cast<void*>(id);
  return kOk;
}

int init_page(Job& job, const void* page) {
  // No step leads back to Started, so a second InitPage on the same job is refused.
  if (job.stage() != Job::Stage::Started) return kCallOrder;
  if (!page || u16_at(page, page_settings::kVersion) != page_settings::kExpectedVersion) return kFailure;
  job.begin_page({i32_at(page, page_settings::kModeCode), i32_at(page, page_settings::kGamma)});
  return kOk;
}

struct Band_View {
  int32_t rows;
  int32_t width;
  const uint8_t* cells;
  // Widening before the multiplication keeps the product from overflowing an int32_t.
  size_t bytes() const { return static_cast<size_t>(rows) * static_cast<size_t>(width) * 4; }
};

// The band's cells, when header and buffer describe a band that can be read.
std::optional<Band_View> band_view(const void* header, const void* buffer) {
  using namespace band;
  if (!header || !buffer) return std::nullopt;
  Band_View b{i32_at(header, kHeaderRows), i32_at(header, kHeaderWidth),
              static_cast<const uint8_t*>(ptr_at(buffer, kBufferCells))};
  if (b.rows < 1 || b.rows > 2 || b.width < 1 || b.width > prn::kMaxRowCells || !b.cells) return std::nullopt;
  // Rows must lie directly one after another: a width of 4096 needs exactly 16384 bytes a row,
  // since the encoder finds the second row by width alone.
  if (int64_t{i32_at(buffer, kBufferRowBytes)} != int64_t{b.width} * 4) return std::nullopt;
  return b;
}

int band_out(Job& job, const std::optional<Band_View>& band, const void* rect, const void* result) {
  using namespace band;
  if (job.stage() != Job::Stage::In_Page) return kCallOrder;
  if (!band || !rect || !result) return kFailure;
  // The page width is 0 until the first band has been sent, so that band may have any valid width.
  if (job.page_width() && band->width != job.page_width()) return kFailure;
  int32_t top = i32_at(rect, kRectTop);
  // The rectangle must continue the page without a gap. With 4 rows sent, a two-row band of width
  // 4096 needs 0, 4, 4096, 6. The bottom is compared in 64 bits so that the sum cannot overflow.
  if (i32_at(rect, kRectLeft) != 0 || top != job.next_top() || i32_at(rect, kRectRight) != band->width ||
      int64_t{i32_at(rect, kRectBottom)} != int64_t{top} + band->rows)
    return kFailure;
  job.send_band(band->rows, band->width, band->cells);
  return kOk;
}

int terminate_page(Job& job) {
  if (job.stage() != Job::Stage::In_Page) return kCallOrder;
  job.end_page();
  return kOk;
}

// Ends the current page wherever it stands, so the job can go on or end cleanly.
int reset_job(Job& job) {
  // After this the page counts as done, so DestroyJob can close the job with its end record.
  // Outside a page there is nothing to do.
  if (job.stage() == Job::Stage::In_Page) job.end_page();
  return kOk;
}

// The job ends whatever its state; one left inside a page is a call-order fault and sends nothing more.
int destroy_job(Job& job) {
  int result = kOk;
  if (job.stage() == Job::Stage::In_Page)
    result = kCallOrder;
  else
    job.end();
  // Destroys job, so the reference must not be used after this line; result is a local for that
  // reason.
  forget_job(job.id());
  return result;
}

// The common course of every call made with a job handle: handle, failure switch, then the work.
template <typename Act>
int job_call(Trace& trace, const char* name, Call call, void* handle, Act&& act) {
  trace.handle(reinterpret_cast<uint64_t>(handle));
  Job* job = find_job(handle);
  int result = kBadHandle;
  bool forced = false;
  if (job) {
    // The call is counted before the switch is asked, so forced calls advance the number too. A
    // forced result skips the work altogether: the stage stays as it was, and a forced DestroyJob
    // leaves the job registered. Calls with an unknown handle are not counted.
    std::optional<int> code = forced_result(name, job->count(call));
    forced = code.has_value();
    result = forced ? *code : guarded([&] { return act(*job); });
  }
  // act may have destroyed the job, so only the result is used from here on.
  trace.finish(result, forced);
  return result;
}

}  // namespace
}  // namespace kervo::render

using namespace kervo::render;

// The maker's entries take plain pointers; callers cast to exactly these types.
KERVO_EXPORT int InitJob(void** handle, void* job_settings, void* module_list) {
  Trace trace("InitJob");
  trace.record(kJobSettings, job_settings);
  trace.record(kModuleList, module_list);
  int number;
  {
    std::lock_guard lock(registry().mutex);
    // There is no job yet to keep this count, so it belongs to the registry and runs across all
    // jobs.
    number = ++registry().init_job_calls;
  }
  std::optional<int> forced = forced_result("InitJob", number);
  uint64_t id = 0;
  int result;
  if (forced) {
    // A forced result bypasses init_job, which would otherwise clear the handle.
    if (handle) *handle = nullptr;
    result = *forced;
  } else {
    result = guarded([&] { return init_job(handle, job_settings, module_list, id); });
  }
  // init_job sets the id before the job has started, so an id alone does not prove that a handle
  // was given out.
  if (id && result == kOk) trace.handle(id);
  trace.finish(result, forced.has_value());
  return result;
}

KERVO_EXPORT int InitPage(void* handle, void* page_settings) {
  Trace trace("InitPage");
  trace.record(kPageSettings, page_settings);
  return job_call(trace, "InitPage", Call::Init_Page, handle, [&](Job& job) { return init_page(job, page_settings); });
}

KERVO_EXPORT int BandOut(void* handle, void* header, void* buffer, void* reserved, void* rect, void* result) {
  Trace trace("BandOut");
  // Worked out before tracing so that the cell trace and band_out use the same checked view. If
  // the records describe no readable band, the trace gets null and 0 bytes and the cells are never
  // touched.
  std::optional<Band_View> band = band_view(header, buffer);
  trace.record(kBandHeader, header);
  trace.record(kBandBuffer, buffer);
  trace.pointer("reserved", reserved);
  trace.record(kBandRect, rect);
  trace.record(kBandResult, result);
  trace.cells(band ? band->cells : nullptr, band ? band->bytes() : 0);
  return job_call(trace, "BandOut", Call::Band_Out, handle, [&](Job& job) { return band_out(job, band, rect, result); });
}

KERVO_EXPORT int TerminatePage(void* handle) {
  Trace trace("TerminatePage");
  return job_call(trace, "TerminatePage", Call::Terminate_Page, handle, terminate_page);
}

// Once the work has run to its end the handle is gone, and a second call with it answers
// kBadHandle.
KERVO_EXPORT int DestroyJob(void* handle) {
  Trace trace("DestroyJob");
  return job_call(trace, "DestroyJob", Call::Destroy_Job, handle, destroy_job);
}

KERVO_EXPORT int ResetJob(void* handle) {
  Trace trace("ResetJob");
  return job_call(trace, "ResetJob", Call::Reset_Job, handle, reset_job);
}

// Does the same work as TerminatePage but has its own name and counter, so a result can be forced
// on either one separately.
KERVO_EXPORT int TerminatePageEx(void* handle) {
  Trace trace("TerminatePageEx");
  return job_call(trace, "TerminatePageEx", Call::Terminate_Page_Ex, handle, terminate_page);
}
