// Windows services as the driver calls them, on this system.
// Wide text is UTF-16 in char16_t. Paths may use '\' or '/'; a drive letter maps through the drive table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#define WINAPI
#define WIN32_API __attribute__((visibility("default")))

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int64_t LONG_PTR;
typedef uint64_t UINT_PTR;
typedef int64_t LPARAM;
typedef uint64_t WPARAM;
typedef int64_t LRESULT;
typedef int64_t INT_PTR;
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef DWORD COLORREF;
typedef int errno_t;

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HWND__;
typedef HWND__* HWND;
typedef void* HANDLE;
typedef int (*FARPROC)();
struct HRSRC__;
typedef HRSRC__* HRSRC;
typedef void* HGLOBAL;

#define MAKEINTRESOURCEW(id) (reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(static_cast<WORD>(id))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<UINT_PTR>(p) >> 16) == 0)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
// Named, localised text tables (RES_TEXT_TABLE), found by name.
#define RT_TEXT_TABLE (u"TEXTTABLE")

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define MAX_PATH 260
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define CP_ACP 0
#define CP_UTF8 65001
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_DLL_INIT_FAILED 1114
#define ERROR_INVALID_PARAMETER 87

#define MB_OK 0x0
#define MB_OKCANCEL 0x1
#define MB_YESNOCANCEL 0x3
#define MB_YESNO 0x4
#define MB_ICONERROR 0x10
#define MB_ICONQUESTION 0x20
#define MB_ICONWARNING 0x30
#define MB_ICONINFORMATION 0x40
#define MB_DEFBUTTON2 0x100
#define MB_DEFBUTTON3 0x200
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

#define LOWORD(l) ((WORD)(((UINT_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((UINT_PTR)(l)) >> 16) & 0xffff))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)((WORD)(l) | ((DWORD)(WORD)(h) << 16)))
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))

typedef BOOL (*DLL_ENTRY_PROC)(HINSTANCE, DWORD, LPVOID);

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);
#define VER_PLATFORM_WIN32_NT 2

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

extern "C++" {
// Errors
WIN32_API DWORD GetLastError();
WIN32_API void SetLastError(DWORD code);

// Paths (C run time)
WIN32_API errno_t _wsplitpath_s(LPCWSTR path, WCHAR* drive, size_t drive_size, WCHAR* dir, size_t dir_size,
                                WCHAR* fname, size_t fname_size, WCHAR* ext, size_t ext_size);
WIN32_API void _wsplitpath(LPCWSTR path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext);
WIN32_API void _wmakepath(WCHAR* path, LPCWSTR drive, LPCWSTR dir, LPCWSTR fname, LPCWSTR ext);
WIN32_API errno_t _wmakepath_s(WCHAR* path, size_t size, LPCWSTR drive, LPCWSTR dir, LPCWSTR fname, LPCWSTR ext);
WIN32_API errno_t _wfopen_s(FILE** file, LPCWSTR path, LPCWSTR mode);
WIN32_API FILE* _wfopen(LPCWSTR path, LPCWSTR mode);
WIN32_API int _wremove(LPCWSTR path);
WIN32_API int lstrlenW(LPCWSTR text);
WIN32_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);

// Modules
WIN32_API HMODULE LoadLibraryW(LPCWSTR path);
WIN32_API BOOL FreeLibrary(HMODULE module);
WIN32_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
WIN32_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
WIN32_API HMODULE GetModuleHandleW(LPCWSTR name);

// Resources
WIN32_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
WIN32_API DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle);
WIN32_API BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, LPVOID data);
WIN32_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* size);
// Dialogs (RES_DIALOG) and bitmaps (RES_BITMAP) by id, text tables (RES_TEXT_TABLE) by name;
// LockResource gives the record of kervo_resource.h.
WIN32_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
WIN32_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
WIN32_API LPVOID LockResource(HGLOBAL loaded);
WIN32_API DWORD SizeofResource(HMODULE module, HRSRC resource);

// Code pages
WIN32_API UINT GetACP();
WIN32_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out, int out_size);
WIN32_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out, int out_size,
                                  LPCSTR default_char, BOOL* used_default);

// System facts
WIN32_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
WIN32_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
WIN32_API BOOL GetVersionExW(OSVERSIONINFOW* info);
WIN32_API DWORD GetTempPathW(DWORD size, LPWSTR buffer);
WIN32_API DWORD GetCurrentProcessId();
// Milliseconds since the system started, wrapping after 49.7 days.
WIN32_API DWORD GetTickCount();

// User interaction
WIN32_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
}

// Files
// A handle is only ever to a regular file: a name that is a symbolic link, a FIFO, a device or a folder
// is refused with ERROR_ACCESS_DENIED, and a handle works on the file it opened, never on the name again.
// Share modes are accepted; this system keeps no locks against other openers.
typedef int64_t LONGLONG;
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
typedef LARGE_INTEGER* PLARGE_INTEGER;
struct FILETIME {
  DWORD dwLowDateTime, dwHighDateTime;
};
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh, nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh, nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;
struct SECURITY_ATTRIBUTES;  // not supported: pass null
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;  // not supported: pass null
typedef OVERLAPPED* LPOVERLAPPED;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define FILE_SHARE_DELETE 0x4
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_TEMPORARY 0x100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define MOVEFILE_REPLACE_EXISTING 0x1
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_GEN_FAILURE 31
#define ERROR_FILE_EXISTS 80
#define ERROR_DISK_FULL 112
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206

extern "C++" {
// CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS when the file was there, else no error.
// A file created with FILE_ATTRIBUTE_TEMPORARY is removed if the host program is interrupted before
// it is moved to its own name or deleted; it is never read-only, whatever the umask, and no one but
// this user has access to it until it is moved, when it takes on the mode it keeps there.
WIN32_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                             DWORD creation, DWORD flags_and_attributes, HANDLE template_file);
// Reads until the count is done or the file ends; writes the whole count unless an error stops it.
// The bytes done are given back in either case.
WIN32_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
WIN32_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
WIN32_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method);
WIN32_API BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
WIN32_API BOOL CloseHandle(HANDLE handle);
// The volume and file index tell whether two handles reach the same file.
WIN32_API BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
// A file without write permission for its owner is read-only: it is neither replaced nor deleted.
// A move within one file system only; a name is replaced only with MOVEFILE_REPLACE_EXISTING.
WIN32_API BOOL MoveFileExW(LPCWSTR existing, LPCWSTR new_name, DWORD flags);
// Moves the replacement to the name of the replaced file, which must be there (else
// ERROR_FILE_NOT_FOUND), and is replaced as by MoveFileExW. A temporary file this program created
// takes on a regular replaced file's mode, and its owner and group as far as this user may set them
// (a set-ID bit only with its owner or group), through the handle that wrote it; it is refused
// (ERROR_ACCESS_DENIED) when another file lies at its name. Any other file moves as it is. No
// backup, no flags.
WIN32_API BOOL ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                            LPVOID reserved);
WIN32_API BOOL DeleteFileW(LPCWSTR path);
// What lies at a name, without following a link there (a link is FILE_ATTRIBUTE_REPARSE_POINT);
// INVALID_FILE_ATTRIBUTES when nothing does.
WIN32_API DWORD GetFileAttributesW(LPCWSTR path);
}

// Windows, dialogs and controls live in a header of their own.
#include "win32_windows.h"
