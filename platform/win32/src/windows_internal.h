// The window objects behind HWND, shared by the window calls, the controls and the drawing.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"
#include "win32_windows_stand_in.h"

namespace kervo::win32 {

struct Window;
// A window class's behaviour: handles what it knows and hands the rest to default_proc.
using Control_Proc = LRESULT (*)(Window&, UINT, WPARAM, LPARAM);

struct Dialog_Font {
  std::u16string face;
  int points = 0;
};

struct Progress_State {
  int low = 0, high = 100, pos = 0, step = 10;
};

struct Window {
  HWND handle = nullptr;
  std::u16string class_name;
  std::u16string text;
  DWORD style = 0, ex_style = 0;
  RECT rect{};  // pixels, in the parent's client area (on the screen for top-level windows)
  int id = 0;
  HWND parent = nullptr, owner = nullptr;
  std::vector<HWND> children;
  HINSTANCE instance = nullptr;
  Control_Proc control = nullptr;
  DLGPROC dialog_proc = nullptr;
  std::optional<Dialog_Font> font;  // dialogs: the template's font, which their controls use too
  int template_id = 0;
  LONG_PTR user_data = 0, dialog_user = 0, msg_result = 0;
  bool destroying = false;
  // Control state
  int check = BST_UNCHECKED;
  Progress_State progress;
  int bitmap_id = 0;  // SS_BITMAP statics: the RT_BITMAP resource of the instance
};

inline constexpr char16_t dialog_class[] = u"#32770";
inline constexpr int caption_height = 20;
inline const Dialog_Font default_font{u"MS Shell Dlg", 8};

std::shared_ptr<Window> find_window(HWND handle);
void notify(Window_Event event, HWND handle);
LRESULT default_proc(Window& window, UINT message, WPARAM wparam, LPARAM lparam);
// The behaviour of a registered class (case-insensitive name); null for a class nobody registered.
Control_Proc class_proc(std::u16string_view class_name);
bool same_class(std::u16string_view a, std::u16string_view b);
// Widths of the frame, border and caption around the client area.
RECT frame_insets(const Window& window);
const Dialog_Font& font_of(const Window& window);
int font_pixels(int points);

// A bitmap resource as 0x00RRGGBB pixels, rows top down.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
std::optional<Bitmap> decode_bmp(const unsigned char* data, size_t size, std::string* error);
const RES_BITMAP* find_bitmap(HINSTANCE instance, int id);

// A drawing surface clipped to a rectangle.
struct Canvas {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  RECT clip{};
  void put(int x, int y, uint32_t color);
  void blend(int x, int y, uint32_t color, int alpha);  // alpha 0..255
  void fill(const RECT& r, uint32_t color);
  void frame(const RECT& r, uint32_t color);
};

// The drawing font at a pixel size; null with a reason when no font file can be opened.
class Font {
 public:
  virtual ~Font() = default;
  virtual int ascent() const = 0;
  virtual int height() const = 0;
  virtual int width(std::u16string_view text) = 0;
  // Answers the first character that no font has (drawn as the missing-glyph box), else 0.
  virtual char32_t draw(Canvas& canvas, int x, int baseline, std::u16string_view text, uint32_t color) = 0;
};
std::shared_ptr<Font> font_at(int pixels, std::string* problem);

}  // namespace kervo::win32
