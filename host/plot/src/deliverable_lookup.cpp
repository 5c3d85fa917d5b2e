/*
 * Turns the driver argument into a row of the deliverables table and the path of its .mvx file,
 * and replaces the running process with the program built for a row's series. An exact row name is
 * tried first, then the short language form, and an empty argument takes the default row. Both the
 * Drivers folder and the series programs are sought beside the running executable.
 */
#include "deliverable_lookup.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "plot_options.h"

namespace kervo::plot {

namespace {

const Deliverable_Row* row_named(std::string_view name) {
  for (const Deliverable_Row& row : deliverable_rows)
    if (name == row.name) return &row;
  return nullptr;
}

// The newest deliverable of a language (its code "ge" or host-language folder "de-DE"), of the
// interface given or else the highest; the later row of an interface with two series.
const Deliverable_Row* row_of_language(std::string_view language, int interface_version) {
  const Deliverable_Row* best = nullptr;
  for (const Deliverable_Row& row : deliverable_rows) {
    if (language != row.language && language != row.language_folder) continue;
    // With an interface given, the last matching row wins. Without one, >= lets a later row
    // replace an equal one: interfaces 10, 12, 12 give the third row.
    if (interface_version ? row.interface_version == interface_version
                          : !best || row.interface_version >= best->interface_version)
      best = &row;
  }
  return best;
}

// "LANGUAGE" or "LANGUAGE:INTERFACE" ("ge", "de-DE:12").
const Deliverable_Row* row_of_short_form(std::string_view form) {
  const auto colon = form.find(':');
  int interface_version = 0;
  if (colon != std::string_view::npos) {
    const std::string_view number = form.substr(colon + 1);
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), interface_version);
    // The whole rest must be a number, so "ge:" and "ge:12x" find nothing. Zero is refused because
    // row_of_language takes it to mean no interface was given.
    if (ec != std::errc() || end != number.data() + number.size() || interface_version <= 0) return nullptr;
  }
  return row_of_language(form.substr(0, colon), interface_version);
}

// The result is dereferenced unchecked, so the table must keep a row for "en".
const Deliverable_Row& default_row() { return *row_of_language("en", 0); }

}  // namespace

std::string program_folder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("./") : self.parent_path().string() + "/";
}

Found_Deliverable find_deliverable(const std::string& driver) {
  const std::string drivers = program_folder() + "Drivers/";
  if (driver.empty()) {
    const Deliverable_Row& row = default_row();
    return {&row, drivers + row.name + ".mvx"};
  }
  const bool is_path = driver.find('/') != std::string::npos || driver.ends_with(".mvx");
  const std::string name = is_path ? std::filesystem::path(driver).stem().string() : driver;
  const Deliverable_Row* row = row_named(name);
  // A path has to carry a deliverable's own name as its stem; short forms are not tried for it.
  if (!row && !is_path) row = row_of_short_form(name);
  if (!row)
    throw Usage_Error("--driver: \"" + driver + "\" is none of the deliverables (" +
                      std::string(deliverable_rows[0].name) +
                      ", ...; builds/deliverables.txt) nor a language such as ge, de-DE or ge:12");
  return {row, is_path ? driver : drivers + row->name + ".mvx"};
}

// Returns only when execv fails, since success replaces this process; the result is therefore
// always an error message.
std::string run_series_program(const std::string& program, const Deliverable_Row& row, char** argv) {
  const std::string path = program_folder() + program + "-" + row.tag;
  execv(path.c_str(), argv);
  return "cannot run " + path + ": " + std::strerror(errno);
}

}  // namespace kervo::plot
