/*
 * Holds the objects that describe a plotter (capabilities, configuration, definition) and the
 * rules by which they share or copy their parts. Getters hand out a further holder of the object
 * inside, while setters that take a const pointer store a copy, so the caller's object stays its
 * own. The group setters come from a macro that first lets setter_fault throw, and cloning copies
 * the groups one by one. The definition ties these objects to a class factory and an error
 * handler, and answers empty pointers or false for the bidi parts, the validator and the dialogs.
 */
#include "internal.h"
#include "mx_plotter_def.h"

using kervo::plotcfg::internal::new_copy;
using kervo::plotcfg::internal::setter_fault;

MX_Family::~MX_Family() = default;
MX_Model::~MX_Model() = default;

MX_Meta_Capabilities::~MX_Meta_Capabilities() = default;
// A null family is ignored and the former one stays.
void MX_Meta_Capabilities::set_family(const MX_Family* family) {
  if (family) m_family = *family;
}
void MX_Meta_Capabilities::set_model(const MX_Model* model) {
  if (model) m_model = *model;
}
// The raw pointer has no holder yet: the caller must put it in a smart pointer or delete it.
MX_Meta_Capabilities* MX_Meta_Capabilities::copy() const { return new MX_Meta_Capabilities(*this); }

MX_Progress::~MX_Progress() = default;
// Report_Failure just counts and answers 0. A Query_Cancel asks cancel_query_due, and after its
// first yes m_cancelled keeps the answer at 1: if it says no, yes, no, the results are 0, 1, 1.
int MX_Progress::status(int what) {
  if (what == Report_Failure) ++m_failures;
  if (what == Query_Cancel && kervo::plotcfg::internal::cancel_query_due()) m_cancelled = true;
  return what == Query_Cancel && m_cancelled ? 1 : 0;
}

MX_Vendrak_Shoebox::~MX_Vendrak_Shoebox() = default;
// The host box is copied because each shoebox deletes its own m_host; a shared pointer would be
// deleted twice.
MX_Shoebox::MX_Shoebox(const MX_Shoebox& other) : MX_Object(other), m_host(new_copy(other.m_host, u"shoebox")) {}
MX_Shoebox::~MX_Shoebox() { delete m_host; }
// The copy is made before the old box goes, so a throw from new_copy changes nothing, and passing
// the shoebox's own host still reads a live object.
void MX_Shoebox::set_vendrak_shoebox(const MX_Vendrak_Shoebox* host) {
  MX_Vendrak_Shoebox* copy = new_copy(host, u"shoebox");
  delete m_host;
  m_host = copy;
}

// ---- capabilities

MX_Plotter_Capabilities::~MX_Plotter_Capabilities() = default;

// The setter runs setter_fault before it touches the member, so a fault or a copy that throws
// leaves the old group in place. The assignment then swaps in the new holder and releases the old
// group, which lives on while a caller of the getter holds it. #setter makes the method's name the
// fault key, and the u"" before it turns the same name into a UTF-16 label for new_copy.
#define KERVO_GROUP_ACCESS(Class, Group, getter, setter, member)          \
  MX_Smart_Pointer<Group> Class::getter() const { return member; }        \
  void Class::setter(const Group* group) {                                \
    setter_fault(#setter);                                                \
    member = MX_Smart_Pointer<Group>(new_copy(group, u"" #setter));       \
  }

// This use answers to the fault key set_media_capabilities. The getter hands out the held group
// itself, so a change made through it reaches these capabilities without passing the setter.
KERVO_GROUP_ACCESS(MX_Std_Plotter_Capabilities, MX_Media_Capabilities, get_media_capabilities, set_media_capabilities, m_media)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Capabilities, MX_Plotter_IO_Capabilities, get_io_capabilities, set_io_capabilities, m_io)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Capabilities, MX_Pen_Capabilities, get_phys_pen_capabilities, set_phys_pen_capabilities, m_pens)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Capabilities, MX_Raster_Capabilities, get_raster_capabilities, set_raster_capabilities, m_raster)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Capabilities, MX_Linetype_Capabilities, get_linetype_capabilities, set_linetype_capabilities, m_linetypes)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Capabilities, MX_ResColorMem_Capabilities, get_res_color_mem_capabilities, set_res_color_mem_capabilities, m_rcm)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Capabilities, MX_InitTerm_Capabilities, get_init_term_capabilities, set_init_term_capabilities, m_init_term)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Capabilities, MX_Custom_Capabilities, get_custom_capabilities, set_custom_capabilities, m_custom)

MX_Std_Plotter_Capabilities::MX_Std_Plotter_Capabilities(const MX_Std_Plotter_Capabilities& other)
    : MX_Plotter_Capabilities(other),
      m_media(new_copy(other.m_media.get(), u"clone")),
      m_io(new_copy(other.m_io.get(), u"clone")),
      m_pens(new_copy(other.m_pens.get(), u"clone")),
      m_raster(new_copy(other.m_raster.get(), u"clone")),
      m_linetypes(new_copy(other.m_linetypes.get(), u"clone")),
      m_rcm(new_copy(other.m_rcm.get(), u"clone")),
      m_init_term(new_copy(other.m_init_term.get(), u"clone")),
      m_custom(new_copy(other.m_custom.get(), u"clone")) {}
MX_Std_Plotter_Capabilities::~MX_Std_Plotter_Capabilities() = default;
// The copy constructor gives the clone groups of its own instead of adding holders to the old
// ones, so changing a group of one leaves the other alone.
MX_Plotter_Capabilities* MX_Std_Plotter_Capabilities::clone() const { return new MX_Std_Plotter_Capabilities(*this); }

// ---- configuration

MX_Plotter_Configuration::~MX_Plotter_Configuration() = default;

#undef KERVO_GROUP_ACCESS
// Here the setter also clears m_default, as its last step: a setter that throws leaves both the
// group and the flag as they were. Setting a group with equal contents clears the flag too, since
// nothing is compared.
#define KERVO_GROUP_ACCESS(Class, Group, getter, setter, member)          \
  MX_Smart_Pointer<Group> Class::getter() const { return member; }        \
  void Class::setter(const Group* group) {                                \
    setter_fault(#setter);                                                \
    member = MX_Smart_Pointer<Group>(new_copy(group, u"" #setter));       \
    m_default = false;                                                    \
  }

KERVO_GROUP_ACCESS(MX_Std_Plotter_Configuration, MX_Media_Configuration, get_media_configuration, set_media_configuration, m_media)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Configuration, MX_Plotter_IO_Configuration, get_io_configuration, set_io_configuration, m_io)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Configuration, MX_ResColorMem_Configuration, get_res_color_mem_configuration, set_res_color_mem_configuration, m_rcm)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Configuration, MX_InitTerm_Configuration, get_init_term_configuration, set_init_term_configuration, m_init_term)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Configuration, MX_Pen_Configuration, get_phys_pen_configuration, set_phys_pen_configuration, m_pens)
KERVO_GROUP_ACCESS(MX_Std_Plotter_Configuration, MX_Custom_Configurations, get_custom_configuration, set_custom_configuration, m_custom)
#undef KERVO_GROUP_ACCESS

MX_Std_Plotter_Configuration::MX_Std_Plotter_Configuration(const MX_Std_Plotter_Configuration& other)
    : MX_Plotter_Configuration(other),
      m_media(new_copy(other.m_media.get(), u"clone")),
      m_io(new_copy(other.m_io.get(), u"clone")),
      m_rcm(new_copy(other.m_rcm.get(), u"clone")),
      m_init_term(new_copy(other.m_init_term.get(), u"clone")),
      m_pens(new_copy(other.m_pens.get(), u"clone")),
      m_custom(new_copy(other.m_custom.get(), u"clone")),
      m_validated(other.m_validated),
      m_default(other.m_default) {}
MX_Std_Plotter_Configuration::~MX_Std_Plotter_Configuration() = default;
// The copy constructor fills the members directly, not through the setters, so no setter fault
// fires and m_default and m_validated carry over: the clone of a default configuration still
// counts as default.
MX_Plotter_Configuration* MX_Std_Plotter_Configuration::clone() const { return new MX_Std_Plotter_Configuration(*this); }

// ---- definition

MX_Bidi_Capabilities::~MX_Bidi_Capabilities() = default;
MX_Bidi_Configuration::~MX_Bidi_Configuration() = default;
MX_Plotter_Validator::~MX_Plotter_Validator() = default;
MX_Caps_Loader::~MX_Caps_Loader() = default;
MX_Plotter_Definition::~MX_Plotter_Definition() = default;

// The handler's holder is moved into the member, which leaves the pool's count as it was.
MX_Std_Plotter_Definition::MX_Std_Plotter_Definition(MX_Smart_Pointer<MX_Error_Handler> handler)
    : m_error_handler(std::move(handler)) {
  auto* factory = new MX_Std_Plotter_Class_Factory;
  if (!factory) kervo::plotcfg::internal::throw_no_memory(u"m_cf");
  // The assignment makes the definition the factory's first holder; a caller of get_class_factory
  // may keep the factory alive after the definition is gone.
  m_cf = factory;
}
MX_Std_Plotter_Definition::~MX_Std_Plotter_Definition() = default;

MX_Smart_Pointer<MX_Meta_Capabilities> MX_Std_Plotter_Definition::get_meta_capabilities() const { return m_meta; }
MX_Smart_Pointer<MX_Plotter_Capabilities> MX_Std_Plotter_Definition::get_plotter_capabilities() const { return m_caps; }
// An empty pointer, so callers must test the result before using it.
MX_Smart_Pointer<MX_Bidi_Capabilities> MX_Std_Plotter_Definition::get_bidi_capabilities() const { return {}; }
MX_Smart_Pointer<MX_Plotter_Configuration> MX_Std_Plotter_Definition::get_plotter_configuration() const { return m_config; }
MX_Smart_Pointer<MX_Bidi_Configuration> MX_Std_Plotter_Definition::get_bidi_configuration() const { return {}; }
MX_Smart_Pointer<MX_Plotter_Validator> MX_Std_Plotter_Definition::get_plotter_validator() const { return {}; }
MX_Smart_Pointer<MX_Plotter_Class_Factory> MX_Std_Plotter_Definition::get_class_factory() const { return m_cf; }
MX_Smart_Pointer<MX_Shoebox> MX_Std_Plotter_Definition::get_shoebox() const { return m_shoebox; }
MX_Smart_Pointer<MX_Error_Handler> MX_Std_Plotter_Definition::get_error_handler() const { return m_error_handler; }
// Takes the object itself, not a copy, so it must come from new: the last holder deletes it.
// Passing the object already held is harmless, because the new holder is added before the old one
// is released (count 1, then 2, then 1).
void MX_Std_Plotter_Definition::set_meta_capabilities(MX_Meta_Capabilities* meta) { m_meta = meta; }
void MX_Std_Plotter_Definition::set_plotter_capabilities(MX_Plotter_Capabilities* caps) { m_caps = caps; }
void MX_Std_Plotter_Definition::set_plotter_configuration(MX_Plotter_Configuration* config) { m_config = config; }
// Unlike the setters above, this stores a copy, so later changes to the caller's shoebox do not
// reach the definition.
void MX_Std_Plotter_Definition::set_shoebox(const MX_Shoebox* shoebox) { m_shoebox = new_copy(shoebox, u"set_shoebox"); }
// This definition has no dialogs: the configure and UI calls answer false without looking at the
// window.
bool MX_Std_Plotter_Definition::DevmodeConfigure(HWND) { return false; }
bool MX_Std_Plotter_Definition::Custom_Config_UI_Available() { return false; }
bool MX_Std_Plotter_Definition::CustomConfigure(HWND) { return false; }
bool MX_Std_Plotter_Definition::Longplot_UI_Available() { return false; }
bool MX_Std_Plotter_Definition::LongplotUI(HWND) { return false; }
// Both strings are left untouched, so a caller must not read them after false.
bool MX_Std_Plotter_Definition::get_driver_hints_helpfile(MX_String&, MX_String&) { return false; }
bool MX_Std_Plotter_Definition::get_true_device_colors(MX_Smart_Pointer<MX_Palette>) const { return false; }
