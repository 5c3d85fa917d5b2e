// kervo-properties-<tag>: the Custom Properties program of one build series (kervo-properties
// chooses it by the deliverable). The deliverable is loaded as the host loads it, its definition
// takes the saved configuration, and its CustomConfigure runs on the host's window.
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "deliverable_lookup.h"
#include "kervo_host.h"
#include "kervo_plotcfg.h"
#include "kervo_series.h"
#include "mxhost.h"
#include "properties_options.h"
#include "properties_session.h"
#include "win32_stand_in.h"

namespace {

using namespace kervo::properties;
using kervo::plot::Found_Deliverable;
using kervo::win32::from_utf8;
using kervo::win32::to_utf8;

// kervo-plot's default configuration: the one shipped for printer variant 0, in the config folder.
std::string shipped_configuration() { return kervo::plot::program_folder() + "config/KERVO_Durnv_Device_0.pcfg"; }

// A failure, as the one line the user sees.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole script, at most max_script_size bytes: a device or a pipe that never ends is refused.
std::string read_script(const std::string& path) {
  const bool standard_input = path.empty() || path == "-";
  std::ifstream file;
  if (!standard_input) {
    if (std::filesystem::is_directory(path)) throw Failure("the script " + path + " is a folder");
    file.open(path, std::ios::binary);
    if (!file) throw Failure("cannot read the script " + path);
  }
  std::istream& in = standard_input ? std::cin : file;
  std::string script;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    script.append(buffer, static_cast<size_t>(in.gcount()));
    if (script.size() > max_script_size)
      throw Failure("the script " + std::string(standard_input ? "on standard input" : path) + " is longer than " +
                    std::to_string(max_script_size) + " bytes");
  }
  if (in.bad()) throw Failure("cannot read the script " + (standard_input ? std::string("on standard input") : path));
  return script;
}

// The exception's own line, with the text its code has in the string table of the module that
// threw it (read while that module is still loaded).
std::string exception_line(const MX_Exception& e) {
  std::string line = kervo::plotcfg::describe(e);
  WCHAR text[512] = {};
  if (e.m_module && LoadStringW(e.m_module, static_cast<UINT>(e.m_code), text, 512) > 0)
    line += " [" + to_utf8(text) + "]";
  return line;
}

// Runs `step`; every failure of the driver or the platform becomes one line naming the deliverable.
template <class Step>
auto driver_step(const Found_Deliverable& d, Step step) {
  const std::string name = d.row->name;
  try {
    return step();
  } catch (MX_Exception* e) {
    std::unique_ptr<MX_Exception> owned(e);
    throw Failure(name + ": " + exception_line(*owned));
  } catch (const MX_Exception& e) {
    throw Failure(name + ": " + exception_line(e));
  } catch (const kervo::host::Load_Error& e) {
    throw Failure(name + ": " + e.what());
  }
}

// The deliverable and its definition; the definition goes first, the library (its code) last.
struct Loaded_Driver {
  explicit Loaded_Driver(const Found_Deliverable& d) : library(from_utf8(d.path)), handler(new MX_Error_Handler) {}
  kervo::host::Driver_Library library;
  MX_Smart_Pointer<MX_Error_Handler> handler;
  MX_Smart_Pointer<MX_Plotter_Definition> definition;
};

bool run(const Properties_Options& o, const Found_Deliverable& d, const std::string& script) {
  kervo::mxhost::set_language(from_utf8(d.row->language_folder));
  const std::string config_path = o.config.empty() ? shipped_configuration() : o.config;
  const std::string save_path = o.save.empty() ? config_path : o.save;
  return driver_step(d, [&] {
    Loaded_Driver driver(d);
    return driver_step(d, [&] {
      driver.definition =
          kervo::host::load_definition(driver.library, driver.handler, MX_Caps_Loader::Load_Capabilities_And_Defaults);
      MX_Smart_Pointer<MX_Plotter_Configuration> config = driver.definition->get_plotter_configuration();
      if (!config) throw Failure(std::string(d.row->name) + ": the plotter definition has no configuration");
      kervo::plotcfg::read_configuration(config_path, *config);
      if (!driver.definition->Custom_Config_UI_Available())
        throw Failure(std::string(d.row->name) + ": the driver offers no Custom Properties dialog");
      Host_Window host;
      Session session;
      session.script = script;
      session.host = host.handle();
      session.show = o.show;
      session.snapshot_folder = o.snapshot;
      session.open = [&](HWND parent) { return driver.definition->CustomConfigure(parent); };
      session.keep = [&] {
        try {
          kervo::plotcfg::write_configuration(save_path, *config);
        } catch (const MX_Exception& e) {
          throw Failure(std::string(d.row->name) + ": " + exception_line(e) +
                        " (the dialog ended with OK: the advanced-definitions working copy is rewritten, the "
                        "configuration is not saved)");
        }
      };
      session.write = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
      };
      session.note = [](const std::string& line) { std::fprintf(stderr, "kervo-properties: %s\n", line.c_str()); };
      return run_session(session);
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  // An interrupted save leaves no temporary file beside the configuration or the working copy.
  kervo::win32::remove_temporary_files_on_signals();
  // Past a file-size limit a save fails (EFBIG) and says so, its temporary file removed.
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    const Properties_Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help || options.version) {
      std::fputs((options.help ? usage_text() : version_text()).c_str(), stdout);
      return 0;
    }
    const Found_Deliverable deliverable = kervo::plot::find_deliverable(options.driver);
    if (std::string(deliverable.row->tag) != kervo::series::tag)
      throw Usage_Error(std::string(deliverable.row->name) + " is of series " + deliverable.row->series +
                        "; run it through kervo-properties");
    if (!options.snapshot.empty() && !std::filesystem::is_directory(options.snapshot))
      throw Usage_Error("--snapshot: \"" + options.snapshot + "\" is no folder");
    // The whole script is read before anything is loaded, so a broken one costs nothing.
    const std::string script = read_script(options.script);
    check_script(script);
    if (!run(options, deliverable, script)) return 3;
    return 0;
  } catch (const Usage_Error& e) {
    std::fprintf(stderr, "kervo-properties: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kervo-properties: %s\n", e.what());
    return 1;
  }
}
