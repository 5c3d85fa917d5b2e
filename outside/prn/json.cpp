/*
 * Renders parsed jobs as one line of JSON: the number of jobs, then the settings, texts and page
 * of the first job only. The helpers append to one shared string, and each number leaves a
 * trailing comma for the next member or for the closing step to remove.
 */
#include "kervo_prn.h"

namespace kervo::prn {
namespace {

void append_number(std::string& out, const char* name, long long value) {
  out += '"';
  out += name;
  out += "\":";
  out += std::to_string(value);
  out += ',';
}

void append_page(std::string& out, const Job& job) {
  out += "\"page\":";
  if (!job.has_page) {
    out += "null";
    return;
  }
  out += '{';
  append_number(out, "mode_code", job.page.header.mode_code);
  append_number(out, "gamma", job.page.header.gamma);
  append_number(out, "width", job.page.width);
  append_number(out, "height", job.page.height);
  // Overwrites the comma left by the last append_number.
  out.back() = '}';
}

}  // namespace

std::string header_json(const std::vector<Job>& jobs) {
  std::string out = "{";
  append_number(out, "jobs", static_cast<long long>(jobs.size()));
  if (!jobs.empty()) {
    const Job& job = jobs.front();
    for (const auto& field : kHeaderNumbers) append_number(out, field.name, job.header.*field.member);
    out += "\"bidirectional\":";
    out += (job.header.print_flags & kBidirectionalFlag) ? "true," : "false,";
    for (const auto& field : kHeaderTexts) {
      out += '"';
      out += field.name;
      out += "\":";
      append_json_string(out, job.header.*field.member);
      out += ',';
    }
    append_page(out, job);
  } else {
    // Without jobs the comma after the count goes, leaving {"jobs":0}.
    out.pop_back();
  }
  out += "}\n";
  return out;
}

}  // namespace kervo::prn
