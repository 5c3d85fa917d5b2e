/*
 * Loads a driver library, builds its factory in place and has that factory make and fill a plotter
 * definition. Both factory symbols are looked up before construction, so a missing destructor is
 * found while there is nothing to destroy. Failures surface as Load_Error or as the driver's own
 * exception.
 */
#include <memory>

#include "kervo_host.h"
#include "win32_stand_in.h"

namespace kervo::host {

Driver_Library::Driver_Library(const std::u16string& path) {
  m_module = LoadLibraryW(path.c_str());
  if (!m_module) throw Load_Error("cannot load " + win32::to_utf8(path));
  try {
    auto construct = entry<void (*)(void*)>(factory_constructor);
    m_destructor = entry<void (*)(void*)>(factory_destructor);
    construct(m_factory);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the module is released here.
    FreeLibrary(m_module);
    throw;
  }
}

Driver_Library::~Driver_Library() {
  // The destructor's code is in the module, so it has to run before FreeLibrary.
  m_destructor(m_factory);
  FreeLibrary(m_module);
}

FARPROC Driver_Library::symbol(const char* name) const {
  FARPROC proc = GetProcAddress(m_module, name);
  if (!proc) throw Load_Error(std::string("the driver does not export ") + name);
  return proc;
}

MX_Smart_Pointer<MX_Plotter_Definition> load_definition(Driver_Library& driver, MX_Smart_Pointer<MX_Error_Handler> handler,
                                                        MX_Caps_Loader::Load_Policy policy) {
  try {
    MX_Smart_Pointer<MX_Plotter_Definition> definition(driver.factory().MV_Create_Plotter_Definition(handler));
    if (!definition) throw Load_Error("the driver made no plotter definition");
    std::unique_ptr<MX_Caps_Loader> loader(driver.factory().MV_Create_Caps_Loader(handler));
    if (!loader) throw Load_Error("the driver made no capabilities loader");
    if (!loader->Load(definition, policy)) throw Load_Error("the capabilities file did not load");
    return definition;
  } catch (MX_Exception* e) {
    // Takes ownership first, so the heap exception is freed as raise() throws its way out.
    std::unique_ptr<MX_Exception> owned(e);
    owned->raise();
  }
}

}  // namespace kervo::host
