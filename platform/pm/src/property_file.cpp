// Property files: see DRC_FORMAT.md beside this library.
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>

#include "pm_object.h"
#include "tree.h"
#include "win32_stand_in.h"

namespace kervo::pm {

// Reads a text file of nodes and name = value properties into a tree and answers lookups on it by
// backslash path. PM_Object::load runs parse over the stream, open_node adds each bracketed node,
// and the finished tree then replaces the object's current one. Size, value and iterator calls all
// resolve their paths through Tree, whose names match exactly, case included. Iterators share
// ownership of the tree they were made from, so a later load does not disturb them. The brace
// splitter at the end works on its text alone.
Node* Node::child(const std::u16string& child_name) const {
  for (auto& n : nodes)
    if (n->name == child_name) return n.get();
  return nullptr;
}

const Property* Node::property(const std::u16string& property_name) const {
  for (auto& p : properties)
    if (p.name == property_name) return &p;
  return nullptr;
}

// An empty path or a lone backslash succeeds with no names, which callers take as the root.
bool split_path(const std::u16string& path, std::vector<std::u16string>& names) {
  names.clear();
  if (path.empty() || path == u"\\") return true;
  if (path[0] != u'\\') return false;
  size_t start = 1;
  // The bound includes path.size() so that a trailing separator is rejected: for "\a\" start
  // reaches 3, the size, and the empty last name fails. For "\a" start ends at 3, past size 2, and
  // the loop stops.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    if (end == start) return false;
    names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

const Node* Tree::find(const std::u16string& path) const {
  std::vector<std::u16string> names;
  if (!split_path(path, names)) return nullptr;
  const Node* node = &root;
  for (auto& name : names)
    if (!(node = node->child(name))) return nullptr;
  return node;
}

// Splits at the last backslash: "\a\b\name" looks up "name" in node "\a\b". With the only
// backslash in front, as in "\name", the node is the root.
const Property* Tree::find_property(const std::u16string& path) const {
  size_t cut = path.rfind(u'\\');
  if (cut == std::u16string::npos || cut + 1 >= path.size()) return nullptr;
  const Node* node = find(cut == 0 ? std::u16string(u"\\") : path.substr(0, cut));
  return node ? node->property(path.substr(cut + 1)) : nullptr;
}

namespace {

constexpr char magic[] = "KERVO capabilities file 1";

struct Parse_Error {
  int line;
  std::string message;
};

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool valid_property_name(const std::string& name) {
  if (name.empty()) return false;
  // The cast matters because isalnum is undefined for negative char values, which UTF-8 bytes can
  // be.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

// A quoted value with \" and \\ escapes, or the bare rest of the line.
std::string read_value(const std::string& text, int line) {
  // A bare value is taken literally, backslashes included; quotes are needed to keep blanks at
  // either end.
  if (text.empty() || text[0] != '"') return text;
  std::string out;
  for (size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      if (!trim(text.substr(i + 1)).empty()) throw Parse_Error{line, "text after the closing quote"};
      return out;
    }
    if (c == '\\') {
      if (i + 1 >= text.size() || (text[i + 1] != '"' && text[i + 1] != '\\'))
        throw Parse_Error{line, "only \\\" and \\\\ may follow a backslash in a quoted value"};
      c = text[++i];
    }
    out += c;
  }
  throw Parse_Error{line, "quoted value without its closing quote"};
}

// Creates missing parents along the way and reuses existing ones, but the last name must be new. A
// parent made on the way to a deeper node counts as given.
Node* open_node(Node& root, const std::u16string& path, int line) {
  std::vector<std::u16string> names;
  if (!split_path(path, names) || names.empty()) throw Parse_Error{line, "a node path is \\name\\name..."};
  Node* node = &root;
  for (size_t i = 0; i < names.size(); ++i) {
    Node* next = node->child(names[i]);
    if (!next) {
      auto made = std::make_unique<Node>();
      made->name = names[i];
      made->line = line;
      next = made.get();
      // The size before push_back is the index the new node is about to get, so this must come
      // first.
      node->order.emplace_back(PM_Iterator::Node, node->nodes.size());
      node->nodes.push_back(std::move(made));
    } else if (i + 1 == names.size()) {
      throw Parse_Error{line, "node " + kervo::win32::to_utf8(path) + " given twice"};
    }
    // Nodes are held by unique_ptr, so this pointer stays good when a sibling is added and the
    // vector grows.
    node = next;
  }
  return node;
}

void parse(std::istream& in, Node& mount) {
  std::string raw;
  bool have_magic = false;
  Node* current = nullptr;
  for (int line = 1; std::getline(in, raw); ++line) {
    // A UTF-8 byte order mark would otherwise make the first line differ from the magic text.
    if (line == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    std::string text = trim(raw);
    // Skipped before the magic check, so blank lines and remarks may precede the magic line.
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (!have_magic) {
      if (text != magic) throw Parse_Error{line, std::string("first line must read \"") + magic + "\""};
      have_magic = true;
      continue;
    }
    if (text[0] == '[') {
      if (text.back() != ']') throw Parse_Error{line, "node line without its closing ']'"};
      current = open_node(mount, kervo::win32::from_utf8(text.substr(1, text.size() - 2)), line);
      continue;
    }
    // Only the first '=' separates, so a value may itself contain more of them.
    size_t eq = text.find('=');
    if (eq == std::string::npos) throw Parse_Error{line, "expected [\\node] or name = value"};
    std::string name = trim(text.substr(0, eq));
    if (!valid_property_name(name)) throw Parse_Error{line, "property name '" + name + "' is not letters, digits, '_', '-', '.'"};
    if (!current) throw Parse_Error{line, "property before the first node"};
    std::u16string wide_name = kervo::win32::from_utf8(name);
    if (current->property(wide_name)) throw Parse_Error{line, "property " + name + " given twice in its node"};
    current->order.emplace_back(PM_Iterator::Property, current->properties.size());
    current->properties.push_back({wide_name, kervo::win32::from_utf8(read_value(trim(text.substr(eq + 1)), line)), line});
  }
  if (!have_magic) throw Parse_Error{0, "empty file"};
}

}  // namespace
}  // namespace kervo::pm

using kervo::pm::Tree;

// The node pointer points into the tree; holding the shared_ptr keeps it valid after the object
// loads another file.
PM_Iterator::PM_Iterator(std::shared_ptr<const Tree> tree, const void* node) : m_tree(std::move(tree)), m_node(node) {}
PM_Iterator::~PM_Iterator() = default;

// Walks the children in file order. At the end it returns null and leaves type untouched; a
// returned name belongs to the tree.
const char16_t* PM_Iterator::nextNode(int& type) {
  auto* node = static_cast<const kervo::pm::Node*>(m_node);
  if (m_next >= node->order.size()) return nullptr;
  auto [kind, index] = node->order[m_next++];
  type = kind;
  return kind == Node ? node->nodes[index]->name.c_str() : node->properties[index].name.c_str();
}

// Starts with an empty tree so that lookups before any load have a root to search.
PM_Object::PM_Object(MX_Error_Handler* handler) : m_handler(handler), m_tree(std::make_shared<Tree>()) {}
PM_Object::~PM_Object() = default;

void PM_Object::load(const char16_t* path, int file_type, const char16_t* root) {
  std::u16string wide_path = path ? path : u"";
  std::string native = kervo::win32::to_native_path(wide_path);
  // Reports to the handler, if there is one, and then throws; it never returns, so the code after
  // each call relies on the check having passed.
  auto fail = [&](int line, const std::string& message) {
    std::string detail = native + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message;
    auto* e = new MX_Error(nullptr, 1, u"PM_Object::load", 0, kervo::win32::from_utf8(detail).c_str(), nullptr);
    if (!e) throw std::bad_alloc();
    if (m_handler) m_handler->report(*e);
    throw static_cast<MX_Exception*>(e);
  };
  if (file_type != capabilities_file) fail(0, "file type " + std::to_string(file_type) + " is not a capabilities file");
  std::ifstream in(native, std::ios::binary);
  if (!in) fail(0, "cannot be opened for reading");
  auto tree = std::make_shared<Tree>();
  tree->file = native;
  try {
    kervo::pm::Node* mount = &tree->root;
    std::u16string mount_path = root ? root : u"\\";
    // A root path becomes a node that the file's own paths hang beneath: with root "\x", a line
    // [\a] makes "\x\a". Kept inside the try because a malformed root throws Parse_Error too.
    if (mount_path != u"\\" && !mount_path.empty()) mount = kervo::pm::open_node(tree->root, mount_path, 0);
    kervo::pm::parse(in, *mount);
  } catch (const kervo::pm::Parse_Error& e) {
    fail(e.line, e.message);
  }
  // Reached only after a complete parse, so a failed load leaves the previous tree in place.
  m_tree = std::move(tree);
}

PM_Iterator* PM_Object::newIterator(const char16_t* node_path, int) {
  const kervo::pm::Node* node = node_path ? m_tree->find(node_path) : nullptr;
  return node ? new PM_Iterator(m_tree, node) : nullptr;
}

// Bytes including the terminator: "abc" needs 8 and an empty value 2, so 0 can only mean no such
// property or an index other than -1.
int PM_Object::getPropertySize(const char16_t* path, int index) {
  const kervo::pm::Property* p = index == -1 && path ? m_tree->find_property(path) : nullptr;
  return p ? static_cast<int>((p->value.size() + 1) * sizeof(char16_t)) : 0;
}

bool PM_Object::GetProperty(const char16_t* path, void* buffer, int size, int index) {
  int needed = getPropertySize(path, index);
  if (needed == 0 || !buffer || size < needed) return false;
  // The size check above already proved that the property exists, and needed covers the
  // terminator.
  std::memcpy(buffer, m_tree->find_property(path)->value.c_str(), needed);
  return true;
}

// Accepts exactly two brace groups with blanks around them: "{a} {b}" gives "a" and "b", and "{}"
// gives an empty string.
bool extract_compound_str_ex(const char16_t* text, MX_String& first, MX_String& second) {
  if (!text) return false;
  std::u16string s(text);
  auto part = [&](size_t& pos, std::u16string& out) {
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
    if (pos >= s.size() || s[pos] != u'{') return false;
    // Searching for either brace makes a nested one fail: in "{a{b}" the next brace found is an
    // opening one.
    size_t close = s.find_first_of(u"{}", pos + 1);
    if (close == std::u16string::npos || s[close] != u'}') return false;
    out = s.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    return true;
  };
  size_t pos = 0;
  std::u16string a, b;
  if (!part(pos, a) || !part(pos, b)) return false;
  while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
  if (pos != s.size()) return false;
  // Written only once the whole text has matched, so a false return leaves both outputs unchanged.
  first.copy(a.c_str());
  second.copy(b.c_str());
  return true;
}
