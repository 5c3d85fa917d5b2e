// Plotter definition, its parts, and the class factory that makes them.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "mx_exception.h"
#include "mx_palette.h"
#include "mx_plotter_config.h"

// Describes a plotter driver to its host as one definition object that holds meta capabilities,
// capabilities, a configuration and a shoebox. Abstract classes fix the calls, and the MX_Std_
// classes implement them with smart pointers to the parts. A class factory makes the objects as
// raw pointers that belong to the caller, who fills them and hands them to setters. Ownership
// differs by setter: group setters and the shoebox setter copy what they get, while the definition
// keeps the meta capabilities, capabilities and configuration objects themselves. A capabilities
// loader receives a definition and fills it from the capabilities file.
class PLOTCFG_API MX_Family : public MX_Object {
 public:
  ~MX_Family() override;
  void set_id(int id) { m_id = id; }
  // The family part of the capabilities file's "descriptor" and "info" texts.
  void set_descriptor_name(const MX_String& text) { m_descriptor_name = text; }
  void set_info_name(const MX_String& text) { m_info_name = text; }
  int get_id() const { return m_id; }
  const MX_String& get_descriptor_name() const { return m_descriptor_name; }
  const MX_String& get_info_name() const { return m_info_name; }

 private:
  // The id reads -1 until set_id runs. The setter takes any int unchecked, so a reader that relies
  // on -1 meaning "not set" depends on callers not storing it themselves.
  int m_id = -1;
  MX_String m_descriptor_name, m_info_name;
};

// A plain record of the model: the setters store what they are given, without checks. No copy
// operation is declared, so a copy is made member by member and gets its own list of capability
// pairs.
class PLOTCFG_API MX_Model : public MX_Object {
 public:
  ~MX_Model() override;
  void set_id(int id) { m_id = id; }
  void set_variant(int variant) { m_variant = variant; }
  void set_port_kind(int kind) { m_port_kind = kind; }
  void set_vendor_text(const MX_String& t) { m_vendor = t; }
  void set_contact_text(const MX_String& t) { m_contact = t; }
  void set_support_text(const MX_String& t) { m_support = t; }
  void set_comment_text(const MX_String& t) { m_comment = t; }
  void set_note_text(const MX_String& t) { m_note = t; }
  void set_copyright_text(const MX_String& t) { m_copyright = t; }
  // "platform,major,minor" of the system the driver runs on.
  void set_system(const MX_String& t) { m_system = t; }
  void set_locale(const MX_String& t) { m_locale = t; }
  void set_custom_ui(bool on) { m_custom_ui = on; }
  // A (group, capability) pair the driver supports; kept in the order given.
  void add_capability_pair(int group, int capability) { m_pairs.emplace_back(group, capability); }
  // The model part of the capabilities file's "descriptor" and "info" texts.
  void set_descriptor_name(const MX_String& t) { m_descriptor_name = t; }
  void set_info_name(const MX_String& t) { m_info_name = t; }

  int get_id() const { return m_id; }
  int get_variant() const { return m_variant; }
  int get_port_kind() const { return m_port_kind; }
  const MX_String& get_vendor_text() const { return m_vendor; }
  const MX_String& get_contact_text() const { return m_contact; }
  const MX_String& get_support_text() const { return m_support; }
  const MX_String& get_comment_text() const { return m_comment; }
  const MX_String& get_note_text() const { return m_note; }
  const MX_String& get_copyright_text() const { return m_copyright; }
  const MX_String& get_system() const { return m_system; }
  const MX_String& get_locale() const { return m_locale; }
  bool get_custom_ui() const { return m_custom_ui; }
  // Refers to the model's own list, not a copy. A later add_capability_pair can move the list's
  // storage, so do not hold iterators or element references across such a call.
  const std::vector<std::pair<int, int>>& capability_pairs() const { return m_pairs; }
  const MX_String& get_descriptor_name() const { return m_descriptor_name; }
  const MX_String& get_info_name() const { return m_info_name; }

 private:
  // All three numbers read -1 until their setters run, so a freshly made model can be told from
  // one with id, variant or port kind 0.
  int m_id = -1, m_variant = -1, m_port_kind = -1;
  MX_String m_vendor, m_contact, m_support, m_comment, m_note, m_copyright;
  MX_String m_system, m_locale;
  bool m_custom_ui = false;
  // Pairs are appended with no test for duplicates: adding (1, 2) twice leaves two entries, and
  // capability_pairs() shows both.
  std::vector<std::pair<int, int>> m_pairs;
  MX_String m_descriptor_name, m_info_name;
};

// What the platform knows of the driver: version, path, description, family and model.
class PLOTCFG_API MX_Meta_Capabilities : public MX_Object {
 public:
  ~MX_Meta_Capabilities() override;
  void set_version(const MX_String& v) { m_version = v; }
  void set_revision(int revision) { m_revision = revision; }
  void set_driver_path(const MX_String& p) { m_driver_path = p; }
  void set_description(const MX_String& d) { m_description = d; }
  // Both keep their own copy.
  void set_family(const MX_Family* family);
  // Since the model is copied, the caller still owns the one passed in, and changes made to it
  // afterwards do not show here until set_model is called again.
  void set_model(const MX_Model* model);
  // A new copy, owned by the caller; null when memory runs out.
  MX_Meta_Capabilities* copy() const;

  const MX_String& get_version() const { return m_version; }
  int get_revision() const { return m_revision; }
  const MX_String& get_driver_path() const { return m_driver_path; }
  const MX_String& get_description() const { return m_description; }
  const MX_Family& get_family() const { return m_family; }
  const MX_Model& get_model() const { return m_model; }

 private:
  MX_String m_version, m_driver_path, m_description;
  // Reads -1 until set_revision runs, like the ids of family and model.
  int m_revision = -1;
  // Family and model are held by value, so get_family and get_model have an object to refer to
  // even before anything was set; its ids are then -1 and no null test is needed.
  MX_Family m_family;
  MX_Model m_model;
};

// The host's progress and cancel object. status(0): non-zero when the user cancelled;
// status(2): an output failure is reported.
class PLOTCFG_API MX_Progress : public MX_Object {
 public:
  // The values for the argument of status. That argument is a plain int, so the compiler does not
  // hold callers to these two; the value 1 has no name here.
  enum { Query_Cancel = 0, Report_Failure = 2 };
  ~MX_Progress() override;
  // Virtual, so that a host can answer with its own progress object. The code that produces output
  // has to ask: a cancel takes effect when that code next queries with Query_Cancel and acts on a
  // non-zero answer.
  virtual int status(int what);
  // Sets a flag and interrupts nothing; the work stops when the code doing it next asks through
  // status.
  void cancel() { m_cancelled = true; }
  int failures() const { return m_failures; }

 private:
  bool m_cancelled = false;
  int m_failures = 0;
};

// The host's part of a shoebox: where the output goes and who shows progress (not owned).
class PLOTCFG_API MX_Vendrak_Shoebox : public MX_Object {
 public:
  ~MX_Vendrak_Shoebox() override;
  void set_output_name(const MX_String& name) { m_output_name = name; }
  // Stores the bare pointer. Copies of this object carry the same pointer, including the copy that
  // an MX_Shoebox keeps, so the progress object must outlive all of them.
  void set_progress(MX_Progress* progress) { m_progress = progress; }
  const MX_String& get_output_name() const { return m_output_name; }
  MX_Progress* get_progress() const { return m_progress; }

 private:
  MX_String m_output_name;
  // Null until set_progress is called, so code that reports progress must test the pointer before
  // using it.
  MX_Progress* m_progress = nullptr;
};

// Carries the host's part from the host to the definition. The host part sits behind a raw
// pointer, which is why the copy constructor is written out: a memberwise copy would leave two
// shoeboxes pointing at one host part.
class PLOTCFG_API MX_Shoebox : public MX_Object {
 public:
  MX_Shoebox() = default;
  MX_Shoebox(const MX_Shoebox& other);
  // With assignment deleted, an existing shoebox gets new content through set_vendrak_shoebox, not
  // by being overwritten from another shoebox.
  MX_Shoebox& operator=(const MX_Shoebox&) = delete;
  ~MX_Shoebox() override;
  // Keeps a copy of the host shoebox.
  void set_vendrak_shoebox(const MX_Vendrak_Shoebox* host);
  // Null until one is set.
  MX_Vendrak_Shoebox* get_vendrak_shoebox() const { return m_host; }

 private:
  // This is the shoebox's own copy. The getter is const but gives a non-const pointer, so a change
  // made through it alters this copy and not the object the host passed in.
  MX_Vendrak_Shoebox* m_host = nullptr;
};

// The interface to what the printer can do, split into eight groups, each with a getter and a
// setter. A new group needs both here and in MX_Std_Plotter_Capabilities, because a pure virtual
// left without an override makes that class abstract and the factory could no longer create it.
class PLOTCFG_API MX_Plotter_Capabilities : public MX_Object {
 public:
  ~MX_Plotter_Capabilities() override;
  virtual MX_Smart_Pointer<MX_Media_Capabilities> get_media_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_Plotter_IO_Capabilities> get_io_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_Pen_Capabilities> get_phys_pen_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_Raster_Capabilities> get_raster_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_Linetype_Capabilities> get_linetype_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_ResColorMem_Capabilities> get_res_color_mem_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_InitTerm_Capabilities> get_init_term_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_Custom_Capabilities> get_custom_capabilities() const = 0;
  virtual void set_media_capabilities(const MX_Media_Capabilities* group) = 0;
  virtual void set_io_capabilities(const MX_Plotter_IO_Capabilities* group) = 0;
  virtual void set_phys_pen_capabilities(const MX_Pen_Capabilities* group) = 0;
  virtual void set_raster_capabilities(const MX_Raster_Capabilities* group) = 0;
  virtual void set_linetype_capabilities(const MX_Linetype_Capabilities* group) = 0;
  virtual void set_res_color_mem_capabilities(const MX_ResColorMem_Capabilities* group) = 0;
  virtual void set_init_term_capabilities(const MX_InitTerm_Capabilities* group) = 0;
  virtual void set_custom_capabilities(const MX_Custom_Capabilities* group) = 0;
  // Lets code that holds just the base pointer duplicate the object; the copy constructor cannot
  // serve there, because this class is abstract.
  virtual MX_Plotter_Capabilities* clone() const = 0;
};

// Each setter keeps its own copy of the group; a null group empties the slot.
class PLOTCFG_API MX_Std_Plotter_Capabilities : public MX_Plotter_Capabilities {
 public:
  MX_Std_Plotter_Capabilities() = default;
  // Written out instead of left to the compiler, so its body must deal with each of the eight
  // slots; a slot added below has to be added there too.
  MX_Std_Plotter_Capabilities(const MX_Std_Plotter_Capabilities& other);
  MX_Std_Plotter_Capabilities& operator=(const MX_Std_Plotter_Capabilities&) = delete;
  ~MX_Std_Plotter_Capabilities() override;
  MX_Smart_Pointer<MX_Media_Capabilities> get_media_capabilities() const override;
  MX_Smart_Pointer<MX_Plotter_IO_Capabilities> get_io_capabilities() const override;
  MX_Smart_Pointer<MX_Pen_Capabilities> get_phys_pen_capabilities() const override;
  MX_Smart_Pointer<MX_Raster_Capabilities> get_raster_capabilities() const override;
  MX_Smart_Pointer<MX_Linetype_Capabilities> get_linetype_capabilities() const override;
  MX_Smart_Pointer<MX_ResColorMem_Capabilities> get_res_color_mem_capabilities() const override;
  MX_Smart_Pointer<MX_InitTerm_Capabilities> get_init_term_capabilities() const override;
  MX_Smart_Pointer<MX_Custom_Capabilities> get_custom_capabilities() const override;
  // Because the slot gets a copy, finish filling the group before this call: a media size added to
  // the caller's object afterwards does not reach the slot until the setter runs again. Tests can
  // make a group setter throw with throw_from_next_setter, so callers should still free their
  // group when that happens.
  void set_media_capabilities(const MX_Media_Capabilities* group) override;
  void set_io_capabilities(const MX_Plotter_IO_Capabilities* group) override;
  void set_phys_pen_capabilities(const MX_Pen_Capabilities* group) override;
  void set_raster_capabilities(const MX_Raster_Capabilities* group) override;
  void set_linetype_capabilities(const MX_Linetype_Capabilities* group) override;
  void set_res_color_mem_capabilities(const MX_ResColorMem_Capabilities* group) override;
  void set_init_term_capabilities(const MX_InitTerm_Capabilities* group) override;
  void set_custom_capabilities(const MX_Custom_Capabilities* group) override;
  MX_Plotter_Capabilities* clone() const override;

 private:
  // A slot is empty before its setter has run and again after the setter was given null, so code
  // that reads a group must test the smart pointer first.
  MX_Smart_Pointer<MX_Media_Capabilities> m_media;
  MX_Smart_Pointer<MX_Plotter_IO_Capabilities> m_io;
  MX_Smart_Pointer<MX_Pen_Capabilities> m_pens;
  MX_Smart_Pointer<MX_Raster_Capabilities> m_raster;
  MX_Smart_Pointer<MX_Linetype_Capabilities> m_linetypes;
  MX_Smart_Pointer<MX_ResColorMem_Capabilities> m_rcm;
  MX_Smart_Pointer<MX_InitTerm_Capabilities> m_init_term;
  MX_Smart_Pointer<MX_Custom_Capabilities> m_custom;
};

// The interface to what the user chose, in six groups. read_configuration and write_configuration
// work through it; reading sets the media, resolution/colour/memory and custom groups and leaves
// the output, pen and init/term groups as they were.
class PLOTCFG_API MX_Plotter_Configuration : public MX_Object {
 public:
  ~MX_Plotter_Configuration() override;
  virtual MX_Smart_Pointer<MX_Media_Configuration> get_media_configuration() const = 0;
  virtual MX_Smart_Pointer<MX_Plotter_IO_Configuration> get_io_configuration() const = 0;
  virtual MX_Smart_Pointer<MX_ResColorMem_Configuration> get_res_color_mem_configuration() const = 0;
  virtual MX_Smart_Pointer<MX_InitTerm_Configuration> get_init_term_configuration() const = 0;
  virtual MX_Smart_Pointer<MX_Pen_Configuration> get_phys_pen_configuration() const = 0;
  virtual MX_Smart_Pointer<MX_Custom_Configurations> get_custom_configuration() const = 0;
  // This flag and the default flag can be read through the interface but not set. In the standard
  // class the default flag changes as a side effect of the group setters.
  virtual bool get_validated() const = 0;
  virtual bool get_default() const = 0;
  virtual void set_media_configuration(const MX_Media_Configuration* group) = 0;
  virtual void set_io_configuration(const MX_Plotter_IO_Configuration* group) = 0;
  virtual void set_res_color_mem_configuration(const MX_ResColorMem_Configuration* group) = 0;
  virtual void set_init_term_configuration(const MX_InitTerm_Configuration* group) = 0;
  virtual void set_phys_pen_configuration(const MX_Pen_Configuration* group) = 0;
  virtual void set_custom_configuration(const MX_Custom_Configurations* group) = 0;
  virtual MX_Plotter_Configuration* clone() const = 0;
};

// Each setter keeps its own copy of the group and marks the configuration as no longer the default.
class PLOTCFG_API MX_Std_Plotter_Configuration : public MX_Plotter_Configuration {
 public:
  MX_Std_Plotter_Configuration() = default;
  // Its body must carry over the two flags as well as the six groups; a member added to the class
  // has to be added there too, since the compiler does not copy it when the constructor is written
  // by hand.
  MX_Std_Plotter_Configuration(const MX_Std_Plotter_Configuration& other);
  MX_Std_Plotter_Configuration& operator=(const MX_Std_Plotter_Configuration&) = delete;
  ~MX_Std_Plotter_Configuration() override;
  MX_Smart_Pointer<MX_Media_Configuration> get_media_configuration() const override;
  MX_Smart_Pointer<MX_Plotter_IO_Configuration> get_io_configuration() const override;
  MX_Smart_Pointer<MX_ResColorMem_Configuration> get_res_color_mem_configuration() const override;
  MX_Smart_Pointer<MX_InitTerm_Configuration> get_init_term_configuration() const override;
  MX_Smart_Pointer<MX_Pen_Configuration> get_phys_pen_configuration() const override;
  MX_Smart_Pointer<MX_Custom_Configurations> get_custom_configuration() const override;
  bool get_validated() const override { return m_validated; }
  bool get_default() const override { return m_default; }
  // Any call counts as a change, whatever the group holds: setting a group equal to the present
  // one still makes get_default() answer false.
  void set_media_configuration(const MX_Media_Configuration* group) override;
  void set_io_configuration(const MX_Plotter_IO_Configuration* group) override;
  void set_res_color_mem_configuration(const MX_ResColorMem_Configuration* group) override;
  void set_init_term_configuration(const MX_InitTerm_Configuration* group) override;
  void set_phys_pen_configuration(const MX_Pen_Configuration* group) override;
  void set_custom_configuration(const MX_Custom_Configurations* group) override;
  MX_Plotter_Configuration* clone() const override;

 private:
  MX_Smart_Pointer<MX_Media_Configuration> m_media;
  MX_Smart_Pointer<MX_Plotter_IO_Configuration> m_io;
  MX_Smart_Pointer<MX_ResColorMem_Configuration> m_rcm;
  MX_Smart_Pointer<MX_InitTerm_Configuration> m_init_term;
  MX_Smart_Pointer<MX_Pen_Configuration> m_pens;
  MX_Smart_Pointer<MX_Custom_Configurations> m_custom;
  bool m_validated = false;
  // Starts true and turns false with the first group setter. For example, a new object answers
  // true from get_default(), and after one set_media_configuration it answers false.
  bool m_default = true;
};

// Parts of a definition that this platform does not fill.
class PLOTCFG_API MX_Bidi_Capabilities : public MX_Object {
 public:
  ~MX_Bidi_Capabilities() override;
};
// Adds no data or calls to MX_Object; it gives get_bidi_configuration a type of its own to return.
class PLOTCFG_API MX_Bidi_Configuration : public MX_Object {
 public:
  ~MX_Bidi_Configuration() override;
};
class PLOTCFG_API MX_Plotter_Validator : public MX_Object {
 public:
  ~MX_Plotter_Validator() override;
};

// Declared ahead because the loader's Load names the definition, whose class follows further down.
class MX_Plotter_Definition;

// Fills a plotter definition's capabilities from the printer's capabilities file.
class PLOTCFG_API MX_Caps_Loader : public MX_Object {
 public:
  enum Load_Policy {
    Load_Capabilities = 0,                 // the definition's capabilities only
    Load_Capabilities_And_Defaults = 1,    // also a configuration of the file's defaults
  };
  ~MX_Caps_Loader() override;
  // The loaded data goes into the definition passed in; the caller gets back just a bool. The
  // smart pointer is passed by value but refers to the caller's definition, so the changes are
  // visible there.
  virtual bool Load(MX_Smart_Pointer<MX_Plotter_Definition> definition, Load_Policy policy) = 0;
};

// The definition hands out its factory and the factory makes definitions, so one of the two must
// be declared before it is defined.
class MX_Plotter_Class_Factory;
// Named but not defined in this header. Code that uses or deletes what MV_Create_Plotter_IO
// answers must include the class's own definition first, since deleting through an incomplete type
// is undefined when the class has a destructor that does work.
class MX_Plotter_IO;

// The host's single point of access to a driver: nine getters for the parts, four setters, and the
// calls for dialogs, help and device colours. The pure virtuals leave the behaviour to derived
// classes.
class PLOTCFG_API MX_Plotter_Definition : public MX_Object {
 public:
  ~MX_Plotter_Definition() override;
  virtual MX_Smart_Pointer<MX_Meta_Capabilities> get_meta_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_Plotter_Capabilities> get_plotter_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_Bidi_Capabilities> get_bidi_capabilities() const = 0;
  virtual MX_Smart_Pointer<MX_Plotter_Configuration> get_plotter_configuration() const = 0;
  virtual MX_Smart_Pointer<MX_Bidi_Configuration> get_bidi_configuration() const = 0;
  virtual MX_Smart_Pointer<MX_Plotter_Validator> get_plotter_validator() const = 0;
  virtual MX_Smart_Pointer<MX_Plotter_Class_Factory> get_class_factory() const = 0;
  virtual MX_Smart_Pointer<MX_Shoebox> get_shoebox() const = 0;
  virtual MX_Smart_Pointer<MX_Error_Handler> get_error_handler() const = 0;
  // The parameter types hint at ownership: meta capabilities, capabilities and configuration come
  // as non-const pointers, the shoebox as a pointer to const.
  virtual void set_meta_capabilities(MX_Meta_Capabilities* meta) = 0;
  virtual void set_plotter_capabilities(MX_Plotter_Capabilities* caps) = 0;
  virtual void set_plotter_configuration(MX_Plotter_Configuration* config) = 0;
  virtual void set_shoebox(const MX_Shoebox* shoebox) = 0;
  virtual bool DevmodeConfigure(HWND parent) = 0;
  virtual bool Custom_Config_UI_Available() = 0;
  virtual bool CustomConfigure(HWND parent) = 0;
  virtual bool Longplot_UI_Available() = 0;
  virtual bool LongplotUI(HWND parent) = 0;
  // The help file and its topic come back through the two reference parameters, so the caller
  // supplies both strings.
  virtual bool get_driver_hints_helpfile(MX_String& file, MX_String& topic) = 0;
  // The method is const for the definition, yet it can still fill the caller's palette, because
  // the smart pointer refers to that object.
  virtual bool get_true_device_colors(MX_Smart_Pointer<MX_Palette> palette) const = 0;
};

// Keeps the meta capabilities, capabilities and configuration it is given, and a copy of the shoebox.
class PLOTCFG_API MX_Std_Plotter_Definition : public MX_Plotter_Definition {
 public:
  // There is no default constructor, so a definition cannot be made without naming a handler. The
  // constructor is explicit, which stops a handler pointer from turning into a definition
  // unnoticed.
  explicit MX_Std_Plotter_Definition(MX_Smart_Pointer<MX_Error_Handler> handler);
  // A definition cannot be copied, so it is passed around by smart pointer, as in
  // MX_Caps_Loader::Load.
  MX_Std_Plotter_Definition(const MX_Std_Plotter_Definition&) = delete;
  MX_Std_Plotter_Definition& operator=(const MX_Std_Plotter_Definition&) = delete;
  ~MX_Std_Plotter_Definition() override;
  MX_Smart_Pointer<MX_Meta_Capabilities> get_meta_capabilities() const override;
  MX_Smart_Pointer<MX_Plotter_Capabilities> get_plotter_capabilities() const override;
  // No setter and no data member stands behind this getter, nor behind those for the bidi
  // configuration and the validator, so callers should not count on getting a usable object.
  MX_Smart_Pointer<MX_Bidi_Capabilities> get_bidi_capabilities() const override;
  MX_Smart_Pointer<MX_Plotter_Configuration> get_plotter_configuration() const override;
  MX_Smart_Pointer<MX_Bidi_Configuration> get_bidi_configuration() const override;
  MX_Smart_Pointer<MX_Plotter_Validator> get_plotter_validator() const override;
  MX_Smart_Pointer<MX_Plotter_Class_Factory> get_class_factory() const override;
  MX_Smart_Pointer<MX_Shoebox> get_shoebox() const override;
  MX_Smart_Pointer<MX_Error_Handler> get_error_handler() const override;
  // The object itself is kept, so the caller must not delete it afterwards, and later changes to
  // it show in the definition. This also holds for the capabilities and the configuration.
  void set_meta_capabilities(MX_Meta_Capabilities* meta) override;
  void set_plotter_capabilities(MX_Plotter_Capabilities* caps) override;
  void set_plotter_configuration(MX_Plotter_Configuration* config) override;
  // Unlike the three setters above, this one copies: the caller still owns its shoebox and must
  // free it.
  void set_shoebox(const MX_Shoebox* shoebox) override;
  bool DevmodeConfigure(HWND parent) override;
  bool Custom_Config_UI_Available() override;
  bool CustomConfigure(HWND parent) override;
  bool Longplot_UI_Available() override;
  bool LongplotUI(HWND parent) override;
  bool get_driver_hints_helpfile(MX_String& file, MX_String& topic) override;
  bool get_true_device_colors(MX_Smart_Pointer<MX_Palette> palette) const override;

 protected:
  // Protected, while the other parts are private, so a derived definition can read or replace the
  // factory directly.
  MX_Smart_Pointer<MX_Plotter_Class_Factory> m_cf;

 private:
  // Comes in through the constructor. The interface has no setter for it, and being private it is
  // out of reach of derived classes except through get_error_handler.
  MX_Smart_Pointer<MX_Error_Handler> m_error_handler;
  MX_Smart_Pointer<MX_Meta_Capabilities> m_meta;
  MX_Smart_Pointer<MX_Plotter_Capabilities> m_caps;
  MX_Smart_Pointer<MX_Plotter_Configuration> m_config;
  MX_Smart_Pointer<MX_Shoebox> m_shoebox;
};

// Every operation answers a new object owned by the caller, or null.
class PLOTCFG_API MX_Plotter_Class_Factory : public MX_Object {
 public:
  ~MX_Plotter_Class_Factory() override;
  // The loader, the definition and the plotter output object are the three whose creation takes an
  // error handler; the other operations take none.
  virtual MX_Caps_Loader* MV_Create_Caps_Loader(MX_Smart_Pointer<MX_Error_Handler> handler) const = 0;
  virtual MX_Plotter_Capabilities* MV_Create_Plotter_Capabilities(const char16_t* a, const char16_t* b,
                                                                  const char16_t* c) const = 0;
  virtual MX_Plotter_Configuration* MV_Create_Plotter_Configuration(const char16_t* a, const char16_t* b,
                                                                    const char16_t* c) const = 0;
  virtual MX_Plotter_Definition* MV_Create_Plotter_Definition(MX_Smart_Pointer<MX_Error_Handler> handler) const = 0;
  // Hand the result to set_meta_capabilities and the definition keeps it. If it is not handed
  // over, for instance because a later step fails, the caller has to free it.
  virtual MX_Meta_Capabilities* MV_Create_Meta_Capabilities() const = 0;
  // set_model copies, so the object made here still belongs to the caller after that call and must
  // be freed. The same goes for a family and set_family.
  virtual MX_Model* MV_Create_Model() const = 0;
  virtual MX_Family* MV_Create_Family() const = 0;
  // The capability and configuration groups made here are meant for setters that copy them in the
  // standard classes, so the caller frees each group after setting it.
  virtual MX_Media_Capabilities* MV_Create_Media_Capabilities() const = 0;
  virtual MX_Plotter_IO_Capabilities* MV_Create_Plotter_IO_Capabilities() const = 0;
  virtual MX_Pen_Capabilities* MV_Create_Pen_Capabilities() const = 0;
  virtual MX_Raster_Capabilities* MV_Create_Raster_Capabilities() const = 0;
  virtual MX_Linetype_Capabilities* MV_Create_Linetype_Capabilities() const = 0;
  virtual MX_ResColorMem_Capabilities* MV_Create_ResColorMem_Capabilities() const = 0;
  virtual MX_InitTerm_Capabilities* MV_Create_InitTerm_Capabilities() const = 0;
  virtual MX_Custom_Capabilities* MV_Create_Custom_Capabilities() const = 0;
  virtual MX_Media_Configuration* MV_Create_Media_Configuration() const = 0;
  virtual MX_Plotter_IO_Configuration* MV_Create_Plotter_IO_Configuration() const = 0;
  virtual MX_Pen_Configuration* MV_Create_Pen_Configuration() const = 0;
  virtual MX_ResColorMem_Configuration* MV_Create_ResColorMem_Configuration() const = 0;
  virtual MX_InitTerm_Configuration* MV_Create_InitTerm_Configuration() const = 0;
  virtual MX_Custom_Configurations* MV_Create_Custom_Configurations() const = 0;
  // Two copies lie between the host part and the definition, so order matters: fill the host
  // shoebox, give it to set_vendrak_shoebox, then give the shoebox to set_shoebox. A change to
  // either object after its call does not arrive, and both remain the caller's to free.
  virtual MX_Shoebox* MV_Create_Shoebox() const = 0;
  virtual MX_Vendrak_Shoebox* MV_Create_Vendrak_Shoebox() const = 0;
  virtual MX_Plotter_IO* MV_Create_Plotter_IO(MX_Smart_Pointer<MX_Error_Handler> handler) const = 0;
};

// The platform's own objects. It has no capabilities loader of its own (the property-file
// library has one), so MV_Create_Caps_Loader answers null.
class PLOTCFG_API MX_Std_Plotter_Class_Factory : public MX_Plotter_Class_Factory {
 public:
  // The class declares no data members and its operations are const, so one factory can serve any
  // number of creations.
  MX_Std_Plotter_Class_Factory() = default;
  ~MX_Std_Plotter_Class_Factory() override;
  // A driver that needs a loader from its factory derives from this class and overrides this
  // operation; the other operations can stay as they are.
  MX_Caps_Loader* MV_Create_Caps_Loader(MX_Smart_Pointer<MX_Error_Handler> handler) const override;
  MX_Plotter_Capabilities* MV_Create_Plotter_Capabilities(const char16_t* a, const char16_t* b,
                                                          const char16_t* c) const override;
  MX_Plotter_Configuration* MV_Create_Plotter_Configuration(const char16_t* a, const char16_t* b,
                                                            const char16_t* c) const override;
  MX_Plotter_Definition* MV_Create_Plotter_Definition(MX_Smart_Pointer<MX_Error_Handler> handler) const override;
  MX_Meta_Capabilities* MV_Create_Meta_Capabilities() const override;
  // A null answer is a case to handle, and tests can force it: fail_next_create for this operation
  // with skip 1 lets the next call make a model and has the one after it answer null.
  MX_Model* MV_Create_Model() const override;
  MX_Family* MV_Create_Family() const override;
  MX_Media_Capabilities* MV_Create_Media_Capabilities() const override;
  MX_Plotter_IO_Capabilities* MV_Create_Plotter_IO_Capabilities() const override;
  MX_Pen_Capabilities* MV_Create_Pen_Capabilities() const override;
  MX_Raster_Capabilities* MV_Create_Raster_Capabilities() const override;
  MX_Linetype_Capabilities* MV_Create_Linetype_Capabilities() const override;
  MX_ResColorMem_Capabilities* MV_Create_ResColorMem_Capabilities() const override;
  MX_InitTerm_Capabilities* MV_Create_InitTerm_Capabilities() const override;
  MX_Custom_Capabilities* MV_Create_Custom_Capabilities() const override;
  MX_Media_Configuration* MV_Create_Media_Configuration() const override;
  MX_Plotter_IO_Configuration* MV_Create_Plotter_IO_Configuration() const override;
  MX_Pen_Configuration* MV_Create_Pen_Configuration() const override;
  MX_ResColorMem_Configuration* MV_Create_ResColorMem_Configuration() const override;
  MX_InitTerm_Configuration* MV_Create_InitTerm_Configuration() const override;
  MX_Custom_Configurations* MV_Create_Custom_Configurations() const override;
  MX_Shoebox* MV_Create_Shoebox() const override;
  MX_Vendrak_Shoebox* MV_Create_Vendrak_Shoebox() const override;
  MX_Plotter_IO* MV_Create_Plotter_IO(MX_Smart_Pointer<MX_Error_Handler> handler) const override;
};
