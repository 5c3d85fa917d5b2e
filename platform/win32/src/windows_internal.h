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

struct Combo_Item {
  std::u16string text;
  LPARAM data = 0;
};
struct Combo_State {
  std::vector<Combo_Item> items;
  int selection = -1;
  bool dropped = false;
  int item_height = 0;     // pixels, of the entries in the list
  int field_height = 0;    // pixels, of the selection field
  int dropped_height = 0;  // pixels, of the whole control with its list open (the template's height)
};

struct Edit_State {
  size_t limit = 30000;
  size_t anchor = 0, caret = 0;  // the selection runs between them; the caret is where typing goes
};

struct Trackbar_State {
  int min = 0, max = 100, pos = 0;
  int page = 20, line = 1, frequency = 1;
  std::vector<int> tics;  // set with TBM_SETTIC, besides the automatic ones
  bool dragging = false;
  int grab_offset = 0;  // pixels between the thumb's centre and where the mouse took it
  UINT key_code = 0;    // the scroll code of a key held down, repeated as TB_ENDTRACK when it comes up
};

enum class Dialog_Kind { plain, message_box, file_dialog };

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
  WNDPROC proc = nullptr;  // a registered class's procedure or a subclass; null: the built-in behaviour
  DLGPROC dialog_proc = nullptr;
  std::optional<Dialog_Font> font;  // dialogs: the template's font, which their controls use too
  int template_id = 0;
  LONG_PTR user_data = 0, dialog_user = 0, msg_result = 0;
  DWORD help_id = 0;
  bool destroying = false;
  bool needs_paint = false;
  // Dialogs
  Dialog_Kind kind = Dialog_Kind::plain;
  UINT box_type = 0;  // message boxes: the MB_ style
  int default_id = 0;
  HWND saved_focus = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  // Control state
  int check = BST_UNCHECKED;
  bool pushed = false;
  Progress_State progress;
  int bitmap_id = 0;  // SS_BITMAP statics: the RT_BITMAP resource of the instance
  Combo_State combo;
  Edit_State edit;
  Trackbar_State trackbar;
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
  // From the pen's start to the right edge of the last column that takes ink, as draw() places it.
  virtual int ink_width(std::u16string_view text) = 0;
  // Answers the first character that no font has (drawn as the missing-glyph box), else 0.
  virtual char32_t draw(Canvas& canvas, int x, int baseline, std::u16string_view text, uint32_t color) = 0;
};
std::shared_ptr<Font> font_at(int pixels, std::string* problem);

// ---- Messages, focus and activation ----
HWND top_level_of(HWND handle);
bool is_dialog(const Window& window);
void set_active(HWND handle);
HWND active_handle();
// Focus as the dialog manager gives it (keyboard, a dialog's first control): an edit's whole text is selected.
void focus_as_dialog(HWND control);
// A window and its descendants lose focus and capture before they go.
void forget_window(HWND handle);
LRESULT call_window(Window& window, UINT message, WPARAM wparam, LPARAM lparam);
// A registered class's procedure (null for none).
WNDPROC registered_class_proc(std::u16string_view class_name);
// Runs the creation hooks; false when one refuses the window.
bool run_create_hooks(HWND handle, CREATESTRUCTW* create);
// A control tells its parent: WM_COMMAND with the notification code, or WM_NOTIFY.
void command_to_parent(Window& control, int code);
LRESULT notify_parent(Window& control, UINT code);
void invalidate(Window& window);
void invalidate_tree(Window& window);
// The first window that needs painting, parents before children; null when none.
HWND next_to_paint();
// The help request that F1 makes in a window.
void request_help(Window& window);

// Messages the scripted user sends the controls, outside the range applications use.
inline constexpr UINT user_pick = 0x03E0;      // wParam: the entry picked in a dropped list
inline constexpr UINT user_close_up = 0x03E1;  // the dropped list closes without a change
inline constexpr UINT user_focus = 0x03E2;     // the focus moves here as the Tab key moves it

// ---- Dialogs ----
LRESULT dialog_window_proc(Window& dialog, UINT message, WPARAM wparam, LPARAM lparam);
HWND create_dialog(HINSTANCE instance, const RES_DIALOG& t, HWND owner, DLGPROC procedure, LPARAM param,
                   int template_id);
// Runs a dialog modally: its owner disabled, the dialog shown, messages until EndDialog; then the owner is
// enabled again and the dialog destroyed. Answers the EndDialog result, -1 when the dialog went otherwise.
INT_PTR run_modal(HWND dialog, HWND owner);

// ---- The scripted user ----
// One step of the script, when the queue is empty; false when the script has nothing to do.
bool script_turn();
// What the user does when no step is left: cancel the active dialog, answer a message box with its default.
bool no_user_turn();

// ---- Controls ----
LRESULT combo_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT edit_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT trackbar_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam);
bool is_push_button(const Window& w);
// Trackbar geometry, in the control's client pixels.
struct Trackbar_Geometry {
  RECT channel;
  RECT thumb;
  int first_x, last_x;  // centres of the thumb at the range's ends
};
Trackbar_Geometry trackbar_geometry(const Window& w);
int trackbar_x_of(const Window& w, int position);
int trackbar_position_at(const Window& w, int x);

// ---- Drawing ----
// Classic desktop colours, 0x00RRGGBB.
namespace colours {
inline constexpr uint32_t face = 0xD4D0C8;
inline constexpr uint32_t light = 0xD4D0C8;
inline constexpr uint32_t highlight = 0xFFFFFF;
inline constexpr uint32_t shadow = 0x808080;
inline constexpr uint32_t dark_shadow = 0x404040;
inline constexpr uint32_t window = 0xFFFFFF;
inline constexpr uint32_t text = 0x000000;
inline constexpr uint32_t grey_text = 0x808080;
inline constexpr uint32_t selection = 0x0A246A;
inline constexpr uint32_t selection_text = 0xFFFFFF;
inline constexpr uint32_t caption = 0x0A246A;
inline constexpr uint32_t caption_end = 0xA6CAF0;
inline constexpr uint32_t inactive_caption = 0x808080;
inline constexpr uint32_t inactive_caption_end = 0xC0C0C0;
}  // namespace colours
// A device context that draws into a canvas: origin is the window's client corner in the canvas, clip the
// part of the canvas it may draw on. Closed with close_canvas_dc.
HDC open_canvas_dc(Canvas* canvas, POINT origin, RECT clip, HWND window);
void close_canvas_dc(HDC dc);
// The device context a painting window gets from BeginPaint while it is drawn into a picture.
void set_paint_dc(HWND window, HDC dc);
// Paints a window's own content where nobody sees it, for what painting tells its owner (owner-drawn
// entries, a trackbar's custom draw).
void paint_unseen(Window& window);

}  // namespace kervo::win32
