#include "plot_job.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kervo_dxf/dxf_file.h"
#include "kervo_dxf/placement.h"
#include "kervo_host.h"
#include "interrupt_cleanup.h"
#include "kervo_prn.h"
#include "mx_plotter_device.h"
#include "mxhost.h"
#include "output_target.h"
#include "picture_builder.h"
#include "plot_settings.h"
#include "progress_watch.h"
#include "win32_stand_in.h"

namespace kervo::plot {

namespace {

using win32::from_utf8;
using win32::to_utf8;
namespace fs = std::filesystem;

struct Device_Deleter {
  void operator()(MX_Plotter_Device_Data* device) const { delete device; }
};
using Device = std::unique_ptr<MX_Plotter_Device_Data, Device_Deleter>;

// The exception's own line, with the text its code has in the string table of the module that
// threw it (read while that module is still loaded).
std::string exception_line(const MX_Exception& e) {
  std::string line = kervo::plotcfg::describe(e);
  WCHAR text[512] = {};
  if (e.m_module && LoadStringW(e.m_module, static_cast<UINT>(e.m_code), text, 512) > 0)
    line += " [" + to_utf8(text) + "]";
  // A message box the driver showed on the way says what the exception may not.
  if (!win32::message_boxes().empty()) line += " [" + to_utf8(win32::message_boxes().back().text) + "]";
  return line;
}

// What the platform reported to the error handler on the way (the system's reason of a failed
// write), which the driver's exception does not carry.
std::string with_reports(std::string line, const MX_Error_Handler& handler) {
  for (const std::string& report : handler.reports()) line += " [" + report + "]";
  return line;
}

// Runs `step`, turning every failure it can meet into the one line the user sees.
template <class Step>
auto guarded(Step step) {
  try {
    return step();
  } catch (const MX_Exception& e) {
    throw Plot_Failure(exception_line(e));
  } catch (const kervo::host::Load_Error& e) {
    throw Plot_Failure(e.what());
  } catch (const Settings_Error& e) {
    throw Plot_Failure(e.what());
  } catch (const Output_Error& e) {
    throw Plot_Failure(e.what());
  } catch (const kervo::prn::Format_Error& e) {
    throw Plot_Failure(std::string("the printer data does not decode: ") + e.what());
  }
}

// Failures of the driver's part of the job name the deliverable they come from.
template <class Step>
auto named_failures(const Found_Deliverable& d, Step step) {
  try {
    return step();
  } catch (const Plot_Failure& e) {
    throw Plot_Failure(std::string(d.row->name) + ": " + e.what());
  }
}

// The reading and the measuring of the drawing on the progress line.
class Load_Report : public dxf::Load_Progress {
 public:
  explicit Load_Report(Progress_Line& line) : m_line(line) {}
  void reading(std::uintmax_t bytes, std::uintmax_t size) override {
    // A small file in kB, so that its line does not read 0.0 MB.
    const bool mb = std::max(bytes, size) >= (1u << 20);
    const double unit = mb ? 1048576.0 : 1024.0;
    const char* name = mb ? "MB" : "kB";
    char state[64];
    if (size > 0)
      std::snprintf(state, sizeof state, "%.1f/%.1f %s", bytes / unit, size / unit, name);
    else
      std::snprintf(state, sizeof state, "%.1f %s", bytes / unit, name);
    m_line.show("reading", state);
  }
  void measuring(std::size_t entities) override { m_line.show("measuring", std::to_string(entities) + " entities"); }
  void measuring_curve(std::size_t entities, std::size_t points) override {
    m_line.show("measuring", std::to_string(entities) + " entities, a curve of " + std::to_string(points) + " points");
  }

 private:
  Progress_Line& m_line;
};

// The DXF drawing, read before any driver is loaded so that a broken file costs nothing.
dxf::Dxf_File read_drawing(const std::string& path, Progress_Line& progress) {
  Load_Report report(progress);
  try {
    return dxf::Dxf_File::load(path, dxf::Dxf_File::memory_budget, progress.on() ? &report : nullptr);
  } catch (const dxf::Dxf_Error& e) {
    throw Plot_Failure(e.line() ? e.file() + ":" + std::to_string(e.line()) + ": " + e.detail()
                                : e.file() + ": " + e.detail());
  }
}

// The deliverable loaded; its definition of the printer is loaded apart, so that an exception
// from it is read while the library that threw it is still there.
struct Loaded_Driver {
  explicit Loaded_Driver(const Found_Deliverable& d) : library(from_utf8(d.path)), handler(new MX_Error_Handler) {}
  void load_definition() {
    definition = kervo::host::load_definition(library, handler, MX_Caps_Loader::Load_Capabilities_And_Defaults);
  }

  // Declared first, so it goes last: the objects below run its code.
  kervo::host::Driver_Library library;
  MX_Smart_Pointer<MX_Error_Handler> handler;
  MX_Smart_Pointer<MX_Plotter_Definition> definition;
};

void set_host_shoebox(MX_Plotter_Definition& definition, const std::u16string& output_name, MX_Progress& progress) {
  MX_Vendrak_Shoebox host;
  host.set_output_name(output_name);
  host.set_progress(&progress);
  MX_Shoebox shoebox;
  shoebox.set_vendrak_shoebox(&host);
  definition.set_shoebox(&shoebox);
}

// The printable area that the configuration gives, in dots at the plot resolution.
struct Configured_Area {
  double width = 0, height = 0;
  double dpi = 100;
};

Configured_Area configured_area(const MX_Plotter_Definition& definition) {
  MX_Smart_Pointer<MX_Plotter_Configuration> config = definition.get_plotter_configuration();
  MX_Smart_Pointer<MX_Media_Configuration> media = config->get_media_configuration();
  MX_Smart_Pointer<MX_Media_Capabilities> caps = definition.get_plotter_capabilities()->get_media_capabilities();
  const MX_Media_Size* size = caps->get_media_size(media->get_media_size_name().c_str());
  const MX_Media_Description* description =
      size ? caps->get_media_descriptions().find(size->get_description_name().c_str()) : nullptr;
  const MX_Float_Rect& a = media->get_area();
  Configured_Area area{a.x_max - a.x_min, a.y_max - a.y_min, 100};
  // Areas in millimetres are plotted at the configured resolution; others are dots already.
  if (description && description->get_units() == MX_Media_Description::units_mm) {
    area.dpi = config->get_res_color_mem_configuration()->get_color_depth().get_resolution().x;
    area.width *= area.dpi / 25.4;
    area.height *= area.dpi / 25.4;
  }
  return area;
}

// Where the drawing may go: the device prints the rows of y = 1 up to the window's top (the
// raster keeps one spare row below), and the columns of the configured width.
Device_Area device_area(const Configured_Area& area, const MX_Renderer_Options& options) {
  const MX_Int_XY& window = options.window_size();
  return {std::min(static_cast<int>(std::floor(area.width)) - 1, window.x), 1,
          std::min(static_cast<int>(std::floor(area.height)), window.y)};
}

// A drawing plotted to scale may overhang the printable area: what lies beyond is cut, and the
// user hears by how much on each side.
void warn_of_cut(const dxf::Extents& extents, const dxf::Placement& placement, const dxf::Printable_Area& area) {
  const dxf::Point a = placement.map(extents.min), b = placement.map(extents.max);
  const double mm = placement.pixels_per_mm();
  const double left = -std::min(a.x, b.x), right = std::max(a.x, b.x) - area.width_px;
  const double bottom = -std::min(a.y, b.y), top = std::max(a.y, b.y) - area.height_px;
  std::string sides;
  auto side = [&](double pixels, const char* name) {
    if (pixels / mm < 0.05) return;
    char text[64];
    std::snprintf(text, sizeof text, "%s%.1f mm %s", sides.empty() ? "" : ", ", pixels / mm, name);
    sides += text;
  };
  side(left, "left");
  side(right, "right");
  side(top, "top");
  side(bottom, "bottom");
  if (!sides.empty())
    std::fprintf(stderr, "kervo-plot: warning: at this scale the drawing overhangs the printable area and is cut: %s\n",
                 sides.c_str());
}

// A drawing whose entities all come to nothing on the page (fills without area, such as a SOLID of
// one point, or all of it beside the page) has nothing to plot, as an empty one has: it is found
// once they are drawn, as a blank page makes no printer data.
struct Nothing_Drawn {};

void draw_picture(const dxf::Dxf_File& file, const Plot_Options& o, const Configured_Area& configured,
                  MX_Plotter_Device_Data& device, Progress_Line& progress) {
  const Device_Area area = device_area(configured, device.current_options());
  dxf::Placement_Options placing;
  if (o.units_per_mm) {
    placing.mode = dxf::Placement_Options::Mode::one_to_one;
    placing.units_per_mm = *o.units_per_mm;
  }
  placing.allow_rotation = o.rotate;
  const dxf::Printable_Area printable{area.max_x, area.max_y - area.min_y, static_cast<int>(configured.dpi)};
  const dxf::Placement placement = dxf::Placement::compute(file.extents(), printable, placing);
  dxf::Flatten_Options flatten;
  flatten.chord_tolerance = placement.chord_tolerance();
  // A drawing that asks for more than a plot may draw is refused here, before its first pixel.
  file.pixels_to_draw(placement.scale(), placement.pixels_per_mm(), flatten, placement.shown(printable));
  if (o.units_per_mm && !o.quiet) warn_of_cut(file.extents(), placement, printable);
  Color_Mapper colors(device.current_options().color_system(), device.get_renderer_options_const().palette());
  MX_Renderer renderer(device);
  draw_drawing(file, flatten, placement, area, colors, renderer, progress);
}

std::FILE* progress_stream(const Plot_Options& o) {
  if (o.quiet) return nullptr;
  return o.progress || isatty(STDERR_FILENO) ? stderr : nullptr;
}

// The device sequence of one picture; the device is gone when it returns.
void plot_picture(Loaded_Driver& driver, const dxf::Dxf_File& file, const Plot_Options& o, Progress_Line& progress) {
  using Create = MX_Plotter_Device_Data* (*)();
  Device device(driver.library.entry<Create>("MV_Create_Plotter_Device")());
  if (!device) throw Plot_Failure("the driver made no plotter device");
  device->set_error_handler(driver.handler);
  device->set_plotter_definition(driver.definition.get());
  device->establish_configuration();
  const MX_Document_Info info(from_utf8(fs::absolute(o.drawing).string()));
  device->begin_picture(&info);
  draw_picture(file, o, configured_area(*driver.definition), *device, progress);
  device->end_picture();
}

// A preview that fails leaves the printer data as it is: the line says so. The picture's name is
// looked at again now that the printer data is there: through another path (a bind mount) it may
// name that file, or one read.
void write_preview(const Output_Target& out, const std::string& png, std::vector<Named_File> others) {
  const std::string kept = out.final_path() == "-" ? std::string("the printer data went to standard output")
                                                   : "the printer data is kept in " + out.final_path();
  try {
    others.push_back(out.written());
    refuse_same({"--preview", png}, others);
    const std::vector<uint8_t>& data = out.data();
    kervo::prn::write_png(std::span<const uint8_t>(data), png, remove_file_on_interrupt);
  } catch (const kervo::prn::Format_Error& e) {
    throw Output_Error("preview " + png + " failed: the printer data does not decode: " + e.what() + "; " + kept);
  } catch (const std::runtime_error& e) {
    throw Output_Error("preview " + png + " failed: " + e.what() + "; " + kept);
  }
}

std::string copies_text(int copies) { return copies == 1 ? "1 copy" : std::to_string(copies) + " copies"; }

// The copies asked for, from the configuration the settings made.
int copies_asked(const MX_Plotter_Definition& definition) {
  MX_Smart_Pointer<MX_Plotter_Configuration> config = definition.get_plotter_configuration();
  MX_Smart_Pointer<MX_Media_Configuration> media = config ? config->get_media_configuration() : nullptr;
  return media ? std::max(media->get_copies(), 1) : 1;
}

Plot_Result plot_loaded(Loaded_Driver& driver, const dxf::Dxf_File& file, const Plot_Options& o,
                        Progress_Line& progress_line) {
  apply_settings(*driver.definition, o, driver.library.module());
  check_variant_offers(*driver.definition, o, driver.library.module());
  Output_Target out(o.output.empty() ? default_output(o.drawing) : o.output, o.drawing, !o.preview.empty(),
                    files_read(o));
  if (!o.preview.empty()) check_picture_writable(o.preview);
  MX_Progress progress;
  set_host_shoebox(*driver.definition, out.output_name(), progress);
  Progress_Watch watch(progress, progress_line, o.cancel_after_rows);
  try {
    plot_picture(driver, file, o, progress_line);
  } catch (const MX_Exception& e) {
    throw Plot_Failure(with_reports(exception_line(e), *driver.handler));
  }
  const bool ended_well = !watch.cancelled() && progress.failures() == 0 && driver.handler->reports().empty();
  watch.stop(ended_well);
  if (watch.cancelled()) return Plot_Result::cancelled;
  if (!ended_well)
    throw Output_Error("the plotter output failed" +
                       (driver.handler->reports().empty() ? std::string() : ": " + driver.handler->reports().front()));
  if (out.bytes() == 0) throw Nothing_Drawn{};
  out.commit();
  const int asked = copies_asked(*driver.definition);
  std::string copies = copies_text(out.jobs());
  if (!out.through_sink() && asked > 1) {
    copies += ": a file output takes one";
  } else if (out.jobs() < asked) {
    // The driver plots one copy when it cannot make its spool file; the user asked for more.
    std::fprintf(stderr, "kervo-plot: %s written of the %d asked for: the copies spool file kervo.cpy could not be made\n",
                 copies_text(out.jobs()).c_str(), asked);
  }
  if (!o.preview.empty()) write_preview(out, o.preview, files_read(o));
  if (!o.quiet)
    std::fprintf(stderr, "%s: %lld bytes of printer data to %s (%s)%s%s\n", o.drawing.c_str(), out.bytes(),
                 out.final_path() == "-" ? "standard output" : out.final_path().c_str(), copies.c_str(),
                 o.preview.empty() ? "" : ", preview ", o.preview.c_str());
  return Plot_Result::done;
}

void print_line(const char* label, const std::string& value) { std::printf("%-12s %s\n", label, value.c_str()); }

void print_description(const Found_Deliverable& d, MX_Plotter_Definition& definition, HMODULE driver,
                       const std::string& configuration) {
  MX_Smart_Pointer<MX_Meta_Capabilities> meta = definition.get_meta_capabilities();
  if (!meta) throw Settings_Error("the plotter definition has no meta capabilities");
  auto text = [](const MX_String& s) { return to_utf8(s.str()); };
  print_line("deliverable", std::string(d.row->name) + " (interface " + std::to_string(d.row->interface_version) +
                                ", file version " + d.row->file_version + ", " + d.row->language_folder + ")");
  print_line("family",
             text(meta->get_family().get_descriptor_name()) + " / " + text(meta->get_family().get_info_name()));
  print_line("model", text(meta->get_model().get_descriptor_name()) + " / " + text(meta->get_model().get_info_name()));
  print_line("version", text(meta->get_version()));
  print_line("description", text(meta->get_description()));
  print_line("driver path", text(meta->get_driver_path()));
  print_line("locale", text(meta->get_model().get_locale()));
  MX_String help_file, help_topic;
  const bool has_help = definition.get_driver_hints_helpfile(help_file, help_topic);
  print_line("help", has_help ? text(help_file) + " topic " + text(help_topic) : std::string("none"));
  const int variant = configured_variant(definition);
  print_line("variant", "Device_ID " + std::to_string(variant) + " (" + configuration + ")");
  MX_Smart_Pointer<MX_Plotter_Capabilities> caps = definition.get_plotter_capabilities();
  MX_Smart_Pointer<MX_Media_Capabilities> media = caps ? caps->get_media_capabilities() : nullptr;
  std::vector<std::string> lines;
  const size_t count = media ? media->media_sizes().size() : 0;
  for (size_t i = 0; i < count; ++i) {
    const MX_Media_Size& size = media->media_sizes()[i];
    const std::string name = text(size.get_name());
    const std::optional<Listed_Size> listed = listed_size(driver, name);
    if (!variant_offers(variant, listed)) continue;
    const MX_Media_Description* description = media->get_media_descriptions().find(size.get_description_name().c_str());
    std::string area;
    if (description && description->get_units() == MX_Media_Description::units_mm) {
      const MX_Float_Rect& a = description->get_printable_area();
      char mm[64];
      std::snprintf(mm, sizeof mm, "%.2f x %.2f mm", a.x_max - a.x_min, a.y_max - a.y_min);
      area = mm;
    }
    const std::string source = listed ? "P" + std::to_string(listed->source) : "user size";
    char line[256];
    std::snprintf(line, sizeof line, "  %-40s %-9s %s\n", name.c_str(), source.c_str(), area.c_str());
    lines.push_back(line);
  }
  if (!is_printer_variant(variant))
    print_line("media sizes", "none: Device_ID " + std::to_string(variant) + " is none of the printer's variants 0 to 2");
  else
    print_line("media sizes", std::to_string(lines.size()) + " of " + std::to_string(count) + " for Device_ID " +
                                  std::to_string(variant) + ": name, source, printable area");
  for (const std::string& line : lines) std::fputs(line.c_str(), stdout);
}

// Runs `step` on the deliverable loaded with its definition; every failure becomes one line
// that names the deliverable.
template <class Step>
auto with_driver(const Found_Deliverable& d, Step step) {
  return named_failures(d, [&] {
    return guarded([&] {
      Loaded_Driver driver(d);
      return guarded([&] {
        driver.load_definition();
        return step(driver);
      });
    });
  });
}

}  // namespace

Plot_Result run_plot(const Plot_Options& o, const Found_Deliverable& d) {
  kervo::mxhost::set_language(from_utf8(d.row->language_folder));
  win32::clear_message_boxes();
  check_setting_ranges(o);
  Progress_Line progress(progress_stream(o));
  const dxf::Dxf_File file = read_drawing(o.drawing, progress);
  progress.end();
  const auto nothing_to_plot = [&] {
    return Plot_Failure(o.drawing + ": nothing to plot" +
                        (file.skipped_summary().empty() ? "" : " (" + file.skipped_summary() + ")"));
  };
  if (file.extents().empty()) throw nothing_to_plot();
  if (!o.quiet && !file.skipped_summary().empty())
    std::fprintf(stderr, "%s: %s\n", o.drawing.c_str(), file.skipped_summary().c_str());
  try {
    return with_driver(d, [&](Loaded_Driver& driver) { return plot_loaded(driver, file, o, progress); });
  } catch (const Nothing_Drawn&) {
    throw nothing_to_plot();
  }
}

void describe_deliverable(const Found_Deliverable& d, const Plot_Options& o) {
  kervo::mxhost::set_language(from_utf8(d.row->language_folder));
  check_setting_ranges(o);
  with_driver(d, [&](Loaded_Driver& driver) {
    apply_settings(*driver.definition, o, driver.library.module());
    print_description(d, *driver.definition, driver.library.module(),
                      o.config.empty() ? shipped_configuration() : o.config);
    return 0;
  });
}

}  // namespace kervo::plot
