// A device set up for picture output: its plotter definition with a configuration and a host
// shoebox, a progress object, the plotter output going to a sink the test reads, the rendering
// library of the build's drv/ folder with its call trace.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kervo_plotcfg.h"
#include "kervo_prn.h"
#include "raster.h"
#include "rasteroutput.h"
#include "test_support.h"

namespace kervo::test {

// Counts its cancel queries and answers a cancel from the n-th on (0: never).
class Test_Progress : public MX_Progress {
 public:
  int status(int what) override {
    if (what == Query_Cancel) {
      ++queries;
      if (cancel_from && queries >= cancel_from) cancel();
    }
    return MX_Progress::status(what);
  }
  int queries = 0;
  int cancel_from = 0;
};

// The device with a definition it does not own.
class Test_Device : public RASTER_Driver {
 public:
  void use_definition(MX_Plotter_Definition* definition) { m_plotter_definition = definition; }
  ~Test_Device() override { m_plotter_definition = nullptr; }
};

inline void set_maker_folder(const std::u16string& folder) {
  std::fill(std::begin(Maker_DLL_Folder), std::end(Maker_DLL_Folder), u'\0');
  std::copy(folder.begin(), folder.end(), Maker_DLL_Folder);
}

inline std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of one record field of a trace line ("Job_Settings", "0x3C"), as written there.
inline std::string trace_field(const std::string& line, const std::string& record, const std::string& offset) {
  size_t at = line.find("\"" + record + "\":{");
  if (at == std::string::npos) return "<no " + record + ">";
  at = line.find("\"" + offset + "\":", at);
  if (at == std::string::npos) return "<no " + offset + ">";
  at += offset.size() + 3;
  size_t end = at;
  if (line[at] == '"') {
    end = line.find('"', at + 1);
    while (end != std::string::npos && line[end - 1] == '\\') end = line.find('"', end + 1);
    return line.substr(at + 1, end - at - 1);
  }
  end = line.find_first_of(",}]", at);
  return line.substr(at, end - at);
}

inline std::string call_of(const std::string& line) {
  size_t at = line.find("\"call\":\"") + 8;
  return line.substr(at, line.find('"', at) - at);
}

class Output_Fixture : public ::testing::Test {
 protected:
  // Page geometry: `width` pixels a row and `rows` rows sent.
  void SetUp() override {
    trace_ = scratch_.path() / "trace.jsonl";
    setenv("KERVO_RENDER_TRACE", trace_.c_str(), 1);
    unsetenv("KERVO_RENDER_FAIL");
    set_maker_folder(u16(std::string(KERVO_HOST_DIR) + "/drv/"));
    kervo::plotcfg::clear_output_faults();
    kervo::plotcfg::set_device_sink([this](const void* data, size_t length) {
      auto* bytes = static_cast<const uint8_t*>(data);
      sent_.insert(sent_.end(), bytes, bytes + length);
      return static_cast<long long>(length);
    });

    definition_ = MX_Smart_Pointer<MX_Plotter_Definition>(new MX_Std_Plotter_Definition(handler_));
    configure(4, u"P0");
    MX_Vendrak_Shoebox host;
    host.set_progress(&progress_);
    MX_Shoebox shoebox;
    shoebox.set_vendrak_shoebox(&host);
    definition_->set_shoebox(&shoebox);

    device_.use_definition(definition_.get());
    MX_Plotter_IO* io = new MX_Plotter_IO(handler_);
    io->initialize(definition_.get());
    device_.m_plotter_io = MX_Smart_Pointer<MX_Plotter_IO>(io);
    set_geometry(12, 7);
    device_.m_plot_resolution = 720;
    device_.m_color_system = 1;
    device_.m_color_output = 1;
    device_.m_copies = 1;
  }

  void TearDown() override {
    kervo::plotcfg::set_device_sink(nullptr);
    kervo::plotcfg::clear_output_faults();
    unsetenv("KERVO_RENDER_TRACE");
    unsetenv("KERVO_RENDER_FAIL");
    Active_Driver = nullptr;
  }

  // The configuration the determine operations read: colour depth code and media source name.
  void configure(int depth_code, const char16_t* source) {
    auto* config = new MX_Std_Plotter_Configuration;
    MX_Media_Configuration media;
    media.set_media_source_name(source);
    media.set_media_size_name(u"UserDefined");
    media.set_area({0, 11, 0, 6});
    media.set_copies(1);
    config->set_media_configuration(&media);
    MX_ResColorMem_Configuration rcm;
    rcm.color_depth().set_depth_code(depth_code);
    rcm.color_depth().set_resolution({720, 720});
    config->set_res_color_mem_configuration(&rcm);
    definition_->set_plotter_configuration(config);
    device_.m_color_output = depth_code == 4 || depth_code == 256;
    device_.m_media_source = std::u16string(source) == u"P2" ? 2 : 0;
  }

  void set_geometry(int width, int rows) {
    device_.m_row_pixels = width;
    device_.m_raster_max_x = width + 9;
    device_.m_raster_max_y = rows;
  }

  void begin(const char16_t* drawing = u"C:\\plans\\site.dxf") {
    MX_Document_Info info(drawing);
    device_.begin_picture(&info);
  }

  // A drawing action marks the device active before it writes.
  void draw32(int x, int row, uint32_t value) {
    device_.set_active_driver(&device_);
    device_.m_raster.context->put32(x, row, value);
  }

  std::vector<kervo::prn::Job> jobs() { return kervo::prn::parse(sent_); }

  // The rows of the first job's page, each `width` cells of four bytes.
  std::vector<std::vector<uint8_t>> page_rows() {
    std::vector<std::vector<uint8_t>> rows;
    auto parsed = jobs();
    if (parsed.empty() || !parsed[0].has_page) return rows;
    kervo::prn::Row_Reader reader(sent_, parsed[0].page);
    while (const uint8_t* row = reader.next())
      rows.emplace_back(row, row + static_cast<size_t>(parsed[0].page.width) * 4);
    return rows;
  }

  std::vector<std::string> trace() { return read_lines(trace_); }
  std::vector<std::string> calls() {
    std::vector<std::string> names;
    for (const std::string& line : trace()) names.push_back(call_of(line));
    return names;
  }

  Scratch_Dir scratch_{"output"};
  fs::path trace_;
  MX_Smart_Pointer<MX_Error_Handler> handler_{new MX_Error_Handler};
  MX_Smart_Pointer<MX_Plotter_Definition> definition_;
  Test_Progress progress_;
  Test_Device device_;
  std::vector<uint8_t> sent_;
};

}  // namespace kervo::test
