// Renderer options, the option table and the device base's own operations.
#include <gtest/gtest.h>

#include "mx_device.h"

namespace {

// Sets every option before reading any back, so a setter that overwrites another option's value
// shows up. The window size lies beyond 32767 and would not survive being kept in a signed 16-bit
// field.
TEST(MorvaOptions, SettersAndQueries) {
  MX_Renderer_Options o;
  o.set_buffer_depth(8);
  o.set_pixel_aspect(1.5);
  o.set_window_origin({3, 4});
  o.set_window_size({40000, 50000});
  o.set_pattern_scale(360.0);
  o.set_color_system(MX_Bitonal_Color_System);
  o.set_bitonal_format(MX_Bitonal_Msb_White);
  MX_Palette palette;
  palette.set_entry(9, 0xFF010203u);
  o.set_palette(palette);
  EXPECT_EQ(o.buffer_depth(), 8);
  EXPECT_EQ(o.pixel_aspect(), 1.5);
  EXPECT_EQ(o.window_origin().x, 3);
  EXPECT_EQ(o.window_origin().y, 4);
  EXPECT_EQ(o.window_size().x, 40000);
  EXPECT_EQ(o.window_size().y, 50000);
  EXPECT_EQ(o.pattern_scale(), 360.0);
  EXPECT_EQ(o.color_system(), MX_Bitonal_Color_System);
  EXPECT_EQ(o.bitonal_format(), MX_Bitonal_Msb_White);
  EXPECT_EQ(o.palette().entry(9), 0xFF010203u);
  // Equal entries would not be enough: the options must hold the same palette data, not a copy of
  // it.
  EXPECT_TRUE(o.palette().shares_data_with(palette));
}

// The second argument of option() is what an unknown name yields, hence -1 on the empty table.
// Setting a to 1 and later to 3 replaces the value, so three calls leave two entries.
TEST(MorvaOptions, OptionTableKeepsOneValuePerName) {
  MX_Option_Table t;
  EXPECT_EQ(t.option(u"a", -1), -1);
  t.set_option(u"a", 1);
  t.set_option(u"b", 2);
  t.set_option(u"a", 3);
  EXPECT_EQ(t.size(), 2);
  EXPECT_EQ(t.option(u"a", -1), 3);
  EXPECT_EQ(t.option(u"b", -1), 2);
}

TEST(MorvaOptions, PlotterOptions) {
  MX_Plotter_Options p;
  p.set_fat_dots_as_squares(true);
  EXPECT_TRUE(p.fat_dots_as_squares());
  p.set_fat_dots_as_squares(false);
  EXPECT_FALSE(p.fat_dots_as_squares());
}

// A device that counts what the base's "all" operations reach.
class Counting_Device : public MX_Device_Data {
 public:
  int establish_configuration() override {
    ++established;
    return 0;
  }
  // Keeps the pointer without reading through it, which is what lets the test below pass an
  // address that is no real document info.
  void begin_picture(const MX_Document_Info* info) override { begun = info; }
  void end_picture() override { ++ended; }
  void update() override { ++updated; }
  // Gives the tests direct access to set_standard_actions; records() does the same for the
  // writable records.
  void standard(bool keep) { set_standard_actions(keep); }
  MX_Action_Records& records() { return m_actions; }
  int established = 0, ended = 0, updated = 0;
  const MX_Document_Info* begun = nullptr;
};

// Empty routines whose addresses serve as recognisable values; the tests compare them and don't
// call them.
void some_dot(MX_Renderer_Data*, const MX_Rendition&, const MX_DCI_Point&, const uint32_t*) {}
void some_triangles(MX_Renderer_Data*, const MX_Rendition&, int, const MX_DCI_Point*) {}

// Every call goes through the base reference, so the counters move only if the base reaches the
// overrides. A count of exactly 1 also shows that reserved_hook() triggers none of them a second
// time.
TEST(MorvaDevice, AllOperationsCallTheDevicesOwn) {
  Counting_Device d;
  MX_Device_Data& base = d;
  base.establish_all();
  // Any distinct non-null address will do, since it is only stored and compared.
  auto* info = reinterpret_cast<const MX_Document_Info*>(&d);
  base.begin_picture_all(info);
  base.end_picture_all();
  base.update_all();
  base.reserved_hook();
  EXPECT_EQ(d.established, 1);
  EXPECT_EQ(d.begun, info);
  EXPECT_EQ(d.ended, 1);
  EXPECT_EQ(d.updated, 1);
  EXPECT_EQ(base.null_query(), 0);
  EXPECT_EQ(&base.get_renderer_options(), &base.get_renderer_options_const());
  // The device's options and the current options are two objects; a change to the first reaches
  // the second only through a step such as optimize_current_options().
  EXPECT_NE(&base.get_renderer_options_const(), &base.current_options());
  EXPECT_EQ(base.get_option_table().size(), 0);
}

// The palette is set on the device's options only, so finding entry 3 in the current options
// proves that it was carried over.
TEST(MorvaDevice, OptimizingGivesTheCurrentOptionsTheDevicePalette) {
  Counting_Device d;
  MX_Palette p;
  p.set_entry(3, 0xFF0000FFu);
  d.get_renderer_options().set_palette(p);
  d.optimize_current_options();
  EXPECT_EQ(d.current_options().palette().entry(3), 0xFF0000FFu);
}

TEST(MorvaDevice, StandardActionsStartAfreshOrFillTheGaps) {
  Counting_Device d;
  d.records().dot.set(&d, some_dot, 0, 1);
  d.records().polytriangle.set(&d, some_triangles, 0, 1);
  // With true, routines already set stay and only empty records get a standard one: dot and
  // polytriangle keep theirs while dci_image is filled.
  d.standard(true);
  EXPECT_EQ(d.records().dot.routine, some_dot);
  EXPECT_EQ(d.records().polytriangle.routine, some_triangles);
  EXPECT_EQ(d.records().dci_image.routine, MV_Standard_Draw_DCI_Image);

  // With false, earlier routines are dropped. Dot has no standard routine and ends up null,
  // whereas polytriangle changes from some_triangles to the standard one.
  d.standard(false);
  const MX_Action_Records& r = d.action_records();
  EXPECT_EQ(r.dot.routine, nullptr);
  EXPECT_EQ(r.clear.routine, nullptr);
  EXPECT_EQ(r.index8_image.routine, nullptr);
  EXPECT_EQ(r.rgb32_image.routine, nullptr);
  EXPECT_EQ(r.polytriangle.routine, MV_Standard_Draw_DCI_Polytriangle);
  EXPECT_EQ(r.dci_image.routine, MV_Standard_Draw_DCI_Image);
  EXPECT_NE(r.dc_image.routine, nullptr);
  EXPECT_EQ(r.bitonal_image.routine, MV_Standard_Draw_DCI_Bitonal_Image);
  // A record filled with a standard routine also carries the device as its data.
  EXPECT_EQ(r.polytriangle.renderer_data, &d);
  EXPECT_EQ(r.polytriangle.reserved, 0);
  EXPECT_EQ(r.polytriangle.flag, 1);
}

}  // namespace
