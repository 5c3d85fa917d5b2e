// Main of the driver benchmarks: the program carries the driver's code, so it starts the driver
// through the library entry first, as the loader would, and ends it the same way.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "win32_stand_in.h"
#include "windows.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  HMODULE self = kervo::win32::main_program_module();
  if (!DllMain(self, DLL_PROCESS_ATTACH, nullptr)) {
    std::fprintf(stderr, "the driver did not start (resource library missing beside the program?)\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DllMain(self, DLL_PROCESS_DETACH, nullptr);
  return 0;
}
