// Drawing a window tree to pixels, in the plain look of a desktop dialog, and writing it as PNG.
#include <png.h>

#include <algorithm>
#include <cstdio>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {
constexpr uint32_t face_colour = 0xF0F0F0;
constexpr uint32_t text_colour = 0x000000;
constexpr uint32_t grey_text = 0x6D6D6D;
constexpr uint32_t frame_dark = 0x646464;
constexpr uint32_t frame_light = 0xA0A0A0;
constexpr uint32_t caption_colour = 0x0078D7;
constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t button_face = 0xE1E1E1;
constexpr uint32_t button_edge = 0xADADAD;
constexpr uint32_t progress_back = 0xE6E6E6;
constexpr uint32_t progress_fill = 0x06B025;
constexpr uint32_t missing_colour = 0xD00000;

RECT intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// "&File" shows as "File": the ampersand only marks the keyboard mnemonic; "&&" is an ampersand.
std::u16string without_mnemonics(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

bool breaks_anywhere(char16_t c) { return c >= 0x2E80 && c < 0xFF00; }  // CJK and Hangul

// Lines of a text broken at spaces (or between CJK characters) so that each fits the width.
std::vector<std::u16string> wrap(Font& font, std::u16string_view text, int width) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start, last_break = std::u16string_view::npos;
    while (end < text.size() && text[end] != u'\n') {
      if (end > start && font.width(text.substr(start, end + 1 - start)) > width) break;
      ++end;
      if (text[end - 1] == u' ' || breaks_anywhere(text[end - 1]) || (end < text.size() && breaks_anywhere(text[end])))
        last_break = end;
    }
    if (end < text.size() && text[end] != u'\n' && last_break != std::u16string_view::npos && last_break > start)
      end = last_break;
    std::u16string line(text.substr(start, end - start));
    while (!line.empty() && line.back() == u' ') line.pop_back();
    lines.push_back(line);
    start = end;
    if (start < text.size() && text[start] == u'\n') ++start;
    while (start < text.size() && text[start] == u' ') ++start;
  }
  return lines;
}

enum class Align { left, centre, right };

class Painter {
 public:
  explicit Painter(Canvas& canvas) : c_(canvas) {}
  std::vector<std::string> problems;

  void window(const Window& w, POINT at, const RECT& clip) {
    RECT outer{at.x, at.y, at.x + width_of(w.rect), at.y + height_of(w.rect)};
    c_.clip = intersect(clip, outer);
    frame(w, outer);
    RECT in = frame_insets(w);
    RECT client{outer.left + in.left, outer.top + in.top, outer.right - in.right, outer.bottom - in.bottom};
    RECT inner_clip = intersect(clip, client);
    c_.clip = inner_clip;
    contents(w, client);
    for (HWND child : w.children) {
      auto ch = find_window(child);
      if (ch && (ch->style & WS_VISIBLE))
        window(*ch, {client.left + ch->rect.left, client.top + ch->rect.top}, inner_clip);
    }
  }

 private:
  Font* font_for(const Window& w) {
    std::string problem;
    auto font = font_at(font_pixels(font_of(w).points), &problem);
    if (!font) note(problem);
    return font.get();
  }

  void note(const std::string& problem) {
    if (std::find(problems.begin(), problems.end(), problem) == problems.end()) problems.push_back(problem);
  }

  void text(const Window& w, const RECT& box, std::u16string_view raw, Align align, bool wrapped, bool middle,
            uint32_t colour) {
    Font* font = font_for(w);
    if (!font || raw.empty()) return;
    std::u16string shown = without_mnemonics(raw);
    std::vector<std::u16string> lines =
        wrapped ? wrap(*font, shown, width_of(box)) : std::vector<std::u16string>{shown};
    int y = middle ? box.top + (height_of(box) - font->height() * int(lines.size())) / 2 : box.top;
    for (const auto& line : lines) {
      int x = box.left;
      if (align != Align::left) {
        int room = width_of(box) - font->width(line);
        x += align == Align::centre ? room / 2 : room;
      }
      if (char32_t missing = font->draw(c_, x, y + font->ascent(), line, colour)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing));
        note(std::string("no font has the character ") + code + " (set KERVO_UI_FALLBACK_FONT)");
      }
      y += font->height();
    }
  }

  void frame(const Window& w, RECT r) {
    RECT in = frame_insets(w);
    int edge = in.left;
    if (edge >= 3 && !(w.ex_style & WS_EX_CLIENTEDGE)) {
      c_.frame(r, frame_dark);
      for (int i = 1; i < edge; ++i) c_.frame({r.left + i, r.top + i, r.right - i, r.bottom - i}, face_colour);
    } else if (w.ex_style & WS_EX_CLIENTEDGE) {
      c_.frame(r, frame_light);
      for (int i = 1; i < edge; ++i) c_.frame({r.left + i, r.top + i, r.right - i, r.bottom - i}, frame_dark);
    } else if (edge == 1) {
      c_.frame(r, frame_dark);
    }
    if (in.top > edge) {
      RECT bar{r.left + edge, r.top + edge, r.right - edge, r.top + in.top};
      c_.fill(bar, caption_colour);
      text(w, {bar.left + 5, bar.top, bar.right - 5, bar.bottom}, w.text, Align::left, false, true, white);
    }
  }

  void contents(const Window& w, const RECT& r) {
    uint32_t ink = (w.style & WS_DISABLED) ? grey_text : text_colour;
    if (same_class(w.class_name, dialog_class))
      c_.fill(r, face_colour);
    else if (same_class(w.class_name, u"STATIC"))
      static_control(w, r, ink);
    else if (same_class(w.class_name, u"BUTTON"))
      button(w, r, ink);
    else if (same_class(w.class_name, PROGRESS_CLASSW))
      progress(w, r);
    else {
      c_.fill(r, white);
      text(w, {r.left + 2, r.top, r.right - 2, r.bottom}, w.text, Align::left, false, true, ink);
    }
  }

  void static_control(const Window& w, const RECT& r, uint32_t ink) {
    switch (w.style & SS_TYPEMASK) {
      case SS_BITMAP:
        return bitmap(w, r);
      case SS_BLACKRECT:
        return c_.fill(r, text_colour);
      case SS_GRAYRECT:
        return c_.fill(r, frame_light);
      case SS_WHITERECT:
        return c_.fill(r, white);
      case SS_BLACKFRAME:
        return c_.frame(r, text_colour);
      case SS_GRAYFRAME:
        return c_.frame(r, frame_light);
      case SS_WHITEFRAME:
        return c_.frame(r, white);
      case SS_ETCHEDHORZ:
        return c_.fill({r.left, r.top, r.right, r.top + 1}, frame_light);
      case SS_ETCHEDVERT:
        return c_.fill({r.left, r.top, r.left + 1, r.bottom}, frame_light);
      case SS_ETCHEDFRAME:
        return c_.frame(r, frame_light);
      case SS_ICON:
        return;
    }
    DWORD type = w.style & SS_TYPEMASK;
    Align align = type == SS_CENTER ? Align::centre : type == SS_RIGHT ? Align::right : Align::left;
    bool wrapped = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    text(w, r, w.text, align, wrapped, (w.style & SS_CENTERIMAGE) != 0, ink);
  }

  void bitmap(const Window& w, const RECT& r) {
    const RES_BITMAP* res = find_bitmap(w.instance, w.bitmap_id);
    std::string why = "no such resource";
    std::optional<Bitmap> picture = res ? decode_bmp(res->bmp, res->size, &why) : std::nullopt;
    if (!picture) {
      note("bitmap " + std::to_string(w.bitmap_id) + " of " + module_path(w.instance) + ": " + why);
      c_.frame(r, missing_colour);
      return;
    }
    int x = r.left, y = r.top;
    if (w.style & SS_CENTERIMAGE) {
      x += (width_of(r) - picture->width) / 2;
      y += (height_of(r) - picture->height) / 2;
    }
    for (int row = 0; row < picture->height; ++row)
      for (int col = 0; col < picture->width; ++col)
        c_.put(x + col, y + row, picture->pixels[size_t(row) * picture->width + col]);
  }

  void button(const Window& w, const RECT& r, uint32_t ink) {
    DWORD type = w.style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) {
      Font* font = font_for(w);
      int half = font ? font->height() / 2 : 0;
      c_.frame({r.left, r.top + half, r.right, r.bottom}, frame_light);
      std::u16string label = without_mnemonics(w.text);
      if (font && !label.empty()) {
        c_.fill({r.left + 6, r.top, r.left + 10 + font->width(label), r.top + font->height()}, face_colour);
        text(w, {r.left + 8, r.top, r.right, r.bottom}, w.text, Align::left, false, false, ink);
      }
      return;
    }
    bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (!box && !radio) {
      c_.fill(r, button_face);
      c_.frame(r, type == BS_DEFPUSHBUTTON ? caption_colour : button_edge);
      text(w, r, w.text, Align::centre, false, true, ink);
      return;
    }
    int top = r.top + (height_of(r) - 13) / 2;
    RECT mark{r.left, top, r.left + 13, top + 13};
    c_.fill(mark, white);
    c_.frame(mark, 0x333333);
    if (w.check == BST_CHECKED && box)
      for (int i = 0; i < 7; ++i) {  // a tick: down three pixels, then up four
        int y = i < 3 ? top + 6 + i : top + 8 - (i - 2);
        c_.fill({mark.left + 3 + i, y, mark.left + 4 + i, y + 2}, text_colour);
      }
    else if (w.check != BST_UNCHECKED)
      c_.fill({mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3}, text_colour);
    text(w, {r.left + 17, r.top, r.right, r.bottom}, w.text, Align::left, false, true, ink);
  }

  void progress(const Window& w, const RECT& r) {
    c_.fill(r, progress_back);
    const Progress_State& p = w.progress;
    int64_t span = int64_t(p.high) - p.low;
    if (span <= 0) return;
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
  if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom && x >= 0 && y >= 0 && x < width &&
      y < height)
    pixels[size_t(y) * width + x] = color & 0xFFFFFF;
}

void Canvas::blend(int x, int y, uint32_t color, int alpha) {
  if (alpha <= 0 || x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom || x < 0 || y < 0 ||
      x >= width || y >= height)
    return;
  uint32_t& d = pixels[size_t(y) * width + x];
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int s = (color >> shift) & 0xFF, t = (d >> shift) & 0xFF;
    out |= uint32_t((s * alpha + t * (255 - alpha) + 127) / 255) << shift;
  }
  d = out;
}

void Canvas::fill(const RECT& r, uint32_t color) {
  RECT a = intersect(intersect(r, clip), {0, 0, width, height});
  for (int y = a.top; y < a.bottom; ++y)
    std::fill_n(&pixels[size_t(y) * width + a.left], std::max(0, width_of(a)), color);
}

void Canvas::frame(const RECT& r, uint32_t color) {
  if (width_of(r) <= 0 || height_of(r) <= 0) return;
  fill({r.left, r.top, r.right, r.top + 1}, color);
  fill({r.left, r.bottom - 1, r.right, r.bottom}, color);
  fill({r.left, r.top, r.left + 1, r.bottom}, color);
  fill({r.right - 1, r.top, r.right, r.bottom}, color);
}

Window_Picture draw_window(HWND handle) {
  Window_Picture out;
  auto w = find_window(handle);
  if (!w) {
    out.problems.push_back("not a window");
    return out;
  }
  Canvas canvas;
  canvas.width = std::max(0, width_of(w->rect));
  canvas.height = std::max(0, height_of(w->rect));
  canvas.pixels.assign(size_t(canvas.width) * canvas.height, face_colour);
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
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    if (error) *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace kervo::win32
