// The open and save file dialogs, in the classic look or the newer one: the folder, its files that
// match the chosen filter, a name field and the filter list. OK checks the name as Windows does (the
// default extension, a file that must exist, the question before a file is replaced) and gives back
// the path.
#include <algorithm>
#include <filesystem>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {

// Runs the open and save dialogs modally from a template built in code. run_file_dialog checks the
// caller's structure, adds a record, picks the items for the chosen look and starts the dialog
// with file_proc; a Run on its stack, reached through DWLP_USER, carries the state between them.
// OK goes to accept, which settles the path in the Run, and after the dialog has ended
// run_file_dialog writes the results into the caller's structure. The records and last_error are
// shared by all runs without a lock, and last_error goes back to 0 at the start of each run.
std::vector<File_Dialog_Record> records;
// Stays 0 when the user cancels, which is how a caller tells a cancel from a failure, as both
// return FALSE.
DWORD last_error = 0;
// Labels and the file area.
constexpr uint16_t stc2 = 0x441, stc3 = 0x442, stc4 = 0x443, lst1 = 0x460, lst1_text = 0x461;

// Lives on run_file_dialog's stack, so the pointer the dialog holds is good only while that call
// runs. record is an index, not a pointer, because records may move its elements when it grows.
struct Run {
  OPENFILENAMEW* ofn;
  bool save;
  size_t record;
  std::u16string chosen;
  DWORD filter_index = 0;
  std::vector<std::u16string> patterns;  // of each filter entry
};

std::vector<std::u16string> filter_texts(LPCWSTR filter) {
  std::vector<std::u16string> out;
  if (!filter) return out;
  // The filter is a row of zero-terminated strings closed by an empty one, so "Text\0*.txt\0\0"
  // gives two texts; the + 1 steps over each terminator.
  for (const char16_t* p = filter; *p; p += std::char_traits<char16_t>::length(p) + 1) out.emplace_back(p);
  // Labels and patterns come in pairs, so a last label without its pattern is dropped.
  if (out.size() % 2) out.pop_back();
  return out;
}

std::u16string folder_of(const OPENFILENAMEW& ofn) { return ofn.lpstrInitialDir ? ofn.lpstrInitialDir : u""; }

bool is_absolute(std::u16string_view name) {
  return (name.size() >= 2 && name[1] == u':') || (!name.empty() && (name[0] == u'\\' || name[0] == u'/'));
}

// The index where the file name begins, after the last separator or the drive prefix: 7 for
// "C:\dir\a.txt", 2 for "C:a.txt", 0 for a bare name.
size_t name_start(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  size_t colon = path.size() >= 2 && path[1] == u':' ? 2 : 0;
  return slash == std::u16string_view::npos ? colon : std::max(slash + 1, colon);
}

// The path a typed name stands for: in the dialog's folder unless it is absolute, with the default
// extension when it has none.
std::u16string full_path(const OPENFILENAMEW& ofn, std::u16string name) {
  if (!is_absolute(name)) {
    std::u16string folder = folder_of(ofn);
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    name = folder + name;
  }
  // Only the part after the folder is searched for a dot. With the extension "txt", "v1.2\notes"
  // becomes "v1.2\notes.txt", while "notes.md" stays as it is.
  std::u16string_view file = std::u16string_view(name).substr(name_start(name));
  if (file.find(u'.') == std::u16string_view::npos && ofn.lpstrDefExt && *ofn.lpstrDefExt)
    name += u"." + std::u16string(ofn.lpstrDefExt);
  return name;
}

// The error_code form keeps a failed look-up from throwing out of the dialog procedure. A folder
// of that name counts as existing too.
bool exists(const std::u16string& path) {
  std::error_code ec;
  return std::filesystem::exists(to_native_path(path), ec);
}

// Folds ASCII letters alone: "*.TXT" takes "a.txt", but an accented letter must match exactly.
char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Compares unit by unit and recurses on the rest. A star tries each length it could swallow, none
// included, so "*.px_" takes "a.px_" once the star has swallowed "a"; a question mark takes
// exactly one unit.
bool matches(std::u16string_view pattern, std::u16string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == u'*') {
    for (size_t skip = 0; skip <= name.size(); ++skip)
      if (matches(pattern.substr(1), name.substr(skip))) return true;
    return false;
  }
  if (name.empty()) return false;
  if (pattern[0] != u'?' && fold(pattern[0]) != fold(name[0])) return false;
  return matches(pattern.substr(1), name.substr(1));
}

// The files of the folder that one filter's patterns ("*.px_;*.txt") take, a line each, sorted.
std::u16string listing(const std::u16string& folder, const std::u16string& patterns) {
  std::vector<std::u16string> names;
  std::error_code ec;
  std::string native = to_native_path(folder.empty() ? u"." : folder);
  // An error ends the loop, so a folder that cannot be opened gives an empty listing instead of an
  // exception.
  for (auto it = std::filesystem::directory_iterator(native, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::u16string name = from_utf8(it->path().filename().string());
    size_t start = 0;
    while (start <= patterns.size()) {
      size_t end = patterns.find(u';', start);
      if (end == std::u16string::npos) end = patterns.size();
      if (matches(patterns.substr(start, end - start), name)) {
        names.push_back(name);
        // One match is enough; going on would list a name twice when two patterns take it.
        break;
      }
      start = end + 1;
    }
  }
  std::sort(names.begin(), names.end());
  std::u16string out;
  for (const auto& n : names) out += n + u"\n";
  return out;
}

void show_files(HWND dialog, Run& run) {
  LRESULT index = SendDlgItemMessageW(dialog, file_type_list, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL is negative when nothing is selected, as with an empty filter, and then "*" lists
  // everything.
  std::u16string patterns = index >= 0 && size_t(index) < run.patterns.size() ? run.patterns[size_t(index)] : u"*";
  SetDlgItemTextW(dialog, lst1_text, listing(folder_of(*run.ofn), patterns).c_str());
}

// Returns true only when the dialog may close; false leaves it open for another try. The checks
// use the completed path, so typing "notes" with the default extension "txt" tests for
// "notes.txt".
bool accept(HWND dialog, Run& run) {
  WCHAR typed[MAX_PATH * 4];
  GetDlgItemTextW(dialog, file_name_edit, typed, MAX_PATH * 4);
  std::u16string name(typed);
  if (name.empty()) return false;
  std::u16string path = full_path(*run.ofn, name);
  std::u16string title = std::u16string(view(run.ofn->lpstrTitle));
  if (title.empty()) title = run.save ? u"Save As" : u"Open";
  if ((run.ofn->Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
    MessageBoxW(dialog, (path + u"\nFile not found.\nCheck the file name and try again.").c_str(), title.c_str(),
                MB_OK | MB_ICONWARNING);
    return false;
  }
  if (run.save && (run.ofn->Flags & OFN_OVERWRITEPROMPT) && exists(path)) {
    std::u16string file = path.substr(name_start(path));
    // No is the default button, and any answer but Yes goes back to the dialog with nothing
    // chosen.
    if (MessageBoxW(dialog, (file + u" already exists.\nDo you want to replace it?").c_str(), u"Confirm Save As",
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return false;
  }
  run.chosen = path;
  // The list counts from 0 and nFilterIndex from 1. With nothing selected, CB_ERR + 1 gives 0, and
  // run_file_dialog then leaves the caller's nFilterIndex alone.
  run.filter_index = static_cast<DWORD>(SendDlgItemMessageW(dialog, file_type_list, CB_GETCURSEL, 0, 0) + 1);
  return true;
}

INT_PTR file_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* run = reinterpret_cast<Run*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      run = reinterpret_cast<Run*>(lparam);
      const OPENFILENAMEW& ofn = *run->ofn;
      SetDlgItemTextW(dialog, file_name_edit, ofn.lpstrFile);
      std::vector<std::u16string> filter = filter_texts(ofn.lpstrFilter);
      // The label goes into the list and its pattern into patterns in the same step, so that the
      // list's selection can index patterns directly.
      for (size_t i = 0; i + 1 < filter.size(); i += 2) {
        SendDlgItemMessageW(dialog, file_type_list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter[i].c_str()));
        run->patterns.push_back(filter[i + 1]);
      }
      DWORD index = ofn.nFilterIndex ? ofn.nFilterIndex - 1 : 0;
      SendDlgItemMessageW(dialog, file_type_list, CB_SETCURSEL, index, 0);
      std::u16string folder = folder_of(ofn);
      SendDlgItemMessageW(dialog, file_folder_list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.c_str()));
      SendDlgItemMessageW(dialog, file_folder_list, CB_SETCURSEL, 0, 0);
      // Must follow the CB_SETCURSEL on the type list, because show_files asks that list which
      // patterns to use.
      show_files(dialog, *run);
      focus_as_dialog(GetDlgItem(dialog, file_name_edit));
      // FALSE tells the dialog manager that the focus has been set here, so it does not move it.
      return FALSE;
    }
    case WM_COMMAND:
      // The pointer is null until WM_INITDIALOG has stored it, and a command may come earlier.
      if (!run) return FALSE;
      if (LOWORD(wparam) == IDOK && HIWORD(wparam) == BN_CLICKED) {
        if (accept(dialog, *run)) EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL && HIWORD(wparam) == BN_CLICKED) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (LOWORD(wparam) == file_type_list && HIWORD(wparam) == CBN_SELCHANGE) {
        show_files(dialog, *run);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

constexpr uint32_t child = WS_CHILD | WS_VISIBLE;
constexpr uint32_t label = child | SS_LEFT;
// Adding CBS_SORT here would reorder the filter labels and break their match with Run::patterns.
constexpr uint32_t drop_list = child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr uint32_t name_field = child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr uint32_t push = child | WS_TABSTOP | BS_PUSHBUTTON;
constexpr uint32_t default_push = child | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr uint32_t white_area = child | SS_WHITERECT | WS_BORDER;

std::vector<RES_DIALOG_ITEM> classic_items(bool save, bool read_only_box) {
  // Positions and sizes are in dialog units. The listing has SS_NOPREFIX so that an ampersand in a
  // file name is shown as it is and not taken as a shortcut mark.
  std::vector<RES_DIALOG_ITEM> items = {
      {u"STATIC", save ? u"Save &in:" : u"Look &in:", stc4, 7, 8, 40, 8, label},
      {u"COMBOBOX", u"", uint16_t(file_folder_list), 50, 6, 160, 100, drop_list},
      {u"STATIC", u"", lst1, 7, 24, 266, 78, white_area},
      {u"STATIC", u"", lst1_text, 10, 27, 260, 72, label | SS_NOPREFIX},
      {u"STATIC", u"File &name:", stc3, 7, 110, 50, 8, label},
      {u"EDIT", u"", uint16_t(file_name_edit), 62, 108, 150, 12, name_field},
      {u"STATIC", save ? u"Save as &type:" : u"Files of &type:", stc2, 7, 128, 54, 8, label},
      {u"COMBOBOX", u"", uint16_t(file_type_list), 62, 126, 150, 100, drop_list},
      {u"BUTTON", save ? u"&Save" : u"&Open", IDOK, 218, 107, 55, 14, default_push},
      {u"BUTTON", u"Cancel", IDCANCEL, 218, 125, 55, 14, push},
  };
  if (read_only_box)
    items.push_back({u"BUTTON", u"Open as &read-only", uint16_t(file_read_only_box), 62, 144, 100, 10,
                     child | WS_TABSTOP | BS_AUTOCHECKBOX});
  return items;
}

// The ids 0xFFFF mark the items that file_proc has no need to find; the rest share their ids with
// the classic look, so one dialog procedure serves both.
std::vector<RES_DIALOG_ITEM> newer_items(bool save) {
  return {
      {u"COMBOBOX", u"", uint16_t(file_folder_list), 7, 7, 286, 100, drop_list},
      {u"STATIC", u"", 0xFFFF, 7, 24, 70, 110, white_area},
      {u"STATIC", u"Desktop\nDocuments\nComputer", 0xFFFF, 11, 28, 62, 40, label},
      {u"STATIC", u"", lst1, 81, 24, 212, 110, white_area},
      {u"STATIC", u"", lst1_text, 85, 28, 204, 102, label | SS_NOPREFIX},
      {u"STATIC", u"File &name:", stc3, 7, 143, 50, 8, label},
      {u"EDIT", u"", uint16_t(file_name_edit), 62, 141, 231, 12, name_field},
      {u"STATIC", save ? u"Save as &type:" : u"Files of &type:", stc2, 7, 159, 54, 8, label},
      {u"COMBOBOX", u"", uint16_t(file_type_list), 62, 157, 231, 100, drop_list},
      {u"BUTTON", save ? u"&Save" : u"&Open", IDOK, 183, 176, 53, 14, default_push},
      {u"BUTTON", u"Cancel", IDCANCEL, 240, 176, 53, 14, push},
  };
}
}  // namespace

const std::vector<File_Dialog_Record>& file_dialogs() { return records; }
void clear_file_dialogs() { records.clear(); }

BOOL run_file_dialog(LPOPENFILENAMEW ofn, bool save, bool newer_style) {
  last_error = 0;
  // The smallest size allowed leaves out a pointer and two DWORDs, the members at the end of
  // OPENFILENAMEW that its older, shorter form lacks, so callers built with that form are
  // accepted.
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEW) - sizeof(void*) - 2 * sizeof(DWORD)) {
    last_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    last_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  File_Dialog_Record record;
  record.save = save;
  record.newer_style = newer_style;
  record.owner = ofn->hwndOwner;
  record.title = view(ofn->lpstrTitle);
  record.initial_folder = folder_of(*ofn);
  record.initial_name = view(ofn->lpstrFile);
  record.default_extension = view(ofn->lpstrDefExt);
  record.filter = filter_texts(ofn->lpstrFilter);
  record.flags = ofn->Flags;
  // Added before the dialog runs, so a cancelled run is recorded as well; its answer is not filled
  // in.
  records.push_back(record);

  Run run{ofn, save, records.size() - 1, {}, 0, {}};
  std::u16string title = record.title.empty() ? (save ? u"Save As" : u"Open") : record.title;
  bool read_only_box = !save && !(ofn->Flags & OFN_HIDEREADONLY) && !newer_style;
  std::vector<RES_DIALOG_ITEM> items = newer_style ? newer_items(save) : classic_items(save, read_only_box);
  const Dialog_Font& font = default_font;
  // The template is given pointers into title and items, so both must stay alive and unchanged
  // until create_dialog returns.
  RES_DIALOG t{0, title.c_str(), 0, 0, int16_t(newer_style ? 300 : 280), int16_t(newer_style ? 197 : 164),
               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, font.face.c_str(), uint16_t(font.points),
               items.data(), uint32_t(items.size())};
  // A handle that is no longer a window counts as no owner. For a control, its top-level window
  // becomes the owner.
  HWND owner = ofn->hwndOwner && IsWindow(ofn->hwndOwner) ? top_level_of(ofn->hwndOwner) : nullptr;
  HWND dialog = create_dialog(nullptr, t, owner, file_proc, reinterpret_cast<LPARAM>(&run), 0);
  if (!dialog) {
    last_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  find_window(dialog)->kind = Dialog_Kind::file_dialog;
  if (run_modal(dialog, owner) != IDOK) return FALSE;

  const std::u16string& path = run.chosen;
  // The + 1 is for the terminator. When the buffer is too small, its first WORD receives the size
  // needed, so a path of 300 units reports 301, capped at 0xFFFF.
  if (path.size() + 1 > ofn->nMaxFile) {
    last_error = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 2) *reinterpret_cast<WORD*>(ofn->lpstrFile) = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
    return FALSE;
  }
  copy_to(path, ofn->lpstrFile, ofn->nMaxFile);
  size_t file = name_start(path);
  size_t dot = path.find_last_of(u'.');
  ofn->nFileOffset = static_cast<WORD>(file);
  // Points just past the last dot of the name: "C:\d\a.txt" gives a file offset of 5 and an
  // extension offset of 7. A dot in a folder does not count, and a name without one gives the
  // path's length, where the terminator stands.
  ofn->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= file ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) copy_to(path.substr(file), ofn->lpstrFileTitle, ofn->nMaxFileTitle);
  if (run.filter_index) ofn->nFilterIndex = run.filter_index;
  records[run.record].answer = path;
  return TRUE;
}

}  // namespace kervo::win32

using namespace kervo::win32;

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return run_file_dialog(ofn, false, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return run_file_dialog(ofn, true, false); }
DWORD CommDlgExtendedError() { return last_error; }
