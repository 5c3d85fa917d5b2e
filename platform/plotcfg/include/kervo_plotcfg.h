// Set-up calls of the plot configuration stand-in for host programs and tests; the driver never calls these.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "mx_plotter_def.h"

namespace kervo::plotcfg {

// Test switches. The next call of the named MV_Create_ operation (after `skip` others of that
// name) answers null. A setter switch runs `fault` (which throws) at the next call of the named
// group setter of capabilities or configuration ("set_media_capabilities", ...). clear_faults ends all.
PLOTCFG_API void fail_next_create(const std::string& operation, int skip = 0);
PLOTCFG_API void throw_from_next_setter(const std::string& setter, std::function<void()> fault);
PLOTCFG_API void clear_faults();

// Code of the MX_Error for a file that cannot be read or written, or a broken one; its detail
// text names the file (and the line, for a broken one).
inline constexpr int file_error_code = 1;

// The host's saved plotter configuration (format: platform/plotcfg/SAVED_CONFIGURATION.md).
// read_configuration sets the media, resolution/colour/memory and custom configuration of
// `config` only when the whole file is good; otherwise it throws and `config` is unchanged. Only a
// regular file of at most max_configuration_size bytes is read.
inline constexpr size_t max_configuration_size = 4 << 20;
PLOTCFG_API void read_configuration(const std::string& path, MX_Plotter_Configuration& config);
// Writes to a new temporary file of its own beside the target, then renames it over the target: a
// failed write keeps the old file, and of two saves at once each replaces it whole. The target keeps
// its permissions; a read-only one or one that is no regular file is refused, and a link there is
// followed to the file it names, which is replaced.
PLOTCFG_API void write_configuration(const std::string& path, const MX_Plotter_Configuration& config);

}  // namespace kervo::plotcfg
