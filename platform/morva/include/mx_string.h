// The platform's wide-character string.
#pragma once
#include <string>

#include "mx_object.h"

// Holds its text by value in one std::u16string, so copies are independent; a pointer from c_str
// or a reference from str follows the object and must not be kept past its next change.
class MORVA_API MX_String : public MX_Object {
 public:
  MX_String() = default;
  // Null counts as the empty string here and in copy, because std::u16string must not be built
  // from a null pointer.
  MX_String(const char16_t* text) : m_text(text ? text : u"") {}
  MX_String(const std::u16string& text) : m_text(text) {}
  MX_String(const MX_String&) = default;
  MX_String& operator=(const MX_String&) = default;
  ~MX_String() override;

  void copy(const MX_String& other) { m_text = other.m_text; }
  void copy(const char16_t* text) { m_text = text ? text : u""; }
  void concatenate(const MX_String& other) { m_text += other.m_text; }
  // Null leaves the text as it was.
  void concatenate(const char16_t* text) {
    if (text) m_text += text;
  }
  // printf-style, as kervo::win32::vformat.
  void Format(const char16_t* pattern, ...);

  const char16_t* c_str() const { return m_text.c_str(); }
  const std::u16string& str() const { return m_text; }
  std::size_t length() const { return m_text.size(); }
  bool empty() const { return m_text.empty(); }
  friend bool operator==(const MX_String& a, const MX_String& b) { return a.m_text == b.m_text; }

 private:
  std::u16string m_text;
};
