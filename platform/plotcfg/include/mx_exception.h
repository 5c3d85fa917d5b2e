// The platform's exceptions and error handler.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "mx_smart_pointer.h"
#include "windows.h"

// Every text is the exception's own copy, so it outlives the module that threw it.
class PLOTCFG_API MX_Exception : public std::exception, public MX_Object {
 public:
  static constexpr int max_context = 32;

  MX_Exception(HMODULE module, int32_t code, const char16_t* where, int64_t value, const char16_t* detail,
               const char16_t* revision);
  MX_Exception(const MX_Exception& other);
  MX_Exception& operator=(const MX_Exception& other);
  ~MX_Exception() override;

  // 2 for MX_Exception and MX_Error, 4 for MX_Severe_Error.
  virtual int get_kind() const;
  // Throws a copy of this exception as its own class.
  [[noreturn]] void raise() const;
  // Appends a copy of a routine text to the context list; false (nothing kept) when the list is full.
  bool append_context(const char16_t* text);
  const char* what() const noexcept override;

  HMODULE m_module = nullptr;
  int32_t m_code = 0;
  int32_t m_context_count = 0;
  char16_t* m_where = nullptr;
  int64_t m_value = 0;
  char16_t* m_detail = nullptr;
  char16_t* m_revision = nullptr;
  char16_t* m_context[max_context] = {};

 protected:
  virtual void throw_copy() const;

 private:
  void copy_from(const MX_Exception& other);
  void free_texts();
  std::string m_what;
};

class PLOTCFG_API MX_Error : public MX_Exception {
 public:
  using MX_Exception::MX_Exception;

 protected:
  void throw_copy() const override;
};

class PLOTCFG_API MX_Severe_Error : public MX_Exception {
 public:
  using MX_Exception::MX_Exception;
  int get_kind() const override;

 protected:
  void throw_copy() const override;
};

// Told of failures that the platform reports instead of throwing; it keeps a line per report.
class PLOTCFG_API MX_Error_Handler : public MX_Object {
 public:
  ~MX_Error_Handler() override;
  virtual void report(const MX_Exception& e);
  const std::vector<std::string>& reports() const { return m_reports; }

 private:
  std::vector<std::string> m_reports;
};

namespace kervo::plotcfg {
// One readable line: kind, code, where-text, detail and the context texts.
PLOTCFG_API std::string describe(const MX_Exception& e);
}  // namespace kervo::plotcfg
