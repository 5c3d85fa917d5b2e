/*
 * Carries an error's code, place, detail and context from where it is raised to a handler that
 * keeps it as text. An exception owns copies of its texts, and copying, assigning and destroying
 * go through copy_from and free_texts. The message of what() is stored, so whatever changes a
 * described field has to build it again with describe.
 */
#include <cstring>

#include "internal.h"
#include "win32_stand_in.h"

namespace {
// Null stays null, and n + 1 takes the terminator along: a text of two units needs three. The
// result is freed with delete[].
char16_t* copy_text(const char16_t* text) {
  if (!text) return nullptr;
  size_t n = std::char_traits<char16_t>::length(text);
  auto* copy = new char16_t[n + 1];
  std::char_traits<char16_t>::copy(copy, text, n + 1);
  return copy;
}
std::string utf8(const char16_t* text) { return text ? kervo::win32::to_utf8(text) : std::string(); }
}  // namespace

MX_Exception::MX_Exception(HMODULE module, int32_t code, const char16_t* where, int64_t value,
                           const char16_t* detail, const char16_t* revision)
    : m_module(module), m_code(code), m_where(copy_text(where)), m_value(value), m_detail(copy_text(detail)),
      m_revision(copy_text(revision)) {
  // Comes last because describe reads the members set above.
  m_what = kervo::plotcfg::describe(*this);
}

MX_Exception::MX_Exception(const MX_Exception& other) : std::exception(other), MX_Object(other) { copy_from(other); }

MX_Exception& MX_Exception::operator=(const MX_Exception& other) {
  // Without this test, self-assignment would free the texts it is about to copy.
  if (this != &other) {
    free_texts();
    copy_from(other);
  }
  return *this;
}

MX_Exception::~MX_Exception() { free_texts(); }

// Overwrites the pointers without freeing them, so the object must be new or have been through
// free_texts.
void MX_Exception::copy_from(const MX_Exception& other) {
  m_module = other.m_module;
  m_code = other.m_code;
  m_value = other.m_value;
  m_where = copy_text(other.m_where);
  m_detail = copy_text(other.m_detail);
  m_revision = copy_text(other.m_revision);
  m_context_count = 0;
  for (int i = 0; i < other.m_context_count && i < max_context; ++i) m_context[m_context_count++] = copy_text(other.m_context[i]);
  // The unused slots must be null because free_texts deletes all max_context of them.
  for (int i = m_context_count; i < max_context; ++i) m_context[i] = nullptr;
  m_what = other.m_what;
}

void MX_Exception::free_texts() {
  delete[] m_where;
  delete[] m_detail;
  delete[] m_revision;
  for (int i = 0; i < max_context; ++i) {
    delete[] m_context[i];
    m_context[i] = nullptr;
  }
  m_where = m_detail = m_revision = nullptr;
  m_context_count = 0;
}

int MX_Exception::get_kind() const { return 2; }
void MX_Exception::raise() const {
  throw_copy();
  throw *this;  // not reached: every class throws its own copy
}
// throw *this copies by the static type, so each class needs its own body; otherwise a handler for
// the derived class would not catch it.
void MX_Exception::throw_copy() const { throw *this; }

// Answers false and drops the text when the slots are full. A null text still takes a slot and
// shows as an empty entry.
bool MX_Exception::append_context(const char16_t* text) {
  if (m_context_count < 0 || m_context_count >= max_context) return false;
  m_context[m_context_count++] = copy_text(text);
  m_what = kervo::plotcfg::describe(*this);
  return true;
}

const char* MX_Exception::what() const noexcept { return m_what.c_str(); }

void MX_Error::throw_copy() const { throw *this; }
int MX_Severe_Error::get_kind() const { return 4; }
void MX_Severe_Error::throw_copy() const { throw *this; }

MX_Error_Handler::~MX_Error_Handler() = default;
// Keeps the text alone, so the report outlives the exception.
void MX_Error_Handler::report(const MX_Exception& e) { m_reports.push_back(kervo::plotcfg::describe(e)); }

// Code 100 with place plotcfg and detail m_cf gives "error 100 in plotcfg: m_cf"; each context
// then adds " <- " and its text, in the order appended.
std::string kervo::plotcfg::describe(const MX_Exception& e) {
  std::string text = e.get_kind() == 4 ? "severe error " : "error ";
  text += std::to_string(e.m_code);
  if (e.m_where) text += " in " + utf8(e.m_where);
  if (e.m_detail) text += ": " + utf8(e.m_detail);
  for (int i = 0; i < e.m_context_count && i < MX_Exception::max_context; ++i) text += " <- " + utf8(e.m_context[i]);
  return text;
}

void kervo::plotcfg::internal::throw_no_memory(const char16_t* what) { throw MX_Error(nullptr, 100, u"plotcfg", 0, what, nullptr); }
