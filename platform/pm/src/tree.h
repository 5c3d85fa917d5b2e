// The parsed property file, shared by the object and its iterators.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace kervo::pm {

struct Property {
  std::u16string name;
  std::u16string value;
  int line = 0;
};

struct Node {
  std::u16string name;
  int line = 0;
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<Property> properties;
  // Children in file order: (1, index into nodes) or (3, index into properties).
  std::vector<std::pair<int, size_t>> order;

  Node* child(const std::u16string& child_name) const;
  const Property* property(const std::u16string& property_name) const;
};

struct Tree {
  Node root;
  std::string file;  // for messages
  // The node at a path "\a\b" ("\" or empty: the root); null when there is none.
  const Node* find(const std::u16string& path) const;
  // The property at "\a\b\name"; null when there is none.
  const Property* find_property(const std::u16string& path) const;
};

// Splits "\a\b" into its names; false when a name is empty or the path does not start with '\'.
bool split_path(const std::u16string& path, std::vector<std::u16string>& names);

}  // namespace kervo::pm
