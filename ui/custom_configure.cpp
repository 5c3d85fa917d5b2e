// The plotter definition's settings user interface: the Custom Properties dialog.
#include "dlg_custom_settings.h"
#include "rasterpldef.h"

bool MX_RASTER_Plotter_Definition::Custom_Config_UI_Available() { return true; }

bool MX_RASTER_Plotter_Definition::CustomConfigure(HWND parent) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The parent is the host's: attached for the call and detached on every path, never destroyed.
  struct Attached_Parent {
    CWnd window;
    explicit Attached_Parent(HWND handle) {
      if (handle) window.Attach(handle);
    }
    ~Attached_Parent() { window.Detach(); }
  } owner(parent);
  // The call's own reference; dropped without deleting, since the caller holds the definition.
  struct Call_Reference {
    MX_Plotter_Definition* definition;
    explicit Call_Reference(MX_Plotter_Definition* d) : definition(d) { SPMP().add(definition); }
    ~Call_Reference() { SPMP().release(definition); }
  } reference(this);
  try {
    CDlgCustomSettings dialog(MX_Smart_Pointer<MX_Plotter_Definition>(this), parent ? &owner.window : nullptr);
    return dialog.DoModal() == IDOK;
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return false;
}
