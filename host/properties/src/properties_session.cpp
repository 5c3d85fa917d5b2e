#include "properties_session.h"

#include <vector>

#include "properties_options.h"
#include "win32_stand_in.h"
#include "win32_windows_stand_in.h"

namespace kervo::properties {

namespace {

namespace win = kervo::win32;

constexpr WCHAR host_class[] = u"KervoPropertiesHost";
// Posted to the host window when a top-level window is created; handled once the dialog's
// initialisation (and what it posted) is done, so the controls are shown as the user first sees them.
constexpr UINT show_window_message = WM_USER + 0x100;
constexpr WPARAM show_hops = 2;

// The session running now, for the host window's procedure.
const Session* running = nullptr;
size_t output_written = 0;
size_t reports_noted = 0;
size_t boxes_noted = 0;

// An error message box of the dialog as one line: its caption and its text.
std::string box_line(const win::Message_Box_Record& box) {
  std::string text = win::to_utf8(box.text);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return "\"" + win::to_utf8(box.caption) + "\": " + text;
}

void pass_on_script_output() {
  const std::string output = win::script_output();
  if (output.size() > output_written && running && running->write) running->write(output.substr(output_written));
  output_written = output.size();
  const std::vector<std::string> reports = win::script_reports();
  for (; reports_noted < reports.size(); ++reports_noted)
    if (running && running->note) running->note(reports[reports_noted]);
  // What the dialog said went wrong (a working copy it could not save) reaches the user too.
  const auto& boxes = win::message_boxes();
  for (; boxes_noted < boxes.size(); ++boxes_noted)
    if ((boxes[boxes_noted].style & MB_ICONMASK) == MB_ICONHAND && running && running->note)
      running->note(box_line(boxes[boxes_noted]));
}

// A failure after OK: what that OK has already written, and what not.
std::string after(bool ok) {
  return ok ? " (the dialog ended with OK: the advanced-definitions working copy is rewritten, the configuration is "
              "not saved)"
            : "";
}

LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != show_window_message) return DefWindowProcW(window, message, wparam, lparam);
  HWND shown = reinterpret_cast<HWND>(lparam);
  if (wparam > 0) {
    PostMessageW(window, message, wparam - 1, lparam);
  } else if (running && IsWindow(shown) && IsWindowVisible(shown)) {
    pass_on_script_output();
    if (running->write) running->write(win::describe_window(shown));
  }
  return 0;
}

// Session state that must not outlive a run, whatever ends it.
class Running {
 public:
  explicit Running(const Session& session) {
    running = &session;
    win::clear_script();
    output_written = reports_noted = 0;
    boxes_noted = win::message_boxes().size();
    win::set_snapshot_folder(session.snapshot_folder);
    if (session.show)
      win::set_window_observer([host = session.host](win::Window_Event event, HWND window) {
        if (event != win::Window_Event::created || window == host) return;
        auto info = win::window_info(window);
        if (info && !(info->style & WS_CHILD))
          PostMessageW(host, show_window_message, show_hops, reinterpret_cast<LPARAM>(window));
      });
  }
  ~Running() {
    win::set_window_observer({});
    win::clear_script();
    running = nullptr;
  }
};

}  // namespace

Host_Window::Host_Window() {
  static const ATOM registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = host_procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = host_class;
    return RegisterClassW(&c);
  }();
  if (!registered) throw std::runtime_error("cannot register the host window's class");
  m_window = CreateWindowExW(0, host_class, u"Vendrak", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0,
                             0, 1024, 768, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!m_window) throw std::runtime_error("cannot create the host window");
  ShowWindow(m_window, SW_SHOWNORMAL);
}

Host_Window::~Host_Window() {
  if (IsWindow(m_window)) DestroyWindow(m_window);
}

void check_script(std::string_view script) {
  for (const Script_Part& part : split_script(script)) {
    std::string error;
    const bool read = win::load_script(part.text, &error, part.first_line);
    win::clear_script();
    if (!read) throw Script_Failure(error);
  }
}

bool run_session(const Session& session) {
  check_script(session.script);
  Running run(session);
  bool ok = false;
  for (const Script_Part& part : split_script(session.script)) {
    std::string error;
    if (!win::load_script(part.text, &error, part.first_line)) throw Script_Failure(error);
    ok = session.open(session.host);
    pass_on_script_output();
    if (!win::script_error().empty()) throw Script_Failure(win::script_error() + after(ok));
    if (const size_t left = win::steps_left()) {
      const auto steps = step_lines(part.text, part.first_line);
      if (steps.empty() || left > steps.size())
        throw Script_Failure("steps were left when the dialog had ended" + after(ok));
      const auto& [line, step] = steps[steps.size() - left];
      throw Script_Failure("line " + std::to_string(line) + ": " + cut_word(step) + ": no dialog was open for this step" +
                           after(ok));
    }
    if (ok) session.keep();
  }
  return ok;
}

}  // namespace kervo::properties
