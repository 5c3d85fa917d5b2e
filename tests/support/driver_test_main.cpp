// Main of the driver tests: the program carries the driver's code, so it starts the driver the
// way the loader would, through the library entry, and ends it the same way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "win32_stand_in.h"
#include "windows.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID);

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  HMODULE self = kervo::win32::main_program_module();
  if (!DllMain(self, DLL_PROCESS_ATTACH, nullptr)) {
    std::fprintf(stderr, "the driver did not start (resource library missing beside the test program?)\n");
    return 1;
  }
  int result = RUN_ALL_TESTS();
  DllMain(self, DLL_PROCESS_DETACH, nullptr);
  return result;
}
