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
// `config` only when the whole file is good; otherwise it throws and `config` is unchanged.
PLOTCFG_API void read_configuration(const std::string& path, MX_Plotter_Configuration& config);
// Writes to a temporary file beside the target, then replaces it: a failed write keeps the old file.
PLOTCFG_API void write_configuration(const std::string& path, const MX_Plotter_Configuration& config);

// A temporary output file made anew for writing: whatever lies at its name (a stale file, a link, a
// FIFO) is removed, never opened, so nothing is written through it. Null with errno on failure.
PLOTCFG_API std::FILE* create_part_file(const std::string& path);

}  // namespace kervo::plotcfg
