// A deliverable loaded the way the host loads it: the library, the class factory constructed in
// the host's own memory through the exported constructor, and the exported destructor at the end.
#pragma once
#include <stdexcept>
#include <string>

#include "mx_plotter_def.h"
#include "windows.h"

namespace kervo::host {

// The driver's exported members, by their symbol names.
inline constexpr char factory_constructor[] = "_ZN31MX_RASTER_Plotter_Class_FactoryC1Ev";
inline constexpr char factory_destructor[] = "_ZN31MX_RASTER_Plotter_Class_FactoryD1Ev";
inline constexpr char loader_constructor[] = "_ZN22RASTER_DRC_Caps_LoaderC1Ev";
inline constexpr char loader_constructor_with_handler[] =
    "_ZN22RASTER_DRC_Caps_LoaderC1E16MX_Smart_PointerI16MX_Error_HandlerE";

// A deliverable that cannot be loaded or lacks an export.
class Load_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Objects the driver makes must be gone before the Driver_Library is (their code lives in it).
class Driver_Library {
 public:
  explicit Driver_Library(const std::u16string& path);
  Driver_Library(const Driver_Library&) = delete;
  Driver_Library& operator=(const Driver_Library&) = delete;
  ~Driver_Library();

  MX_Plotter_Class_Factory& factory() { return *reinterpret_cast<MX_Std_Plotter_Class_Factory*>(m_factory); }
  HMODULE module() const { return m_module; }
  // An export by symbol name; throws Load_Error when it is missing.
  FARPROC symbol(const char* name) const;
  // An exported function, as the type it has.
  template <class Function>
  Function entry(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(symbol(name)));
  }

 private:
  HMODULE m_module = nullptr;
  void (*m_destructor)(void*) = nullptr;
  alignas(MX_Std_Plotter_Class_Factory) unsigned char m_factory[sizeof(MX_Std_Plotter_Class_Factory)];
};

// The host's sequence: a definition through the factory, a loader through the factory, and the
// loader run on it. Platform exceptions thrown as pointers come out by value, in their own class.
// Throws Load_Error when the factory gives no definition or loader, or the load answers false.
MX_Smart_Pointer<MX_Plotter_Definition> load_definition(Driver_Library& driver, MX_Smart_Pointer<MX_Error_Handler> handler,
                                                        MX_Caps_Loader::Load_Policy policy);

}  // namespace kervo::host
