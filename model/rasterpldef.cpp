#include "rasterpldef.h"

#include <memory>

#include "class_factory.h"
#include "definition_parts.h"
#include "deliverable.h"
#include "rasterplcaps.h"

MX_RASTER_Plotter_Definition::MX_RASTER_Plotter_Definition(MX_Smart_Pointer<MX_Error_Handler> handler)
    : MX_Std_Plotter_Definition(handler) {
  auto* cf = new MX_RASTER_Plotter_Class_Factory;
  if (!cf) throw_mx_error(100, where_rasterpldef, u"m_cf", revision_rasterpldef);
  m_cf = cf;
  initMetaCaps();
  initPlotterCaps();
  initPlotterConfig();
  initShoebox();
}

MX_RASTER_Plotter_Definition::~MX_RASTER_Plotter_Definition() = default;

void MX_RASTER_Plotter_Definition::initPlotterCaps() {
  MX_Smart_Pointer<MX_Plotter_Capabilities> caps(new MX_RASTER_Plotter_Capabilities);
  if (!caps) throw_mx_error(100, where_rasterpldef, u"plotter_caps", revision_rasterpldef);
  set_plotter_capabilities(caps.get());
}

void MX_RASTER_Plotter_Definition::initPlotterConfig() {
  if (!m_cf) throw_mx_error(100, where_rasterpldef, u"pCF", revision_rasterpldef);
  MX_Smart_Pointer<MX_Plotter_Configuration> config(m_cf->MV_Create_Plotter_Configuration(u"", u"", u""));
  if (!config) throw_mx_error(100, where_rasterpldef, u"plotter_config", revision_rasterpldef);
  set_plotter_configuration(config.get());
}

void MX_RASTER_Plotter_Definition::initShoebox() {
  std::unique_ptr<MX_Vendrak_Shoebox> host(m_cf->MV_Create_Vendrak_Shoebox());
  if (!host) throw_mx_error(100, where_rasterpldef, u"pVendrakShoebox", revision_rasterpldef);
  host->set_output_name(u"c:\\");
  std::unique_ptr<MX_Shoebox> shoebox(m_cf->MV_Create_Shoebox());
  if (!shoebox) throw_mx_error(100, where_rasterpldef, u"pShoebox", revision_rasterpldef);
  shoebox->set_vendrak_shoebox(host.get());
  set_shoebox(shoebox.get());
}

bool MX_RASTER_Plotter_Definition::get_driver_hints_helpfile(MX_String& file, MX_String& topic) {
  file.copy((std::u16string(u"drv_kervo_Durnv_") + kervo_deliverable_language + u".chm").c_str());
  topic.copy(u"html/menu01");
  return true;
}

bool MX_RASTER_Plotter_Definition::get_true_device_colors(MX_Smart_Pointer<MX_Palette> palette) const {
  if (!palette) return false;
  // A missing part or an entry index outside the capabilities answers false.
  auto rcm_caps = rcm_capabilities_of(this);
  auto rcm_config = rcm_configuration_of(this);
  if (!rcm_caps || !rcm_config) return false;
  const MX_ResColorMem_Entry* entry = rcm_caps->get_entry(rcm_config->get_entry_index());
  if (!entry || entry->get_color_system() != MX_Bitonal_Color_System) return false;
  palette->set_entry(0, 0xFF000000u);
  return true;
}
