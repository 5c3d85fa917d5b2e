/*
 * Supplies the default behaviour of the renderer's data and of a device. set_standard_actions
 * fills the table of drawing routines that the renderer calls for each primitive, and
 * optimize_current_renderer_options brings the device's palette into the current options before
 * drawing. The device hooks do nothing by default, and each hook ending in _all forwards to its
 * plain counterpart.
 */
#include "mx_device.h"

namespace {
// Lets images at floating-point positions use the integer routine. The casts drop the fraction
// towards zero, so 2.9 becomes 2 and -0.5 becomes 0.
void standard_dc_image(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DC_Point& position,
                       const MX_Shared_Image& image) {
  MV_Standard_Draw_DCI_Image(data, rendition,
                             {static_cast<int>(position.x), static_cast<int>(position.y), static_cast<int>(position.z)},
                             image);
}

template <class Routine>
void standard(MX_Action_Record<Routine>& record, MX_Renderer_Data* data, Routine routine, bool keep_installed) {
  // Leaves a routine that is already there alone; an empty record is still filled.
  if (keep_installed && record.routine) return;
  // A null routine empties the record, data pointer included, and the renderer then skips that
  // kind of primitive.
  record.set(routine ? data : nullptr, routine, 0, routine ? 1 : 0);
}
}  // namespace

MX_Renderer_Data::MX_Renderer_Data() = default;
MX_Renderer_Data::~MX_Renderer_Data() = default;

int MX_Renderer_Data::null_query() { return 0; }
MX_Renderer_Options& MX_Renderer_Data::get_renderer_options() { return m_device_options; }
const MX_Renderer_Options& MX_Renderer_Data::get_renderer_options_const() const { return m_device_options; }
void MX_Renderer_Data::optimize_current_options() { optimize_current_renderer_options(); }
void MX_Renderer_Data::optimize_current_renderer_options() {
  // Only the palette is carried over; a window or other option set on the device options does not
  // reach the current ones here.
  m_current_options.set_palette(get_renderer_options_const().palette());
}
MX_Option_Table& MX_Renderer_Data::get_option_table() { return m_option_table; }

// Dots, clearing and the index8 and rgb32 rows have no standard routine. Their slots are emptied
// unless keep_installed spares one, so a device that needs them must install its own; thin lines,
// too, are drawn through the dot slot.
void MX_Renderer_Data::set_standard_actions(bool keep_installed) {
  standard<MX_Dot_Routine>(m_actions.dot, this, nullptr, keep_installed);
  standard<MX_Polytriangle_Routine>(m_actions.polytriangle, this, MV_Standard_Draw_DCI_Polytriangle, keep_installed);
  standard<MX_DCI_Image_Routine>(m_actions.dci_image, this, MV_Standard_Draw_DCI_Image, keep_installed);
  standard<MX_DC_Image_Routine>(m_actions.dc_image, this, standard_dc_image, keep_installed);
  standard<MX_Clear_Routine>(m_actions.clear, this, nullptr, keep_installed);
  standard<MX_Image_Row_Routine>(m_actions.index8_image, this, nullptr, keep_installed);
  standard<MX_Image_Row_Routine>(m_actions.rgb32_image, this, nullptr, keep_installed);
  standard<MX_Bitonal_Image_Routine>(m_actions.bitonal_image, this, MV_Standard_Draw_DCI_Bitonal_Image, keep_installed);
}

MX_Device_Data::MX_Device_Data() = default;
MX_Device_Data::~MX_Device_Data() = default;

int MX_Device_Data::establish_configuration() { return 0; }
void MX_Device_Data::establish_all() { establish_configuration(); }
void MX_Device_Data::begin_picture(const MX_Document_Info*) {}
void MX_Device_Data::begin_picture_all(const MX_Document_Info* info) { begin_picture(info); }
void MX_Device_Data::end_picture() {}
void MX_Device_Data::end_picture_all() { end_picture(); }
void MX_Device_Data::update() {}
void MX_Device_Data::update_all() { update(); }
void MX_Device_Data::reserved_hook() {}
