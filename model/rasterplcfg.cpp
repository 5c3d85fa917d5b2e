#include "rasterplcfg.h"

#include <memory>

#include "driver_error.h"
#include "class_factory.h"

namespace {
constexpr char16_t routine[] = u"MX_RASTER_Plotter_Configuration::MX_RASTER_Plotter_Configuration";

template <class T>
std::unique_ptr<T> made(T* group, const char16_t* detail) {
  if (!group) throw_mx_error(100, routine, detail, revision_rasterplcfg);
  return std::unique_ptr<T>(group);
}
}  // namespace

MX_RASTER_Plotter_Configuration::MX_RASTER_Plotter_Configuration() {
  std::unique_ptr<MX_RASTER_Plotter_Class_Factory> cf(new MX_RASTER_Plotter_Class_Factory);
  if (!cf) throw_mx_error(100, where_rasterplcfg, u"pCF", revision_rasterplcfg);
  auto media = made(cf->MV_Create_Media_Configuration(), u"pMediaCfg");
  auto io = made(cf->MV_Create_Plotter_IO_Configuration(), u"pIOCfg");
  auto pens = made(cf->MV_Create_Pen_Configuration(), u"pPhysPenCfg");
  auto rcm = made(cf->MV_Create_ResColorMem_Configuration(), u"pRCMCfg");
  auto init_term = made(cf->MV_Create_InitTerm_Configuration(), u"pInitTermCfg");
  auto custom = made(cf->MV_Create_Custom_Configurations(), u"pCustomCfg");
  try {
    set_media_configuration(media.get());
    set_io_configuration(io.get());
    set_phys_pen_configuration(pens.get());
    set_res_color_mem_configuration(rcm.get());
    set_init_term_configuration(init_term.get());
    set_custom_configuration(custom.get());
  } catch (MX_Exception& e) {
    add_routine_text(e, routine);
    throw;
  }
}

MX_RASTER_Plotter_Configuration::~MX_RASTER_Plotter_Configuration() = default;
