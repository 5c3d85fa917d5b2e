// RASTER_Driver: the plotter device the platform plots into, and its page raster.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "kervo_series.h"
#include "media_sizes.h"
#include "mx_palette.h"
#include "mx_plotter_device.h"
#include "mx_smart_pointer.h"
#include "pixa.h"
#include "rasterrecords.h"

class RASTER_Driver;

// The device's exception texts (model/driver_error.h throws them).
inline constexpr const char16_t* where_raster = kervo::series::dotted_source_names ? u".\\raster" : u"raster";
inline constexpr char16_t revision_raster[] = u"$Workfile: raster $ $Revision: 37 $";
inline constexpr char16_t revision_rasterdraw[] = u"$Workfile: rasterdraw $ $Revision: 33 $";

// String `id` of the language resource library, loaded into 4,096 characters; empty when it
// cannot be loaded.
std::u16string resource_text(int id);

// The page raster: one image of the imaging library with its write context.
class Raster_Buffer {
 public:
  // Kinds of page raster.
  enum { kind_1bit = 0, kind_8bit = 1, kind_32bit = 3 };

  Raster_Buffer() = default;
  Raster_Buffer(const Raster_Buffer&) = delete;
  Raster_Buffer& operator=(const Raster_Buffer&) = delete;
  virtual ~Raster_Buffer();

  void create(int width, int height, int kind, int data_type);
  // colors: 256 entries of red, green, blue, alpha.
  void create_with_palette(int width, int height, const Pixa::RgbColor* colors);
  void release();
  // count pixels of a row from column x, as put8 and put32 write them one by one; nothing when
  // the page raster is of another width of pixel.
  void put_row8(int x, int row, int count, const uint8_t* bytes);
  void put_row32(int x, int row, int count, const uint32_t* pixels);
  // count copies of value, kept for the next row of the same value: a fill's rows are one
  // colour. Null when memory ran out.
  const uint32_t* same_row32(long long count, uint32_t value);
  bool empty() const { return !image && !context; }

  int32_t width = 0;
  int32_t height = 0;
  Pixa::DataModel* data_model = nullptr;
  Pixa::Image* image = nullptr;
  Pixa::ImageContext* context = nullptr;

  // What the dots above 400 dpi since the last other action have written, all of one value.
  // The dots of a line or a fill step by one pixel: a dot's square overlaps the one before in
  // all but one row or column, and the run of squares before that in all but one pixel or so.
  struct Dot_Memo {
    struct Rect {
      int x0 = 0, r0 = 0, x1 = 0, r1 = 0;  // columns [x0, x1), rows [r0, r1)
      bool holds(int x, int r) const { return x >= x0 && x < x1 && r >= r0 && r < r1; }
    };
    int x0 = 0;  // the last square
    int r0 = 0;
    int size = 0;  // 0: nothing known
    uint32_t value = 0;
    uint64_t action = 0;  // the device's action count at the last dot
    Rect run;             // the squares of the present run: neighbours along one row or column
    Rect before;          // the run before it
  };
  Dot_Memo last_dot;

 private:
  std::unique_ptr<uint32_t[]> m_same_row;
  long long m_same_count = 0;
  uint32_t m_same_value = 0;
};

// The settings of one resolution, in the order the records read them.
struct Resolution_Settings {
  int32_t gamma_mode;         // index into the gamma list
  int32_t both_side_process;  // 1: bidirectional printing
  int32_t vacuum_index;       // paper suction: 0 standard, 1 to 4 shown as -1 to -4
  int32_t feed_offset;        // paper feed adjustment, in 0.01 %
  int32_t paper_thick;        // paper thickness, in 0.1 mm
  int32_t ink_density;        // in %
  int32_t platen_gap_mode;    // index into the platen-gap list
  int32_t roll_tension_mode;  // index into the roll-tension list
  int32_t page_drying_time;   // drying time per page, in seconds
};

// Index of the per-resolution custom settings: the "_360" items serve exactly 360 dpi, the "_720"
// items every other resolution.
enum Resolution_Slot { at_360 = 0, at_720 = 1 };

struct RGB_Bytes {
  uint8_t red, green, blue;
  friend bool operator==(const RGB_Bytes&, const RGB_Bytes&) = default;
};

// The custom configuration items as the device keeps them (one block, in this order). The pairs
// are indexed by Resolution_Slot.
struct Custom_Settings {
  int32_t gamma_mode[2];         // index into the gamma list
  int32_t both_side_process[2];  // 1: bidirectional printing
  int32_t vacuum_index[2];       // paper suction: 0 standard, 1 to 4 shown as -1 to -4
  int32_t feed_offset[2];        // paper feed adjustment, in 0.01 %
  int32_t paper_thick[2];        // paper thickness, in 0.1 mm
  int32_t ink_density[2];        // in %
  int32_t platen_gap_mode[2];    // index into the platen-gap list
  int32_t roll_tension_mode[2];  // index into the roll-tension list
  int32_t paper_kind_mk_color;   // index into the paper types of the first cartridge, colour
  int32_t paper_kind_mk_mono;    // index into the paper types of the first cartridge, monochrome
  int32_t paper_kind_pk_color;   // index into the paper types of the second cartridge, colour
  int32_t paper_kind_pk_mono;    // index into the paper types of the second cartridge, monochrome
  int32_t page_drying_time[2];   // drying time per page, in seconds
  int32_t change_color;          // colour conversion on; stays on only when it has something to do
  int32_t draw_to_black;         // every image colour printed black
  int32_t convert[3];            // substitutions 1 to 3 active
  RGB_Bytes compare[3];          // screen colours replaced
  RGB_Bytes swap[3];             // colours printed; white (0xFFFFFF) is kept as 0, 0, 0
};

class RASTER_Driver : public MX_Plotter_Device_Data {
 public:
  RASTER_Driver();
  ~RASTER_Driver() override;

  // Platform operations.
  int null_query() override;
  MX_Renderer_Options& get_renderer_options() override;
  const MX_Renderer_Options& get_renderer_options_const() const override;
  MX_Option_Table& get_option_table() override;
  int establish_configuration() override;
  void begin_picture(const MX_Document_Info* info) override;
  void end_picture() override;
  void update() override;
  void reserved_hook() override;
  void set_plotter_definition(const MX_Plotter_Definition* definition) override;
  void set_error_handler(MX_Smart_Pointer<MX_Error_Handler> handler) override;
  MX_Plotter_Definition* get_plotter_definition() override;

  // The device's own operations.
  virtual void spd_initialize_palette();
  virtual bool is_print_cancelled();
  virtual void set_active_driver(RASTER_Driver* driver);
  virtual int write_output(const void* data, int length);
  virtual void determine_color_output();
  virtual void determine_media_source();
  virtual void determine_media_size_index();
  virtual void determine_copy_count();
  virtual void fill_job_settings(Job_Settings& job);
  virtual void compute_page_margins(int not_360, float width, float length, int media_flag, Job_Settings& job);
  virtual void fill_paper_settings(Paper_Settings& paper);
  virtual int convert_to_utf8(const char* text);
  virtual void truncate_utf8(char* text, int length, int limit);
  virtual void fill_job_identity(Job_Identity& identity);
  virtual void fill_module_list(Module_List& modules);
  virtual void fill_page_settings(Page_Settings& page);

  // The device's own plotter definition (owned), as the base holds it.
  MX_Plotter_Definition* own_definition() const { return m_plotter_definition; }
  // The current renderer options that the drawing actions consult.
  MX_Renderer_Options& current_renderer_options() { return m_current_options; }
  MX_Action_Records& actions() { return m_actions; }
  // The host's cancel query, the one is_print_cancelled makes; inline because every dot asks it.
  bool cancel_reported() const { return m_progress && m_progress->status(MX_Progress::Query_Cancel) != 0; }

  MX_Smart_Pointer<MX_Plotter_IO> m_plotter_io;
  MX_Progress* m_progress = nullptr;                  // the host's progress and cancel object; not owned
  int32_t m_strip_stamp = 1;
  uint8_t m_area_in_mm = 0;                           // 1: the media area is given in millimetres
  int32_t m_plot_resolution = 0;                      // dots per inch
  uint32_t m_background_color = 0;                    // 0xFFBBGGRR: the background item with alpha 255
  int32_t m_buffer_kind = Raster_Buffer::kind_32bit;  // a Raster_Buffer kind
  int32_t m_pixel_data_type = 3;                      // the imaging library's data type of the page raster
  int32_t m_color_system = MX_Palette_Color_System;   // an MX_Color_System
  MX_Palette m_palette;
  float m_printable_area[4] = {};                     // x min, x max, y min, y max, in dots
  int32_t m_raster_max_x = 0;                         // largest column of the page raster
  int32_t m_raster_max_y = 0;                         // largest row of the page raster
  MX_Int_XY m_raster_origin;                          // added to drawing coordinates, in dots
  int32_t m_row_pixels = 0;                           // pixels of a row sent to the rendering library
  uint8_t m_write_failed = 0;
  int32_t m_color_output = 0;                         // 1: the page prints in colour, 0: monochrome
  int32_t m_copies = 0;
  int32_t m_color_correct_mode = 0;                   // index into the colour-correction list
  int32_t m_page_paper_kind[2] = {};                  // first and second cartridge, for the page's colour mode
  int32_t m_cartridge_option = 0;                     // non-zero: the second cartridge's paper kinds and print modes
  int32_t m_color4_mode = 0;                          // non-zero: the fourth companion library
  int32_t m_device_id = 0;                            // printer variant, 0 to 2
  int32_t m_media_source = media_roll;                // a Media_Source
  int32_t m_media_size_index = 0;                     // row of the paper-size list of m_device_id and m_media_source
  int32_t m_print_mode_row = 0;                       // row of the page's print-mode set
  Resolution_Settings m_resolution_settings = {};     // those of the plot resolution
  Custom_Settings m_settings = {};
  int32_t m_compare_index[3] = {};                    // palette entries that substitutions 1 to 3 replace; -1: none
  int32_t m_swap_index[3] = {};                       // palette entries they print with
  int32_t m_black_index = 0;                          // palette entry that all-black prints with
  Raster_Buffer m_raster;
  uint64_t m_action_count = 0;                        // calls of set_active_driver: one for every drawing action
};

// Process-wide state; one job at a time per process.
extern RASTER_Driver* Active_Driver;
inline constexpr int maker_dll_folder_size = 1024;
extern char16_t Maker_DLL_Folder[maker_dll_folder_size];
// Maker_DLL_Folder from the full path of the host program: its drive and folder followed by "drv\";
// empty when the path does not split into a drive of 2 and a folder of 255 characters or the
// result would not fit.
void store_maker_dll_folder(const char16_t* program_path);
extern int32_t Palette_RGB_Table[256][3];
extern bool Grey_Output;
extern bool Grey_Palette;

// Drawing actions, installed into the renderer's action records.
void raster_plotter_draw_dci_dot(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DCI_Point& point,
                                 const uint32_t* color);
void raster_plotter_draw_over400dpi_dci_dot(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                            const MX_DCI_Point& point, const uint32_t* color);
void raster_plotter_draw_dci_polytriangle(MX_Renderer_Data* data, const MX_Rendition& rendition, int count,
                                          const MX_DCI_Point* points);
void dci_image_action(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DCI_Point& position,
                      const MX_Shared_Image& image);
void dc_image_action(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DC_Point& position,
                     const MX_Shared_Image& image);
void raster_plotter_draw_dci_image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                   const MX_DCI_Point& position, const MX_Shared_Image& image);
void raster_plotter_draw_dc_image(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DC_Point& position,
                                  const MX_Shared_Image& image);
void raster_plotter_clear_drawing_buffer(MX_Renderer_Data* data);
void raster_plotter_draw_index8_image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                      const MX_DCI_Point& start, const MX_DCI_Point& end, int row_stride,
                                      const uint8_t* rows);
void raster_plotter_draw_rgb32_image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                     const MX_DCI_Point& start, const MX_DCI_Point& end, int row_stride,
                                     const uint8_t* rows);
void raster_plotter_draw_dci_bitonal_image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                           const MX_DCI_Point& start, const MX_DCI_Point& end, int row_stride,
                                           const uint8_t* rows, MX_Bitonal_Format format);
// corner: the image's bottom-left pixel in device coordinates.
void raster_plotter_draw_dci_ism_image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                       const MX_DCI_Point& corner, Deferred_Image* image);
