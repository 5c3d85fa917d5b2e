// The capabilities loader: capabilities (and optionally a default configuration) from a .DRC file.
#include <charconv>
#include <cstdio>
#include <memory>
#include <sstream>

#include "mxhost.h"
#include "pm_object.h"
#include "tree.h"
#include "win32_stand_in.h"

namespace {
using kervo::pm::Node;
using kervo::pm::Property;

struct Bad_Value {
  int line;
  std::string message;
};

std::string utf8(const std::u16string& s) { return kervo::win32::to_utf8(s); }

// Whitespace-separated numbers of a property; exactly `count` of them (count 0: any number >= 1).
template <class T>
std::vector<T> numbers(const Property& p, size_t count) {
  std::vector<T> out;
  std::istringstream words(utf8(p.value));
  std::string word;
  while (words >> word) {
    T value{};
    // The word must be used up: "210mm" stops at the m and is refused, not read as 210.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
      throw Bad_Value{p.line, utf8(p.name) + ": '" + word + "' is not a number"};
    out.push_back(value);
  }
  // A caller that passes a count may index the result up to it without a further check; with count
  // 0 at least element 0 exists.
  if (count ? out.size() != count : out.empty())
    throw Bad_Value{p.line, utf8(p.name) + ": expected " + (count ? std::to_string(count) : std::string("some")) + " numbers"};
  return out;
}

// The reference points into the tree and lives only as long as it does. The error gives the node's
// line, since the missing property has none.
const Property& required(const Node& node, const char16_t* name) {
  if (const Property* p = node.property(name)) return *p;
  throw Bad_Value{node.line, "node " + utf8(node.name) + " lacks the property " + utf8(name)};
}

const Node& required_node(const kervo::pm::Tree& tree, const char16_t* path) {
  if (const Node* n = tree.find(path)) return *n;
  throw Bad_Value{0, "no node " + utf8(path)};
}

// These sections are optional: without the node the group stays as it was constructed.
template <class Group>
void named_values(const kervo::pm::Tree& tree, const char16_t* path, Group& group) {
  if (const Node* n = tree.find(path))
    for (auto& p : n->properties) group.set_value(p.name, p.value);
}

MX_Media_Capabilities read_media(const kervo::pm::Tree& tree) {
  MX_Media_Capabilities media;
  const Node& root = required_node(tree, u"\\media");
  // Split at whitespace, so a source name cannot contain a space. An empty list passes, and Load
  // allows for it.
  std::istringstream sources(utf8(required(root, u"sources").value));
  for (std::string s; sources >> s;) media.add_media_source(kervo::win32::from_utf8(s));
  const Node& sizes = required_node(tree, u"\\media\\sizes");
  // At least one size is required because Load takes a media description for the defaults from
  // this list.
  if (sizes.nodes.empty()) throw Bad_Value{sizes.line, "no media sizes"};
  for (auto& node : sizes.nodes) {
    MX_Media_Description d;
    d.set_name(node->name);
    const Property& units = required(*node, u"units");
    if (units.value != u"mm" && units.value != u"inch") throw Bad_Value{units.line, "units: mm or inch"};
    d.set_units(units.value == u"mm" ? MX_Media_Description::units_mm : MX_Media_Description::units_inch);
    auto size = numbers<float>(required(*node, u"size"), 2);
    auto area = numbers<float>(required(*node, u"area"), 4);
    d.set_size({size[0], size[1]});
    d.set_printable_area({area[0], area[1], area[2], area[3]});
    // Each size is entered twice, as a description and as a media size, under the same node name,
    // so that the two lists can be matched by name.
    media.media_descriptions().add(d);
    media.add_media_size(MX_Media_Size(node->name, node->name));
  }
  // Looked at after the loop, when all sizes are known, so that a default naming none of them is
  // caught with its line.
  if (const Property* p = sizes.property(u"default")) {
    if (!media.get_media_size(p->value.c_str())) throw Bad_Value{p->line, "default names no media size"};
    media.media_descriptions().set_default(p->value.c_str());
  }
  return media;
}

MX_ResColorMem_Capabilities read_res_color_mem(const kervo::pm::Tree& tree) {
  MX_ResColorMem_Capabilities rcm;
  const Node& root = required_node(tree, u"\\res_color_mem");
  // Load relies on this check when it uses entry 0 without testing it.
  if (root.nodes.empty()) throw Bad_Value{root.line, "no resolution/colour/memory entries"};
  for (auto& node : root.nodes) {
    MX_ResColorMem_Entry entry;
    const Property& system = required(*node, u"color_system");
    int s = numbers<int>(system, 1)[0];
    // Checked before the cast, so no value outside the three accepted ones becomes an
    // MX_Color_System.
    if (s < 0 || s > 2) throw Bad_Value{system.line, "color_system: 0, 1 or 2"};
    entry.set_color_system(static_cast<MX_Color_System>(s));
    entry.set_depth_code(numbers<int>(required(*node, u"depth"), 1)[0]);
    entry.set_memory(numbers<int>(required(*node, u"memory"), 1)[0]);
    // Count 0 demands at least one number and the parity test then at least one pair. "300 300 600
    // 300" gives the sub-entries 300 x 300 and 600 x 300; "300 300 600" is refused.
    auto dpi = numbers<float>(required(*node, u"resolutions"), 0);
    if (dpi.size() % 2) throw Bad_Value{required(*node, u"resolutions").line, "resolutions: pairs of x y"};
    for (size_t i = 0; i < dpi.size(); i += 2) entry.add_sub_entry(MX_ResColorMem_Sub_Entry({dpi[i], dpi[i + 1]}));
    rcm.add_entry(entry);
  }
  return rcm;
}

// "long N", "boolean on|off" or "text ...": the capability keeps the value part; the first two
// also make items of the default configuration.
void read_custom(const kervo::pm::Tree& tree, MX_Custom_Capabilities& caps, MX_Custom_Configurations& items) {
  // The section is optional; without it both outputs stay as they came.
  const Node* root = tree.find(u"\\custom");
  if (!root) return;
  for (auto& p : root->properties) {
    std::string text = utf8(p.value);
    // "long 12" splits into type "long" and value "12". Without a space the whole text is the type
    // and the value is empty, which only "text" accepts.
    size_t space = text.find(' ');
    std::string type = text.substr(0, space), value = space == std::string::npos ? "" : text.substr(space + 1);
    if (type == "long") {
      int32_t n = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        throw Bad_Value{p.line, utf8(p.name) + ": long needs a signed 32-bit number"};
      items.add(p.name, MX_Std_Long_Custom_Data(n));
    } else if (type == "boolean") {
      if (value != "on" && value != "off") throw Bad_Value{p.line, utf8(p.name) + ": boolean needs on or off"};
      items.add(p.name, MX_Std_Boolean_Custom_Data(value == "on"));
    } else if (type != "text") {
      throw Bad_Value{p.line, utf8(p.name) + ": type must be long, boolean or text"};
    }
    // Reached by all three types once the value has passed its check; a "text" entry goes here
    // only and makes no configuration item.
    caps.add(p.name, kervo::win32::from_utf8(value));
  }
}

// Opens the file instead of asking whether it exists, so one that may not be read does not count
// as found.
bool file_opens(const std::u16string& path) {
  FILE* f = nullptr;
  if (_wfopen_s(&f, path.c_str(), u"r") != 0 || !f) return false;
  std::fclose(f);
  return true;
}

// Turns a factory's null answer into MX_Error 100, the code that new_copy also uses, before the
// pointer is used.
template <class T>
T* checked(T* object) {
  if (!object) throw MX_Error(nullptr, 100, u"PM_DRC_Caps_Loader::Load", 0, u"factory", nullptr);
  return object;
}
}  // namespace

std::u16string kervo::pm::find_capabilities_file(const std::u16string& driver_path) {
  // For "C:\drv\plot.dll" the folder is "C:\drv\" and the name "plot". Without a separator the
  // folder is empty and the candidates are relative paths.
  size_t slash = driver_path.find_last_of(u"\\/");
  std::u16string folder = slash == std::u16string::npos ? u"" : driver_path.substr(0, slash + 1);
  std::u16string name = driver_path.substr(folder.size());
  // Searched in the name only, so a dot in a folder's name cuts nothing.
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  std::u16string language = GetLanguage().GetString();
  // The language folder is tried first, so a translated file wins over the common one.
  for (const std::u16string& candidate : {folder + language + u"\\" + name + u".DRC", folder + name + u".DRC"})
    if (file_opens(candidate)) return candidate;
  return {};
}

PM_DRC_Caps_Loader::PM_DRC_Caps_Loader() = default;
PM_DRC_Caps_Loader::PM_DRC_Caps_Loader(MX_Smart_Pointer<MX_Error_Handler> handler) : m_handler(std::move(handler)) {}
PM_DRC_Caps_Loader::~PM_DRC_Caps_Loader() = default;

// Answers false so that Load can report and return in one statement.
bool PM_DRC_Caps_Loader::refuse(const char16_t* detail) {
  if (m_handler) m_handler->report(MX_Error(nullptr, 1, u"PM_DRC_Caps_Loader::Load", 0, detail, nullptr));
  return false;
}

// Fails in two ways: something absent is reported and answers false, while a broken file or a
// failed factory call throws. In both cases the definition is unchanged, as it is set only in the
// last lines.
bool PM_DRC_Caps_Loader::Load(MX_Smart_Pointer<MX_Plotter_Definition> definition, Load_Policy policy) {
  if (!definition) return refuse(u"no plotter definition");
  auto meta = definition->get_meta_capabilities();
  if (!meta || meta->get_driver_path().empty()) return refuse(u"the definition names no driver");
  std::u16string path = kervo::pm::find_capabilities_file(meta->get_driver_path().str());
  if (path.empty()) return refuse((u"no capabilities file for " + meta->get_driver_path().str()).c_str());
  auto factory = definition->get_class_factory();
  if (!factory) return refuse(u"the definition has no class factory");

  PM_Object file(m_handler.get());
  try {
    // Mounted at the top, so the paths used below, such as "\media", are those of the file itself.
    file.load(path.c_str(), PM_Object::capabilities_file, u"\\");
  } catch (MX_Exception* e) {
    // The exception was thrown as a pointer that the catcher owns; the unique_ptr frees it even
    // when raise leaves by throwing.
    std::unique_ptr<MX_Exception> owned(e);
    owned->raise();
  }
  // Declared outside the try, as they are filled inside it and used after it.
  MX_Media_Capabilities media;
  MX_ResColorMem_Capabilities rcm;
  MX_Custom_Capabilities custom;
  MX_Custom_Configurations items;
  MX_Plotter_IO_Capabilities io;
  MX_Pen_Capabilities pens;
  MX_Raster_Capabilities raster;
  MX_Linetype_Capabilities linetypes;
  MX_InitTerm_Capabilities init_term;
  try {
    const kervo::pm::Tree& t = file.tree();
    media = read_media(t);
    rcm = read_res_color_mem(t);
    read_custom(t, custom, items);
    named_values(t, u"\\io", io);
    named_values(t, u"\\pens", pens);
    named_values(t, u"\\raster", raster);
    named_values(t, u"\\linetypes", linetypes);
    named_values(t, u"\\init_term", init_term);
  } catch (const Bad_Value& bad) {
    // Gives "file:12: message", or "file: message" when the line is 0.
    std::string where = kervo::win32::to_native_path(path) + (bad.line ? ":" + std::to_string(bad.line) : "");
    MX_Error e(nullptr, 1, u"PM_DRC_Caps_Loader::Load", 0, kervo::win32::from_utf8(where + ": " + bad.message).c_str(), nullptr);
    // A bad value is both reported and thrown, unlike the absences above, which are only reported.
    if (m_handler) m_handler->report(e);
    throw e;
  }

  MX_Smart_Pointer<MX_Plotter_Capabilities> caps(checked(factory->MV_Create_Plotter_Capabilities(u"", u"", u"")));
  caps->set_media_capabilities(&media);
  caps->set_io_capabilities(&io);
  caps->set_phys_pen_capabilities(&pens);
  caps->set_raster_capabilities(&raster);
  caps->set_linetype_capabilities(&linetypes);
  caps->set_res_color_mem_capabilities(&rcm);
  caps->set_init_term_capabilities(&init_term);
  caps->set_custom_capabilities(&custom);

  MX_Smart_Pointer<MX_Plotter_Configuration> config;
  if (policy == Load_Capabilities_And_Defaults) {
    // This can still throw, which is why the finished capabilities are not yet in the definition.
    config = checked(factory->MV_Create_Plotter_Configuration(u"", u"", u""));
    const MX_Media_Description* d = media.get_media_descriptions().find(u"");
    MX_Media_Configuration m;
    m.set_media_size_name(d->get_name());
    // The first source listed becomes the default; an empty "sources" property gives an empty
    // name.
    m.set_media_source_name(media.media_sources().empty() ? MX_String() : media.media_sources().front());
    m.set_area(d->get_printable_area());
    MX_ResColorMem_Configuration r;
    // Entry 0 and its first resolution become the defaults, so the order of entries in the file
    // matters.
    const MX_ResColorMem_Entry* entry = rcm.get_entry(0);
    r.color_depth().set_depth_code(entry->get_depth_code());
    if (const MX_ResColorMem_Sub_Entry* sub = entry->get_sub_entry(0)) r.color_depth().set_resolution(sub->get_resolution());
    config->set_media_configuration(&m);
    config->set_res_color_mem_configuration(&r);
    config->set_custom_configuration(&items);
  }
  definition->set_plotter_capabilities(caps.get());
  // Under a policy without defaults `config` is null, and the configuration the definition already
  // has is left alone.
  if (config) definition->set_plotter_configuration(config.get());
  return true;
}
