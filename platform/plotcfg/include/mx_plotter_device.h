// The plotter level of the device base, the platform's plotter output and the document information.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "mx_device.h"
#include "mx_exception.h"
#include "mx_plotter_def.h"
#include "mx_smart_pointer.h"

// What the host knows of the drawing being plotted.
class PLOTCFG_API MX_Document_Info : public MX_Object {
 public:
  MX_Document_Info() = default;
  explicit MX_Document_Info(const MX_String& drawing_path) : m_drawing_path(drawing_path) {}
  ~MX_Document_Info() override;
  const MX_String& get_drawing_path() const { return m_drawing_path; }
  void set_drawing_path(const MX_String& path) { m_drawing_path = path; }

 private:
  MX_String m_drawing_path;
};

// The platform's plotter output, made by the class factory's MV_Create_Plotter_IO. The output name
// of the definition's host shoebox names a file; a name without a file-name part (empty, or ending
// in a separator) names the device, a sink that the host program chooses
// (kervo::plotcfg::set_device_sink). A file is written to a new file of its own beside its final
// name ("NAME.<8 hex digits>.part") and takes that name only when the output ends well, so a failed
// job leaves no file that looks complete.
namespace kervo::saving {
class Identity;
}
class PLOTCFG_API MX_Plotter_IO : public MX_Object {
 public:
  explicit MX_Plotter_IO(MX_Smart_Pointer<MX_Error_Handler> handler);
  MX_Plotter_IO(const MX_Plotter_IO&) = delete;
  MX_Plotter_IO& operator=(const MX_Plotter_IO&) = delete;
  ~MX_Plotter_IO() override;

  // Takes the output name from the definition's shoebox; true when it names something. Keeps
  // nothing of the definition, which may be deleted before the output.
  virtual bool initialize(const MX_Plotter_Definition* definition);
  virtual bool begin(const MX_Document_Info* info);
  virtual bool is_ready() const;
  // Answers the bytes written.
  virtual int write(const void* data, int length);
  virtual bool end();

  const std::u16string& output_name() const { return m_output_name; }
  long long bytes_written() const { return m_bytes_written; }

 private:
  void abandon();
  bool open_part();
  void drop_part();

  MX_Smart_Pointer<MX_Error_Handler> m_handler;
  std::u16string m_output_name;
  std::string m_final_path, m_part_path;
  struct stat m_part_own {};  // the file under its temporary name, renamed only while it is there
  std::unique_ptr<kervo::saving::Identity> m_identity;  // what it keeps of the file it replaces
  std::FILE* m_file = nullptr;
  bool m_begun = false;
  long long m_bytes_written = 0;
};

// The plotter level of the device base: holds the plotter definition and the error handler.
class PLOTCFG_API MX_Plotter_Device_Data : public MX_Device_Data {
 public:
  MX_Plotter_Device_Data();
  ~MX_Plotter_Device_Data() override;

  virtual void set_plotter_definition(const MX_Plotter_Definition* definition);
  virtual void set_error_handler(MX_Smart_Pointer<MX_Error_Handler> handler);
  virtual MX_Plotter_Definition* get_plotter_definition();
  virtual bool get_banding_requirements();
  virtual bool get_banding_rectangle(MX_Int_XY& low, MX_Int_XY& high);
  virtual bool is_preplot_pass();
#if KERVO_SERIES_TRANSPARENCY
  virtual bool can_alpha_blend();
#endif
  virtual bool truetype_text_info();
  virtual void set_true_bounds(const MX_Int_XY& low, const MX_Int_XY& high);
  virtual void set_current_viewport_bounds(const MX_Int_XY& low, const MX_Int_XY& high);
  virtual bool get_tessellate_text_to_triangles();
#if KERVO_SERIES_TRANSPARENCY
  virtual void set_plot_transparency(bool on);
  virtual bool get_plot_transparency();
#endif

 protected:
  MX_Plotter_Definition* m_plotter_definition = nullptr;
  MX_Smart_Pointer<MX_Error_Handler> m_error_handler;
#if KERVO_SERIES_TRANSPARENCY
  bool m_plot_transparency = false;
#endif
};

namespace kervo::plotcfg {
// The device sink: where output goes when the output name names no file. Answers the bytes taken.
using Device_Sink = std::function<long long(const void* data, size_t length)>;
PLOTCFG_API void set_device_sink(Device_Sink sink);

// While the host takes file outputs, an output that names a file opens nothing of its own: its
// bytes go to the device sink, and the host writes the file (a failed write still names the file).
PLOTCFG_API void take_file_outputs(bool on);

// Test switches of the plotter output and the progress object: outputs answer not ready; or each
// output writes at most `bytes` bytes after its begin and then writes short; or the progress
// objects answer the next `queries` cancel queries with no cancel and every later one with a
// cancel. clear_output_faults ends all three.
PLOTCFG_API void make_output_not_ready(bool on);
PLOTCFG_API void make_output_short_after(long long bytes);
PLOTCFG_API void make_cancel_after_queries(long long queries);
PLOTCFG_API void clear_output_faults();
}  // namespace kervo::plotcfg
