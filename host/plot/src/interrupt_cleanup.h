// What an interrupted plot leaves: on SIGINT, SIGTERM, SIGHUP or SIGPIPE the temporary files and
// folder named here are removed before the program ends by the signal. (SIGKILL cannot be caught.)
// A signal ignored when the program started (a background job of a script, `trap '' INT`) stays
// ignored.
#pragma once
#include <string>

namespace kervo::plot {

// Names what to remove of the printer data (an empty name: nothing); the names are copied now,
// since a signal handler may not allocate. Installs the handlers on first use.
void remove_on_interrupt(const std::string& file, const std::string& spool_file, const std::string& folder);
// Nothing of the printer data to remove any more.
void clear_interrupt_cleanup();
// The picture's temporary file to remove, or (an empty name) none: kervo::prn::write_png's note.
// It has an entry of its own, so the printer data's entries stay while a preview is written.
void remove_file_on_interrupt(const std::string& file);

}  // namespace kervo::plot
