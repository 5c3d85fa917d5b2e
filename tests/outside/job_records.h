// A rendering-library job filled in by hand at the records' offsets, and the library opened by dlopen.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kervo::test {

template <typename T, size_t N>
void put(std::array<uint8_t, N>& record, size_t offset, T value) {
  if (offset + sizeof(T) > N) std::abort();  // a slip in a test's offsets, not a library fault
  std::memcpy(record.data() + offset, &value, sizeof(T));
}

// What the library delivered through the write callback.
struct Delivered {
  std::vector<uint8_t> bytes;
  size_t blocks = 0;
  size_t largest_block = 0;
};
inline Delivered delivered;

inline int collect_printer_data(void*, const uint8_t* data, int length) {
  delivered.bytes.insert(delivered.bytes.end(), data, data + length);
  ++delivered.blocks;
  delivered.largest_block = std::max(delivered.largest_block, static_cast<size_t>(length));
  return 1;
}

inline std::string drv_path(const std::string& name) { return std::string(KERVO_HOST_DIR) + "/drv\\" + name; }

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
  const char* path_list[2] = {nullptr, nullptr};

  Job_Records() {
    auto& js = job_settings;
    put<uint16_t>(js, 0x00, 8);
    const int32_t mode[] = {7, 101, 720, 720, 1440, 1440, 16838, 23811, 16670, 23643, 16670, 23643, 0, 84};
    for (size_t k = 0; k < std::size(mode); ++k) put<int32_t>(js, 0x04 + 4 * k, mode[k]);
    put<int32_t>(js, 0x3C, 332);
    put<int32_t>(js, 0x40, 1);
    put<int32_t>(js, 0x48, 5);
    put<int32_t>(js, 0x4C, static_cast<int32_t>(0x80000801u));
    put<int32_t>(js, 0x54, 256);
    put<int32_t>(js, 0x58, 257);
    put<uint16_t>(js, 0x5C, 0xFFFF);
    put<int32_t>(js, 0x68, 101);

    auto& ps = paper_settings;
    put<uint16_t>(ps, 0x00, 3);
    put<int32_t>(ps, 0x04, 1759);
    put<int32_t>(ps, 0x08, 1536);
    put<uint16_t>(ps, 0x0C, static_cast<uint16_t>(-70));
    put<uint16_t>(ps, 0x10, 5);
    put<uint16_t>(ps, 0x12, 84);
    put<uint16_t>(ps, 0x18, 30);
    put<uint16_t>(ps, 0x1A, 3);
    put<uint16_t>(ps, 0x20, 2);

    put<uint16_t>(job_identity, 0x00, 5);
    put<uint16_t>(page_settings, 0x00, 3);
    put<int32_t>(page_settings, 0x04, 14);
    put<int32_t>(page_settings, 0x0C, 3);
    put<int32_t>(page_settings, 0x28, 220);
    put<int32_t>(borderless_settings, 0x00, 0x20001);

    put<int32_t>(module_list, 0x18, 1);
    put(module_list, 0x20, &collect_printer_data);
    link();
  }

  // Points every pointer field at its current target; call again after changing a text or path.
  void link() {
    put<const void*>(job_settings, 0x88, paper_settings.data());
    put<const void*>(job_settings, 0x90, job_identity.data());
    put<const char*>(job_settings, 0xB8, library.c_str());
    const std::string* texts[] = {&user, &job, &computer, &driver, &os};
    const size_t offsets[] = {0x18, 0x28, 0x38, 0x50, 0x60};
    for (size_t k = 0; k < 5; ++k) {
      put<const char*>(job_identity, offsets[k], texts[k]->c_str());
      put<int32_t>(job_identity, offsets[k] + 8, static_cast<int32_t>(texts[k]->size()));
    }
    put<const char*>(module_list, 0x00, first.c_str());
    put<const char*>(module_list, 0x08, second.c_str());
    path_list[0] = fourth.c_str();
    put<const void*>(module_list, 0x10, path_list);
  }

  void set_borderless() { put<const void*>(job_settings, 0x70, borderless_settings.data()); }
};

// One band as the driver sends it.
struct Band {
  std::array<uint8_t, 16> header{};
  std::array<uint8_t, 16> buffer{};
  std::array<uint8_t, 16> rect{};
  std::array<uint8_t, 12> result{};

  Band(int32_t top, int32_t rows, int32_t width, const uint8_t* cells) {
    put<int32_t>(header, 0x08, width);
    put<int32_t>(header, 0x0C, rows);
    put<int32_t>(buffer, 0x00, width * 4);
    put<const void*>(buffer, 0x08, cells);
    const int32_t r[] = {0, top, width, top + rows};
    for (size_t k = 0; k < 4; ++k) put<int32_t>(rect, 4 * k, r[k]);
  }
};

class Rendering_Library {
 public:
  using Init_Job = int (*)(void**, const void*, const void*);
  using Init_Page = int (*)(void*, const void*);
  using Band_Out = int (*)(void*, const void*, const void*, const void*, const void*, void*);
  using Job_Call = int (*)(void*);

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
  ~Rendering_Library() {
    if (dl_) dlclose(dl_);
  }
  bool loaded() const {
    return dl_ && init_job && init_page && band_out_call && terminate_page && destroy_job && reset_job &&
           terminate_page_ex;
  }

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
