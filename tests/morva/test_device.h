// A device that records what its actions receive. Its image actions hand ordinary images to the
// standard routine and its bitonal action hands foreign formats to the standard routine, as a
// plotter device does.
#pragma once
#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "mx_device.h"
#include "mx_renderer.h"

namespace kervo::test {

// Records what a renderer sends to its actions so that tests can check it afterwards. The
// constructor installs static functions as the action routines, and these turn the renderer
// pointer back into the device and append to its public lists. Image actions note the call and
// then draw through the standard routine, whose rows come back through the row actions into the
// same device. Bitonal rows in a foreign format take a similar round trip.
class Test_Device : public MX_Device_Data {
 public:
  struct Dot {
    MX_DCI_Point at;
    // Empty when the action was given a null colour pointer, which tells it apart from an explicit
    // colour.
    std::optional<uint32_t> color;
    uint32_t rendition_color;
  };
  struct Rows {
    const char* action;
    MX_DCI_Point start, end;
    int stride;
    // A copy, so it stays valid after the caller's row buffer is gone or reused.
    std::vector<uint8_t> bytes;  // height x |stride|
    MX_Bitonal_Format format;
  };
  struct Image_Call {
    MX_Image_Kind kind;
    MX_DC_Point at;
    bool float_position;
    // The record belongs to the image's source; the device just notes the pointer.
    Deferred_Image* record;
  };

  Test_Device(MX_Color_System system, MX_Int_XY window) {
    set_standard_actions(false);
    m_actions.dot.set(this, on_dot, 0, 1);
    m_actions.polytriangle.set(this, on_triangles, 0, 1);
    m_actions.dci_image.set(this, on_dci_image, 0, 1);
    m_actions.dc_image.set(this, on_dc_image, 0, 1);
    m_actions.clear.set(this, on_clear, 0, 1);
    m_actions.index8_image.set(this, on_index8, 0, 1);
    m_actions.rgb32_image.set(this, on_rgb32, 0, 1);
    m_actions.bitonal_image.set(this, on_bitonal, 0, 1);
    m_current_options.set_color_system(system);
    m_current_options.set_window_size(window);
  }
  // Lets a test replace a routine or set it to null to see how the standard routines cope.
  MX_Action_Records& records() { return m_actions; }
  void standard(bool keep) { set_standard_actions(keep); }

  // How often each pixel was written, by dots and by image rows one row high.
  std::map<std::pair<int, int>, int> painted() const {
    // Both ends of a run count, so x 3 to 14 adds 12 pixels, and the corners may come in either
    // order. Blocks of several rows are left out, so a test on those has to look at rows itself.
    std::map<std::pair<int, int>, int> m;
    for (const Dot& dot : dots) ++m[{dot.at.x, dot.at.y}];
    for (const Rows& run : rows)
      if (run.start.y == run.end.y)
        for (int x = std::min(run.start.x, run.end.x); x <= std::max(run.start.x, run.end.x); ++x) ++m[{x, run.start.y}];
    return m;
  }

  std::vector<Dot> dots;
  std::vector<std::vector<MX_DCI_Point>> strips;
  std::vector<Image_Call> images;
  std::vector<Rows> rows;
  int clears = 0;
  int bitonal_handed_on = 0;

 private:
  // The cast is unchecked and relies on the constructor having registered these functions with
  // this same object.
  static Test_Device& self(MX_Renderer_Data* d) { return *static_cast<Test_Device*>(d); }
  static void on_dot(MX_Renderer_Data* d, const MX_Rendition& r, const MX_DCI_Point& p, const uint32_t* color) {
    self(d).dots.push_back({p, color ? std::optional<uint32_t>(*color) : std::nullopt, r.color()});
  }
  static void on_triangles(MX_Renderer_Data* d, const MX_Rendition&, int count, const MX_DCI_Point* points) {
    self(d).strips.emplace_back(points, points + count);
  }
  static void on_dci_image(MX_Renderer_Data* d, const MX_Rendition& r, const MX_DCI_Point& p, const MX_Shared_Image& image) {
    self(d).images.push_back({image.kind(), {float(p.x), float(p.y), float(p.z)}, false, image.deferred_record()});
    MV_Standard_Draw_DCI_Image(d, r, p, image);
  }
  static void on_dc_image(MX_Renderer_Data* d, const MX_Rendition& r, const MX_DC_Point& p, const MX_Shared_Image& image) {
    self(d).images.push_back({image.kind(), p, true, image.deferred_record()});
    // The conversion to int cuts towards zero, so 2.7 becomes 2 and -0.5 becomes 0.
    MV_Standard_Draw_DCI_Image(d, r, {int(p.x), int(p.y), int(p.z)}, image);
  }
  static void on_clear(MX_Renderer_Data* d) { ++self(d).clears; }
  static void record_rows(MX_Renderer_Data* d, const char* action, const MX_DCI_Point& s, const MX_DCI_Point& e,
                          int stride, const uint8_t* bytes, MX_Bitonal_Format format) {
    // Corners are inclusive: y from 1 to 0 is two rows, and a stride of 1 then copies 2 bytes.
    // Bytes are read forward from the pointer even when the stride is negative.
    const int height = std::abs(e.y - s.y) + 1;
    const std::size_t size = static_cast<std::size_t>(std::abs(stride)) * height;
    self(d).rows.push_back({action, s, e, stride, std::vector<uint8_t>(bytes, bytes + size), format});
  }
  static void on_index8(MX_Renderer_Data* d, const MX_Rendition&, const MX_DCI_Point& s, const MX_DCI_Point& e,
                        int stride, const uint8_t* bytes) {
    record_rows(d, "index8", s, e, stride, bytes, MX_Bitonal_Msb_Black);
  }
  static void on_rgb32(MX_Renderer_Data* d, const MX_Rendition&, const MX_DCI_Point& s, const MX_DCI_Point& e,
                       int stride, const uint8_t* bytes) {
    record_rows(d, "rgb32", s, e, stride, bytes, MX_Bitonal_Msb_Black);
  }
  static void on_bitonal(MX_Renderer_Data* d, const MX_Rendition& r, const MX_DCI_Point& s, const MX_DCI_Point& e,
                         int stride, const uint8_t* bytes, MX_Bitonal_Format format) {
    // The standard routine converts the rows and calls this action again with the current format,
    // which ends the round trip in record_rows(). Returning here keeps the unconverted rows out of
    // the list.
    if (format != d->current_options().bitonal_format()) {
      ++self(d).bitonal_handed_on;
      MV_Standard_Draw_DCI_Bitonal_Image(d, r, s, e, stride, bytes, format);
      return;
    }
    record_rows(d, "bitonal", s, e, stride, bytes, format);
  }
};

}  // namespace kervo::test
