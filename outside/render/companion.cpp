// The rendering library's companion files. The driver only hands their paths over, so all they
// need is to be loadable; the name tells which one was loaded.
extern "C" __attribute__((visibility("default"))) const char* KervoCompanionName() { return KERVO_COMPANION_NAME; }
