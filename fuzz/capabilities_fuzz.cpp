// A capabilities file loaded into a plotter definition by the capabilities loader, as the host
// loads a driver's.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "mx_plotter_def.h"
#include "pm_object.h"
#include "win32_stand_in.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& dir = kervo::fuzz::scratch();
  kervo::fuzz::write_file(dir / "driver.DRC", std::string_view(reinterpret_cast<const char*>(data), size));
  MX_Smart_Pointer<MX_Error_Handler> handler(new MX_Error_Handler);
  MX_Smart_Pointer<MX_Plotter_Definition> definition(new MX_Std_Plotter_Definition(handler));
  auto* meta = new MX_Meta_Capabilities;
  meta->set_driver_path(kervo::win32::from_utf8((dir / "driver.mvx").string()));
  definition->set_meta_capabilities(meta);
  try {
    PM_DRC_Caps_Loader(handler).Load(definition, MX_Caps_Loader::Load_Capabilities_And_Defaults);
  } catch (const MX_Exception&) {
  } catch (MX_Exception* e) {
    delete e;
  }
  return 0;
}
