#include "own_resources.h"

#include "afxwin.h"
#include "kervo_resource.h"

std::span<const char16_t* const> text_table(HMODULE module, LPCWSTR name) {
  HRSRC found = FindResourceW(module, name, RT_TEXT_TABLE);
  if (!found) return {};
  auto* table = static_cast<const RES_TEXT_TABLE*>(LockResource(LoadResource(module, found)));
  if (!table || !table->texts) return {};
  return {table->texts, table->count};
}

// The driver's own instance handle, whatever module state is active.
HMODULE own_module() { return AfxGetStaticModuleState()->m_hCurrentInstanceHandle; }

std::span<const char16_t* const> own_text_table(LPCWSTR name) { return text_table(own_module(), name); }

std::u16string own_string(UINT id) {
  const WCHAR* text = nullptr;  // the string in the resources themselves
  const int length = LoadStringW(own_module(), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
}
