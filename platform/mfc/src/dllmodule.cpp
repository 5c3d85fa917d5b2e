// The library entry of a module built with MFC: it constructs nothing itself; it runs the
// application object's InitInstance when a process attaches and ExitInstance when it detaches.
#include "afxwin.h"

namespace {
AFX_MODULE_STATE module_state;
}

AFX_MODULE_STATE* AfxGetStaticModuleState() { return &module_state; }

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  AFX_MANAGE_STATE(&module_state);
  if (reason == DLL_PROCESS_ATTACH) {
    module_state.m_hCurrentInstanceHandle = module;
    module_state.m_hCurrentResourceHandle = module;
    module_state.m_pCurrentWinApp = kervo::mfc::take_constructed_app();
    if (CWinApp* app = module_state.m_pCurrentWinApp) {
      app->m_hInstance = module;
      if (!app->InitInstance()) {
        app->ExitInstance();
        module_state.m_bInitFailed = true;
        return FALSE;
      }
    }
    return TRUE;
  }
  if (reason == DLL_PROCESS_DETACH && !module_state.m_bInitFailed) {
    if (CWinApp* app = module_state.m_pCurrentWinApp) app->ExitInstance();
  }
  return TRUE;
}
