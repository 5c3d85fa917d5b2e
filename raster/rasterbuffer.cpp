/*
 * Sets up the driver's colours for the selected colour system and keeps the memory image a page is
 * drawn into. Initialising the palette looks up the colour system in the plotter definition,
 * writes the palette entries that system uses and registers the matching image-drawing action. The
 * raster side builds an image and its drawing context from a short-lived data model, and rows then
 * reach the image through that context. Creating a raster first releases the former one. Without a
 * context, or with another pixel depth, a row is dropped silently.
 */
#include <algorithm>
#include <bit>
#include <memory>
#include <new>

#include "definition_parts.h"
#include "driver_error.h"
#include "raster.h"

// Columns are red, green, blue. The table is filled for the palette colour system and stays
// untouched for the other two.
int32_t Palette_RGB_Table[256][3] = {};

namespace {

constexpr char16_t where_spd_initialize_palette[] = u"RASTER_Driver::spd_initialize_palette";

// The id chooses the message text; the error number is 102 for each id.
[[noreturn]] void throw_palette_failure(int string_id) {
  throw_mx_severe_error(102, where_spd_initialize_palette, resource_text(string_id).c_str(), revision_raster);
}

// The resolution, colour and memory entry that the own definition's configuration selects; the
// missing parts of a definition are failure 116, like a colour system that is none of the three.
const MX_ResColorMem_Entry& selected_entry(const MX_Plotter_Definition* own,
                                           MX_Smart_Pointer<MX_ResColorMem_Capabilities>& rcm_caps) {
  if (!own) throw_mx_error(101, where_spd_initialize_palette, where_raster, revision_raster);
  auto rcm_config = rcm_configuration_of(own);
  // The caller's smart pointer receives the capabilities, so they outlast this function while the
  // returned entry is being read.
  rcm_caps = rcm_capabilities_of(own);
  const MX_ResColorMem_Entry* entry = rcm_config && rcm_caps ? rcm_caps->get_entry(rcm_config->get_entry_index()) : nullptr;
  if (!entry) throw_palette_failure(116);
  return *entry;
}

// Palette entries carry blue in bits 0 to 7 and red in 16 to 23; the background colour the reverse.
uint32_t background_entry(uint32_t background) {
  // For example 0x00332211 splits into red 0x11, green 0x22 and blue 0x33 and becomes 0xFF112233.
  uint32_t red = background & 0xFF, green = (background >> 8) & 0xFF, blue = (background >> 16) & 0xFF;
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

void write_grey_ramp(MX_Palette& palette) {
  for (uint32_t k = 0; k <= 38; ++k) {
    // Entries 217 to 255 rise in steps of 7: k = 36 gives 252, while k = 37 would give 259 and is
    // capped, so entries 254 and 255 are both white.
    uint32_t grey = std::min(7 * k, 255u);
    palette.set_entry(static_cast<int>(217 + k), 0xFF000000u | (grey << 16) | (grey << 8) | grey);
  }
}

void install_color_cube(MX_Palette& palette) {
  MX_Color_Cube cube({2, 2, 2}, 1.0f, 0);
  cube.set_levels({6, 6, 6});
  // Six levels per colour make 216 entries, so the cube fills 1 to 216, between the background at
  // 0 and the grey ramp at 217.
  cube.set_first_index(1);
  cube.validate();
  if (!palette.install(cube)) throw_palette_failure(115);
}

void fill_palette_rgb_table(const MX_Palette& palette) {
  for (int i = 0; i < 256; ++i) {
    uint32_t entry = palette.entry(i);
    Palette_RGB_Table[i][0] = static_cast<int32_t>((entry >> 16) & 0xFF);
    Palette_RGB_Table[i][1] = static_cast<int32_t>((entry >> 8) & 0xFF);
    Palette_RGB_Table[i][2] = static_cast<int32_t>(entry & 0xFF);
  }
}

// The image's data model for a kind of page raster; null for a kind that is not used.
Pixa::DataModel* make_data_model(int kind, int data_type) {
  switch (kind) {
    case Raster_Buffer::kind_1bit: return new Pixa::DataModel(data_type, 0, 1);
    case Raster_Buffer::kind_8bit: return new Pixa::DataModel(data_type, 1, 8);
    case Raster_Buffer::kind_32bit: return new Pixa::DataModel(data_type, 3, 32);
    default: return nullptr;
  }
}

// The image starts as the zero pixel everywhere; data_model names the model only while the image
// is being made.
void create_from_model(Raster_Buffer& raster, Pixa::DataModel& model, int width, int height) {
  // Clears the slot on an exception too, since both callers destroy the model as soon as this
  // function is left.
  struct Model_In_Use {
    Pixa::DataModel*& slot;
    ~Model_In_Use() { slot = nullptr; }
  };
  raster.data_model = &model;
  Model_In_Use in_use{raster.data_model};
  raster.width = width;
  raster.height = height;
  Pixa::ImagePixel zero(model.pixelType());
  zero.setToZero();
  raster.image = new Pixa::Image({width, height}, model, zero, 5);
  raster.image->clear();
  raster.context = raster.image->createContext(1, 4);
}

}  // namespace

// ---- colour system and palette

void RASTER_Driver::spd_initialize_palette() {
  MX_Smart_Pointer<MX_ResColorMem_Capabilities> rcm_caps;
  m_color_system = selected_entry(m_plotter_definition, rcm_caps).get_color_system();
  m_current_options.set_color_system(static_cast<MX_Color_System>(m_color_system));
  switch (m_color_system) {
    case MX_Palette_Color_System:
      m_palette.set_entry(0, background_entry(m_background_color));
      install_color_cube(m_palette);
      write_grey_ramp(m_palette);
      fill_palette_rgb_table(m_palette);
      // The palette is handed on after its last entry is written, so the options get the finished
      // colours.
      m_device_options.set_palette(m_palette);
      m_actions.index8_image.set(this, raster_plotter_draw_index8_image, 0, 1);
      break;
    case MX_True_Color_System:
      m_actions.rgb32_image.set(this, raster_plotter_draw_rgb32_image, 0, 1);
      break;
    case MX_Bitonal_Color_System:
      m_palette.set_entry(0, background_entry(m_background_color));
      write_grey_ramp(m_palette);
      m_device_options.set_palette(m_palette);
      m_actions.bitonal_image.set(this, raster_plotter_draw_dci_bitonal_image, 0, 1);
      break;
    default:
      throw_palette_failure(116);
  }
}

// ---- page raster

Raster_Buffer::~Raster_Buffer() { release(); }

void Raster_Buffer::create(int width, int height, int kind, int data_type) {
  release();
  // An unused kind gives no model: the old raster is gone by then and no new one replaces it.
  std::unique_ptr<Pixa::DataModel> model(make_data_model(kind, data_type));
  if (model) create_from_model(*this, *model, width, height);
}

void Raster_Buffer::create_with_palette(int width, int height, const Pixa::RgbColor* colors) {
  release();
  // The caller must supply 256 colours.
  Pixa::RgbPaletteModel model(256, colors);
  create_from_model(*this, model, width, height);
}

void Raster_Buffer::release() {
  // The context goes before the image it was created from.
  delete context;
  context = nullptr;
  data_model = nullptr;
  delete image;
  image = nullptr;
  last_dot = {};
}

void Raster_Buffer::put_row8(int x, int row, int count, const uint8_t* bytes) {
  if (context && image->bitsPerPixel() == 8) context->putRow(row, x, count, bytes);
}

void Raster_Buffer::put_row32(int x, int row, int count, const uint32_t* pixels) {
  static_assert(std::endian::native == std::endian::little);  // a row's pixels are little-endian words
  if (context && image->bitsPerPixel() == 32) context->putRow(row, x, count, reinterpret_cast<const uint8_t*>(pixels));
}

// Answers a row of at least count pixels of one value, or null when memory runs out. The row is
// shared, so a later call may refill or replace it.
const uint32_t* Raster_Buffer::same_row32(long long count, uint32_t value) {
  if (count > m_same_count) {
    m_same_row.reset(new (std::nothrow) uint32_t[static_cast<std::size_t>(count)]);
    m_same_count = m_same_row ? count : 0;
    if (!m_same_row) return nullptr;
    std::fill_n(m_same_row.get(), count, value);
  } else if (value != m_same_value) {
    // The whole capacity is refilled, not just count: after 100 pixels of A, asking for 50 of B
    // fills 100, so a following request for 80 of B needs no work.
    std::fill_n(m_same_row.get(), m_same_count, value);
  }
  m_same_value = value;
  return m_same_row.get();
}
