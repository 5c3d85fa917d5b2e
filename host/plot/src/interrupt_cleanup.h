// What an interrupted plot leaves: on SIGINT or SIGTERM the temporary files and folder named here
// are removed before the program ends by the signal. (SIGKILL cannot be caught.)
#pragma once
#include <string>

namespace kervo::plot {

// Names what to remove (an empty name: nothing); the names are copied now, since a signal
// handler may not allocate. Installs the handlers on first use.
void remove_on_interrupt(const std::string& file, const std::string& spool_file, const std::string& folder);
// Nothing to remove any more.
void clear_interrupt_cleanup();
// One file to remove, or (an empty name) nothing: a temporary file's note for kervo::prn::write_png.
void remove_file_on_interrupt(const std::string& file);

}  // namespace kervo::plot
