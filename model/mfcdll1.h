// The driver library's application object: it holds the language resource library while loaded.
#pragma once
#include "afxwin.h"

class CMfcdll1App : public CWinApp {
 public:
  CMfcdll1App();
  BOOL InitInstance() override;
  int ExitInstance() override;

  HMODULE m_resource_library = nullptr;
};

extern CMfcdll1App theApp;

// The language resource library: module of every exception the driver throws and of its texts.
HMODULE get_resource_handle();

// Work for the driver library's unload, registered by the code that holds what it releases; run
// last registered first.
void at_driver_unload(void (*action)());
