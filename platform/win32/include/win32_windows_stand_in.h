// Set-up and observation calls of the headless windows, for host programs and tests. The driver never
// calls these. Windows belong to the process (one user-interface thread is assumed).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32_script.h"
#include "windows.h"

namespace kervo::win32 {

struct Window_Info {
  HWND handle = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::u16string class_name;
  std::u16string text;
  int id = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect{};                 // pixels: in the parent's client area, or on the screen for a top-level window
  int template_id = 0;         // the dialog resource a dialog was built from, else 0
  std::vector<HWND> children;  // in creation order
};

struct Progress_Info {
  HWND bar = nullptr;
  int low = 0, high = 0, pos = 0, step = 0;
  RECT rect{};  // pixels, in the parent's client area
};

// Top-level windows that exist now, in creation order.
WIN32_API std::vector<HWND> top_level_windows();
WIN32_API std::optional<Window_Info> window_info(HWND window);
// The progress bars among a window's descendants (the window itself included), depth first.
WIN32_API std::vector<Progress_Info> progress_bars(HWND window);

// Called after a window is created or its text or progress changes, and before it is destroyed
// (its state can still be read then). One observer; an empty function removes it.
enum class Window_Event { created, text_changed, progress_changed, destroying };
using Window_Observer = std::function<void(Window_Event, HWND)>;
WIN32_API void set_window_observer(Window_Observer observer);

// Dialog base units (average character width and height in pixels) of a face at a point size,
// from the font that draws it; the same units turn dialog units into pixels.
WIN32_API SIZE dialog_base_units(const std::u16string& face, int points);
// Width and height in pixels of a line of text in that font, as the drawing lays it out ({0, 0} without a font).
WIN32_API SIZE text_extent(const std::u16string& face, int points, std::u16string_view text);
// How far that line's ink reaches, in pixels from where it starts: what a box must hold to show it
// whole (the last character's advance may reach past its ink).
WIN32_API int text_ink_width(const std::u16string& face, int points, std::u16string_view text);

// A window and its visible descendants drawn as they would look, 0x00RRGGBB pixels, rows top down.
// problems lists what could not be drawn (a missing bitmap, no font), so a test can insist on none.
struct Window_Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::vector<std::string> problems;
};
WIN32_API Window_Picture draw_window(HWND window);
// Writes a picture as an RGB PNG; false with a message in error when the file cannot be written.
WIN32_API bool write_png(const Window_Picture& picture, const std::string& path, std::string* error);

// Fonts that draw window text: the face for every dialog font, and one for characters it lacks
// (Chinese, Korean). Defaults from Debian's font folders: Liberation Sans (its proportions are
// closest to those the dialog layouts were made for), else DejaVu Sans; WenQuanYi Micro Hei.
// $KERVO_UI_FONT and $KERVO_UI_FALLBACK_FONT name other files.
WIN32_API std::string ui_font_path();
WIN32_API std::string ui_fallback_font_path();

}  // namespace kervo::win32
