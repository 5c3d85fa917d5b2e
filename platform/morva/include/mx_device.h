// The device base classes, their action records and the standard drawing routines.
//
// Virtual operations, in table order, by the class that declares them:
//   MX_Object           ~destructor
//   MX_Renderer_Data    null_query, get_renderer_options, get_renderer_options_const,
//                       optimize_current_options, optimize_current_renderer_options, get_option_table
//   MX_Device_Data      establish_configuration, establish_all, begin_picture, begin_picture_all,
//                       end_picture, end_picture_all, update, update_all, reserved_hook
// The plotter level (MX_Plotter_Device_Data, in the plot-configuration library) continues with
// set_plotter_definition, set_error_handler, get_plotter_definition, get_banding_requirements,
// get_banding_rectangle, is_preplot_pass, can_alpha_blend, truetype_text_info, set_true_bounds,
// set_current_viewport_bounds, get_tessellate_text_to_triangles, set_plot_transparency,
// get_plot_transparency (can_alpha_blend and the two transparency operations only where
// KERVO_SERIES_TRANSPARENCY is 1), and holds the plotter definition and the error handler.
#pragma once
#include <cstdint>
#include <vector>

#include "mx_image.h"
#include "mx_object.h"
#include "mx_rendition.h"
#include "mx_renderer_options.h"
#include "mx_types.h"

class MX_Renderer_Data;
class MX_Document_Info;  // defined by the plot-configuration library

using MX_Dot_Routine = void (*)(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DCI_Point& point,
                                const uint32_t* color);
using MX_Polytriangle_Routine = void (*)(MX_Renderer_Data* data, const MX_Rendition& rendition, int count,
                                         const MX_DCI_Point* points);
using MX_DCI_Image_Routine = void (*)(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                      const MX_DCI_Point& position, const MX_Shared_Image& image);
using MX_DC_Image_Routine = void (*)(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                     const MX_DC_Point& position, const MX_Shared_Image& image);
using MX_Clear_Routine = void (*)(MX_Renderer_Data* data);
// Image rows: the first row lands on the top row of the rectangle between the two corners.
using MX_Image_Row_Routine = void (*)(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DCI_Point& start,
                                      const MX_DCI_Point& end, int row_stride, const uint8_t* rows);
using MX_Bitonal_Image_Routine = void (*)(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                          const MX_DCI_Point& start, const MX_DCI_Point& end, int row_stride,
                                          const uint8_t* rows, MX_Bitonal_Format format);

// One action: the renderer calls routine(renderer_data, ...). The platform's records carry a
// 64-bit 0 and the int 1 beside them.
template <class Routine>
struct MX_Action_Record {
  MX_Renderer_Data* renderer_data = nullptr;
  Routine routine = nullptr;
  int64_t reserved = 0;
  int flag = 0;
  void set(MX_Renderer_Data* data, Routine r, int64_t reserved_value, int flag_value) {
    renderer_data = data;
    routine = r;
    reserved = reserved_value;
    flag = flag_value;
  }
};

struct MX_Action_Records {
  MX_Action_Record<MX_Dot_Routine> dot;
  MX_Action_Record<MX_Polytriangle_Routine> polytriangle;
  MX_Action_Record<MX_DCI_Image_Routine> dci_image;
  MX_Action_Record<MX_DC_Image_Routine> dc_image;
  MX_Action_Record<MX_Clear_Routine> clear;
  MX_Action_Record<MX_Image_Row_Routine> index8_image;
  MX_Action_Record<MX_Image_Row_Routine> rgb32_image;
  MX_Action_Record<MX_Bitonal_Image_Routine> bitonal_image;
};

class MORVA_API MX_Renderer_Data : public MX_Counted {
 public:
  MX_Renderer_Data();
  ~MX_Renderer_Data() override;

  virtual int null_query();
  virtual MX_Renderer_Options& get_renderer_options();
  virtual const MX_Renderer_Options& get_renderer_options_const() const;
  // Brings the current options up to date before a picture is drawn.
  virtual void optimize_current_options();
  // Gives the current options the palette of the device's options.
  virtual void optimize_current_renderer_options();
  virtual MX_Option_Table& get_option_table();

  const MX_Renderer_Options& current_options() const { return m_current_options; }
  MX_Renderer_Options& current_options() { return m_current_options; }
  const MX_Action_Records& action_records() const { return m_actions; }

 protected:
  // false: every record starts afresh, holding the standard routine where the library has one
  // (filled triangle strip, both image positions, bitonal image) and nothing elsewhere;
  // true: only records that hold no routine get it.
  void set_standard_actions(bool keep_installed);

  MX_Renderer_Options m_device_options;
  MX_Renderer_Options m_current_options;
  MX_Option_Table m_option_table;
  MX_Action_Records m_actions;
};

class MORVA_API MX_Device_Data : public MX_Renderer_Data {
 public:
  MX_Device_Data();
  ~MX_Device_Data() override;

  virtual int establish_configuration();
  virtual void establish_all();
  virtual void begin_picture(const MX_Document_Info* info);
  virtual void begin_picture_all(const MX_Document_Info* info);
  virtual void end_picture();
  virtual void end_picture_all();
  virtual void update();
  virtual void update_all();
  virtual void reserved_hook();

  MX_Plotter_Options& plotter_options() { return m_plotter_options; }

 protected:
  MX_Plotter_Options m_plotter_options;
};

// Standard routines. Each draws through the device's own action records.
// An ordinary image, its top-left pixel at `point`, turned into rows of the current colour
// system and handed to that row action in one call, top row first. Kind 8 draws nothing here.
MORVA_API void MV_Standard_Draw_DCI_Image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                          const MX_DCI_Point& point, const MX_Shared_Image& image);
// Bitonal rows turned into the current options' bitonal format, then handed to the bitonal
// action (never to itself).
MORVA_API void MV_Standard_Draw_DCI_Bitonal_Image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                                  const MX_DCI_Point& start, const MX_DCI_Point& end, int row_stride,
                                                  const uint8_t* rows, MX_Bitonal_Format format);
// Each triangle of the strip filled as MV_Fill_2DI_Polygon fills it.
MORVA_API void MV_Standard_Draw_DCI_Polytriangle(MX_Renderer_Data* data, const MX_Rendition& rendition, int count,
                                                 const MX_DCI_Point* points);
// The polygon filled in the rendition's colour. A pixel (x, y) is covered when the point (x, y)
// lies inside by the even-odd rule, points on left and lower edges counting as inside and on
// right and upper edges as outside; pixels outside the window or the clip region are left out.
// Each horizontal run of covered pixels goes to the row action of the current colour system as
// an image one row high (true colour: 32-bit pixels of rendition.color(); palette: the byte
// color_index(); bitonal: bits of the options' bitonal format, set for black when that format
// sets black). A device with no row action for its colour system gets one dot action per
// covered pixel instead, with no explicit colour.
MORVA_API void MV_Fill_2DI_Polygon(MX_Renderer_Data* data, const MX_Rendition& rendition, int count,
                                   const MX_DCI_Point* points, int a, int b, bool c, bool d);

namespace kervo::morva {
// What the last calls of MV_Fill_2DI_Polygon received besides the polygon, for tests.
struct Fill_Call {
  int count;
  int a, b;
  bool c, d;
};
// The last calls, oldest first (at most fill_log_capacity), and the number of calls since clearing.
inline constexpr std::size_t fill_log_capacity = 4096;
MORVA_API const std::vector<Fill_Call>& fill_calls();
MORVA_API long long fill_call_count();
MORVA_API void clear_fill_calls();
}  // namespace kervo::morva
