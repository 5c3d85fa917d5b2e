#include "rasterplcaps.h"

#include <memory>

#include "driver_error.h"
#include "class_factory.h"

namespace {
constexpr char16_t routine[] = u"MX_RASTER_Plotter_Capabilities::MX_RASTER_Plotter_Capabilities";

template <class T>
std::unique_ptr<T> made(T* group, const char16_t* detail) {
  if (!group) throw_mx_error(100, routine, detail, revision_rasterplcaps);
  return std::unique_ptr<T>(group);
}
}  // namespace

MX_RASTER_Plotter_Capabilities::MX_RASTER_Plotter_Capabilities() {
  std::unique_ptr<MX_RASTER_Plotter_Class_Factory> cf(new MX_RASTER_Plotter_Class_Factory);
  if (!cf) throw_mx_error(100, routine, u"pCF", revision_rasterplcaps);
  auto media = made(cf->MV_Create_Media_Capabilities(), u"pMediaCaps");
  auto io = made(cf->MV_Create_Plotter_IO_Capabilities(), u"pIOCaps");
  auto pens = made(cf->MV_Create_Pen_Capabilities(), u"pPhysPenCaps");
  auto raster = made(cf->MV_Create_Raster_Capabilities(), u"pRasterCaps");
  auto linetypes = made(cf->MV_Create_Linetype_Capabilities(), u"pLinetypeCaps");
  auto rcm = made(cf->MV_Create_ResColorMem_Capabilities(), u"pRCMCaps");
  auto init_term = made(cf->MV_Create_InitTerm_Capabilities(), u"pInitTermCaps");
  auto custom = made(cf->MV_Create_Custom_Capabilities(), u"pCustomCaps");
  try {
    set_media_capabilities(media.get());
    set_io_capabilities(io.get());
    set_phys_pen_capabilities(pens.get());
    set_raster_capabilities(raster.get());
    set_linetype_capabilities(linetypes.get());
    set_res_color_mem_capabilities(rcm.get());
    set_init_term_capabilities(init_term.get());
    set_custom_capabilities(custom.get());
  } catch (MX_Exception& e) {
    add_routine_text(e, routine);
    throw;
  }
}

MX_RASTER_Plotter_Capabilities::~MX_RASTER_Plotter_Capabilities() = default;
