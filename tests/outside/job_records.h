// A rendering-library job filled in by hand by the library's own field names, and the library opened
// by dlopen.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "records.h"

namespace kervo::test {

// The library's own names of its record fields.
namespace js = kervo::render::job_settings;
namespace ps = kervo::render::paper_settings;
namespace ji = kervo::render::job_identity;
namespace ml = kervo::render::module_list;
namespace pg = kervo::render::page_settings;
namespace bs = kervo::render::borderless_settings;
namespace band = kervo::render::band;

// Builds rendering-library input without the device class and gives direct access to the library's
// entry points. Job_Records writes numbers, texts and pointers into raw byte arrays through put(),
// which copies a value to a byte offset and aborts if it would run past the end. Rendering_Library
// looks up the exports, and its band_out() passes on the arrays of a Band. Printer data comes back
// through collect_printer_data, the callback stored in the module list, and gathers in the global
// delivered.
template <typename T, size_t N>
void put(std::array<uint8_t, N>& record, size_t offset, T value) {
  if (offset + sizeof(T) > N) std::abort();  // a slip in a test's offsets, not a library fault
  // Copied as bytes, because the offset need not suit the alignment of T.
  std::memcpy(record.data() + offset, &value, sizeof(T));
}

// What the library delivered through the write callback.
struct Delivered {
  std::vector<uint8_t> bytes;
  size_t blocks = 0;
  size_t largest_block = 0;
};
// One object for the whole program, since the callback ignores its context argument. It grows over
// successive jobs until a test assigns a fresh one.
inline Delivered delivered;

inline int collect_printer_data(void*, const uint8_t* data, int length) {
  // Copied at once, so nothing here depends on the caller's buffer after the return. The length
  // must not be negative, as it forms the end of the range.
  delivered.bytes.insert(delivered.bytes.end(), data, data + length);
  ++delivered.blocks;
  delivered.largest_block = std::max(delivered.largest_block, static_cast<size_t>(length));
  return 1;
}

// The separator before the name is a backslash, which POSIX treats as an ordinary name character.
// Whatever opens this path must turn it into a slash to reach the file that Rendering_Library
// opens.
inline std::string drv_path(const std::string& name) { return std::string(KERVO_HOST_DIR) + "/drv\\" + name; }

// Owns the records and the texts they point to, so it must stay alive as long as the library reads
// them. A copied or moved object still points into the one it came from until link() is called on
// it.
struct Job_Records {
  std::array<uint8_t, 192> job_settings{};
  std::array<uint8_t, 40> paper_settings{};
  std::array<uint8_t, 144> job_identity{};
  std::array<uint8_t, 48> module_list{};
  std::array<uint8_t, 96> page_settings{};
  std::array<uint8_t, 12> borderless_settings{};
  std::string user = "h\xc3\xa9l\xc3\xa8ne";
  std::string job = "plan \"A\"\t2.vdk";
  std::string computer = "DRAFT-07";
  std::string driver = "KERVO MVX 1.00";
  std::string os = "WinNT.6.1";
  std::string library = drv_path("K_RBN4Q2.DLL");
  std::string first = drv_path("K_RBT8D1.DLL");
  std::string second = drv_path("K_RUPY3C.DLL");
  std::string fourth = drv_path("K_FZL5MV.DLL");
  // The second entry stays null and ends the list; link() sets only the first.
  const char* path_list[2] = {nullptr, nullptr};

  Job_Records() {
    // The sizes agree with each other: the printable width is the paper width less two margins,
    // 16838 - 2 * 84 = 16670, and the length likewise, 23811 - 168 = 23643.
    const std::pair<size_t, int32_t> job_fields[] = {
        {js::kPrintMode, 7},           {js::kColourMode, 101},         {js::kResolution, 720},
        {js::kResolutionY, 720},       {js::kOutputResolutionX, 1440}, {js::kOutputResolutionY, 1440},
        {js::kPaperWidth, 16838},      {js::kPaperLength, 23811},      {js::kPrintableWidth, 16670},
        {js::kPrintableLength, 23643}, {js::kAreaWidth, 16670},        {js::kAreaLength, 23643},
        {js::kOffset, 0},              {js::kMargin, 84},              {js::kMediaType, 332},
        {js::kModeSource, 1},          {js::kPrintFlags, 5},           {js::kMediaFlags, int32_t(0x80000801u)},
        {js::kMediaSource, 256},       {js::kPaperCode, 257},          {js::kColourMode2, 101},
    };
    put<uint16_t>(job_settings, js::kVersion, 8);
    for (auto [offset, value] : job_fields) put<int32_t>(job_settings, offset, value);
    put<uint16_t>(job_settings, js::kReserved5C, 0xFFFF);

    put<uint16_t>(paper_settings, ps::kVersion, 3);
    put<int32_t>(paper_settings, ps::kPaperId, 1759);
    put<int32_t>(paper_settings, ps::kInkDensity, 1536);
    // Stored as 65466, the 16-bit form of -70.
    put<uint16_t>(paper_settings, ps::kFeedOffset, static_cast<uint16_t>(-70));
    put<uint16_t>(paper_settings, ps::kThickness, 5);
    put<uint16_t>(paper_settings, ps::kSuction, 84);
    put<uint16_t>(paper_settings, ps::kDryingTime, 30);
    put<uint16_t>(paper_settings, ps::kPlatenGap, 3);
    put<uint16_t>(paper_settings, ps::kRollTension, 2);

    put<uint16_t>(job_identity, ji::kVersion, 5);
    put<uint16_t>(page_settings, pg::kVersion, 3);
    put<int32_t>(page_settings, pg::kModeCode, 14);
    put<int32_t>(page_settings, pg::kReserved0C, 3);
    put<int32_t>(page_settings, pg::kGamma, 220);
    put<int32_t>(borderless_settings, bs::kWord, 0x20001);

    put<int32_t>(module_list, ml::kCount, 1);
    put(module_list, ml::kCallback, &collect_printer_data);
    // The arrays and strings already exist here, as members are initialised before the constructor
    // body runs, so their addresses can be stored.
    link();
  }

  // Points every pointer field at its current target; call again after changing a text or path.
  void link() {
    put<const void*>(job_settings, js::kPaper, paper_settings.data());
    put<const void*>(job_settings, js::kIdentity, job_identity.data());
    put<const char*>(job_settings, js::kLibraryPath, library.c_str());
    const std::pair<size_t, const std::string*> texts[] = {
        {ji::kUserName, &user}, {ji::kJobName, &job}, {ji::kComputerName, &computer},
        {ji::kDriverName, &driver}, {ji::kOsText, &os}};
    for (auto [offset, text] : texts) {
      // Assigning to a string can move its characters and change its length, so both fields are
      // written together. The length is in bytes: the user name has six characters and a length of
      // 8.
      put<const char*>(job_identity, offset, text->c_str());
      put<int32_t>(job_identity, offset + ji::kLengthAfter, static_cast<int32_t>(text->size()));
    }
    put<const char*>(module_list, ml::kFirstPath, first.c_str());
    put<const char*>(module_list, ml::kSecondPath, second.c_str());
    path_list[0] = fourth.c_str();
    put<const void*>(module_list, ml::kPathList, path_list);
  }

  // Until this is called the pointer is null, as the job record starts zeroed. link() does not
  // refresh it, so a copy needs this call as well.
  void set_borderless() { put<const void*>(job_settings, js::kBorderless, borderless_settings.data()); }
};

// One band as the driver sends it.
struct Band {
  std::array<uint8_t, 16> header{};
  std::array<uint8_t, 16> buffer{};
  std::array<uint8_t, 16> rect{};
  std::array<uint8_t, 12> result{};

  // Describes rows of four-byte cells: a width of 16670 gives 66680 bytes a row. The bottom edge
  // is exclusive, so top 100 with 8 rows ends at 108. The cells are not copied and must stay valid
  // while the band is in use.
  Band(int32_t top, int32_t rows, int32_t width, const uint8_t* cells) {
    put<int32_t>(header, band::kHeaderWidth, width);
    put<int32_t>(header, band::kHeaderRows, rows);
    put<int32_t>(buffer, band::kBufferRowBytes, width * 4);
    put<const void*>(buffer, band::kBufferCells, cells);
    put<int32_t>(rect, band::kRectLeft, 0);
    put<int32_t>(rect, band::kRectTop, top);
    put<int32_t>(rect, band::kRectRight, width);
    put<int32_t>(rect, band::kRectBottom, top + rows);
  }
};

class Rendering_Library {
 public:
  using Init_Job = int (*)(void**, void*, void*);
  using Init_Page = int (*)(void*, void*);
  using Band_Out = int (*)(void*, void*, void*, void*, void*, void*);
  using Job_Call = int (*)(void*);

  // RTLD_NOW resolves the library's undefined symbols at once, so a missing one fails the open
  // here instead of a later call. On failure the function pointers keep their null defaults.
  Rendering_Library() : dl_(dlopen(KERVO_HOST_DIR "/drv/K_RBN4Q2.DLL", RTLD_NOW | RTLD_LOCAL)) {
    if (!dl_) return;
    init_job = reinterpret_cast<Init_Job>(dlsym(dl_, "InitJob"));
    init_page = reinterpret_cast<Init_Page>(dlsym(dl_, "InitPage"));
    band_out_call = reinterpret_cast<Band_Out>(dlsym(dl_, "BandOut"));
    terminate_page = reinterpret_cast<Job_Call>(dlsym(dl_, "TerminatePage"));
    destroy_job = reinterpret_cast<Job_Call>(dlsym(dl_, "DestroyJob"));
    reset_job = reinterpret_cast<Job_Call>(dlsym(dl_, "ResetJob"));
    terminate_page_ex = reinterpret_cast<Job_Call>(dlsym(dl_, "TerminatePageEx"));
  }
  // The function pointers are no longer valid after dlclose, so jobs must be finished before this
  // object goes.
  ~Rendering_Library() {
    if (dl_) dlclose(dl_);
  }
  // To be checked before calling through the pointers: one missing export leaves its pointer null
  // and makes this false.
  bool loaded() const {
    return dl_ && init_job && init_page && band_out_call && terminate_page && destroy_job && reset_job &&
           terminate_page_ex;
  }

  // The Band is not const because the library receives writable pointers to its arrays, result
  // among them. The fourth argument is passed as null.
  int band_out(void* job, Band& b) {
    return band_out_call(job, b.header.data(), b.buffer.data(), nullptr, b.rect.data(), b.result.data());
  }

  Init_Job init_job = nullptr;
  Init_Page init_page = nullptr;
  Band_Out band_out_call = nullptr;
  Job_Call terminate_page = nullptr, destroy_job = nullptr, reset_job = nullptr, terminate_page_ex = nullptr;

 private:
  void* dl_;
};

}  // namespace kervo::test
