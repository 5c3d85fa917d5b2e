#include "deliverable_lookup.h"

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

const Deliverable_Row& default_row() {
  const Deliverable_Row* best = nullptr;
  for (const Deliverable_Row& row : deliverable_rows)
    if (std::string_view(row.language) == "en" && (!best || row.interface_version > best->interface_version))
      best = &row;
  return *best;
}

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
  if (!row)
    throw Usage_Error("--driver: \"" + driver + "\" is none of the deliverables (" +
                      std::string(deliverable_rows[0].name) + ", ...; builds/deliverables.txt)");
  return {row, is_path ? driver : drivers + row->name + ".mvx"};
}

}  // namespace kervo::plot
