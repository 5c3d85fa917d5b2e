// The renderer: draws a picture, a list of primitives, through a device's action records.
// Picture coordinates are device pixels with y upward; the renderer subtracts the current
// options' window origin and leaves out dots and line pixels outside the window.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "mx_deferred.h"
#include "mx_device.h"

// An image whose rows the renderer, acting as the host, hands out strip by strip in the form
// each request asks for. The source is kept as 32-bit pixels, bytes red, green, blue, alpha,
// top row first; alpha 0 is transparent.
class MORVA_API MX_Deferred_Source {
 public:
  MX_Deferred_Source(int width, int height, std::vector<uint8_t> rgba);
  MX_Deferred_Source(const MX_Deferred_Source&) = delete;
  MX_Deferred_Source& operator=(const MX_Deferred_Source&) = delete;

  // The record the device reads: source rectangle (0, 0)-(width - 1, height - 1), both routines.
  Deferred_Image& record() { return m_record; }
  int width() const { return m_width; }
  int height() const { return m_height; }
  // Where the renderer put the image's bottom-left pixel; the clip polygon is tested there.
  void place(int x, int y) {
    m_corner_x = x;
    m_corner_y = y;
  }

  // What the device asked for, one entry per fetch call.
  struct Fetch {
    Strip_Request request;
    uint8_t busy;  // the record's busy flag during the call
  };
  const std::vector<Fetch>& fetches() const { return m_fetches; }
  int releases() const { return m_releases; }
  // Fetches while a strip was still out, releases of a strip not handed out.
  int protocol_errors() const { return m_errors; }

  // Test switches: fetch number n (from 1) answers null, or a strip with the given status.
  void fail_fetch(int n) { m_fail_fetch = n; }
  void status_at_fetch(int n, uint16_t first, uint16_t second) {
    m_status_fetch = n;
    m_status = {first, second};
  }

 private:
  static Image_Strip* fetch_routine(Strip_Request* request, uint64_t user, uint64_t* user2);
  static void release_routine(Image_Strip* strip, uint64_t user, uint64_t user2);
  Image_Strip* fetch(const Strip_Request& request);
  void release(Image_Strip* strip);
  int m_width;
  int m_height;
  std::vector<uint8_t> m_rgba;
  Deferred_Image m_record{};
  int m_corner_x = 0;
  int m_corner_y = 0;
  std::vector<Fetch> m_fetches;
  int m_releases = 0;
  int m_errors = 0;
  int m_fail_fetch = 0;
  int m_status_fetch = 0;
  std::pair<uint16_t, uint16_t> m_status{0, 0};
  Image_Strip m_strip{};
  std::vector<uint8_t> m_strip_rows;
  bool m_strip_out = false;
};

struct MX_Dot_Primitive {
  MX_DCI_Point at;
  std::optional<uint32_t> color;  // none: the rendition's colour
};
// A line between two points, as wide as the rendition's line weight (at least one pixel).
struct MX_Line_Primitive {
  MX_DCI_Point from;
  MX_DCI_Point to;
};
struct MX_Strip_Primitive {
  std::vector<MX_DCI_Point> points;
};
// An image with its top-left pixel at an integer position.
struct MX_Image_Primitive {
  MX_Shared_Image image;
  MX_DCI_Point at;
};
struct MX_Float_Image_Primitive {
  MX_Shared_Image image;
  MX_DC_Point at;
};
// A kind-8 image served by a deferred source.
struct MX_Deferred_Primitive {
  std::shared_ptr<MX_Deferred_Source> source;
  MX_DC_Point at;
  bool float_position = false;
};
struct MX_Clear_Primitive {};

struct MX_Primitive {
  MX_Rendition rendition;
  std::variant<MX_Dot_Primitive, MX_Line_Primitive, MX_Strip_Primitive, MX_Image_Primitive, MX_Float_Image_Primitive,
               MX_Deferred_Primitive, MX_Clear_Primitive>
      shape;
};

class MORVA_API MX_Picture {
 public:
  void add_dot(const MX_Rendition& r, const MX_DCI_Point& at, std::optional<uint32_t> color = std::nullopt);
  void add_line(const MX_Rendition& r, const MX_DCI_Point& from, const MX_DCI_Point& to);
  // Consecutive lines through the points.
  void add_polyline(const MX_Rendition& r, const std::vector<MX_DCI_Point>& points);
  void add_triangle_strip(const MX_Rendition& r, std::vector<MX_DCI_Point> points);
  void add_image(const MX_Rendition& r, const MX_Shared_Image& image, const MX_DCI_Point& at);
  void add_image(const MX_Rendition& r, const MX_Shared_Image& image, const MX_DC_Point& at);
  void add_deferred_image(const MX_Rendition& r, std::shared_ptr<MX_Deferred_Source> source, const MX_DC_Point& at,
                          bool float_position);
  void add_clear();

  const std::vector<MX_Primitive>& primitives() const { return m_primitives; }
  void clear() { m_primitives.clear(); }

 private:
  std::vector<MX_Primitive> m_primitives;
};

class MORVA_API MX_Renderer {
 public:
  explicit MX_Renderer(MX_Renderer_Data& device) : m_device(device) {}
  // Brings the device's current options up to date and draws every primitive in order.
  void draw(const MX_Picture& picture);
  // The first half of that, for a picture drawn a part at a time with the second.
  void prepare();
  void draw_part(const MX_Picture& part);
  void draw(const MX_Primitive& primitive);
  // The most primitives one part held, and the parts drawn (for tests of what draws by parts).
  std::size_t largest_part() const { return m_largest_part; }
  std::size_t parts() const { return m_parts; }

 private:
  MX_DCI_Point device_point(const MX_DCI_Point& p) const;
  void draw_line(const MX_Rendition& r, const MX_Line_Primitive& line);
  MX_Renderer_Data& m_device;
  std::size_t m_largest_part = 0;
  std::size_t m_parts = 0;
};
