// Property files: a tree of named nodes holding named text properties (format: platform/pm/DRC_FORMAT.md).
#pragma once
#include <memory>

#include "mx_plotter_def.h"

#define PM_API __attribute__((visibility("default")))

namespace kervo::pm {
struct Tree;
}

class PM_API PM_Iterator : public MX_Object {
 public:
  enum Node_Type { Node = 1, Property = 3 };
  PM_Iterator(std::shared_ptr<const kervo::pm::Tree> tree, const void* node);
  ~PM_Iterator() override;
  // The next child's name (a node or a property, in file order) and its type; null at the end.
  const char16_t* nextNode(int& type);

 private:
  std::shared_ptr<const kervo::pm::Tree> m_tree;
  const void* m_node;
  size_t m_next = 0;
};

class PM_API PM_Object : public MX_Object {
 public:
  static constexpr int capabilities_file = 5;

  explicit PM_Object(MX_Error_Handler* handler = nullptr);
  ~PM_Object() override;
  // Reads a file of the given type and mounts its tree at `root` ("\" for the top). Throws a new
  // MX_Exception (the catcher owns it) naming the file and line when the file cannot be read or is broken.
  void load(const char16_t* path, int file_type, const char16_t* root);
  // Children of the node at `node_path`, owned by the caller; null when there is no such node.
  PM_Iterator* newIterator(const char16_t* node_path, int depth);
  // Bytes of a text property with its terminator; 0 when there is none. Index -1: the property itself.
  int getPropertySize(const char16_t* path, int index);
  // Copies the property's text and terminator; false (nothing written) when it is absent or does not fit.
  bool GetProperty(const char16_t* path, void* buffer, int size, int index);
  const kervo::pm::Tree& tree() const { return *m_tree; }

 private:
  MX_Error_Handler* m_handler;
  std::shared_ptr<kervo::pm::Tree> m_tree;
};

// Splits a compound text "{first}{second}"; false, both parts untouched, when it is not one.
PM_API bool extract_compound_str_ex(const char16_t* text, MX_String& first, MX_String& second);

// Fills a definition's capabilities from the capabilities file of the driver its meta capabilities
// name: <driver folder>\<host language>\<driver name>.DRC, else <driver folder>\<driver name>.DRC.
// A missing file or definition part answers false (and tells the error handler); a broken file
// throws an MX_Error naming file and line. Nothing is set into the definition unless all is read.
class PM_API PM_DRC_Caps_Loader : public MX_Caps_Loader {
 public:
  PM_DRC_Caps_Loader();
  explicit PM_DRC_Caps_Loader(MX_Smart_Pointer<MX_Error_Handler> handler);
  ~PM_DRC_Caps_Loader() override;
  bool Load(MX_Smart_Pointer<MX_Plotter_Definition> definition, Load_Policy policy) override;

 protected:
  MX_Smart_Pointer<MX_Error_Handler> m_handler;

 private:
  bool refuse(const char16_t* detail);
};

namespace kervo::pm {
// The capabilities file a loader reads for a driver path, or empty when none opens.
PM_API std::u16string find_capabilities_file(const std::u16string& driver_path);
}  // namespace kervo::pm
