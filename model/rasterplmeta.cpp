// Meta capabilities of a new definition: driver facts, and family and model from the capabilities file.
#include <memory>
#include <new>
#include <string>

#include "kervo_series.h"
#include "mfcdll1.h"
#include "mxhost.h"
#include "pm_object.h"
#include "rasterpldef.h"

namespace {
constexpr char16_t routine[] = u"MX_RASTER_Plotter_Definition::initMetaCaps";

[[noreturn]] void fail(int code, const char16_t* detail) { throw_mx_error(code, routine, detail, revision_rasterpldef); }

std::u16string description() {
  WCHAR pattern[4096] = {};
  if (LoadStringW(get_resource_handle(), 2, pattern, 4096) <= 0) return {};
  return driver_description(pattern);
}

std::u16string system_text() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExW(&info);
  std::string text = std::to_string(info.dwPlatformId) + "," + std::to_string(info.dwMajorVersion) + "," +
                     std::to_string(info.dwMinorVersion);
  return std::u16string(text.begin(), text.end());
}

// drive, folder, [host language folder, "\"], file name, ".DRC"; empty when the path does not split.
std::u16string capabilities_file_path(const MX_String& driver_path) {
  WCHAR drive[3], folder[256], name[256];
  if (_wsplitpath_s(driver_path.c_str(), drive, 3, folder, 256, name, 256, nullptr, 0) != 0) return {};
  std::u16string path = std::u16string(drive) + folder;
  if constexpr (kervo::series::language_folder) path += std::u16string(GetLanguage().GetString()) + u"\\";
  return path + name + u".DRC";
}

void check_file_opens(const std::u16string& path) {
  FILE* file = nullptr;
  if (path.empty() || _wfopen_s(&file, path.c_str(), u"r") != 0 || !file) fail(103, u"DRC File");
  std::fclose(file);
}

// A property of the printer entry as text; a size that is not a whole text or a failed read fails.
std::u16string read_property(PM_Object& file, const std::u16string& path) {
  int size = file.getPropertySize(path.c_str(), -1);
  if (size <= 0 || size % 2 != 0) fail(103, u"descriptor");
  std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[size / 2 + 1]);
  if (!buffer) fail(103, u"descriptor");
  buffer[size / 2] = 0;
  if (!file.GetProperty(path.c_str(), buffer.get(), size, -1)) fail(103, u"descriptor");
  return buffer.get();
}
}  // namespace

// The pattern comes from outside the driver: only its first "%s" is filled, nothing is formatted.
std::u16string driver_description(const std::u16string& pattern) {
  size_t at = pattern.find(u"%s");
  return at == std::u16string::npos ? pattern : pattern.substr(0, at) + u"KERVO" + pattern.substr(at + 2);
}

bool get_driver_path(MX_String& path) {
  path.copy(u"");
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  HINSTANCE module = AfxGetInstanceHandle();
  if (!module) throw_mx_error(100, where_rasterpldef, u"procmodule", revision_rasterpldef);
  for (DWORD size = 64;; size *= 2) {
    std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[size]);
    if (!buffer) throw_mx_error(100, where_rasterpldef, u"buffer", revision_rasterpldef);
    DWORD n = GetModuleFileNameW(module, buffer.get(), size);
    if (n == 0) return false;
    if (n + 1 < size) {
      path.copy(buffer.get());
      return true;
    }
  }
}

bool get_driver_locale(const char16_t* file, MX_String& locale) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(file, &handle);
  if (size == 0) return false;
  std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
  if (!block || !GetFileVersionInfoW(file, handle, size, block.get())) return false;
  void* value = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(block.get(), u"\\VarFileInfo\\Translation", &value, &bytes)) return false;
  for (UINT i = 0; i < bytes / 4; ++i) {
    const auto* p = static_cast<const unsigned char*>(value) + 4 * i;
    uint32_t entry = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    MX_String word;
    word.Format(i == 0 ? u"%X" : u",%X", entry);
    locale.concatenate(word);
  }
  return true;
}

void MX_RASTER_Plotter_Definition::initMetaCaps() {
  MX_Smart_Pointer<MX_Meta_Capabilities> meta(m_cf->MV_Create_Meta_Capabilities());
  std::unique_ptr<MX_Model> model(m_cf->MV_Create_Model());
  std::unique_ptr<MX_Family> family(m_cf->MV_Create_Family());
  if (!meta || !model || !family) fail(100, u"pmeta_pmodel_pfamily");

  meta->set_version(kervo::series::driver_version);
  meta->set_revision(0);
  MX_String driver_path;
  if (!get_driver_path(driver_path) || driver_path.empty()) fail(103, u"driverPathName");
  meta->set_driver_path(driver_path);
  meta->set_description(description());

  family->set_id(0);
  model->set_id(0);
  model->set_variant(0);
  for (auto setter : {&MX_Model::set_vendor_text, &MX_Model::set_contact_text, &MX_Model::set_support_text,
                      &MX_Model::set_comment_text, &MX_Model::set_note_text, &MX_Model::set_copyright_text})
    (model.get()->*setter)(MX_String(u""));
  model->set_system(system_text());
  MX_String locale;
  if (!get_driver_locale(driver_path.c_str(), locale)) fail(103, u"driverlocale");
  model->set_locale(locale);
  model->set_custom_ui(true);
  model->set_port_kind(0);
  for (int capability : {3, 4, 7, 8}) model->add_capability_pair(5, capability);

  std::u16string drc = capabilities_file_path(driver_path);
  check_file_opens(drc);

  MX_Error_Handler* handler = get_error_handler().get();
  PM_Object file(handler);
  try {
    file.load(drc.c_str(), PM_Object::capabilities_file, u"\\");
  } catch (MX_Exception* e) {
    add_routine_text(*e, routine);
    throw;
  }
  std::unique_ptr<PM_Iterator> it(file.newIterator(u"\\DPIA_directory", 1));
  if (!it) throw_mx_error(100, where_rasterpldef, u"pIter", revision_rasterpldef);
  int type = 0;
  const char16_t* entry = it->nextNode(type);
  if (!entry || type == PM_Iterator::Property) fail(103, u"node_name");
  std::u16string entry_path = std::u16string(u"\\DPIA_directory\\") + entry;
  std::u16string descriptor = read_property(file, entry_path + u"\\descriptor");
  std::u16string info = read_property(file, entry_path + u"\\info");

  MX_String descriptor_family, descriptor_model, info_family, info_model;
  if (!extract_compound_str_ex(descriptor.c_str(), descriptor_family, descriptor_model) ||
      !extract_compound_str_ex(info.c_str(), info_family, info_model))
    fail(103, u"descriptor");
  family->set_descriptor_name(descriptor_family);
  model->set_descriptor_name(descriptor_model);
  family->set_info_name(info_family);
  model->set_info_name(info_model);
  meta->set_family(family.get());
  meta->set_model(model.get());
  set_meta_capabilities(meta.get());
}
