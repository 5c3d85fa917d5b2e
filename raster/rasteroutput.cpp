// Begin and end of a picture: the page raster, the presence check of the rendering library, and
// the band output through it to the plotter output.
#include "rasteroutput.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <type_traits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "definition_parts.h"
#include "driver_error.h"
#include "own_resources.h"
#include "raster.h"
#include "rastercopies.h"
#include "rasterdraw.h"

bool Grey_Output = false;
bool Grey_Palette = false;

namespace {

constexpr char16_t where_begin[] = u"RASTER_Driver::begin_picture";
constexpr char16_t where_end[] = u"RASTER_Driver::end_picture";

// The device whose end_picture is running: the write callback's target.
RASTER_Driver* Output_Device = nullptr;

// Rows of the table "PrinterMessages": the result texts, then the presence-check message box.
enum { message_other_error = 5, message_not_installed = 6, message_caption = 7 };
constexpr int result_codes[] = {-2, -4, -5, -10, -15};

std::u16string printer_message(int index) {
  auto texts = own_text_table(u"PrinterMessages");
  return index < static_cast<int>(texts.size()) ? std::u16string(texts[index]) : std::u16string();
}

std::u16string library_path_wide(const char16_t* name) { return std::u16string(Maker_DLL_Folder) + name; }

[[noreturn]] void throw_begin_failure(RASTER_Driver& device, const std::u16string& detail) {
  device.m_raster.release();
  throw_mx_severe_error(102, where_begin, detail.c_str(), revision_raster);
}

int configured_depth_code(const MX_Plotter_Definition* definition) {
  auto rcm = rcm_configuration_of(definition);
  return rcm ? rcm->get_color_depth().get_depth_code() : 4;
}

int grey_of(int red, int green, int blue) { return std::min((30 * red + 59 * green + 11 * blue) / 100, 255); }

bool rgb_equals(const int32_t (&entry)[3], const RGB_Bytes& c) {
  return entry[0] == c.red && entry[1] == c.green && entry[2] == c.blue;
}

bool palette_equals(uint32_t color, const RGB_Bytes& c) {
  return ((color >> 16) & 0xFF) == c.red && ((color >> 8) & 0xFF) == c.green && (color & 0xFF) == c.blue;
}

static_assert(std::endian::native == std::endian::little, "cells are built as 32-bit words: red in the low byte");

uint32_t load_word(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

void store_word(uint8_t* p, uint32_t word) { std::memcpy(p, &word, 4); }

// Rows go in blocks of a constant number of pixels: -O2's vectoriser takes only loops it can
// finish without a scalar remainder, and the rest of a row is a second, plain loop.
using Block = std::integral_constant<int64_t, 16>;

// swap_black_white on a whole pixel, without branches.
inline uint32_t rgb32_cell(uint32_t pixel) {
  const uint32_t cell = pixel & 0xFFFFFFu;
  // cell + 1 is 1 for black and 1 << 24 for white, the only values with no bit in 0xFFFFFE.
  return cell ^ (((cell + 1) & 0xFFFFFEu) == 0 ? 0xFFFFFFu : 0u);
}

// Bits set where blue differs from green or green from red.
inline uint32_t colour_bits(uint32_t cell) { return (cell >> 8) ^ (cell & 0xFFFFu); }

// grey_of on a cell already swapped. Taken for every cell, with no test for colour: equal
// components give themselves back.
inline uint32_t grey_cell(uint32_t cell) {
  return static_cast<uint32_t>(grey_of(cell & 0xFF, (cell >> 8) & 0xFF, cell >> 16)) * 0x010101u;
}

// The grey pass is taken only for blocks with colour, rare in a line drawing; the count of
// coloured cells is a sum, the one reduction -O2 vectorises here.
template <bool grey, class Count>
void convert_rgb32_run(const uint8_t* __restrict pixels, Count count, uint8_t* __restrict cells) {
  uint32_t coloured = 0;
  for (int64_t x = 0; x < count; ++x) {
    const uint32_t cell = rgb32_cell(load_word(pixels + 4 * x));
    if constexpr (grey) coloured += colour_bits(cell) != 0;
    store_word(cells + 4 * x, cell);
  }
  if (coloured)
    for (int64_t x = 0; x < count; ++x) store_word(cells + 4 * x, grey_cell(rgb32_cell(load_word(pixels + 4 * x))));
}

template <bool grey>
void convert_rgb32_row(const uint8_t* pixels, int64_t count, uint8_t* cells) {
  int64_t x = 0;
  for (; x + Block() <= count; x += Block()) convert_rgb32_run<grey>(pixels + 4 * x, Block(), cells + 4 * x);
  convert_rgb32_run<grey>(pixels + 4 * x, count - x, cells + 4 * x);
}

void convert_index8_row(const uint8_t* __restrict pixels, int64_t count, uint8_t* __restrict cells) {
  // Built on every call: the palette may change between pictures.
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) {
    const int32_t* rgb = Palette_RGB_Table[i];
    table[i] = (rgb[0] & 0xFFu) | (rgb[1] & 0xFFu) << 8 | (rgb[2] & 0xFFu) << 16;
  }
  for (int64_t x = 0; x < count; ++x) store_word(cells + 4 * x, table[pixels[x]]);
}

// A set bit is black; the most significant bit comes first.
constexpr uint32_t bit_cell(unsigned byte, unsigned bit) { return byte & (0x80u >> bit) ? 0u : 0xFFFFFFu; }

// The eight cells of every byte.
constexpr auto byte_cells = [] {
  std::array<std::array<uint32_t, 8>, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte)
    for (unsigned bit = 0; bit < 8; ++bit) table[byte][bit] = bit_cell(byte, bit);
  return table;
}();

void convert_bit_row(const uint8_t* __restrict pixels, int64_t count, uint8_t* __restrict cells) {
  const int64_t whole = count / 8;
  for (int64_t x = 0; x < whole; ++x) std::memcpy(cells + 32 * x, byte_cells[pixels[x]].data(), 32);
  for (int64_t x = whole * 8; x < count; ++x) store_word(cells + 4 * x, bit_cell(pixels[x / 8], x % 8));
}

// The rendering library's exports that end_picture calls.
struct Rendering_Library {
  using Init_Job = int (*)(void** handle, void* job, void* modules);
  using Init_Page = int (*)(void* handle, void* page);
  using Band_Out = int (*)(void* handle, void* header, void* buffer, void* reserved, void* rect, void* result);
  using End_Call = int (*)(void* handle);

  HMODULE module = nullptr;
  Init_Job init_job = nullptr;
  Init_Page init_page = nullptr;
  Band_Out band_out = nullptr;
  End_Call terminate_page = nullptr;
  End_Call destroy_job = nullptr;

  // False when the library cannot be loaded or an export that is called is missing.
  bool load() {
    module = LoadLibraryW(library_path_wide(rendering_library_name).c_str());
    if (!module) return false;
    find(init_job, "InitJob");
    find(init_page, "InitPage");
    find(band_out, "BandOut");
    find(terminate_page, "TerminatePage");
    find(destroy_job, "DestroyJob");
    GetProcAddress(module, "ResetJob");
    GetProcAddress(module, "TerminatePageEx");
    return init_job && init_page && band_out && terminate_page && destroy_job;
  }
  template <class Function>
  void find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  void unload() {
    if (module) FreeLibrary(module);
    module = nullptr;
  }
};

// One band's records.
int send_band(Rendering_Library& library, void* job, uint8_t* cells, int32_t pixels, int32_t top, int32_t rows) {
  Band_Header header;
  Band_Buffer buffer;
  Band_Rect rect;
  Band_Result result;
  header.put(band_header::row_width, pixels);
  header.put(band_header::rows, rows);
  buffer.put(band_buffer::row_bytes, pixels * 4);
  buffer.put(band_buffer::cells, cells);
  rect.put(band_rect::left, 0);
  rect.put(band_rect::top, top);
  rect.put(band_rect::right, pixels);
  rect.put(band_rect::bottom, top + rows);
  return library.band_out(job, header.bytes, buffer.bytes, nullptr, rect.bytes, result.bytes);
}

}  // namespace

void printer_error_text(int code, std::u16string& text) {
  const int* found = std::find(std::begin(result_codes), std::end(result_codes), code);
  text = printer_message(static_cast<int>(found - std::begin(result_codes)));
}

int spool_write_callback(void*, const uint8_t* data, int length) {
  if (!data || length <= 0) return 1;
  if (Active_Driver && Output_Device) Output_Device->write_output(data, length);
  spool_record(data, length);
  return 1;
}

bool fetch_band_row(Pixa::RowReader& reader, Pixa::DataBuffer& row_data, int bits_per_pixel, bool grey,
                    int64_t pixels, uint8_t* cells) {
  if (reader.rowsAvailable() <= 0 || !reader.readRow(row_data)) return false;
  // Never more pixels than the row holds.
  const int64_t count = std::min<int64_t>(pixels, reader.rowWidth());
  if (bits_per_pixel == 24) {
    if (grey)
      convert_rgb32_row<true>(row_data.data(), count, cells);
    else
      convert_rgb32_row<false>(row_data.data(), count, cells);
  } else if (bits_per_pixel == 8) {
    convert_index8_row(row_data.data(), count, cells);
  } else {
    convert_bit_row(row_data.data(), count, cells);
  }
  return true;
}

bool RASTER_Driver::is_print_cancelled() { return cancel_reported(); }

int RASTER_Driver::write_output(const void* data, int length) {
  if (m_write_failed) return 0;
  if (m_plotter_io && m_plotter_io->write(data, length) == length) return 0;
  if (m_progress) m_progress->status(MX_Progress::Report_Failure);
  m_write_failed = 1;
  return 1;
}

// ---- begin_picture ----

namespace {

MX_Progress* host_progress(const MX_Plotter_Definition* definition) {
  MX_Vendrak_Shoebox* host = host_shoebox_of(definition);
  return host ? host->get_progress() : nullptr;
}

std::u16string host_output_name(const MX_Plotter_Definition* definition) {
  MX_Vendrak_Shoebox* host = host_shoebox_of(definition);
  return host ? host->get_output_name().str() : std::u16string();
}

void prepare_job_name(RASTER_Driver& device, const MX_Document_Info* info) {
  WCHAR drive[3] = {}, folder[256] = {}, name[256] = {}, extension[256] = {};
  const char16_t* path = info ? info->get_drawing_path().c_str() : u"";
  if (_wsplitpath_s(path, drive, 3, folder, 256, name, 256, extension, 256) != 0) name[0] = 0;
  char text[record_text_size + 8];
  to_8bit(name, text, record_text_size);
  std::strcat(text, ".vdk");
  if (std::strlen(text) > 96) text[96] = '\0';
  std::strcpy(Job_Name_Text, utf8_cut(device, text, 96));
}

// Palette_RGB_Table for a palette page, and the page raster's 256 colours.
void prepare_palette_page(RASTER_Driver& device, bool grey, Pixa::RgbColor (&colors)[256]) {
  const Custom_Settings& s = device.m_settings;
  for (int i = 0; i < 256; ++i) {
    const uint32_t color = device.m_palette.entry(i);
    const int red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
    colors[i] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue), 255};
    int32_t (&entry)[3] = Palette_RGB_Table[i];
    if (grey) {
      const int g = (red == green && green == blue) ? red : grey_of(red, green, blue);
      entry[0] = entry[1] = entry[2] = g;
      continue;
    }
    bool keep = false;
    if (s.change_color && !s.draw_to_black)
      for (int k = 0; k < 3; ++k) keep = keep || (s.convert[k] && palette_equals(color, s.compare[k]));
    if (!keep) {
      entry[0] = red;
      entry[1] = green;
      entry[2] = blue;
    }
  }
  if (grey) Grey_Palette = true;
}

// The compare, swap and black indices that the 8-bit image action applies.
void prepare_substitution_indices(RASTER_Driver& device) {
  const Custom_Settings& s = device.m_settings;
  std::fill(std::begin(device.m_compare_index), std::end(device.m_compare_index), -1);
  if (device.m_color_system != MX_Palette_Color_System || !s.change_color) return;
  if (s.draw_to_black) {
    device.m_black_index = 1;
    for (int i = 0; i < 256; ++i)
      if (rgb_equals(Palette_RGB_Table[i], RGB_Bytes{0, 0, 0})) {
        device.m_black_index = i;
        break;
      }
    return;
  }
  std::fill(std::begin(device.m_swap_index), std::end(device.m_swap_index), -1);
  for (int k = 0; k < 3; ++k) {
    if (!s.convert[k]) continue;
    int compare = -1;
    for (int i = 0; i < 256 && compare < 0; ++i)
      if (palette_equals(device.m_palette.entry(i), s.compare[k])) compare = i;
    device.m_compare_index[k] = compare;
    if (compare < 0) continue;
    int swap = -1;
    for (int i = 0; i < 256 && swap < 0; ++i)
      if (rgb_equals(Palette_RGB_Table[i], s.swap[k])) swap = i;
    if (swap < 0) {
      Palette_RGB_Table[compare][0] = s.swap[k].red;
      Palette_RGB_Table[compare][1] = s.swap[k].green;
      Palette_RGB_Table[compare][2] = s.swap[k].blue;
      swap = compare;
    }
    device.m_swap_index[k] = swap;
  }
}

void check_page_raster(RASTER_Driver& device) {
  const Raster_Buffer& raster = device.m_raster;
  if (!raster.image) throw_begin_failure(device, resource_text(107));
  if (!raster.image->isValid()) throw_begin_failure(device, resource_text(108));
  if (!raster.context) throw_begin_failure(device, resource_text(109));
}

void check_rendering_library_present(RASTER_Driver& device) {
  HMODULE library = LoadLibraryW(library_path_wide(rendering_library_name).c_str());
  if (library) {
    FreeLibrary(library);
    return;
  }
  MessageBoxW(nullptr, printer_message(message_not_installed).c_str(), printer_message(message_caption).c_str(),
              MB_OK | MB_ICONERROR);
  throw_begin_failure(device, u"");
}

}  // namespace

void RASTER_Driver::begin_picture(const MX_Document_Info* info) {
  m_progress = host_progress(own_definition());
  Active_Driver = nullptr;
  prepare_job_name(*this, info);
  Grey_Output = false;
  Grey_Palette = false;

  const int width = m_raster_max_x + 1, height = m_raster_max_y + 1;
  Pixa::RgbColor colors[256];
  switch (m_color_system) {
    case MX_True_Color_System:
      Grey_Output = configured_depth_code(own_definition()) < 0;
      break;
    case MX_Bitonal_Color_System:
      break;
    case MX_Palette_Color_System:
      prepare_palette_page(*this, configured_depth_code(own_definition()) < 0, colors);
      break;
    default:
      throw_mx_severe_error(102, where_begin, resource_text(116).c_str(), revision_raster);
  }
  raster_draw::advance_strip_stamp(m_strip_stamp);
  if (m_color_system == MX_Palette_Color_System)
    m_raster.create_with_palette(width, height, colors);
  else
    m_raster.create(width, height,
                    m_color_system == MX_True_Color_System ? Raster_Buffer::kind_32bit : Raster_Buffer::kind_1bit,
                    m_pixel_data_type);
  check_page_raster(*this);
  check_rendering_library_present(*this);

  m_write_failed = 0;
  if (m_plotter_io) m_plotter_io->begin(info);
  determine_media_source();
  determine_media_size_index();
  determine_color_output();
  determine_copy_count();
  const bool color = m_color_output != 0;
  m_page_paper_kind[0] = color ? m_settings.paper_kind_mk_color : m_settings.paper_kind_mk_mono;
  m_page_paper_kind[1] = color ? m_settings.paper_kind_pk_color : m_settings.paper_kind_pk_mono;
  prepare_substitution_indices(*this);
}

// ---- end_picture ----

namespace {

// Reads and converts the page's rows on a thread of its own, a few bands ahead of the rendering
// library, which compresses the band before them meanwhile. A band is two rows side by side in
// one slot, as the library takes them; a slot is filled again once its band has gone.
class Band_Prefetch {
 public:
  Band_Prefetch(Pixa::RowReader& reader, int bits_per_pixel, bool grey, int64_t pixels, int64_t rows)
      : m_row_bytes(static_cast<size_t>(pixels) * 4), m_rows(rows), m_memory(slots * 2 * m_row_bytes, 0) {
    m_thread = std::thread([this, &reader, bits_per_pixel, grey, pixels] { fill(reader, bits_per_pixel, grey, pixels); });
  }
  ~Band_Prefetch() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  Band_Prefetch(const Band_Prefetch&) = delete;
  Band_Prefetch& operator=(const Band_Prefetch&) = delete;

  // Row i's cells, the row before it just in front when i is odd; null when it could not be read.
  uint8_t* row(int64_t i) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_read <= i && !m_failed) {
      m_consumer_waits = true;
      m_changed.wait(lock, [&] { return m_read > i || m_failed; });
      m_consumer_waits = false;
    }
    return m_read > i ? cells_of(i) : nullptr;
  }
  // The band of row i has gone: its slot may take new rows.
  void band_sent(int64_t i) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bands_sent = i / 2 + 1;
    if (m_producer_waits) m_changed.notify_all();
  }

 private:
  static constexpr int64_t slots = 8;

  uint8_t* cells_of(int64_t i) { return m_memory.data() + ((i / 2) % slots * 2 + i % 2) * m_row_bytes; }

  void fill(Pixa::RowReader& reader, int bits_per_pixel, bool grey, int64_t pixels) {
    Pixa::DataBuffer row_data(static_cast<size_t>(reader.rowWidth()) * 4);
    for (int64_t i = 0; i < m_rows; ++i) {
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_stop && i / 2 >= m_bands_sent + slots) {
          m_producer_waits = true;
          m_changed.wait(lock, [&] { return m_stop || i / 2 < m_bands_sent + slots; });
          m_producer_waits = false;
        }
        if (m_stop) return;
      }
      const bool read = fetch_band_row(reader, row_data, bits_per_pixel, grey, pixels, cells_of(i));
      {
        // Waking the other side only when it waits keeps the hand-over of a row cheap.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (read)
          m_read = i + 1;
        else
          m_failed = true;
        if (m_consumer_waits) m_changed.notify_all();
      }
      if (!read) return;
    }
  }

  const size_t m_row_bytes;
  const int64_t m_rows;
  std::vector<uint8_t> m_memory;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int64_t m_read = 0;        // rows ready
  int64_t m_bands_sent = 0;  // bands whose slots are free again
  bool m_failed = false;
  bool m_stop = false;
  bool m_consumer_waits = false;
  bool m_producer_waits = false;
  std::thread m_thread;
};

// One picture's run through the rendering library, with what it holds until the end.
class Band_Output {
 public:
  explicit Band_Output(RASTER_Driver& device) : d(device) {}
  ~Band_Output() { Output_Device = nullptr; }

  void run(Pixa::RowReader& reader, const std::u16string& output_name);

 private:
  [[noreturn]] void fail(int code, bool status_window);
  [[noreturn]] void fail_before_library();
  void release();
  template <class Fill>
  void filled(Fill fill);
  void records();
  void band_loop(Pixa::RowReader& reader);

  RASTER_Driver& d;
  Rendering_Library library;
  Job_Settings job;
  Paper_Settings paper;
  Job_Identity identity;
  Module_List modules;
  Page_Settings page;
  Borderless_Settings borderless;
  void* handle = nullptr;
  bool job_open = false;
  bool page_open = false;
  int bits_per_pixel = 24;
  int64_t pixels = 0;
  std::unique_ptr<Band_Prefetch> prefetch;
};

void Band_Output::fail_before_library() {
  d.m_raster.release();
  spool_cleanup();
  d.m_progress = nullptr;
  d.m_plotter_io->end();
  library.unload();
  throw_mx_error(104, where_end, rendering_library_name, revision_raster);
}

// A job the library has begun is still ended there, its further output dropped.
void Band_Output::release() {
  prefetch.reset();  // it reads the page raster, released below
  Output_Device = nullptr;
  spool_cleanup();
  if (page_open) library.terminate_page(handle);
  if (job_open) library.destroy_job(handle);
  d.m_progress = nullptr;
  d.m_plotter_io->end();
  library.unload();
  d.m_raster.release();
}

// A record that cannot be filled ends the run as a failing library call does.
template <class Fill>
void Band_Output::filled(Fill fill) {
  try {
    fill();
  } catch (...) {
    release();
    throw;
  }
}

void Band_Output::fail(int code, bool status_window) {
  release();
  if (status_window) status_window_close();
  std::u16string text;
  printer_error_text(code, text);
  throw_mx_error(104, where_end, text.c_str(), revision_raster);
}

void Band_Output::records() {
  d.fill_job_settings(job);
  d.fill_paper_settings(paper);
  d.fill_job_identity(identity);
  job.put(job_settings::paper, paper.bytes);
  job.put(job_settings::identity, identity.bytes);
  if (d.m_media_source == media_borderless_roll) {
    borderless.put(borderless_settings::settings, 0x20001);
    job.put(job_settings::borderless, borderless.bytes);
  }
  d.fill_module_list(modules);
  if (Grey_Output || Grey_Palette || bits_per_pixel == 1) job.put(job_settings::color_mode, 0);
}

void Band_Output::band_loop(Pixa::RowReader& reader) {
  // The borderless roll sends one row fewer.
  const int64_t rows = static_cast<int64_t>(d.m_raster_max_y) - (d.m_media_source == media_borderless_roll ? 1 : 0);
  const auto width = static_cast<int32_t>(pixels);
  bool pending = false, complete = true;
  int32_t top = 0;
  prefetch = std::make_unique<Band_Prefetch>(reader, bits_per_pixel, Grey_Output, pixels, std::max<int64_t>(rows, 0));
  uint8_t* band_cells = nullptr;
  for (int64_t i = 0; i < rows; ++i) {
    status_window_row();
    if (d.is_print_cancelled()) {
      spool_cancel(d);
      complete = false;
      break;
    }
    uint8_t* cells = prefetch->row(i);
    if (!cells) {
      complete = false;
      break;
    }
    if (pending) {
      if (int r = send_band(library, handle, band_cells, width, top, 2)) fail(r, true);
      prefetch->band_sent(i);
      top += 2;
    }
    band_cells = cells;
    pending = !pending;
    spool_close_chunk();
  }
  if (complete && pending) {
    if (int r = send_band(library, handle, band_cells, width, top, 1)) fail(r, true);
    spool_close_chunk();
  }
  prefetch.reset();
}

void Band_Output::run(Pixa::RowReader& reader, const std::u16string& output_name) {
  bits_per_pixel = d.m_color_system == MX_Palette_Color_System ? 8 : d.m_color_system == MX_True_Color_System ? 24 : 1;
  spool_setup(d, output_name.c_str());
  if (!maker_library_paths_fit() || !library.load()) fail_before_library();

  filled([&] { records(); });
  Output_Device = &d;
  if (int r = library.init_job(&handle, job.bytes, modules.bytes)) fail(r, false);
  job_open = true;
  filled([&] { d.fill_page_settings(page); });
  if (int r = library.init_page(handle, page.bytes)) fail(r, false);
  page_open = true;

  pixels = std::max(d.m_row_pixels, 0);
  status_window_open(d, output_name.c_str());
  spool_close_chunk();
  band_loop(reader);

  library.terminate_page(handle);
  library.destroy_job(handle);
  Output_Device = nullptr;
  library.unload();
}

}  // namespace

void RASTER_Driver::end_picture() {
  if (is_print_cancelled()) {
    m_progress = nullptr;
    m_raster.release();
    return;
  }
  const std::u16string output_name = host_output_name(own_definition());
  if (!m_plotter_io || !m_plotter_io->is_ready()) {
    m_raster.release();
    m_progress = nullptr;
    throw_mx_error(104, where_end, u"m_plotter_io", revision_raster);
  }
  // A cancel during drawing may have released the page raster: then nothing is sent.
  std::unique_ptr<Pixa::RowReader> reader;
  if (m_raster.image) reader.reset(m_raster.image->createRowReader(m_raster.image->size(), {0, 0}));
  if (reader) {
    Band_Output(*this).run(*reader, output_name);
    reader.reset();
    spool_replay(*this);
    status_window_close();
  }
  spool_cleanup();
  m_plotter_io->end();
  m_progress = nullptr;
  m_raster.release();
}
