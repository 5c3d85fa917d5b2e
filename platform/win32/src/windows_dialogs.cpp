// Dialog windows: the dialog manager's default behaviour, modal runs, EndDialog.
#include "windows_internal.h"

namespace kervo::win32 {
namespace {

// The numeric range includes both of its ends.
bool result_is_the_answer(UINT message) {
  // For these a dialog procedure answers directly, not through DWLP_MSGRESULT.
  return message == WM_INITDIALOG || message == WM_COMPAREITEM || (message >= 0x0132 && message <= 0x0138);
}

// An id set with DM_SETDEFID wins over the button styles. Without one, the first child in list
// order with the BS_DEFPUSHBUTTON style is taken. Setting id 0 therefore brings this search back.
// The id goes in the low word and DC_HASDEFID in the high word, and a plain 0 means there is no
// default.
LRESULT default_id(Window& dialog) {
  if (dialog.default_id) return MAKELONG(dialog.default_id, DC_HASDEFID);
  for (HWND child : dialog.children)
    if (auto c = find_window(child); c && same_class(c->class_name, u"BUTTON") && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return MAKELONG(c->id, DC_HASDEFID);
  return 0;
}

LRESULT dialog_default(Window& dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE: {
      // The close box does what the Cancel button does, unless that button is there and disabled.
      HWND cancel = GetDlgItem(dialog.handle, IDCANCEL);
      // Nothing is closed here. The command goes back through the dialog's own procedure, which
      // has to answer IDCANCEL itself, for instance with EndDialog.
      if (!cancel || IsWindowEnabled(cancel))
        SendMessageW(dialog.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID:
      return default_id(dialog);
    case DM_SETDEFID:
      dialog.default_id = static_cast<int>(wparam);
      return TRUE;
    case WM_NEXTDLGCTL: {
      // A non-zero lparam means wparam is the window to focus. Otherwise wparam is a direction: 0
      // for the next tab stop, anything else for the previous one.
      HWND to = lparam ? reinterpret_cast<HWND>(wparam) : GetNextDlgTabItem(dialog.handle, GetFocus(), wparam != 0);
      if (to) focus_as_dialog(to);
      return 0;
    }
    default:
      return default_proc(dialog, message, wparam, lparam);
  }
}
}  // namespace

LRESULT dialog_window_proc(Window& dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (dialog.dialog_proc) {
    // Cleared before each call, so a result left by an earlier message is not returned for this
    // one. A message sent to the same dialog from inside the procedure clears it too, so the
    // procedure should set its result last.
    dialog.msg_result = 0;
    INT_PTR handled = dialog.dialog_proc(dialog.handle, message, wparam, lparam);
    // Returned even when it is 0, so these messages never reach the default behaviour.
    if (result_is_the_answer(message)) return handled;
    if (handled) return dialog.msg_result;
  }
  return dialog_default(dialog, message, wparam, lparam);
}

INT_PTR run_modal(HWND dialog, HWND owner) {
  auto w = find_window(dialog);
  if (!w) return -1;
  owner = top_level_of(owner);
  // An owner that is already disabled is left alone, and so is not enabled by mistake when this
  // dialog ends.
  bool enable_owner = owner && owner != dialog && IsWindowEnabled(owner);
  if (enable_owner) EnableWindow(owner, FALSE);
  // The procedure may have called EndDialog while the dialog was being created. Then it is never
  // shown and the loop below does not run.
  if (!w->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  MSG msg;
  while (IsWindow(dialog) && !w->ended) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) break;
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Read before DestroyWindow, since IsWindow fails afterwards. A dialog destroyed without
  // EndDialog gives -1.
  INT_PTR result = IsWindow(dialog) && w->ended ? w->result : -1;
  // The owner is enabled before the dialog goes away, so that it can take the activation back.
  if (enable_owner) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace kervo::win32

using namespace kervo::win32;

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner, DLGPROC procedure,
                                LPARAM init_param) {
  if (!dialog_template) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HWND dialog = create_dialog(instance, *dialog_template, owner, procedure, init_param, dialog_template->id);
  return dialog ? run_modal(dialog, owner) : -1;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC procedure, LPARAM init_param) {
  HRSRC found = FindResourceW(instance, template_name, RT_DIALOG);
  if (!found) return -1;
  const auto& t = *static_cast<const RES_DIALOG*>(LockResource(LoadResource(instance, found)));
  // A template found by number passes on its own id; one found by name passes 0.
  HWND dialog = create_dialog(instance, t, owner, procedure, init_param, IS_INTRESOURCE(template_name) ? t.id : 0);
  return dialog ? run_modal(dialog, owner) : -1;
}

// This only marks the dialog and stores the result. The loop in run_modal sees the mark after the
// current message has been handled, and run_modal then destroys the window.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto w = find_window(dialog);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->ended = true;
  w->result = result;
  return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto w = find_window(dialog);
  return w ? dialog_window_proc(*w, message, wparam, lparam) : 0;
}
