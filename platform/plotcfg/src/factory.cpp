/*
 * Makes the platform's plotter objects and lets a test make chosen creators or setters fail. A
 * creator asks create_fails under its own method name and answers null when a failure is due, so
 * callers must test what they get. The group setters call setter_fault, which runs a stored
 * callback once. Both kinds of fault wait in maps behind one lock until they fire or clear_faults
 * drops them.
 */
#include <map>
#include <mutex>

#include "internal.h"
#include "kervo_plotcfg.h"

namespace {
std::mutex fault_lock;
std::map<std::string, int> create_faults;  // operation -> calls to let pass first
std::map<std::string, std::function<void()>> setter_faults;

// Null means an armed failure; otherwise the caller owns the new object.
template <class T>
T* make(const char* operation) {
  if (kervo::plotcfg::internal::create_fails(operation)) return nullptr;
  return new T;
}
}  // namespace

bool kervo::plotcfg::internal::create_fails(const char* operation) {
  std::lock_guard lock(fault_lock);
  auto it = create_faults.find(operation);
  if (it == create_faults.end()) return false;
  // With a skip of 2, the first two calls see 2 and 1 and pass, the third sees 0, removes the
  // entry and fails, and the fourth passes again.
  if (it->second-- > 0) return false;
  create_faults.erase(it);
  return true;
}

// The fault is removed before it runs, so it fires once even if it throws.
void kervo::plotcfg::internal::setter_fault(const char* setter) {
  std::function<void()> fault;
  {
    std::lock_guard lock(fault_lock);
    auto it = setter_faults.find(setter);
    if (it == setter_faults.end()) return;
    fault = std::move(it->second);
    setter_faults.erase(it);
  }
  // Runs after the lock is released: std::mutex is not recursive, so a callback that armed or
  // cleared faults would otherwise block itself.
  fault();
}

// A second call for the same operation replaces the count that was left.
void kervo::plotcfg::fail_next_create(const std::string& operation, int skip) {
  std::lock_guard lock(fault_lock);
  create_faults[operation] = skip;
}
void kervo::plotcfg::throw_from_next_setter(const std::string& setter, std::function<void()> fault) {
  std::lock_guard lock(fault_lock);
  setter_faults[setter] = std::move(fault);
}
void kervo::plotcfg::clear_faults() {
  std::lock_guard lock(fault_lock);
  create_faults.clear();
  setter_faults.clear();
}

MX_Plotter_Class_Factory::~MX_Plotter_Class_Factory() = default;
MX_Std_Plotter_Class_Factory::~MX_Std_Plotter_Class_Factory() = default;

// This factory has no loader, so callers must handle null.
MX_Caps_Loader* MX_Std_Plotter_Class_Factory::MV_Create_Caps_Loader(MX_Smart_Pointer<MX_Error_Handler>) const {
  return nullptr;
}
// The three texts are ignored; the object comes out default-constructed.
MX_Plotter_Capabilities* MX_Std_Plotter_Class_Factory::MV_Create_Plotter_Capabilities(const char16_t*, const char16_t*,
                                                                                      const char16_t*) const {
  return make<MX_Std_Plotter_Capabilities>("MV_Create_Plotter_Capabilities");
}
MX_Plotter_Configuration* MX_Std_Plotter_Class_Factory::MV_Create_Plotter_Configuration(const char16_t*, const char16_t*,
                                                                                        const char16_t*) const {
  return make<MX_Std_Plotter_Configuration>("MV_Create_Plotter_Configuration");
}
MX_Plotter_Definition* MX_Std_Plotter_Class_Factory::MV_Create_Plotter_Definition(
    MX_Smart_Pointer<MX_Error_Handler> handler) const {
  // Asks for the fault itself because make has no way to pass the handler on to the constructor.
  if (kervo::plotcfg::internal::create_fails("MV_Create_Plotter_Definition")) return nullptr;
  return new MX_Std_Plotter_Definition(handler);
}

// #Operation makes the method's name the fault key, so fail_next_create("MV_Create_Model", 0)
// makes the next MV_Create_Model answer null. Renaming a method here renames its key.
#define KERVO_CREATE(Class, Operation) \
  Class* MX_Std_Plotter_Class_Factory::Operation() const { return make<Class>(#Operation); }
KERVO_CREATE(MX_Meta_Capabilities, MV_Create_Meta_Capabilities)
KERVO_CREATE(MX_Model, MV_Create_Model)
KERVO_CREATE(MX_Family, MV_Create_Family)
KERVO_CREATE(MX_Media_Capabilities, MV_Create_Media_Capabilities)
KERVO_CREATE(MX_Plotter_IO_Capabilities, MV_Create_Plotter_IO_Capabilities)
KERVO_CREATE(MX_Pen_Capabilities, MV_Create_Pen_Capabilities)
KERVO_CREATE(MX_Raster_Capabilities, MV_Create_Raster_Capabilities)
KERVO_CREATE(MX_Linetype_Capabilities, MV_Create_Linetype_Capabilities)
KERVO_CREATE(MX_ResColorMem_Capabilities, MV_Create_ResColorMem_Capabilities)
KERVO_CREATE(MX_InitTerm_Capabilities, MV_Create_InitTerm_Capabilities)
KERVO_CREATE(MX_Custom_Capabilities, MV_Create_Custom_Capabilities)
KERVO_CREATE(MX_Media_Configuration, MV_Create_Media_Configuration)
KERVO_CREATE(MX_Plotter_IO_Configuration, MV_Create_Plotter_IO_Configuration)
KERVO_CREATE(MX_Pen_Configuration, MV_Create_Pen_Configuration)
KERVO_CREATE(MX_ResColorMem_Configuration, MV_Create_ResColorMem_Configuration)
KERVO_CREATE(MX_InitTerm_Configuration, MV_Create_InitTerm_Configuration)
KERVO_CREATE(MX_Custom_Configurations, MV_Create_Custom_Configurations)
KERVO_CREATE(MX_Shoebox, MV_Create_Shoebox)
KERVO_CREATE(MX_Vendrak_Shoebox, MV_Create_Vendrak_Shoebox)
#undef KERVO_CREATE
