// Which deliverable --driver names, and where the programs and the build tree lie.
#pragma once
#include <string>

#include "kervo_deliverables.h"

namespace kervo::plot {

struct Found_Deliverable {
  const Deliverable_Row* row = nullptr;
  std::string path;  // the .mvx file
};

// The folder of the running program, ending in "/".
std::string program_folder();

// `driver`: a deliverable's name ("KERVO_Durnv_fr18_64_14"), or a path to a .mvx file (its file
// name, less ".mvx", must be one of the deliverables so that its build series is known); empty
// names the English interface-14 deliverable in the plotter-driver folder beside the program;
// a language code or host-language folder ("ge", "de-DE"), with ":INTERFACE" or without (the
// highest), names that language's deliverable.
// Throws Usage_Error when the name is none of the deliverables.
Found_Deliverable find_deliverable(const std::string& driver);

// Runs `program`-<tag>, the program of the deliverable's build series beside this one, with the
// arguments `argv`. Returns only when that program cannot be run, with the reason.
std::string run_series_program(const std::string& program, const Deliverable_Row& row, char** argv);

}  // namespace kervo::plot
