// Ids of the Custom Properties dialog's texts in the driver library's own string table.
#pragma once
#include "windows.h"

namespace ui_string {
inline constexpr UINT error_caption = 200;          // caption of every message box of the dialog
inline constexpr UINT definition_file_invalid = 201;
inline constexpr UINT export_before_commit = 202;
inline constexpr UINT export_folder_refused = 203;
inline constexpr UINT import_working_copy = 204;
inline constexpr UINT import_wrong_name = 205;
inline constexpr UINT import_unreadable = 206;
inline constexpr UINT import_invalid = 207;
inline constexpr UINT file_filter = 208;            // %s: the file name
inline constexpr UINT export_title = 209;
inline constexpr UINT import_title = 210;
inline constexpr UINT export_failed = 211;          // %s: the path
inline constexpr UINT import_failed = 212;          // %s: the path
inline constexpr UINT replace_prompt = 213;         // %s: the path
inline constexpr UINT kept_in_memory = 214;         // %s: the working copy's path
inline constexpr UINT working_copy_unreadable = 215;  // %s: the path
inline constexpr UINT path_too_long = 216;
}  // namespace ui_string
