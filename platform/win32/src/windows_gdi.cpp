// Device contexts and drawing objects. A device context draws into a canvas while a window is painted
// (into its picture, or into nothing when nobody looks); memory and screen contexts keep no pixels.
// Colours go through the display: true colour, or 256 colours matched to the palette selected.
#include <algorithm>
#include <map>
#include <memory>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {

// Serves brushes, palettes and fonts alike; type decides which fields count: colour and hollow for
// a brush, entries for a palette, font for a font.
struct Gdi_Object {
  DWORD type = 0;  // OBJ_BRUSH, OBJ_PAL, OBJ_FONT
  COLORREF colour = 0;
  // A hollow brush has no colour to give: brush_colour refuses it, so FillRect and FrameRect draw
  // nothing and return 0.
  bool hollow = false;
  bool stock = false;
  // A palette still selected when its context was deleted: it stays in use and cannot be deleted.
  bool left_selected = false;
  std::vector<PALETTEENTRY> entries;
  Dialog_Font font;
};

// The state behind an HDC. Callers' coordinates are relative to origin, while clip is already in
// canvas pixels. With a null canvas the state can still be set and text measured, but draw() does
// nothing.
struct Device_Context {
  DWORD type = OBJ_DC;
  Canvas* canvas = nullptr;
  POINT origin{0, 0};
  RECT clip{0, 0, 0, 0};
  HWND window = nullptr;
  COLORREF text = 0x000000, back = 0xFFFFFF;
  int bk_mode = OPAQUE;
  // add_context fills in brush and palette. A null font means that none was selected, and text
  // then takes the font of the window.
  HGDIOBJ brush = nullptr, palette = nullptr, font = nullptr;
};

// These maps own everything; a handle is a key and not an address, so a deleted handle is simply
// not found. Pointers from object() and context() hold until the entry is erased.
std::map<uintptr_t, std::unique_ptr<Gdi_Object>> objects;
std::map<uintptr_t, std::unique_ptr<Device_Context>> contexts;
// Handles are not reused after deletion. The two ranges lie apart so that GetObjectType can tell
// objects from contexts, and both lie far above 31, the highest value brush_colour reads as a
// system colour.
uintptr_t next_object = 0x20000000, next_context = 0x30000000;
HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
// Contexts that BeginPaint copies for a window being drawn into a picture. The map holds handles
// only; closing the context is left to whoever opened it.
std::map<HWND, HDC> paint_dcs;

int display = -1;  // colours of the display: 0 true colour, 256 with a palette; -1 not yet read
// What the 256-colour display holds now. RealizePalette rewrites entries 10 to 245, and pixel_of
// matches plain colours against all 256.
PALETTEENTRY system_palette[256];

// The 20 colours a 256-colour display reserves, 0 to 9 and 246 to 255.
const BYTE static_colours[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

void reset_system_palette() {
  for (int i = 0; i < 256; ++i) system_palette[i] = {0, 0, 0, 0};
  for (int i = 0; i < 20; ++i) {
    // The second ten go to the top end: colour 10 lands at 246 and colour 19 at 255.
    int at = i < 10 ? i : 236 + i;
    system_palette[at] = {static_colours[i][0], static_colours[i][1], static_colours[i][2], 0};
  }
}

// The environment is read on first use only. If set_display_colours ran earlier, display is no
// longer -1 and the variable is not consulted.
int display_mode() {
  if (display < 0) {
    display = env("KERVO_DISPLAY_COLORS") == "256" ? 256 : 0;
    reset_system_palette();
  }
  return display;
}

HGDIOBJ add_object(std::unique_ptr<Gdi_Object> object) {
  uintptr_t handle = next_object;
  next_object += 4;
  objects[handle] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(handle);
}

Gdi_Object* object(HGDIOBJ handle) {
  auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == objects.end() ? nullptr : it->second.get();
}

Device_Context* context(HDC handle) {
  auto it = contexts.find(reinterpret_cast<uintptr_t>(handle));
  return it == contexts.end() ? nullptr : it->second.get();
}

// Each stock object is made on first request and kept, so the same number gives the same handle
// every time. That lets RealizePalette recognise the default palette by comparing handles. Numbers
// without a case here give null.
HGDIOBJ stock_object(int which) {
  if (which < 0 || which > DEFAULT_GUI_FONT) return nullptr;
  if (stock[which]) return stock[which];
  auto o = std::make_unique<Gdi_Object>();
  o->stock = true;
  const COLORREF greys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
  // The stock numbers from WHITE_BRUSH (0) to BLACK_BRUSH (4) index the greys directly: GRAY_BRUSH
  // is 2 and gives 128, 128, 128.
  if (which <= BLACK_BRUSH) {
    o->type = OBJ_BRUSH;
    o->colour = greys[which];
  } else if (which == NULL_BRUSH) {
    o->type = OBJ_BRUSH;
    o->hollow = true;
  } else if (which == DEFAULT_PALETTE) {
    o->type = OBJ_PAL;
    for (auto& c : static_colours) o->entries.push_back({c[0], c[1], c[2], 0});
  } else if (which == SYSTEM_FONT || which == DEFAULT_GUI_FONT) {
    o->type = OBJ_FONT;
    o->font = default_font;
  } else {
    return nullptr;
  }
  return stock[which] = add_object(std::move(o));
}

// All contexts are registered here, whichever call opens them, so each starts with the default
// palette and the white brush.
HDC add_context(std::unique_ptr<Device_Context> dc) {
  dc->palette = stock_object(DEFAULT_PALETTE);
  dc->brush = stock_object(WHITE_BRUSH);
  uintptr_t handle = next_context;
  next_context += 4;
  contexts[handle] = std::move(dc);
  return reinterpret_cast<HDC>(handle);
}

bool selected_anywhere(HGDIOBJ handle) {
  for (auto& [h, dc] : contexts)
    if (dc->brush == handle || dc->palette == handle || dc->font == handle) return true;
  return false;
}

// A COLORREF keeps red in its lowest byte, a canvas pixel keeps it in bits 16 to 23. RGB(10, 36,
// 106) becomes 0x0A246A.
uint32_t rgb_pixel(BYTE r, BYTE g, BYTE b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }

// Picks the smallest squared distance; among equals the first wins, as only a smaller distance
// replaces the best. An empty list also answers 0, so a caller must rule that out before indexing.
int nearest(const std::vector<PALETTEENTRY>& entries, BYTE r, BYTE g, BYTE b) {
  int best = 0;
  long best_distance = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    // The bytes are promoted to int before subtracting, so differences may be negative. The
    // largest sum, 3 * 255 * 255 = 195075, fits a 32-bit long.
    long dr = entries[i].peRed - r, dg = entries[i].peGreen - g, db = entries[i].peBlue - b;
    long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) best = int(i), best_distance = d;
  }
  return best;
}

// Returns a reference into the palette object, not a copy, so a change by SetPaletteEntries shows
// at once. An unknown palette handle falls back to the default palette.
const std::vector<PALETTEENTRY>& palette_of(const Device_Context& dc) {
  static const std::vector<PALETTEENTRY> none;
  Gdi_Object* p = object(dc.palette);
  if (!p) p = object(stock_object(DEFAULT_PALETTE));
  return p ? p->entries : none;
}

// The pixel a colour gives in a device context, as the display shows it.
uint32_t pixel_of(const Device_Context& dc, COLORREF colour) {
  const auto& entries = palette_of(dc);
  // The top byte tells the kind of colour: 0 is plain RGB, 1 a palette index, 2 palette-relative
  // RGB. For an index these three values mean nothing and go unused.
  BYTE r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  if ((colour >> 24) == 1) {  // palette index; one past the palette's end is its first entry
    if (entries.empty()) return 0;
    size_t i = colour & 0xFFFF;
    const PALETTEENTRY& e = i < entries.size() ? entries[i] : entries.front();
    return rgb_pixel(e.peRed, e.peGreen, e.peBlue);
  }
  // In true colour a palette-relative colour is just its RGB part; the palette matters there only
  // for index colours.
  if (display_mode() != 256) return rgb_pixel(r, g, b);
  if ((colour >> 24) == 2 && !entries.empty()) {  // palette-relative: the nearest entry of the palette
    const PALETTEENTRY& e = entries[size_t(nearest(entries, r, g, b))];
    return rgb_pixel(e.peRed, e.peGreen, e.peBlue);
  }
  // A plain colour is matched to what the display holds now, so its pixel can change after
  // RealizePalette. With only the reserved colours set, RGB(10, 36, 106) is nearest to 0, 0, 128
  // (distance 1880) and gives 0x000080.
  std::vector<PALETTEENTRY> screen(system_palette, system_palette + 256);
  const PALETTEENTRY& e = screen[size_t(nearest(screen, r, g, b))];
  return rgb_pixel(e.peRed, e.peGreen, e.peBlue);
}

// Brushes made from an index plus one and GetSysColor both read this table, so they agree. An
// unknown index gets the face colour instead of an error.
COLORREF system_colour(int index) {
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_BTNHIGHLIGHT:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_CAPTIONTEXT:
      return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_MENUTEXT:
    case COLOR_INFOTEXT:
    case COLOR_WINDOWFRAME:
      return RGB(0, 0, 0);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
    case COLOR_INACTIVECAPTION:
    case COLOR_APPWORKSPACE:
      return RGB(128, 128, 128);
    case COLOR_3DDKSHADOW:
      return RGB(64, 64, 64);
    case COLOR_HIGHLIGHT:
    case COLOR_ACTIVECAPTION:
      return RGB(10, 36, 106);
    case COLOR_GRADIENTACTIVECAPTION:
      return RGB(166, 202, 240);
    case COLOR_GRADIENTINACTIVECAPTION:
      return RGB(192, 192, 192);
    case COLOR_INFOBK:
      return RGB(255, 255, 225);
    case COLOR_BACKGROUND:
      return RGB(58, 110, 165);
    default:  // the face of buttons and dialogs, menus, borders
      return RGB(212, 208, 200);
  }
}

// Rectangles that do not meet give one with left beyond right or top beyond bottom: columns 0 to
// 10 and 20 to 30 give left 20, right 10.
RECT intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// With origin (5, 30), the rectangle 0, 0, 10, 10 becomes 5, 30, 15, 40.
RECT on_canvas(const Device_Context& dc, const RECT& r) {
  return {r.left + dc.origin.x, r.top + dc.origin.y, r.right + dc.origin.x, r.bottom + dc.origin.y};
}

// Runs a drawing on the canvas with its clip narrowed to the device context's (and an optional rectangle).
template <class F>
void draw(Device_Context& dc, const RECT* limit, F&& f) {
  // Without a canvas the drawing is skipped silently, and the calls built on this still report
  // success.
  if (!dc.canvas) return;
  // Several contexts can share one canvas, so its clip is lent for this drawing and put back
  // afterwards.
  RECT saved = dc.canvas->clip;
  RECT clip = dc.clip;
  // The limit comes in the caller's coordinates and must be shifted before it meets the clip,
  // which is in canvas pixels.
  if (limit) clip = intersect(clip, on_canvas(dc, *limit));
  dc.canvas->clip = clip;
  f(*dc.canvas);
  dc.canvas->clip = saved;
}

// Leaves *pixel untouched and answers false for a null, unknown or hollow brush, or for a handle
// of another kind.
bool brush_colour(const Device_Context& dc, HBRUSH brush, uint32_t* pixel) {
  auto value = reinterpret_cast<uintptr_t>(brush);
  // COLOR_WINDOW is 5, so a brush value of 6 means the window colour.
  if (value > 0 && value <= 31) {  // a system colour index plus one
    *pixel = pixel_of(dc, system_colour(int(value) - 1));
    return true;
  }
  Gdi_Object* b = object(brush);
  if (!b || b->type != OBJ_BRUSH || b->hollow) return false;
  *pixel = pixel_of(dc, b->colour);
  return true;
}

// A selected font comes first, then the font of the window, then the default. Only the point size
// goes on to font_at, and the result is null when no font can be opened.
std::shared_ptr<Font> font_of_dc(const Device_Context& dc) {
  Dialog_Font f = default_font;
  if (Gdi_Object* o = object(dc.font); o && o->type == OBJ_FONT)
    f = o->font;
  else if (auto w = find_window(dc.window))
    f = font_of(*w);
  return font_at(font_pixels(f.points), nullptr);
}

std::u16string_view counted(LPCWSTR text, int64_t count) {
  if (!text) return {};
  if (count < 0) return view(text);
  return {text, static_cast<size_t>(count)};
}
}  // namespace

// The canvas is borrowed and must outlive the context.
HDC open_canvas_dc(Canvas* canvas, POINT origin, RECT clip, HWND window) {
  auto dc = std::make_unique<Device_Context>();
  dc->canvas = canvas;
  dc->origin = origin;
  dc->clip = clip;
  dc->window = window;
  return add_context(std::move(dc));
}

// Erases without marking the selected palette, as ReleaseDC and EndPaint also do; only DeleteDC
// sets left_selected.
void close_canvas_dc(HDC dc) { contexts.erase(reinterpret_cast<uintptr_t>(dc)); }

// A null context withdraws the window's entry, and BeginPaint then hands out a context without a
// canvas.
void set_paint_dc(HWND window, HDC dc) {
  if (dc)
    paint_dcs[window] = dc;
  else
    paint_dcs.erase(window);
}

// Any number but 256 means true colour. The system palette is reset too, which drops whatever
// RealizePalette had placed.
void set_display_colours(int colours) {
  display = colours == 256 ? 256 : 0;
  reset_system_palette();
}

int display_colours() { return display_mode(); }

}  // namespace kervo::win32

using namespace kervo::win32;

// A null window is accepted and stands for the screen. The context has no canvas, so its owner can
// set colours and measure text but leaves no pixels.
HDC GetDC(HWND window) {
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto dc = std::make_unique<Device_Context>();
  dc->window = window;
  return add_context(std::move(dc));
}

int ReleaseDC(HWND, HDC dc) { return contexts.erase(reinterpret_cast<uintptr_t>(dc)) ? 1 : 0; }

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<Device_Context>();
  dc->type = OBJ_MEMDC;
  return add_context(std::move(dc));
}

BOOL DeleteDC(HDC dc) {
  Device_Context* d = context(dc);
  if (!d) return FALSE;
  // The mark must be set before the context is erased, because afterwards selected_anywhere no
  // longer finds the palette in it.
  if (Gdi_Object* p = object(d->palette); p && !p->stock) p->left_selected = true;
  contexts.erase(reinterpret_cast<uintptr_t>(dc));
  return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  auto w = find_window(window);
  if (!w || !paint) return nullptr;
  // Cleared whether or not a canvas exists, since a window nobody looks at would otherwise keep
  // asking to be painted.
  w->needs_paint = false;
  HDC dc = nullptr;
  if (auto it = paint_dcs.find(window); it != paint_dcs.end()) {
    // Drawn into a picture: a context of its own over the same canvas, so the window may change its objects.
    Device_Context* shared = context(it->second);
    // The copy takes canvas, origin and clip but starts with default colours and objects. EndPaint
    // erases only the copy, so the shared context stays for its opener. If that one is already
    // closed, painting goes nowhere.
    dc = shared ? open_canvas_dc(shared->canvas, shared->origin, shared->clip, window) : GetDC(window);
  } else {
    dc = GetDC(window);
  }
  // The whole client area is reported as needing paint, because no smaller update region is kept.
  RECT client{};
  GetClientRect(window, &client);
  *paint = PAINTSTRUCT{dc, FALSE, client, FALSE, FALSE, {}};
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (paint) contexts.erase(reinterpret_cast<uintptr_t>(paint->hdc));
  return TRUE;
}

// The rectangle and the erase flag are ignored: a window is marked for painting as a whole.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  if (!window) return TRUE;
  auto w = find_window(window);
  if (!w) return FALSE;
  invalidate(*w);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*) {
  auto w = find_window(window);
  if (!w) return FALSE;
  w->needs_paint = false;
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  // The palette answers below must agree with one another: 8 bits per pixel, 256 entries, 20 of
  // them reserved, which leaves 236 for RealizePalette.
  bool palette = display_mode() == 256;
  if (!context(dc)) return 0;
  switch (index) {
    case HORZRES:
      return 1920;
    case VERTRES:
      return 1080;
    case BITSPIXEL:
      return palette ? 8 : 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return palette ? 20 : -1;
    case RASTERCAPS:
      return palette ? RC_PALETTE : 0;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case SIZEPALETTE:
      return palette ? 256 : 0;
    case NUMRESERVED:
      return palette ? 20 : 0;
  }
  return 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
  Device_Context* d = context(dc);
  Gdi_Object* o = object(handle);
  if (!d || !o) return nullptr;
  HGDIOBJ* slot = o->type == OBJ_BRUSH ? &d->brush : o->type == OBJ_FONT ? &d->font : nullptr;
  if (!slot) return nullptr;  // palettes go through SelectPalette
  HGDIOBJ old = *slot;
  *slot = handle;
  // An empty font slot is reported as the system font, so the caller gets a handle it can select
  // back later.
  return old ? old : stock_object(o->type == OBJ_BRUSH ? WHITE_BRUSH : SYSTEM_FONT);
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  Device_Context* d = context(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_BRUSH:
      return d->brush;
    case OBJ_PAL:
      return d->palette;
    case OBJ_FONT:
      return d->font ? d->font : stock_object(SYSTEM_FONT);
  }
  return nullptr;
}

// Stock objects report success but stay, as their handles are cached. Others are refused while a
// context holds them or once left_selected is set.
BOOL DeleteObject(HGDIOBJ handle) {
  Gdi_Object* o = object(handle);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->left_selected || selected_anywhere(handle)) return FALSE;
  objects.erase(reinterpret_cast<uintptr_t>(handle));
  return TRUE;
}

HGDIOBJ GetStockObject(int which) { return stock_object(which); }

DWORD GetObjectType(HGDIOBJ handle) {
  if (Gdi_Object* o = object(handle)) return o->type;
  if (Device_Context* d = context(reinterpret_cast<HDC>(handle))) return d->type;
  return 0;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto o = std::make_unique<Gdi_Object>();
  o->type = OBJ_BRUSH;
  // Kept as given and turned into a pixel at each use, so a palette-index brush follows the
  // palette of the context it draws in.
  o->colour = colour;
  return add_object(std::move(o));
}

DWORD GetSysColor(int index) { return system_colour(index); }

// The result is a number, not a handle from the object map: FillRect and FrameRect decode it
// through brush_colour, and there is nothing to delete.
HBRUSH GetSysColorBrush(int index) { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1)); }

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<Gdi_Object>();
  o->type = OBJ_PAL;
  // The entries are copied, so the caller may free its LOGPALETTE. Its trailing array must really
  // hold palNumEntries entries.
  o->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return add_object(std::move(o));
}

// Changes only this context. The system palette stays as it is until RealizePalette, and the
// background flag is ignored.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  Device_Context* d = context(dc);
  Gdi_Object* p = object(palette);
  if (!d || !p || p->type != OBJ_PAL) return nullptr;
  HPALETTE old = d->palette;
  d->palette = palette;
  return old;
}

// In the foreground the palette takes the 236 entries the system does not reserve, in its order.
UINT RealizePalette(HDC dc) {
  Device_Context* d = context(dc);
  if (!d) return GDI_ERROR;
  if (display_mode() != 256) return 0;
  const auto& entries = palette_of(*d);
  // The default palette consists of the reserved colours, which the display already holds.
  if (d->palette == stock_object(DEFAULT_PALETTE)) return 0;
  // Each call starts again at entry 10, so the latest palette overwrites earlier ones; entries
  // beyond its own colours keep their old content.
  int next = 10;
  UINT mapped = 0;
  for (const PALETTEENTRY& e : entries) {
    // An explicit entry names a hardware index rather than a colour, so it is neither placed nor
    // counted.
    if (e.peFlags & PC_EXPLICIT) continue;
    bool is_static = false;
    // A colour equal to a reserved one shares that entry and uses no free slot, unless
    // PC_NOCOLLAPSE demands a slot of its own.
    if (!(e.peFlags & PC_NOCOLLAPSE))
      for (auto& c : static_colours) is_static |= c[0] == e.peRed && c[1] == e.peGreen && c[2] == e.peBlue;
    if (!is_static) {
      // Entries 10 to 245 are full after 236 colours. A palette of 256 with 20 reserved colours
      // among them still maps completely: 236 placed and 20 shared.
      if (next > 245) break;
      system_palette[next++] = {e.peRed, e.peGreen, e.peBlue, 0};
    }
    ++mapped;
  }
  return mapped;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  Gdi_Object* p = object(palette);
  if (!p || p->type != OBJ_PAL) return 0;
  UINT n = static_cast<UINT>(p->entries.size());
  // Without a buffer the answer is the palette's size, whatever start and count say.
  if (!entries) return n;
  if (start >= n) return 0;
  // The check above keeps n - start from wrapping below zero. With 20 entries, start 15 and count
  // 10, five are copied.
  UINT copied = std::min(count, n - start);
  std::copy_n(p->entries.begin() + start, copied, entries);
  return copied;
}

// Overwrites existing entries and never grows the palette. Contexts using it see the new colours
// at once, the system palette only after RealizePalette.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  Gdi_Object* p = object(palette);
  if (!p || p->type != OBJ_PAL || !entries) return 0;
  UINT n = static_cast<UINT>(p->entries.size());
  if (start >= n) return 0;
  UINT copied = std::min(count, n - start);
  std::copy_n(entries, copied, p->entries.begin() + start);
  return copied;
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries) {
  if (!context(dc) || display_mode() != 256) return 0;
  if (!entries) return 256;
  if (start >= 256) return 0;
  UINT copied = std::min<UINT>(count, 256 - start);
  std::copy_n(system_palette + start, copied, entries);
  return copied;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
  Gdi_Object* p = object(palette);
  if (!p || p->type != OBJ_PAL || p->entries.empty()) return CLR_INVALID;
  // This is an index into the given palette, not into the display's: in the default palette
  // RGB(250, 0, 0) gives 13, while the same red sits at 249 in the system palette.
  return static_cast<UINT>(nearest(p->entries, GetRValue(colour), GetGValue(colour), GetBValue(colour)));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Device_Context* d = context(dc);
  uint32_t pixel = 0;
  // The brush is resolved before drawing, so a brush without a colour returns 0 even where no
  // canvas exists.
  if (!d || !rect || !brush_colour(*d, brush, &pixel)) return 0;
  draw(*d, nullptr, [&](Canvas& c) { c.fill(on_canvas(*d, *rect), pixel); });
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Device_Context* d = context(dc);
  uint32_t pixel = 0;
  if (!d || !rect || !brush_colour(*d, brush, &pixel)) return 0;
  draw(*d, nullptr, [&](Canvas& c) { c.frame(on_canvas(*d, *rect), pixel); });
  return 1;
}

// Inverts every other pixel of the frame, so that drawing it twice takes it away again.
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  Device_Context* d = context(dc);
  if (!d || !rect) return FALSE;
  draw(*d, nullptr, [&](Canvas& c) {
    RECT r = on_canvas(*d, *rect);
    auto flip = [&](int x, int y) {
      // Pixels are written directly here, so clip and canvas bounds have to be tested by hand. The
      // pattern follows canvas coordinates, not the rectangle: (4, 6) is flipped and (5, 6) is
      // not, and a second call meets the same pixels.
      if ((x + y) % 2 || x < c.clip.left || x >= c.clip.right || y < c.clip.top || y >= c.clip.bottom || x < 0 ||
          y < 0 || x >= c.width || y >= c.height)
        return;
      uint32_t& p = c.pixels[size_t(y) * c.width + x];
      p ^= 0xFFFFFF;
    };
    for (int x = r.left; x < r.right; ++x) flip(x, r.top), flip(x, r.bottom - 1);
    // The sides leave out the top and bottom rows, because a corner flipped twice would return to
    // its old colour.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) flip(r.left, y), flip(r.right - 1, y);
  });
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  Device_Context* d = context(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->text;
  // Stored unconverted; the pixel is worked out when text is drawn, with the palette selected by
  // then.
  d->text = colour;
  return old;
}

COLORREF GetTextColor(HDC dc) {
  Device_Context* d = context(dc);
  return d ? d->text : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  Device_Context* d = context(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->back;
  d->back = colour;
  return old;
}

COLORREF GetBkColor(HDC dc) {
  Device_Context* d = context(dc);
  return d ? d->back : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  Device_Context* d = context(dc);
  // Zero is free to signal failure because neither valid mode has that value.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->bk_mode;
  d->bk_mode = mode;
  return old;
}

// The text starts at x, y as its top left corner. The array of character spacings is ignored, so
// the font's own widths apply.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const int*) {
  Device_Context* d = context(dc);
  if (!d || (count && !text)) return FALSE;
  std::u16string_view shown = counted(text, count);
  auto font = font_of_dc(*d);
  // Done before the test for empty text, so a call with no characters can still fill a rectangle.
  if ((options & ETO_OPAQUE) && rect)
    draw(*d, nullptr, [&](Canvas& c) { c.fill(on_canvas(*d, *rect), pixel_of(*d, d->back)); });
  if (!font || shown.empty()) return TRUE;
  // ETO_CLIPPED without a rectangle leaves the limit null, and only the context's own clip
  // applies.
  const RECT* limit = (options & ETO_CLIPPED) ? rect : nullptr;
  draw(*d, limit, [&](Canvas& c) {
    // The box behind the text is filled only when ETO_OPAQUE was not given, and before the glyphs,
    // which it would otherwise cover.
    if (d->bk_mode == OPAQUE && !(options & ETO_OPAQUE))
      c.fill(on_canvas(*d, {x, y, x + font->width(shown), y + font->height()}), pixel_of(*d, d->back));
    font->draw(c, x + d->origin.x, y + d->origin.y + font->ascent(), shown, pixel_of(*d, d->text));
  });
  return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  // A negative count becomes zero, so no text is drawn and no terminator is searched for.
  return ExtTextOutW(dc, x, y, 0, nullptr, text, count < 0 ? 0 : UINT(count), nullptr);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  Device_Context* d = context(dc);
  if (!d || !size || count < 0 || (count && !text)) return FALSE;
  // Uses the same font choice as ExtTextOutW, so the size measured here matches the background box
  // filled there.
  auto font = font_of_dc(*d);
  if (!font) {
    *size = {0, 0};
    return FALSE;
  }
  *size = {font->width(counted(text, count)), font->height()};
  return TRUE;
}
