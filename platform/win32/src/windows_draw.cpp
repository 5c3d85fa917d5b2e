// Drawing windows to pixels in the classic desktop look, and writing them as PNG. The same painting
// runs, into nothing, when a window paints in a modal loop, so owner-drawn entries and a trackbar's
// custom draw reach their owner then too.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {
using namespace colours;
// Colours are 0xRRGGBB: write_png takes red from bits 16 to 23, green from 8 to 15 and blue from 0
// to 7.
constexpr uint32_t black = 0x000000;
constexpr uint32_t progress_back = 0xE6E6E6;
constexpr uint32_t progress_fill = 0x06B025;
constexpr uint32_t missing_colour = 0xD00000;

// Rectangles that do not overlap give an inverted one: spans 0 to 10 and 20 to 30 give left 20 and
// right 10. No pixel passes a clip like that, and Canvas::fill treats the negative width as 0.
RECT intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
RECT inset(const RECT& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }
int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// "&File" shows as "File": the ampersand only marks the keyboard mnemonic; "&&" is an ampersand.
std::u16string without_mnemonics(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the marker and lets the next character through unexamined, so "A&&B" gives "A&B". An
    // ampersand at the very end has nothing to mark and is kept.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

bool breaks_anywhere(char16_t c) { return c >= 0x2E80 && c < 0xFF00; }  // CJK and Hangul

// Lines of a text broken at spaces (or between CJK characters) so that each fits the width. As on
// Windows, a word wider than the line is not broken: it stays whole, and the box cuts it at the right.
std::vector<std::u16string> wrap(Font& font, std::u16string_view text, int width) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // last_break is the index at which the next line could begin, just after a space or on either
    // side of a CJK character.
    size_t end = start, last_break = std::u16string_view::npos;
    while (end < text.size() && text[end] != u'\n') {
      // The first character of a line is taken without measuring. Without that, a width smaller
      // than one character would never move the loop forward.
      if (end > start && font.width(text.substr(start, end + 1 - start)) > width) break;
      ++end;
      if (text[end - 1] == u' ' || breaks_anywhere(text[end - 1]) || (end < text.size() && breaks_anywhere(text[end])))
        last_break = end;
    }
    // True only when the width stopped the scan, not a newline or the end of the text. If "ab c"
    // fits and "ab cd" does not, the scan stops at 4, last_break is 3, and the lines become "ab"
    // and "cd".
    if (end < text.size() && text[end] != u'\n') {
      if (last_break != std::u16string_view::npos && last_break > start)
        end = last_break;
      else
        while (end < text.size() && text[end] != u'\n' && text[end] != u' ' && !breaks_anywhere(text[end])) ++end;
    }
    std::u16string line(text.substr(start, end - start));
    while (!line.empty() && line.back() == u' ') line.pop_back();
    // Two newlines in a row push an empty line here, which keeps the blank line's height when the
    // text is drawn. A single newline at the end of the text adds no line.
    lines.push_back(line);
    start = end;
    // One newline is consumed with the line it ends. Spaces after it are dropped as well, so a
    // line never starts with a space.
    if (start < text.size() && text[start] == u'\n') ++start;
    while (start < text.size() && text[start] == u' ') ++start;
  }
  return lines;
}

enum class Align { left, centre, right };

// Two-tone edges: top and left in one colour, bottom and right in another.
void edge(Canvas& c, const RECT& r, uint32_t top_left, uint32_t bottom_right) {
  // Without this test the one-pixel strips below would still be drawn for a rectangle that has no
  // area.
  if (width_of(r) <= 0 || height_of(r) <= 0) return;
  // The top and left strips stop one pixel short, which leaves the top right and bottom left
  // corners to the second colour.
  c.fill({r.left, r.top, r.right - 1, r.top + 1}, top_left);
  c.fill({r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
  c.fill({r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
  c.fill({r.right - 1, r.top, r.right, r.bottom}, bottom_right);
}
// Draws two nested rings, each one pixel wide, and leaves the inside alone. Callers fill the
// background themselves, before this so that the rings stay on top.
void raised(Canvas& c, const RECT& r) {
  edge(c, r, highlight, dark_shadow);
  edge(c, inset(r, 1), light, shadow);
}
// The rings take two pixels on each side, which is why callers go on with inset(r, 2).
void sunken(Canvas& c, const RECT& r) {
  edge(c, r, shadow, highlight);
  edge(c, inset(r, 1), dark_shadow, light);
}
// Sets every second pixel, counted from the left and top of the rectangle, so opposite sides carry
// the same pattern.
void dotted_frame(Canvas& c, const RECT& r) {
  for (int x = r.left; x < r.right; x += 2) c.put(x, r.top, black), c.put(x, r.bottom - 1, black);
  for (int y = r.top; y < r.bottom; y += 2) c.put(r.left, y, black), c.put(r.right - 1, y, black);
}
// Takes one step per pixel of the longer axis, with both ends included. From (0,0) to (6,3) there
// are 6 steps, and step 3 lands on (3,1). A line of no length has 0 steps and gives one pixel, so
// the division has to be guarded.
void line(Canvas& c, int x0, int y0, int x1, int y1, uint32_t colour) {
  int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i)
    c.put(x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0), colour);
}
// The centre pixel counts too, so radius 6 gives a disc 13 pixels across.
void disc(Canvas& c, int cx, int cy, int radius, uint32_t colour) {
  for (int y = -radius; y <= radius; ++y)
    for (int x = -radius; x <= radius; ++x)
      if (x * x + y * y <= radius * radius) c.put(cx + x, cy + y, colour);
}

// The classic check mark, 7 by 7 pixels.
const char* const check_mark[7] = {"......x", ".....xx", "x...xxx", "xx.xxx.", "xxxxx..", ".xxx...", "..x...."};

// Draws windows into a canvas that the caller owns and that must outlive the painter. The canvas's
// clip is shared state: window() sets it before the frame and again before the contents, and the
// drawing methods rely on it. Use window() for a whole tree and contents() for a single window
// without its frame. Problems met on the way are collected and do not stop the drawing.
class Painter {
 public:
  explicit Painter(Canvas& canvas) : c_(canvas) {}
  std::vector<std::string> problems;

  // A window and its visible children, at a place of the canvas.
  void window(Window& w, POINT at, const RECT& clip) {
    // Only the size comes from w.rect; the place comes from the caller. For a child it is the
    // parent's client corner plus the child's own offset.
    RECT outer{at.x, at.y, at.x + width_of(w.rect), at.y + height_of(w.rect)};
    c_.clip = intersect(clip, outer);
    frame(w, outer);
    RECT in = frame_insets(w);
    RECT client{outer.left + in.left, outer.top + in.top, outer.right - in.right, outer.bottom - in.bottom};
    // Kept in a local because drawing a child changes c_.clip. Every child gets this same area, so
    // none can paint outside its parent's client area.
    RECT inner_clip = intersect(clip, client);
    c_.clip = inner_clip;
    contents(w, client);
    // Works on a copy of the list, because painting a child sends messages whose handlers may add
    // or destroy windows. Each handle is looked up again, and one that has gone is skipped. Later
    // children are drawn over earlier ones, and a hidden child hides everything inside it.
    for (HWND child : std::vector<HWND>(w.children)) {
      auto ch = find_window(child);
      if (ch && (ch->style & WS_VISIBLE))
        window(*ch, {client.left + ch->rect.left, client.top + ch->rect.top}, inner_clip);
    }
  }

  // What a window shows inside its frame.
  void contents(Window& w, const RECT& r) {
    // The order of the tests below matters: dialogs come first, then windows that are not built-in
    // controls, which paint themselves. A control of a class not listed gets a plain box with its
    // text.
    uint32_t ink = (w.style & WS_DISABLED) ? grey_text : text;
    if (is_dialog(w))
      c_.fill(r, face);
    else if (!w.control)
      own_class(w, r);
    else if (same_class(w.class_name, u"STATIC"))
      static_control(w, r, ink);
    else if (same_class(w.class_name, u"BUTTON"))
      button(w, r);
    else if (same_class(w.class_name, u"EDIT"))
      edit(w, r);
    else if (same_class(w.class_name, u"COMBOBOX"))
      combo(w, r);
    else if (same_class(w.class_name, TRACKBAR_CLASSW))
      trackbar(w, r);
    else if (same_class(w.class_name, PROGRESS_CLASSW))
      progress(w, r);
    else {
      c_.fill(r, colours::window);
      text_in(w, {r.left + 2, r.top, r.right - 2, r.bottom}, w.text, Align::left, false, true, ink);
    }
  }

 private:
  // Null when the font cannot be had, with the reason noted. Callers test for it, so a control
  // still gets its shapes, only without text.
  Font* font_for(const Window& w) {
    std::string problem;
    auto font = font_at(font_pixels(font_of(w).points), &problem);
    if (!font) note(problem);
    return font.get();
  }

  // Each problem is kept once, however many controls run into it.
  void note(const std::string& problem) {
    if (std::find(problems.begin(), problems.end(), problem) == problems.end()) problems.push_back(problem);
  }

  void draw_line(Font& font, int x, int y, std::u16string_view shown, uint32_t colour) {
    // Callers give the top of the line, while the font draws from the baseline, hence the added
    // ascent. A non-zero return is a character that no font could supply.
    if (char32_t missing = font.draw(c_, x, y + font.ascent(), shown, colour)) {
      char code[16];
      // At least four digits: 0x41 becomes U+0041. Even eight hex digits need only 11 bytes with
      // the prefix and the closing zero, so 16 are enough.
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing));
      note(std::string("no font has the character ") + code + " (set KERVO_UI_FALLBACK_FONT)");
    }
  }

  // Grey text of a disabled control stands out of the face with a white shadow.
  void text_in(const Window& w, const RECT& box, std::u16string_view raw, Align align, bool wrapped, bool middle,
               uint32_t colour) {
    Font* font = font_for(w);
    if (!font || raw.empty()) return;
    // The markers are removed before anything is measured, so that wrapping and centring work with
    // the text as it is drawn.
    std::u16string shown = without_mnemonics(raw);
    std::vector<std::u16string> lines =
        wrapped ? wrap(*font, shown, width_of(box)) : std::vector<std::u16string>{shown};
    // Centres the whole block of lines: one 13-pixel line in a box 20 high starts 3 pixels down. A
    // block taller than the box starts above it, and the clip cuts what sticks out.
    int y = middle ? box.top + (height_of(box) - font->height() * int(lines.size())) / 2 : box.top;
    bool embossed = (w.style & WS_DISABLED) && colour == grey_text;
    for (const auto& l : lines) {
      int x = box.left;
      if (align != Align::left) {
        // Negative when the line is wider than the box. Centred text then runs over on both sides
        // and right-aligned text on the left, until the clip cuts it.
        int room = width_of(box) - font->width(l);
        x += align == Align::centre ? room / 2 : room;
      }
      // The white copy goes one pixel right and down and has to be drawn first, so that the grey
      // text covers it.
      if (embossed) draw_line(*font, x + 1, y + 1, l, highlight);
      draw_line(*font, x, y, l, colour);
      y += font->height();
    }
  }

  // r is a copy that shrinks by each ring drawn: 3 pixels for the outer frame or 1 for a border,
  // then 2 for a client edge and 1 for a static edge. These widths must agree with frame_insets,
  // from which window() places the client area.
  void frame(const Window& w, RECT r) {
    RECT in = frame_insets(w);
    bool outer_frame = (w.style & (WS_DLGFRAME | WS_THICKFRAME)) || (w.ex_style & WS_EX_DLGMODALFRAME);
    if (outer_frame) {
      edge(c_, r, light, dark_shadow);
      edge(c_, inset(r, 1), highlight, shadow);
      c_.frame(inset(r, 2), face);
      r = inset(r, 3);
    } else if (w.style & WS_BORDER) {
      c_.frame(r, black);
      r = inset(r, 1);
    }
    if (w.ex_style & WS_EX_CLIENTEDGE) {
      sunken(c_, r);
      r = inset(r, 2);
    }
    if (w.ex_style & WS_EX_STATICEDGE) {
      edge(c_, r, shadow, highlight);
      r = inset(r, 1);
    }
    // The top inset exceeds the left one by the height of the caption. With 3 on the left and 22
    // on top, the caption is 19 high; with equal insets there is none.
    if (in.top - in.left > 0) caption(w, {r.left, r.top, r.right, r.top + in.top - in.left});
  }

  void caption(const Window& w, const RECT& bar) {
    bool active = active_handle() == w.handle;
    uint32_t from = active ? colours::caption : inactive_caption, to = active ? caption_end : inactive_caption_end;
    for (int x = bar.left; x < bar.right; ++x) {
      // The first column gets exactly the first colour and the last column exactly the second. A
      // bar one pixel wide would give a span of 0, so it is raised to 1 to keep the division below
      // valid.
      int span = std::max(1, width_of(bar) - 1), k = x - bar.left;
      uint32_t mixed = 0;
      // Red, green and blue are mixed separately, since mixing the whole number would carry from
      // one into the next. Halfway between 0x00 and 0xFF gives 127.
      for (int shift = 0; shift <= 16; shift += 8)
        mixed |= uint32_t((((from >> shift) & 0xFF) * (span - k) + ((to >> shift) & 0xFF) * k) / span) << shift;
      c_.fill({x, bar.top, x + 1, bar.bottom - 1}, mixed);
    }
    // The lowest row is kept out of the gradient and separates the caption from what lies below.
    c_.fill({bar.left, bar.bottom - 1, bar.right, bar.bottom}, face);
    int right = bar.right;
    if (w.style & WS_SYSMENU) {
      // The close box: a small raised button with a cross.
      RECT box{bar.right - 18, bar.top + 2, bar.right - 2, bar.bottom - 3};
      c_.fill(box, face);
      raised(c_, box);
      int cx = (box.left + box.right) / 2 - 1, cy = (box.top + box.bottom) / 2 - 1;
      // Each stroke is drawn twice, one pixel apart, to make the cross two pixels thick.
      for (int d = 0; d <= 1; ++d) {
        line(c_, cx - 3 + d, cy - 3, cx + 3 + d, cy + 3, black);
        line(c_, cx + 3 + d, cy - 3, cx - 3 + d, cy + 3, black);
      }
      // The title has to end before the close box.
      right = box.left;
    }
    // text_in takes the embossed look from WS_DISABLED. Clearing it on a copy keeps the title of a
    // disabled window plain and leaves the window itself unchanged.
    Window plain = w;
    plain.style &= ~WS_DISABLED;
    text_in(plain, {bar.left + 4, bar.top, right - 2, bar.bottom - 1}, w.text, Align::left, false, true,
            active ? highlight : light);
  }

  void own_class(Window& w, const RECT& r) {
    // The DC's origin is the window's client corner, so the window paints in its own coordinates,
    // and the current clip keeps it inside its area.
    HDC dc = open_canvas_dc(&c_, {r.left, r.top}, c_.clip, w.handle);
    // The DC must be set before WM_PAINT is sent and taken back before it is closed, or the window
    // would be left holding a closed one.
    set_paint_dc(w.handle, dc);
    SendMessageW(w.handle, WM_PAINT, 0, 0);
    set_paint_dc(w.handle, nullptr);
    close_canvas_dc(dc);
  }

  void static_control(const Window& w, RECT r, uint32_t ink) {
    if (w.style & SS_SUNKEN) {
      edge(c_, r, shadow, highlight);
      r = inset(r, 1);
    }
    // The picture, rectangle, frame and line types return from inside the switch. Only the text
    // types go on below it.
    switch (w.style & SS_TYPEMASK) {
      case SS_BITMAP:
        return bitmap(w, r);
      case SS_BLACKRECT:
        return c_.fill(r, black);
      case SS_GRAYRECT:
        return c_.fill(r, shadow);
      case SS_WHITERECT:
        return c_.fill(r, colours::window);
      case SS_BLACKFRAME:
        return c_.frame(r, black);
      case SS_GRAYFRAME:
        return c_.frame(r, shadow);
      case SS_WHITEFRAME:
        return c_.frame(r, colours::window);
      // In a rectangle two pixels high, the edge comes out as a dark row above a light one, which
      // looks like a groove.
      case SS_ETCHEDHORZ:
        return edge(c_, {r.left, r.top, r.right, r.top + 2}, shadow, highlight);
      case SS_ETCHEDVERT:
        return edge(c_, {r.left, r.top, r.left + 2, r.bottom}, shadow, highlight);
      case SS_ETCHEDFRAME:
        edge(c_, r, shadow, highlight);
        return edge(c_, inset(r, 1), highlight, shadow);
      case SS_ICON:
        return icon(w, r);
    }
    DWORD type = w.style & SS_TYPEMASK;
    Align align = type == SS_CENTER ? Align::centre : type == SS_RIGHT ? Align::right : Align::left;
    // The other text types stay on one line, however long the text is.
    bool wrapped = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    text_in(w, r, w.text, align, wrapped, (w.style & SS_CENTERIMAGE) != 0, ink);
  }

  // The system's message box icons, named as resources: "#32513" hand, "#32514" question,
  // "#32515" exclamation, "#32516" asterisk.
  void icon(const Window& w, const RECT& r) {
    // The icon is placed from the top left corner of the control and is neither centred in it nor
    // scaled to it. A name not handled below draws nothing.
    int cx = r.left + 16, cy = r.top + 16;
    Font* font = font_for(w);
    auto glyph = [&](const char16_t* g, uint32_t colour) {
      if (font) draw_line(*font, cx - font->width(g) / 2, cy - font->height() / 2, g, colour);
    };
    if (w.text == u"#32513") {
      disc(c_, cx, cy, 14, 0x000000);
      // One pixel smaller than the black disc beneath it, which leaves a black rim.
      disc(c_, cx, cy, 13, 0xE00000);
      for (int d = -1; d <= 1; ++d) {
        line(c_, cx - 6 + d, cy - 6, cx + 6 + d, cy + 6, highlight);
        line(c_, cx + 6 + d, cy - 6, cx - 6 + d, cy + 6, highlight);
      }
    } else if (w.text == u"#32515") {
      // Builds a triangle row by row. Half the width grows by one every second row, from 3 pixels
      // across at the top to 29 in row 27, which is all black and forms the base.
      for (int y = 0; y < 28; ++y) {
        int half = y / 2 + 1;
        c_.fill({cx - half, r.top + 2 + y, cx + half + 1, r.top + 3 + y}, y == 27 ? black : 0xF8D800);
        c_.put(cx - half, r.top + 2 + y, black);
        c_.put(cx + half, r.top + 2 + y, black);
      }
      glyph(u"!", black);
    } else if (w.text == u"#32516" || w.text == u"#32514") {
      disc(c_, cx, cy, 14, 0x1040C0);
      // Two pixels smaller in radius than the blue disc, so a blue ring remains around the white.
      disc(c_, cx, cy, 12, highlight);
      glyph(w.text == u"#32516" ? u"i" : u"?", 0x1040C0);
    }
  }

  void bitmap(const Window& w, const RECT& r) {
    const RES_BITMAP* res = find_bitmap(w.instance, w.bitmap_id);
    // This text stands when the resource is not found; decode_bmp can replace it with its own
    // reason. Either way the control shows a coloured frame in place of the picture, and the
    // problem names the bitmap and its module.
    std::string why = "no such resource";
    std::optional<Bitmap> picture = res ? decode_bmp(res->bmp, res->size, &why) : std::nullopt;
    if (!picture) {
      note("bitmap " + std::to_string(w.bitmap_id) + " of " + module_path(w.instance) + ": " + why);
      c_.frame(r, missing_colour);
      return;
    }
    int x = r.left, y = r.top;
    if (w.style & SS_CENTERIMAGE) {
      // The picture is never scaled. One larger than the control gets a negative offset here, so
      // its middle shows and the clip cuts the rest.
      x += (width_of(r) - picture->width) / 2;
      y += (height_of(r) - picture->height) / 2;
    }
    for (int row = 0; row < picture->height; ++row)
      for (int col = 0; col < picture->width; ++col)
        c_.put(x + col, y + row, picture->pixels[size_t(row) * picture->width + col]);
  }

  void button(const Window& w, const RECT& r) {
    DWORD type = w.style & BS_TYPEMASK;
    bool disabled = (w.style & WS_DISABLED) != 0, focused = GetFocus() == w.handle;
    uint32_t ink = disabled ? grey_text : text;
    if (type == BS_GROUPBOX) return group_box(w, r, ink);
    bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    // Every type that is not a group box, check box or radio button is drawn as a push button.
    if (!box && !radio) return push_button(w, r, type == BS_DEFPUSHBUTTON, focused, ink);
    // The mark is 13 pixels square and centred by height: in a control 20 high it starts 3 pixels
    // down.
    int top = r.top + (height_of(r) - 13) / 2;
    RECT mark{r.left, top, r.left + 13, top + 13};
    if (radio) {
      disc(c_, mark.left + 6, mark.top + 6, 6, shadow);
      // The inside turns to the face colour while the button is held down, as it does when it is
      // disabled. The dot or tick is drawn afterwards, on top.
      disc(c_, mark.left + 6, mark.top + 6, 5, disabled || w.pushed ? face : colours::window);
      if (w.check) disc(c_, mark.left + 6, mark.top + 6, 2, ink);
    } else {
      sunken(c_, mark);
      c_.fill(inset(mark, 2), disabled || w.pushed ? face : colours::window);
      if (w.check == BST_CHECKED || w.check == BST_INDETERMINATE) {
        // The third state uses the same tick as the checked one, but in grey, so on a disabled box
        // the two look alike.
        uint32_t tick = w.check == BST_INDETERMINATE || disabled ? shadow : black;
        // The offset of 3 centres the tick: 2 pixels of edge and 1 of space on each side of 7 make
        // up the 13.
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 7; ++x)
            if (check_mark[y][x] == 'x') c_.put(mark.left + 3 + x, mark.top + 3 + y, tick);
      }
    }
    RECT label{r.left + 17, r.top, r.right, r.bottom};
    text_in(w, label, w.text, Align::left, false, true, ink);
    if (focused && !w.text.empty())
      if (Font* font = font_for(w)) {
        // Measured without the mnemonic marker, as the label is drawn, so the focus frame fits the
        // visible text.
        int wide = font->width(without_mnemonics(w.text)), high = font->height();
        int y = r.top + (height_of(r) - high) / 2;
        // The right side is held to the control's edge, since a long label may be wider than the
        // room it has.
        dotted_frame(c_, {label.left - 1, y - 1, std::min<LONG>(label.left + wide + 2, r.right), y + high + 1});
      }
  }

  void push_button(const Window& w, RECT r, bool is_default, bool focused, uint32_t ink) {
    c_.fill(r, face);
    // The black ring takes the outermost pixel, so everything after it is drawn one pixel further
    // in.
    if (is_default || focused) {
      c_.frame(r, black);
      r = inset(r, 1);
    }
    if (w.pushed) {
      c_.frame(r, shadow);
    } else {
      raised(c_, r);
    }
    // A pressed button moves its label one pixel right and down, while the rectangle keeps its
    // size.
    RECT label = w.pushed ? RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1} : r;
    text_in(w, label, w.text, Align::centre, false, true, ink);
    if (focused) dotted_frame(c_, inset(r, 3));
  }

  void group_box(const Window& w, const RECT& r, uint32_t ink) {
    Font* font = font_for(w);
    // The frame starts half a text line down, so that its top edge runs through the middle of the
    // label. Without a font it starts at the top.
    int half = font ? font->height() / 2 : 0;
    RECT frame{r.left, r.top + half, r.right, r.bottom};
    c_.frame({frame.left, frame.top, frame.right - 1, frame.bottom - 1}, shadow);
    // A light copy, one pixel right and down of the dark frame, makes the line look etched.
    edge(c_, {frame.left + 1, frame.top + 1, frame.right, frame.bottom}, highlight, highlight);
    std::u16string label = without_mnemonics(w.text);
    if (font && !label.empty()) {
      // Blanks the frame line behind the label, and so must come after the frame and before the
      // text. The text starts at 8 and the gap at 6, which leaves 2 pixels free on each side.
      c_.fill({r.left + 6, r.top, r.left + 10 + font->width(label), r.top + font->height()}, face);
      text_in(w, {r.left + 8, r.top, r.right, r.bottom}, w.text, Align::left, false, false, ink);
    }
  }

  void edit(const Window& w, const RECT& r) {
    bool disabled = (w.style & WS_DISABLED) != 0;
    c_.fill(r, disabled || (w.style & ES_READONLY) ? face : colours::window);
    Font* font = font_for(w);
    if (!font) return;
    bool focused = GetFocus() == w.handle;
    // One asterisk for each UTF-16 unit keeps the length the same, so caret and anchor still index
    // the shown text correctly.
    std::u16string shown = (w.style & ES_PASSWORD) ? std::u16string(w.text.size(), u'*') : w.text;
    const Edit_State& e = w.edit;
    // The selection may run either way: anchor 5 and caret 2 give 2 to 5. Both ends are held to
    // the text's length, because substr throws when it starts past the end.
    size_t from = std::min({e.anchor, e.caret, shown.size()}), to = std::min(std::max(e.anchor, e.caret), shown.size());
    int caret_x = font->width(std::u16string_view(shown).substr(0, std::min(e.caret, shown.size())));
    int room = width_of(r) - 4;
    // No scroll position is stored; it is worked out from the caret at each drawing. With 100
    // pixels of room and the caret at 130, the text moves 30 to the left and the caret lands at
    // the right end. Without the focus, the text shows from its start.
    int scroll = focused && caret_x > room ? caret_x - room : 0;
    int x = r.left + 2 - scroll, y = r.top + (height_of(r) - font->height()) / 2;
    RECT saved = c_.clip;
    // Scrolled text begins left of the control, so the clip is narrowed while the text is drawn
    // and put back at the end.
    c_.clip = intersect(c_.clip, {r.left + 1, r.top, r.right - 1, r.bottom});
    draw_line(*font, x, y, shown, disabled ? grey_text : text);
    // The selected part is painted over the full text, at the place measured from the characters
    // before it. The caret is drawn only when nothing is selected.
    if (focused && from < to) {
      int left = x + font->width(std::u16string_view(shown).substr(0, from));
      std::u16string_view picked = std::u16string_view(shown).substr(from, to - from);
      c_.fill({left, y, left + font->width(picked), y + font->height()}, selection);
      draw_line(*font, left, y, picked, selection_text);
    } else if (focused) {
      c_.fill({x + caret_x, y, x + caret_x + 1, y + font->height()}, black);
    }
    c_.clip = saved;
  }

  void combo(Window& w, const RECT& r) {
    // While the list is open, the field is drawn without its focus look.
    bool disabled = (w.style & WS_DISABLED) != 0, focused = GetFocus() == w.handle && !w.combo.dropped;
    // The 6 extra pixels are 2 of edge and 1 of space, above and below, so the item area comes out
    // exactly field_height high. What r covers below this frame is not painted here.
    RECT field_frame{r.left, r.top, r.right, r.top + w.combo.field_height + 6};
    sunken(c_, field_frame);
    RECT inner = inset(field_frame, 2);
    RECT button{inner.right - 16, inner.top, inner.right, inner.bottom};
    c_.fill(button, face);
    if (w.combo.dropped)
      c_.frame(button, shadow);
    else
      raised(c_, button);
    // The arrow moves one pixel right and down while the list is open, like the label of a pressed
    // button.
    int ax = (button.left + button.right) / 2 - 3 + (w.combo.dropped ? 1 : 0);
    int ay = (button.top + button.bottom) / 2 - 2 + (w.combo.dropped ? 1 : 0);
    // Four rows of 7, 5, 3 and 1 pixels form an arrow that points down.
    for (int row = 0; row < 4; ++row)
      c_.fill({ax + row, ay + row, ax + 7 - row, ay + row + 1}, disabled ? shadow : black);
    RECT field{inner.left, inner.top, button.left, inner.bottom};
    c_.fill(field, disabled ? face : colours::window);
    const Combo_State& cb = w.combo;
    // A selection of -1, or one past the end of the list, counts as nothing picked.
    bool picked = cb.selection >= 0 && cb.selection < int(cb.items.size());
    if (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
      RECT item = inset(field, 1);
      UINT state = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
      // With nothing picked, the owner still gets the message, with an item id of -1 and item data
      // of 0, and can draw an empty field.
      DRAWITEMSTRUCT d{ODT_COMBOBOX, UINT(w.id), picked ? UINT(cb.selection) : UINT(-1), ODA_DRAWENTIRE, state,
                       w.handle, nullptr, {0, 0, 0, 0}, picked ? UINT_PTR(cb.items[size_t(cb.selection)].data) : 0};
      // The owner draws in the control's own coordinates.
      POINT origin{r.left, r.top};
      d.rcItem = {item.left - origin.x, item.top - origin.y, item.right - origin.x, item.bottom - origin.y};
      // Clipped to the field, so the owner cannot paint over the sunken edge or the arrow button.
      HDC dc = open_canvas_dc(&c_, origin, intersect(c_.clip, field), w.handle);
      d.hDC = dc;
      // The message is sent, not posted: the structure lives on this stack frame and the DC is
      // closed right after, so both are valid only during the call.
      if (w.parent) SendMessageW(w.parent, WM_DRAWITEM, w.id, reinterpret_cast<LPARAM>(&d));
      close_canvas_dc(dc);
      // The text, highlight and focus frame below are left to the owner, who learns of focus and
      // disabling from the state flags.
      return;
    }
    RECT item = inset(field, 1);
    if (focused) c_.fill(item, selection);
    if (picked)
      text_in(w, {item.left + 2, item.top, item.right, item.bottom}, cb.items[size_t(cb.selection)].text, Align::left,
              false, true, disabled ? grey_text : focused ? selection_text : text);
    if (focused) dotted_frame(c_, item);
  }

  void trackbar(Window& w, const RECT& r) {
    HDC dc = open_canvas_dc(&c_, {r.left, r.top}, c_.clip, w.handle);
    // One structure serves every stage; tell() changes only the stage and the part before it
    // sends. The rectangle is in the control's own coordinates, to match the DC's origin.
    NMCUSTOMDRAW cd{{w.handle, UINT_PTR(w.id), NM_CUSTOMDRAW}, CDDS_PREPAINT, dc, {0, 0, width_of(r), height_of(r)},
                    0, (GetFocus() == w.handle ? CDIS_FOCUS : 0u) | ((w.style & WS_DISABLED) ? CDIS_DISABLED : 0u), 0};
    auto tell = [&](DWORD stage, UINT_PTR piece) {
      cd.dwDrawStage = stage;
      cd.dwItemSpec = piece;
      // Without a parent the answer is 0, which means normal drawing with no further questions.
      return w.parent ? SendMessageW(w.parent, WM_NOTIFY, w.id, reinterpret_cast<LPARAM>(&cd)) : 0;
    };
    LRESULT asked = tell(CDDS_PREPAINT, 0);
    // The parent may have drawn everything itself, or destroyed the control while it handled the
    // message. In both cases nothing more is drawn.
    if (!(asked & CDRF_SKIPDEFAULT) && IsWindow(w.handle)) {
      c_.fill(r, face);
      bool parts = (asked & CDRF_NOTIFYITEMDRAW) != 0;
      // The parent is asked about each part only if it requested that in its first answer, and may
      // then skip parts one by one. The thumb comes last, so that it lies over the channel.
      if (!parts || !(tell(CDDS_ITEMPREPAINT, TBCD_TICS) & CDRF_SKIPDEFAULT)) ticks(w, r);
      if (!parts || !(tell(CDDS_ITEMPREPAINT, TBCD_CHANNEL) & CDRF_SKIPDEFAULT)) channel(w, r);
      if (!parts || !(tell(CDDS_ITEMPREPAINT, TBCD_THUMB) & CDRF_SKIPDEFAULT)) thumb(w, r);
      if (GetFocus() == w.handle) dotted_frame(c_, r);
      if (asked & CDRF_NOTIFYPOSTPAINT) tell(CDDS_POSTPAINT, 0);
    }
    close_canvas_dc(dc);
  }

  void ticks(const Window& w, const RECT& r) {
    // No ticks are drawn for a vertical trackbar.
    if ((w.style & TBS_NOTICKS) || (w.style & TBS_VERT)) return;
    const Trackbar_State& t = w.trackbar;
    Trackbar_Geometry g = trackbar_geometry(w);
    uint32_t ink = (w.style & WS_DISABLED) ? shadow : black;
    auto tick = [&](int pos, int length) {
      int x = r.left + trackbar_x_of(w, pos);
      // Ticks go below the thumb unless TBS_TOP alone is set; TBS_BOTH puts them on both sides.
      if (!(w.style & TBS_TOP) || (w.style & TBS_BOTH))
        c_.fill({x, r.top + g.thumb.bottom + 2, x + 1, r.top + g.thumb.bottom + 2 + length}, ink);
      if (w.style & (TBS_TOP | TBS_BOTH)) c_.fill({x, r.top + g.thumb.top - 2 - length, x + 1, r.top + g.thumb.top - 2}, ink);
    };
    // The range may be given in reverse, so its ends are sorted before the ticks are counted
    // upwards.
    int low = std::min(t.min, t.max), high = std::max(t.min, t.max);
    tick(low, 4);
    tick(high, 4);
    // Counts in 64 bits, because adding the frequency near the top of the int range would
    // overflow. With a range of 0 to 10 and a frequency of 4, short ticks stand at 4 and 8. The
    // ends already have longer ones.
    if ((w.style & TBS_AUTOTICKS) && t.frequency > 0)
      for (int64_t p = int64_t(low) + t.frequency; p < high; p += t.frequency) tick(int(p), 3);
    for (int p : t.tics) tick(p, 3);
  }

  void channel(const Window& w, const RECT& r) {
    RECT ch = trackbar_geometry(w).channel;
    sunken(c_, {r.left + ch.left, r.top + ch.top, r.left + ch.right, r.top + ch.bottom});
  }

  void thumb(const Window& w, const RECT& r) {
    RECT th = trackbar_geometry(w).thumb;
    th = {r.left + th.left, r.top + th.top, r.left + th.right, r.top + th.bottom};
    // Only a plain horizontal thumb, with its ticks below, ends in a point; the other styles get a
    // rectangle.
    bool pointed = !(w.style & (TBS_BOTH | TBS_NOTICKS | TBS_TOP | TBS_VERT));
    // The point is as high as half the thumb's width, since it narrows by one pixel on each side
    // per row: a thumb 11 wide gives up its lowest 5 rows.
    int point = pointed ? width_of(th) / 2 : 0;
    RECT body{th.left, th.top, th.right, th.bottom - point};
    c_.fill(body, face);
    // Every second pixel is lit, shifted by one on odd rows, which gives the chequered look of a
    // disabled thumb.
    if (w.style & WS_DISABLED)
      for (int y = body.top + 2; y < body.bottom - 1; ++y)
        for (int x = body.left + 2 + (y % 2); x < body.right - 2; x += 2) c_.put(x, y, highlight);
    if (!pointed) return raised(c_, th);
    // The body is edged by hand because its lower side stays open where the point joins it.
    c_.fill({body.left, body.top, body.right - 1, body.top + 1}, highlight);
    c_.fill({body.left, body.top, body.left + 1, body.bottom}, highlight);
    c_.fill({body.right - 1, body.top, body.right, body.bottom}, dark_shadow);
    c_.fill({body.right - 2, body.top + 1, body.right - 1, body.bottom}, shadow);
    // Each row is filled first, and then its edge pixels are set over the ends of the fill.
    for (int i = 0; i < point; ++i) {
      int y = body.bottom + i;
      c_.fill({body.left + i + 1, y, body.right - i - 1, y + 1}, face);
      c_.put(body.left + i, y, highlight);
      c_.put(body.right - 1 - i, y, dark_shadow);
      c_.put(body.right - 2 - i, y, shadow);
    }
  }

  void progress(const Window& w, const RECT& r) {
    c_.fill(r, progress_back);
    const Progress_State& p = w.progress;
    // Taken in 64 bits, since the distance between two ints may not fit in one. An empty or
    // reversed range shows just the background.
    int64_t span = int64_t(p.high) - p.low;
    if (span <= 0) return;
    // A position outside the range shows as empty or full. Position 50 in 0 to 200 gives 0.25, so
    // 25 pixels of a bar 100 wide; adding 0.5 rounds to the nearest pixel.
    double done = std::clamp(double(int64_t(p.pos) - p.low) / double(span), 0.0, 1.0);
    if (w.style & PBS_VERTICAL)
      c_.fill({r.left, r.bottom - int(height_of(r) * done + 0.5), r.right, r.bottom}, progress_fill);
    else
      c_.fill({r.left, r.top, r.left + int(width_of(r) * done + 0.5), r.bottom}, progress_fill);
  }

  Canvas& c_;
};
}  // namespace

void Canvas::put(int x, int y, uint32_t color) {
  // The clip is tested as well as the canvas size, because a clip may reach past the canvas, and a
  // write there would fall outside the pixel array.
  if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom && x >= 0 && y >= 0 && x < width &&
      y < height)
    pixels[size_t(y) * width + x] = color & 0xFFFFFF;
}

// alpha runs from 0, which leaves the pixel alone, to 255, which replaces it, and must not be
// larger.
void Canvas::blend(int x, int y, uint32_t color, int alpha) {
  if (alpha <= 0 || x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom || x < 0 || y < 0 ||
      x >= width || y >= height)
    return;
  uint32_t& d = pixels[size_t(y) * width + x];
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int s = (color >> shift) & 0xFF, t = (d >> shift) & 0xFF;
    // Adding 127 rounds to the nearest value instead of down. White over black at alpha 128 gives
    // (32640 + 127) / 255 = 128.
    out |= uint32_t((s * alpha + t * (255 - alpha) + 127) / 255) << shift;
  }
  d = out;
}

void Canvas::fill(const RECT& r, uint32_t color) {
  // Clipping once here means the loop needs no test for each pixel.
  RECT a = intersect(intersect(r, clip), {0, 0, width, height});
  for (int y = a.top; y < a.bottom; ++y)
    std::fill_n(&pixels[size_t(y) * width + a.left], std::max(0, width_of(a)), color);
}

void Canvas::frame(const RECT& r, uint32_t color) {
  // As in edge(), an empty rectangle would otherwise still leave one-pixel strips.
  if (width_of(r) <= 0 || height_of(r) <= 0) return;
  fill({r.left, r.top, r.right, r.top + 1}, color);
  fill({r.left, r.bottom - 1, r.right, r.bottom}, color);
  fill({r.left, r.top, r.left + 1, r.bottom}, color);
  fill({r.right - 1, r.top, r.right, r.bottom}, color);
}

// Runs contents() for this one window, without its frame or children, just for the messages it
// sends: WM_PAINT, WM_DRAWITEM and the trackbar's notifications. Problems found on the way are
// dropped with the painter.
void paint_unseen(Window& window) {
  Canvas nothing;
  Painter painter(nothing);
  RECT in = frame_insets(window);
  painter.contents(window, {0, 0, window.rect.right - window.rect.left - in.left - in.right,
                            window.rect.bottom - window.rect.top - in.top - in.bottom});
}

Window_Picture draw_window(HWND handle) {
  Window_Picture out;
  auto w = find_window(handle);
  if (!w) {
    // Failure shows only as a problem text, on a picture that was given no size or pixels.
    out.problems.push_back("not a window");
    return out;
  }
  Canvas canvas;
  canvas.width = std::max(0, width_of(w->rect));
  canvas.height = std::max(0, height_of(w->rect));
  // Places that no window paints keep the face colour.
  canvas.pixels.assign(size_t(canvas.width) * canvas.height, face);
  Painter painter(canvas);
  painter.window(*w, {0, 0}, {0, 0, canvas.width, canvas.height});
  out.width = canvas.width;
  out.height = canvas.height;
  out.pixels = std::move(canvas.pixels);
  out.problems = std::move(painter.problems);
  return out;
}

bool write_png(const Window_Picture& picture, const std::string& path, std::string* error) {
  if (picture.width <= 0 || picture.height <= 0) {
    if (error) *error = "nothing to write: the picture is empty";
    return false;
  }
  // Unpacks each pixel into three bytes, red first: 0x06B025 becomes 06, B0, 25. The buffer is
  // sized from width and height but filled from the pixel list, so the two must agree.
  std::vector<unsigned char> rgb(size_t(picture.width) * picture.height * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    rgb[3 * i] = (picture.pixels[i] >> 16) & 0xFF;
    rgb[3 * i + 1] = (picture.pixels[i] >> 8) & 0xFF;
    rgb[3 * i + 2] = picture.pixels[i] & 0xFF;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // Encoded in memory, then saved as every file of the platform is, never through what lies at the name.
  png_alloc_size_t size = 0;
  std::vector<unsigned char> png;
  // The first call only reports how much memory is needed; the second writes into a buffer of that
  // size.
  bool encoded = png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr);
  if (encoded) {
    png.resize(size);
    encoded = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr);
  }
  if (!encoded) {
    // The message lies inside the image structure, so it is read before the structure is released.
    if (error) *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  const char* step = nullptr;
  // The length comes from size, which libpng sets to the bytes really written, and not from the
  // buffer. A result other than 0 is an error number for strerror.
  if (const int code = save_file(path, std::string_view(reinterpret_cast<const char*>(png.data()), size), &step)) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(code);
    return false;
  }
  return true;
}

}  // namespace kervo::win32
