// Window text through FreeType: one face for every dialog font, a second for characters it lacks.
#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <map>
#include <mutex>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {
// Measures and draws window text with FreeType, keeping one font for each pixel size in fonts.
// font_at opens the faces on first use and hands out shared pointers; text_extent, text_ink_width
// and dialog_base_units go through it, and the face name they are given has no effect. One mutex
// guards the library, the map and the measuring and drawing, because a face holds a single loaded
// glyph that the next load replaces.
const char* const main_candidates[] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                       "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
const char* const fallback_candidates[] = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                           "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"};

template <size_t N>
std::string first_existing(const char* variable, const char* const (&candidates)[N]) {
  // A path set in the environment wins without a check, so a wrong one shows up when the face is
  // opened and does not fall back to the candidates.
  std::string set = env(variable);
  if (!set.empty()) return set;
  std::error_code ec;
  for (const char* path : candidates)
    if (std::filesystem::exists(path, ec)) return path;
  return "";
}

// Needs i inside the text and moves it past what was read: D83D DE00 gives 1F600 and moves i by
// two. A surrogate without its partner comes back as it is and moves i by one.
char32_t next_code_point(std::u16string_view text, size_t& i) {
  char32_t c = text[i++];
  if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
  return c;
}

// FreeType's 26.6 values are 64ths of a pixel; adding 32 rounds to the nearest, so 95 gives 1 and
// 96 gives 2.
int rounded(FT_Pos value_26_6) { return static_cast<int>((value_26_6 + 32) >> 6); }

std::mutex font_mutex;
FT_Library library = nullptr;

// Call with font_mutex held and library started. The caller owns the face; null means that the
// path is empty or that the file or size failed.
FT_Face open_face(const std::string& path, int pixels) {
  if (path.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

class Freetype_Font final : public Font {
 public:
  // Takes over both faces; main must not be null, fallback may be. The descender is negative below
  // the baseline, so an ascent of 15 and a descender of -3 make a height of 18.
  Freetype_Font(FT_Face main, FT_Face fallback) : main_(main), fallback_(fallback) {
    ascent_ = rounded(main->size->metrics.ascender);
    height_ = ascent_ - rounded(main->size->metrics.descender);
  }
  ~Freetype_Font() override {
    FT_Done_Face(main_);
    if (fallback_) FT_Done_Face(fallback_);
  }
  int ascent() const override { return ascent_; }
  int height() const override { return height_; }

  // Glyphs are measured and placed by the font's own (unhinted) advances, rounded once per text, so
  // texts keep the proportions that layouts are made for.
  int width(std::u16string_view text) override {
    std::lock_guard lock(font_mutex);
    FT_Pos total = 0;
    for (size_t i = 0; i < text.size();)
      if (FT_Face face = load(next_code_point(text, i), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        total += face->glyph->advance.x;
    // Three advances of 410 sum to 1230 and give 19 pixels; rounding each one would give 18.
    return rounded(total);
  }

  // The distance from the start to the right edge of the last pixel that is at least half covered,
  // or 0 for text without such pixels, as spaces are.
  int ink_width(std::u16string_view text) override {
    std::lock_guard lock(font_mutex);
    int right = 0;
    FT_Pos pen = 0;
    for (size_t i = 0; i < text.size();) {
      FT_Face face = load(next_code_point(text, i), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER);
      // The loops below read one byte of coverage per pixel, so a bitmap in another format is
      // skipped.
      if (face && face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) face = nullptr;
      if (!face) continue;
      const FT_GlyphSlot g = face->glyph;
      const FT_Bitmap& b = g->bitmap;
      const int left = rounded(pen) + g->bitmap_left;
      for (unsigned col = 0; col < b.width; ++col)
        for (unsigned row = 0; row < b.rows; ++row)
          if (b.buffer[row * b.pitch + col] >= 128) right = std::max(right, left + static_cast<int>(col) + 1);
      pen += g->advance.x;
    }
    return right;
  }

  // Returns the first character above the space that neither face has, or 0; the main face's box
  // is still drawn in its place.
  char32_t draw(Canvas& canvas, int x, int baseline, std::u16string_view text, uint32_t color) override {
    std::lock_guard lock(font_mutex);
    char32_t missing = 0;
    FT_Pos pen = FT_Pos(x) * 64;
    for (size_t i = 0; i < text.size();) {
      char32_t c = next_code_point(text, i);
      if (!missing && c > u' ' && !has(c)) missing = c;
      FT_Face face = load(c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER);
      if (face && face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) face = nullptr;
      if (!face) continue;
      const FT_GlyphSlot g = face->glyph;
      const FT_Bitmap& b = g->bitmap;
      int left = rounded(pen) + g->bitmap_left;
      for (unsigned row = 0; row < b.rows; ++row)
        for (unsigned col = 0; col < b.width; ++col)
          canvas.blend(left + static_cast<int>(col), baseline - g->bitmap_top + static_cast<int>(row), color,
                       b.buffer[row * b.pitch + col]);
      pen += g->advance.x;
    }
    return missing;
  }

 private:
  bool has(char32_t c) {
    return FT_Get_Char_Index(main_, c) != 0 || (fallback_ && FT_Get_Char_Index(fallback_, c) != 0);
  }

  // The face that has the character (the main face's missing-glyph box when neither has it), loaded.
  FT_Face load(char32_t c, FT_Int32 flags) {
    FT_Face face = main_;
    FT_UInt index = FT_Get_Char_Index(main_, c);
    if (index == 0 && fallback_) {
      if (FT_UInt other = FT_Get_Char_Index(fallback_, c)) {
        face = fallback_;
        index = other;
      }
    }
    // Null when the glyph cannot be loaded, and callers skip it. The glyph is good only until the
    // next load from the same face.
    return FT_Load_Glyph(face, index, flags) == 0 ? face : nullptr;
  }

  FT_Face main_;
  FT_Face fallback_;
  int ascent_ = 0, height_ = 0;
};

std::map<int, std::shared_ptr<Font>> fonts;
}  // namespace

std::string ui_font_path() { return first_existing("KERVO_UI_FONT", main_candidates); }
std::string ui_fallback_font_path() { return first_existing("KERVO_UI_FALLBACK_FONT", fallback_candidates); }

// Takes font_mutex, which is not recursive, so the caller must not hold it. A failure is not
// stored, and the next call tries again.
std::shared_ptr<Font> font_at(int pixels, std::string* problem) {
  std::lock_guard lock(font_mutex);
  if (auto it = fonts.find(pixels); it != fonts.end()) return it->second;
  if (!library && FT_Init_FreeType(&library) != 0) {
    if (problem) *problem = "FreeType cannot start";
    return nullptr;
  }
  std::string path = ui_font_path();
  FT_Face main = open_face(path, pixels);
  if (!main) {
    if (problem) *problem = "no font for window text: cannot open '" + path + "' (set KERVO_UI_FONT)";
    return nullptr;
  }
  // A null fallback is fine here: characters that the main face lacks then show as its box.
  auto font = std::make_shared<Freetype_Font>(main, open_face(ui_fallback_font_path(), pixels));
  fonts[pixels] = font;
  return font;
}

// As Windows measures them: the width of the 52 letters, halved per letter and rounded, and the
// font's height. Without a font, the system font's units.
SIZE dialog_base_units(const std::u16string& face, int points) {
  SIZE letters = text_extent(face, points, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  if (letters.cy == 0) return {8, 16};
  // A width of 390 gives 390 / 26 = 15 for two letters, and (15 + 1) / 2 = 8, which is 7.5 rounded
  // up.
  return {(letters.cx / 26 + 1) / 2, letters.cy};
}

int text_ink_width(const std::u16string&, int points, std::u16string_view text) {
  // Zero or negative points stand for the default font's size.
  auto font = font_at(font_pixels(points > 0 ? points : default_font.points), nullptr);
  return font ? font->ink_width(text) : 0;
}

SIZE text_extent(const std::u16string&, int points, std::u16string_view text) {
  auto font = font_at(font_pixels(points > 0 ? points : default_font.points), nullptr);
  if (!font) return {0, 0};
  return {font->width(text), font->height()};
}

}  // namespace kervo::win32
