/*
 * Answers the Windows resource and version calls from a RES_DIRECTORY that a module exports as a
 * symbol. String, dialog, bitmap and text table lookups take a module handle and return pointers
 * into that module's own data, so they hold only while it stays loaded. Version calls take a path
 * instead, open the file just long enough to read it, and copy the result into the caller's block.
 * That block must be sized by GetFileVersionInfoSizeW, filled by GetFileVersionInfoW and then read
 * by VerQueryValueW, in this order.
 */
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace {

// What GetFileVersionInfoW hands out: the fixed information, then the translation value.
struct Version_Block {
  // Written by GetFileVersionInfoW and checked by VerQueryValueW before it reads the other fields.
  char magic[4];
  VS_FIXEDFILEINFO fixed;
  uint32_t translation_bytes;
};

// The resource directory of a file, from the loaded module or by opening the file without starting it.
template <class F>
bool with_file_directory(LPCWSTR path, F&& use) {
  if (!path) return false;
  std::string native = kervo::win32::to_native_path(kervo::win32::view(path));
  // The running program cannot be opened by its path; its own handle serves.
  char self[PATH_MAX], file[PATH_MAX];
  bool is_self = ::realpath("/proc/self/exe", self) && ::realpath(native.c_str(), file) && std::strcmp(self, file) == 0;
  // RTLD_NOLOAD yields a handle only if the library is already loaded; the line below opens it
  // otherwise.
  void* dl = is_self ? ::dlopen(nullptr, RTLD_LAZY) : ::dlopen(native.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
  if (!dl) dl = ::dlopen(native.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!dl) return false;
  auto* dir = static_cast<const RES_DIRECTORY*>(::dlsym(dl, RESOURCE_DIRECTORY_SYMBOL));
  // use must run before dlclose, which may unmap the data, and must copy what it wants to keep.
  bool ok = dir && dir->version && use(*dir->version);
  ::dlclose(dl);
  return ok;
}

DWORD block_size(const RES_VERSION& v) { return sizeof(Version_Block) + v.translation_bytes; }
}  // namespace

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (!buffer) return 0;
  const RES_DIRECTORY* dir = kervo::win32::resource_directory(module);
  const char16_t* text = nullptr;
  // The loop does not stop at a match, so with duplicate ids the last entry wins.
  if (dir && dir->language)
    for (uint32_t i = 0; i < dir->language->string_count; ++i)
      if (dir->language->strings[i].id == id) text = dir->language->strings[i].text;
  if (!text) {
    if (size > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  std::u16string_view t(text);
  // In this case buffer is really the address of a pointer and must have room for one. The
  // returned length is needed to read the text.
  if (size == 0) {  // the caller asks for a pointer to the resource itself
    *reinterpret_cast<const WCHAR**>(buffer) = text;
    return static_cast<int>(t.size());
  }
  // One unit is kept for the terminator: 8 units into size 5 copies 4 and returns 4.
  size_t n = std::min(t.size(), static_cast<size_t>(size - 1));
  t.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle) {
  if (handle) *handle = 0;
  DWORD size = 0;
  if (!with_file_directory(path, [&](const RES_VERSION& v) {
        size = block_size(v);
        return true;
      })) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return size;
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD size, LPVOID data) {
  if (!data) return FALSE;
  bool ok = with_file_directory(path, [&](const RES_VERSION& v) {
    // A block that is too small is refused before anything is written, and reported with the same
    // error as a missing version.
    if (size < block_size(v)) return false;
    Version_Block block{};
    std::memcpy(block.magic, "KVS1", 4);
    block.fixed.dwSignature = 0xFEEF04BD;
    block.fixed.dwStrucVersion = 0x00010000;
    block.fixed.dwFileVersionMS = (DWORD(v.file_version[0]) << 16) | v.file_version[1];
    block.fixed.dwFileVersionLS = (DWORD(v.file_version[2]) << 16) | v.file_version[3];
    // The product version repeats the file version.
    block.fixed.dwProductVersionMS = block.fixed.dwFileVersionMS;
    block.fixed.dwProductVersionLS = block.fixed.dwFileVersionLS;
    block.fixed.dwFileOS = 0x40004;
    block.fixed.dwFileType = 2;
    block.translation_bytes = v.translation_bytes;
    // Filled in a local block and copied as bytes, so data needs no particular alignment for this
    // write.
    std::memcpy(data, &block, sizeof block);
    if (v.translation_bytes) std::memcpy(static_cast<char*>(data) + sizeof block, v.translation, v.translation_bytes);
    return true;
  });
  if (!ok) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return ok;
}

// The answers point into data, so they last only as long as the caller's block. The size is in
// bytes, and a sub-block other than the two below gives FALSE.
BOOL VerQueryValueW(LPCVOID data, LPCWSTR sub_block, LPVOID* buffer, UINT* size) {
  if (!data || !sub_block || !buffer) return FALSE;
  auto* block = static_cast<const Version_Block*>(data);
  if (std::memcmp(block->magic, "KVS1", 4) != 0) return FALSE;
  std::u16string_view what(sub_block);
  if (what == u"\\" || what.empty()) {
    *buffer = const_cast<VS_FIXEDFILEINFO*>(&block->fixed);
    if (size) *size = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  if (kervo::win32::to_utf8(what) == "\\VarFileInfo\\Translation" && block->translation_bytes > 0) {
    *buffer = const_cast<char*>(reinterpret_cast<const char*>(block + 1));
    if (size) *size = block->translation_bytes;
    return TRUE;
  }
  return FALSE;
}

// The handle returned is the address of the matching entry in the module's tables. Dialogs and
// bitmaps are found by number, text tables by name; a number paired with a string finds nothing.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  const RES_DIRECTORY* dir = kervo::win32::resource_directory(module);
  if (!dir || !dir->language || !name || !type) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  const RES_LANGUAGE& lang = *dir->language;
  const void* found = nullptr;
  // A small integer may be passed in place of a string pointer, so this test must come before
  // either argument is read as text.
  if (IS_INTRESOURCE(type) && IS_INTRESOURCE(name)) {
    WORD id = static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
    if (type == RT_DIALOG) {
      for (uint32_t i = 0; i < lang.dialog_count && !found; ++i)
        if (lang.dialogs[i].id == id) found = &lang.dialogs[i];
    } else if (type == RT_BITMAP) {
      for (uint32_t i = 0; i < lang.bitmap_count && !found; ++i)
        if (lang.bitmaps[i].id == id) found = &lang.bitmaps[i];
    }
  } else if (!IS_INTRESOURCE(type) && !IS_INTRESOURCE(name) && std::u16string_view(type) == RT_TEXT_TABLE) {
    std::string wanted = kervo::win32::to_utf8(name);
    for (uint32_t i = 0; i < lang.table_count && !found; ++i)
      if (wanted == lang.tables[i].name) found = &lang.tables[i];
  }
  if (!found) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return static_cast<HRSRC>(const_cast<void*>(found));
}

// Nothing needs loading or locking: both calls hand on the pointer from FindResourceW, so the
// caller ends up with the table entry itself, such as a RES_DIALOG.
HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource; }
LPVOID LockResource(HGLOBAL loaded) { return loaded; }

// Tells the kind of resource by comparing addresses with the module's entries. What is neither
// bitmap nor dialog is taken for a text table, so the handle must come from FindResourceW on this
// same module.
DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const RES_DIRECTORY* dir = kervo::win32::resource_directory(module);
  if (!dir || !dir->language || !resource) return 0;
  const RES_LANGUAGE& lang = *dir->language;
  for (uint32_t i = 0; i < lang.bitmap_count; ++i)
    if (static_cast<const void*>(&lang.bitmaps[i]) == resource) return lang.bitmaps[i].size;
  for (uint32_t i = 0; i < lang.dialog_count; ++i)
    if (static_cast<const void*>(&lang.dialogs[i]) == resource) return sizeof(RES_DIALOG);
  return sizeof(RES_TEXT_TABLE);
}
