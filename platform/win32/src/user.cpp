/*
 * Answers message boxes and records them. MessageBoxW takes the oldest pushed answer if there is
 * one and otherwise runs the box window with a default answer; either way the text, type and
 * answer are appended to a shared list.
 */
#include <cstdio>
#include <deque>
#include <mutex>

#include "internal.h"

namespace kervo::win32 {
namespace {
std::mutex box_mutex;
std::vector<Message_Box_Record> boxes;
std::deque<int> answers;
bool echo = false;

int default_button(UINT type) {
  // A default position that the button set lacks falls back to the first button: MB_YESNO with
  // MB_DEFBUTTON3 gives IDYES.
  int which = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  switch (type & 0xF) {
    case MB_OKCANCEL: return which == 1 ? IDCANCEL : IDOK;
    case MB_YESNOCANCEL: return which == 2 ? IDCANCEL : which == 1 ? IDNO : IDYES;
    case MB_YESNO: return which == 1 ? IDNO : IDYES;
    default: return IDOK;
  }
}
}  // namespace

const std::vector<Message_Box_Record>& message_boxes() { return boxes; }
// Drops unused answers too, so push answers after clearing.
void clear_message_boxes() {
  std::lock_guard lock(box_mutex);
  boxes.clear();
  answers.clear();
}
void push_message_box_answer(int answer) {
  std::lock_guard lock(box_mutex);
  answers.push_back(answer);
}
void set_message_box_echo(bool on) { echo = on; }
}  // namespace kervo::win32

using namespace kervo::win32;

namespace kervo::win32 {
// The message box window, answered by the scripted user (windows_message_box.cpp).
int run_message_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, int default_answer);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  int answer = 0;
  bool pushed = false;
  {
    std::lock_guard lock(box_mutex);
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
      pushed = true;
    }
  }
  if (echo)
    std::fprintf(stderr, "[message box] %s: %s\n", to_utf8(view(caption)).c_str(), to_utf8(view(text)).c_str());
  // Runs without box_mutex, so answers can be pushed or another box shown meanwhile. A box opened
  // and closed inside this one is therefore recorded before it.
  if (!pushed) answer = run_message_box(owner, text, caption, type, default_button(type));
  std::lock_guard lock(box_mutex);
  boxes.push_back({std::u16string(view(text)), std::u16string(view(caption)), type, answer});
  return answer;
}
