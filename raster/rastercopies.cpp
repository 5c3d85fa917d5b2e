#include "rastercopies.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "afxwin.h"
#include "mfcdll1.h"
#include "own_resources.h"
#include "raster.h"
#include "windows.h"

INT_PTR CALLBACK spool_status_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

namespace {

constexpr size_t name_part_size = 256;  // folder and file name of an output name, terminating zero included
constexpr char16_t spool_file_name[] = u"kervo.cpy";
constexpr int chunk_table_spare = 10;

enum { dialog_to_device = 112, dialog_to_file = 116, dialog_no_drawing = 117 };
enum { item_copies_label = 1041, item_page_label = 1042 };
// Entries of the text table "SpoolStatusTexts".
enum { text_copies_title = 0, text_current_page = 1 };
constexpr int bar_left = 15, bar_first_top = 25, bar_second_top = 75, bar_width = 300, bar_height = 20;
constexpr int copies_range_several = 100;

// The first copy's printer data, recorded for the further copies.
struct Spool {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool incomplete = false;  // a write fell short: the file does not hold the whole copy
  size_t current_chunk = 0;
  uint32_t largest_chunk = 0;
  uint64_t closed_bytes = 0;  // where the current chunk starts in the file
};
Spool spool;
// Bytes written to the spool file during each chunk.
std::vector<uint32_t> Spool_Chunk_Table;

struct Status_Window {
  HWND window = nullptr;
  HWND copies_bar = nullptr;
  HWND rows_bar = nullptr;
  int rows_range = 0;
  int copies_range = 0;
  float copies_step_interval = 0;  // rows per step of the copies bar
  float rows_counted = 0;
  HMODULE resources = nullptr;
};
Status_Window status;

// --- output name ---

struct Output_Parts {
  bool split = false;      // false when a part is too long to take apart
  bool names_file = false;
  std::u16string folder;   // drive and folder, where the spool file goes
};

bool ends_as_device(std::u16string_view name) {
  return name.empty() || name.back() == u'\\' || name.back() == u'/' || name.back() == u':';
}

// A name with neither file name nor extension names the device (empty, or ending in a separator),
// as the plotter output takes it.
Output_Parts split_output_name(const char16_t* output_name) {
  const char16_t* name = output_name ? output_name : u"";
  WCHAR drive[name_part_size], dir[name_part_size], fname[name_part_size], ext[name_part_size];
  Output_Parts parts;
  parts.split = _wsplitpath_s(name, drive, name_part_size, dir, name_part_size, fname, name_part_size, ext,
                              name_part_size) == 0;
  if (!parts.split) {
    parts.names_file = !ends_as_device(name);
    return parts;
  }
  parts.names_file = fname[0] != 0 || ext[0] != 0;
  parts.folder = std::u16string(drive) + dir;
  return parts;
}

// --- spool file ---

// A link or any other non-file planted at the spool name is never written through: the platform
// opens regular files only, and the handle keeps to the file it opened.
HANDLE create_spool_file(const std::u16string& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

void close_spool_file() {
  if (spool.file != INVALID_HANDLE_VALUE) CloseHandle(spool.file);
  spool.file = INVALID_HANDLE_VALUE;
}

bool read_whole(HANDLE file, uint8_t* data, uint32_t length, uint64_t offset) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  DWORD done = 0;
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ReadFile(file, data, length, &done, nullptr) &&
         done == length;
}

void count_into_chunk(size_t bytes) {
  if (Spool_Chunk_Table.empty()) return;
  uint32_t& entry = Spool_Chunk_Table[spool.current_chunk];
  entry += static_cast<uint32_t>(bytes);
  spool.largest_chunk = std::max(spool.largest_chunk, entry);
}

uint64_t recorded_bytes() { return spool.closed_bytes + Spool_Chunk_Table[spool.current_chunk]; }

// The file still holds exactly what was recorded.
bool spool_is_whole() {
  LARGE_INTEGER size{};
  return !spool.incomplete && !Spool_Chunk_Table.empty() && GetFileSizeEx(spool.file, &size) &&
         static_cast<uint64_t>(size.QuadPart) == recorded_bytes();
}

// --- status window ---

std::u16string spool_text(int index) {
  std::span<const char16_t* const> texts = own_text_table(u"SpoolStatusTexts");
  return index < static_cast<int>(texts.size()) && texts[index] ? texts[index] : u"";
}

int status_dialog_id(const char16_t* output_name) {
  if (!Active_Driver) return dialog_no_drawing;
  return split_output_name(output_name).names_file ? dialog_to_file : dialog_to_device;
}

void set_bar_range(HWND bar, int range) {
  if (!bar) return;
  SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, range));
  SendMessageW(bar, PBM_SETSTEP, 1, 0);
}

HWND create_bar(HWND dialog, int top, int range) {
  HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, bar_left, top, bar_width,
                             bar_height, dialog, nullptr, status.resources, nullptr);
  if (bar) set_bar_range(bar, range);
  return bar;
}

void step_bar(HWND bar) {
  if (bar) SendMessageW(bar, PBM_STEPIT, 0, 0);
}

// One row sent or replayed: the rows bar moves, the copies bar every copies-step interval.
void advance_progress() {
  step_bar(status.rows_bar);
  status.rows_counted += 1;
  if (status.rows_counted >= status.copies_step_interval) {
    status.rows_counted = 0;
    step_bar(status.copies_bar);
  }
}

void show_copies_texts(HWND window, int copies) {
  if (copies >= 2) {
    const std::u16string pattern = spool_text(text_copies_title);
    if (pattern.empty()) return;
    CString title;
    title.Format(pattern.c_str(), copies);
    SetWindowTextW(window, title);
  } else {
    SetDlgItemTextW(window, item_copies_label, spool_text(text_current_page).c_str());
    SetDlgItemTextW(window, item_page_label, u"");
  }
}

// --- replay ---

// False when the chunk cannot be read whole: nothing of it is sent then.
bool send_chunk(RASTER_Driver& device, std::vector<uint8_t>& buffer, uint64_t offset, uint32_t length) {
  if (length == 0) return true;
  if (length > buffer.size() || !read_whole(spool.file, buffer.data(), length, offset)) return false;
  if (Active_Driver) device.write_output(buffer.data(), static_cast<int>(length));
  return true;
}

// A cancel sends the job's closing chunk once more and ends the copies.
void replay_copies(RASTER_Driver& device) {
  std::vector<uint8_t> buffer(spool.largest_chunk);
  const size_t last = spool.current_chunk;
  for (int copy = 2; copy <= device.m_copies; ++copy) {
    set_bar_range(status.rows_bar, static_cast<int>(last));
    if (status.rows_bar) SendMessageW(status.rows_bar, PBM_SETPOS, 0, 0);
    status.rows_counted = 0;
    uint64_t offset = 0;
    for (size_t j = 0; j <= last; ++j) {
      if (device.cancel_reported()) {
        send_chunk(device, buffer, spool.closed_bytes, Spool_Chunk_Table[last]);
        return;
      }
      advance_progress();
      if (!send_chunk(device, buffer, offset, Spool_Chunk_Table[j])) return;
      offset += Spool_Chunk_Table[j];
    }
  }
}

}  // namespace

INT_PTR CALLBACK spool_status_dialog_proc(HWND window, UINT message, WPARAM, LPARAM) {
  status.window = window;
  if (message != WM_INITDIALOG) return 0;
  if (status.copies_range != 0) {
    status.copies_bar = create_bar(window, bar_first_top, status.copies_range);
    status.rows_bar = create_bar(window, bar_second_top, status.rows_range);
  } else {
    status.rows_bar = create_bar(window, bar_first_top, status.rows_range);
  }
  return 1;
}

void spool_setup(RASTER_Driver& device, const char16_t* output_name) {
  spool_cleanup();
  if (device.m_copies < 2) return;
  const Output_Parts parts = split_output_name(output_name);
  if (parts.names_file) {
    device.m_copies = 1;
    return;
  }
  spool.file = parts.split ? create_spool_file(parts.folder + spool_file_name) : INVALID_HANDLE_VALUE;
  if (spool.file == INVALID_HANDLE_VALUE) {
    device.m_copies = 1;  // nothing to replay from
    return;
  }
  Spool_Chunk_Table.assign(static_cast<size_t>(std::max(device.m_raster_max_y, 0)) + chunk_table_spare, 0);
}

void spool_record(const void* data, int length) {
  if (spool.file == INVALID_HANDLE_VALUE || spool.incomplete || !data || length <= 0) return;
  DWORD written = 0;
  const bool whole = WriteFile(spool.file, data, static_cast<DWORD>(length), &written, nullptr) &&
                     written == static_cast<DWORD>(length);
  count_into_chunk(written);
  if (!whole) spool.incomplete = true;
}

void spool_close_chunk() {
  if (Spool_Chunk_Table.empty()) {
    ++spool.current_chunk;
    return;
  }
  // A full table lets later blocks join the last chunk; the replay sends the same bytes.
  if (spool.current_chunk + 1 >= Spool_Chunk_Table.size()) return;
  spool.closed_bytes += Spool_Chunk_Table[spool.current_chunk];
  Spool_Chunk_Table[++spool.current_chunk] = 0;
}

void status_window_open(RASTER_Driver& device, const char16_t* output_name) {
  status_window_close();
  status.resources = get_resource_handle();
  HWND owner = GetActiveWindow();
  const int copies = device.m_copies;
  status.rows_range = device.m_raster_max_y;
  status.copies_range = copies >= 2 ? copies_range_several : 0;
  status.copies_step_interval = static_cast<float>(static_cast<double>(device.m_raster_max_y) * copies / 100.0);
  status.rows_counted = 0;
  HWND window = CreateDialogParamW(status.resources, MAKEINTRESOURCEW(status_dialog_id(output_name)), owner,
                                   spool_status_dialog_proc, 0);
  if (!window) {
    status = {};
    return;
  }
  status.window = window;
  show_copies_texts(window, copies);
  step_bar(status.copies_bar);
}

void status_window_row() { advance_progress(); }

void spool_cancel(RASTER_Driver& device) { device.m_copies = 1; }

void spool_replay(RASTER_Driver& device) {
  if (spool.file != INVALID_HANDLE_VALUE && device.m_copies >= 2 && spool_is_whole()) replay_copies(device);
  status_window_close();
  close_spool_file();
}

void status_window_close() {
  if (status.window) DestroyWindow(status.window);
  status = {};
}

void spool_cleanup() {
  close_spool_file();
  spool = {};
  std::vector<uint32_t>().swap(Spool_Chunk_Table);
}
