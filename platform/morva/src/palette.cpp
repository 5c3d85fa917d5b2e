/*
 * Keeps palettes of 256 colours and fills them from colour cubes. Palettes share their data by
 * counted reference and copy it only when one of them is about to change, so copying a palette is
 * cheap. A cube must pass validate before install accepts it, and install checks the fit once more
 * because the cube may have moved since.
 */
#include "mx_palette.h"

#include <algorithm>
#include <iterator>

MX_Morva MORVA;

MX_Color_Cube::MX_Color_Cube(const MX_Int_RGB& levels, float gamma, int first_index)
    : m_levels(levels), m_gamma(gamma), m_first(first_index) {
  validate();
}
MX_Color_Cube::~MX_Color_Cube() = default;

void MX_Color_Cube::set_levels(const MX_Int_RGB& levels) {
  m_levels = levels;
  // The new levels are unchecked, so install refuses the cube until validate is called again.
  m_valid = false;
}
// Moving the cube keeps its levels valid; whether it still fits is checked by validate and install.
void MX_Color_Cube::set_first_index(int first_index) { m_first = first_index; }

bool MX_Color_Cube::fits() const {
  // The cube {6, 6, 6} at index 1 ends at 1 + 216 = 217, within the 256 entries.
  return m_first >= 0 && static_cast<long>(m_first) + static_cast<long>(m_levels.r) * m_levels.g * m_levels.b <= 256;
}

bool MX_Color_Cube::validate() {
  // At least two levels are needed because color divides by n - 1. These tests also run before
  // fits, which bounds its product.
  auto ok = [](int n) { return n >= 2 && n <= 256; };
  m_valid = ok(m_levels.r) && ok(m_levels.g) && ok(m_levels.b) && m_gamma > 0 && fits();
  return m_valid;
}

uint32_t MX_Color_Cube::color(int r, int g, int b) const {
  // Spreads the levels over 0 to 255 with rounding: level 1 of 6 gives (255 + 2) / 5 = 51, and the
  // last level gives exactly 255.
  auto level = [](int i, int n) { return static_cast<uint32_t>((i * 255 + (n - 1) / 2) / (n - 1)); };
  return 0xFF000000u | (level(r, m_levels.r) << 16) | (level(g, m_levels.g) << 8) | level(b, m_levels.b);
}

namespace {
MX_Palette_Data* default_data() {
  static MX_Palette_Data* data = [] {
    auto* d = new MX_Palette_Data;
    d->add_reference();  // held for the life of the process
    d->entries[0] = 0xFF000000u;
    MX_Color_Cube cube({6, 6, 6}, 1.0f, 1);
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) d->entries[1 + 36 * r + 6 * g + b] = cube.color(r, g, b);
    // The 39 greys fill entries 217 to 255 behind the cube, from black at k = 0 to white at k =
    // 38.
    for (int k = 0; k < 39; ++k) {
      uint32_t v = static_cast<uint32_t>(k * 255 / 38);
      d->entries[217 + k] = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
    return d;
  }();
  return data;
}

void release(MX_Palette_Data* data) {
  if (data->release_reference() == 0) delete data;
}
}  // namespace

MX_Palette::MX_Palette() : m_data(default_data()) { m_data->add_reference(); }
MX_Palette::MX_Palette(const MX_Palette& other) : MX_Object(other), m_data(other.m_data) { m_data->add_reference(); }
MX_Palette& MX_Palette::operator=(const MX_Palette& other) {
  // Palettes that already share their data, a self-assignment included, need no work.
  if (m_data != other.m_data) {
    other.m_data->add_reference();
    release(m_data);
    m_data = other.m_data;
  }
  return *this;
}
MX_Palette::~MX_Palette() { release(m_data); }

const MX_Palette& MX_Palette::default_palette() {
  // Never deleted, so the reference stays usable until the process ends.
  static const MX_Palette* palette = new MX_Palette;
  return *palette;
}

uint32_t MX_Palette::entry(int index) const { return index >= 0 && index < 256 ? m_data->entries[index] : 0; }

void MX_Palette::entry_helper(int) {}

// Must succeed before any entry is written. The default data has a holder of its own, so it is
// always copied and never changed in place. On failure the palette goes on sharing the old data
// unchanged.
bool MX_Palette::make_own_data() {
  if (m_data->reference_count() > 1) {
    auto* copy = new MX_Palette_Data;
    if (!copy) return false;  // MX_Object's allocator answers null when memory runs out
    copy->add_reference();
    std::copy(std::begin(m_data->entries), std::end(m_data->entries), copy->entries);
    release(m_data);
    m_data = copy;
  }
  // Taken even when no copy was needed, since the caller is about to write.
  m_data->change_count = MORVA.next_change_count();
  return true;
}

void MX_Palette::set_entry(int index, uint32_t value) {
  if (index < 0 || index > 255) return;
  if constexpr (kervo::series::palette_entry_helper) entry_helper(index);
  // When the copy fails the entry is silently left unchanged.
  if (make_own_data()) m_data->entries[index] = value;
}

bool MX_Palette::install(const MX_Color_Cube& cube) {
  if (!cube.valid() || !cube.fits()) return false;
  const MX_Int_RGB& n = cube.levels();
  if (!make_own_data()) return false;
  // Blue runs fastest: with six levels each and first index 1, the colour (1, 2, 3) goes to 1 + 36
  // + 12 + 3 = 52.
  for (int r = 0; r < n.r; ++r)
    for (int g = 0; g < n.g; ++g)
      for (int b = 0; b < n.b; ++b) m_data->entries[cube.first_index() + r * n.g * n.b + g * n.b + b] = cube.color(r, g, b);
  return true;
}
