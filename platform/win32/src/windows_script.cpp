// The scripted user: script lines read into steps, and each step done, when a modal loop finds its
// queue empty, by posting what a person's mouse and keyboard would send to the active window.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <list>
#include <optional>
#include <sstream>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {

enum class Action { click, pick, dropdown, type, settext, drag, key, focus, close, answer, file, colour, snapshot, show };

// What number holds depends on the action: an entry for pick, a position for drag, a virtual key
// for key, a button id for answer, a colour index for colour. For pick, has_number tells a choice
// by index from a choice by text.
struct Step {
  int line = 0;
  std::string source;
  Action action{};
  int id = 0;
  int number = 0;
  bool has_number = false;
  std::u16string text;
  bool has_text = false;
  std::string word;  // key names, answers, "cancel"
};

// A drag moves the mouse over several turns, so the slider paints between the moves.
struct Drag {
  Step step;
  HWND slider = nullptr;
  std::vector<POINT> points;  // the moves after the press; the last is where the button comes up
  size_t next = 0;
};

std::deque<Step> steps;
std::optional<Drag> drag;
std::string error;
std::vector<std::string> reports;
std::string output;
std::string snapshot_folder;
bool echo = false;
// Gives pushed lines their numbers in error messages; a line that could not be read is not
// counted.
int lines_pushed = 0;
std::list<std::u16string> posted_texts;  // texts handed to WM_SETTEXT stay alive until the script is cleared
// The dialog no_user_turn last asked to cancel. Finding the same one active again tells it that
// asking was not enough.
HWND last_cancelled = nullptr;

const std::pair<const char*, UINT> keys[] = {
    {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"f1", VK_F1},       {"left", VK_LEFT},     {"right", VK_RIGHT},
    {"up", VK_UP},        {"down", VK_DOWN},     {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}, {"home", VK_HOME},
    {"end", VK_END},      {"tab", VK_TAB},       {"space", VK_SPACE}};
const std::pair<const char*, int> answers[] = {{"ok", IDOK},     {"cancel", IDCANCEL}, {"yes", IDYES},
                                               {"no", IDNO},     {"abort", IDABORT},   {"retry", IDRETRY},
                                               {"ignore", IDIGNORE}};

// ---- Reading ----

struct Token {
  std::string text;
  bool quoted = false;
};

// Words and double-quoted texts ("" inside a text is one quote); '#' outside a text ends the line.
bool tokenize(const std::string& line, std::vector<Token>* out, std::string* why) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t{"", true};
      ++i;
      for (;;) {
        if (i >= line.size()) {
          *why = "a text has no closing quote";
          return false;
        }
        if (line[i] == '"') {
          // Two quotes in a row stand for one and the text goes on: "say ""hi""" reads as say
          // "hi".
          if (i + 1 < line.size() && line[i + 1] == '"') {
            t.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += line[i++];
      }
      out->push_back(t);
    } else {
      // A word also ends at a quote or a '#', so click 5#ok reads as click and 5.
      size_t end = line.find_first_of(" \t\r#\"", i);
      if (end == std::string::npos) end = line.size();
      out->push_back({line.substr(i, end - i), false});
      i = end;
    }
  }
  return true;
}

// Base 0 takes decimal, 0x hexadecimal and leading-zero octal: 0x10 is 16 and 010 is 8. Trailing
// characters, as in 12px, are refused, and so are numbers outside 32 bits; the exceptions of stoll
// end as nullopt too.
std::optional<int> integer(const Token& t) {
  if (t.quoted || t.text.empty()) return std::nullopt;
  try {
    size_t used = 0;
    long long v = std::stoll(t.text, &used, 0);
    if (used != t.text.size() || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<int>(v);
  } catch (...) {
    return std::nullopt;
  }
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One line into a step; nullopt with no error for a line with nothing to do.
// A word of the script as an error line quotes it: its start, with "..." when it was longer.
std::string cut(const std::string& word) {
  constexpr size_t shown = 40;
  return word.size() <= shown ? word : word.substr(0, shown) + "...";
}

// An empty result has two meanings, told apart by why: left empty, the line was blank or a
// comment; filled in, it is an error. A refusal must therefore set why, or read_script would pass
// over the line in silence.
std::optional<Step> read_step(const std::string& raw, int line, std::string* why) {
  std::vector<Token> t;
  if (!tokenize(raw, &t, why)) return std::nullopt;
  if (t.empty()) return std::nullopt;
  Step s;
  s.line = line;
  std::string source = raw;
  while (!source.empty() && (source.back() == ' ' || source.back() == '\r' || source.back() == '\t'))
    source.pop_back();
  size_t first = source.find_first_not_of(" \t");
  s.source = first == std::string::npos ? source : source.substr(first);
  const std::string name = lower(t[0].text);
  size_t args = t.size() - 1;
  auto fail = [&](const std::string& message) {
    *why = message;
    return std::nullopt;
  };
  auto want_id = [&]() -> bool {
    if (args < 1) return false;
    auto id = integer(t[1]);
    // Control ids are 16 bits, since WM_COMMAND carries them in the low word of wparam.
    if (!id || *id < 0 || *id > 0xFFFF) return false;
    s.id = *id;
    return true;
  };
  auto want_text = [&](size_t at) -> bool {
    if (t.size() <= at || !t[at].quoted) return false;
    s.text = from_utf8(t[at].text);
    s.has_text = true;
    return true;
  };
  if (t[0].quoted) return fail("a step starts with its name, not a text");
  if (name == "click" || name == "dropdown" || name == "focus") {
    s.action = name == "click" ? Action::click : name == "dropdown" ? Action::dropdown : Action::focus;
    if (args != 1 || !want_id()) return fail(name + " needs a control id");
  } else if (name == "pick") {
    s.action = Action::pick;
    if (args != 2 || !want_id()) return fail("pick needs a control id and an entry (an index or a text)");
    // integer refuses quoted tokens, so pick 7 "3" looks for an entry called 3 and pick 7 3 takes
    // the entry at index 3.
    if (auto n = integer(t[2])) {
      s.number = *n;
      s.has_number = true;
    } else if (!want_text(2)) {
      return fail("pick needs an entry index or a text in quotes");
    }
  } else if (name == "type" || name == "settext") {
    s.action = name == "type" ? Action::type : Action::settext;
    if (args != 2 || !want_id() || !want_text(2)) return fail(name + " needs a control id and a text in quotes");
  } else if (name == "drag") {
    s.action = Action::drag;
    std::optional<int> to = args == 2 ? integer(t[2]) : std::nullopt;
    if (!want_id() || !to) return fail("drag needs a control id and a position");
    s.number = *to;
    s.has_number = true;
  } else if (name == "key") {
    s.action = Action::key;
    if (args != 1 || t[1].quoted) return fail("key needs a key name");
    s.word = lower(t[1].text);
    auto it = std::find_if(std::begin(keys), std::end(keys), [&](auto& k) { return s.word == k.first; });
    if (it == std::end(keys)) return fail("no key is called '" + cut(t[1].text) + "'");
    s.number = static_cast<int>(it->second);
  } else if (name == "close" || name == "show") {
    s.action = name == "close" ? Action::close : Action::show;
    if (args != 0) return fail(name + " takes nothing after it");
  } else if (name == "answer") {
    s.action = Action::answer;
    if (args != 1 || t[1].quoted) return fail("answer needs ok, cancel, yes or no");
    s.word = lower(t[1].text);
    auto it = std::find_if(std::begin(answers), std::end(answers), [&](auto& a) { return s.word == a.first; });
    if (it == std::end(answers)) return fail("a message box has no button '" + cut(t[1].text) + "'");
    s.number = it->second;
  } else if (name == "file") {
    s.action = Action::file;
    if (args != 1) return fail("file needs a path in quotes or cancel");
    // Quotes decide: "cancel" in quotes is a file of that name, the bare word presses Cancel.
    if (!want_text(1)) {
      if (lower(t[1].text) != "cancel") return fail("file needs a path in quotes or cancel");
      s.word = "cancel";
    }
  } else if (name == "colour") {
    s.action = Action::colour;
    std::optional<int> n = args == 1 ? integer(t[1]) : std::nullopt;
    if (n) {
      s.number = *n;
      s.has_number = true;
    } else if (args == 1 && !t[1].quoted && lower(t[1].text) == "cancel") {
      s.word = "cancel";
    } else {
      return fail("colour needs an index or cancel");
    }
  } else if (name == "snapshot") {
    s.action = Action::snapshot;
    if (args != 1 || !want_text(1)) return fail("snapshot needs a file name in quotes");
  } else {
    return fail("there is no step '" + cut(t[0].text) + "'");
  }
  return s;
}

// The steps read before a bad line stay in out. The callers therefore read into a queue of their
// own and pass it on after success. Blank and comment lines count, so the numbers in errors match
// the script.
bool read_script(std::string_view text, int first_line, std::deque<Step>* out, std::string* why) {
  std::istringstream in{std::string(text)};
  std::string raw;
  int line = first_line;
  while (std::getline(in, raw)) {
    std::string reason;
    std::optional<Step> s = read_step(raw, line, &reason);
    if (s)
      out->push_back(*s);
    else if (!reason.empty()) {
      if (why) *why = "line " + std::to_string(line) + ": " + reason;
      return false;
    }
    ++line;
  }
  return true;
}

// ---- Doing ----

void say(const std::string& line) {
  reports.push_back(line);
  if (echo) std::fprintf(stderr, "[script] %s\n", line.c_str());
}

std::string caption_of(HWND window) {
  auto w = find_window(window);
  return w ? "\"" + to_utf8(w->text) + "\"" : "a window";
}

// Ends the script at the failing step: what was still to do is dropped, since it would meet
// windows in a state the script did not expect. The error stays readable through script_error.
void fail(const Step& s, const std::string& why) {
  error = "line " + std::to_string(s.line) + ": " + s.source + ": " + why;
  steps.clear();
  drag.reset();
  if (echo) std::fprintf(stderr, "[script] %s\n", error.c_str());
}

LPARAM centre_of(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return MAKELPARAM(r.right / 2, r.bottom / 2);
}

// Posted, not sent: the click is handled when the message loop fetches it. Sent, it would run
// inside the step, and a modal box opened by it would hold the step up until closed.
void post_click(HWND control) {
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, centre_of(control));
  PostMessageW(control, WM_LBUTTONUP, 0, centre_of(control));
}

LPARAM posted_text(const std::u16string& text) {
  // A list keeps its strings in place as it grows, so pointers already handed out with posted
  // messages stay good.
  posted_texts.push_back(text);
  return reinterpret_cast<LPARAM>(posted_texts.back().c_str());
}

std::string describe(HWND top);

// The control a step names, in the active window, if the user can reach it.
HWND control(HWND top, int id, std::string* why) {
  // Looks at direct children and lets the first with the id decide; a hidden or disabled one gives
  // a reason instead of a search for another.
  auto t = find_window(top);
  for (HWND child : t ? t->children : std::vector<HWND>{})
    if (auto c = find_window(child); c && c->id == id) {
      if (!IsWindowVisible(child))
        *why = "control " + std::to_string(id) + " is hidden";
      else if (!IsWindowEnabled(child))
        *why = "control " + std::to_string(id) + " is disabled";
      else
        return child;
      return nullptr;
    }
  *why = "there is no control " + std::to_string(id) + " in " + caption_of(top);
  return nullptr;
}

bool of_class(HWND window, std::u16string_view name) {
  auto w = find_window(window);
  return w && same_class(w->class_name, name);
}

Dialog_Kind kind_of(HWND window) {
  auto w = find_window(window);
  return w ? w->kind : Dialog_Kind::plain;
}

// Returns why the drag cannot be done, or nullopt once the press has been posted and the moves
// have been laid out for continue_drag.
std::optional<std::string> drag_slider(const Step& s, HWND slider) {
  auto w = find_window(slider);
  const Trackbar_State& t = w->trackbar;
  int low = std::min(t.min, t.max), high = std::max(t.min, t.max);
  if (s.number < low || s.number > high)
    return "position " + std::to_string(s.number) + " is outside the range " + std::to_string(low) + " to " +
           std::to_string(high) + " of slider " + std::to_string(s.id);
  int to_x = trackbar_x_of(*w, s.number);
  // The pixel is turned back into a position as a check. With more positions than pixels several
  // share a pixel, and the mouse can reach just one of them.
  if (trackbar_position_at(*w, to_x) != s.number)
    return "slider " + std::to_string(s.id) + " is too narrow for the mouse to set position " +
           std::to_string(s.number);
  Trackbar_Geometry g = trackbar_geometry(*w);
  bool upright = (w->style & TBS_VERT) != 0;
  int across = upright ? (g.thumb.left + g.thumb.right) / 2 : (g.thumb.top + g.thumb.bottom) / 2;
  int from_x = trackbar_x_of(*w, t.pos);
  auto at = [&](int along) { return upright ? POINT{across, along} : POINT{along, across}; };
  POINT press = at(from_x);
  Drag d{s, slider, {}, 0};
  int moves = std::clamp(std::abs(to_x - from_x), 1, 4);
  // Ends exactly on the target, with four moves at most: from 20 to 30 the points are 22, 25, 27
  // and 30. A thumb already there gets one move on the spot.
  for (int i = 1; i <= moves; ++i) d.points.push_back(at(from_x + (to_x - from_x) * i / moves));
  PostMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
  drag = d;
  return std::nullopt;
}

void continue_drag() {
  Drag& d = *drag;
  if (!IsWindow(d.slider)) return fail(d.step, "the slider went away during the drag");
  POINT p = d.points[d.next++];
  if (d.next < d.points.size()) {
    PostMessageW(d.slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  } else {
    // The button comes up at the point of the last move, in the same turn. With drag reset, the
    // next turn takes the following step.
    PostMessageW(d.slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageW(d.slider, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    drag.reset();
  }
}

// Does one step in the active window and returns why it could not, or nullopt. The window is
// looked up anew at each step, since the one before may have opened or closed a dialog.
std::optional<std::string> take(const Step& s) {
  HWND top = GetActiveWindow();
  if (!top || !IsWindowVisible(top)) return std::string("no window is active");
  std::string why;
  switch (s.action) {
    case Action::click: {
      HWND c = control(top, s.id, &why);
      if (!c) return why;
      auto w = find_window(c);
      // A group box is of class BUTTON too but is nothing to press, so the style type is checked
      // as well.
      if (!same_class(w->class_name, u"BUTTON") || (w->style & BS_TYPEMASK) == BS_GROUPBOX)
        return "control " + std::to_string(s.id) + " is not a button";
      post_click(c);
      return std::nullopt;
    }
    case Action::pick:
    case Action::dropdown: {
      HWND c = control(top, s.id, &why);
      if (!c) return why;
      if (!of_class(c, u"COMBOBOX")) return "control " + std::to_string(s.id) + " is not a list";
      auto w = find_window(c);
      int index = 0;
      if (s.action == Action::pick) {
        int n = static_cast<int>(w->combo.items.size());
        if (s.has_number) {
          if (s.number < 0 || s.number >= n)
            return "list " + std::to_string(s.id) + " has no entry " + std::to_string(s.number) + " (it has " +
                   std::to_string(n) + ")";
          index = s.number;
        } else {
          auto it = std::find_if(w->combo.items.begin(), w->combo.items.end(),
                                 [&](const Combo_Item& i) { return i.text == s.text; });
          if (it == w->combo.items.end())
            return "there is no entry \"" + to_utf8(s.text) + "\" in list " + std::to_string(s.id);
          index = static_cast<int>(it - w->combo.items.begin());
        }
      }
      // A press on the list comes first, as from a person; then user_pick carries the entry's
      // index, or user_close_up follows for dropdown, which picks nothing.
      PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, centre_of(c));
      if (s.action == Action::pick)
        PostMessageW(c, user_pick, static_cast<WPARAM>(index), 0);
      else
        PostMessageW(c, user_close_up, 0, 0);
      return std::nullopt;
    }
    case Action::type:
    case Action::settext: {
      HWND c = control(top, s.id, &why);
      if (!c) return why;
      if (!of_class(c, u"EDIT")) return "control " + std::to_string(s.id) + " is not an edit field";
      if (s.action == Action::settext) {
        PostMessageW(c, WM_SETTEXT, 0, posted_text(s.text));
        return std::nullopt;
      }
      // A field that has the focus already is not focused again. The text goes one UTF-16 unit per
      // message, so a character outside the basic plane takes two.
      if (GetFocus() != c) PostMessageW(c, user_focus, 0, 0);
      for (char16_t ch : s.text) PostMessageW(c, WM_CHAR, ch, 1);
      return std::nullopt;
    }
    case Action::drag: {
      HWND c = control(top, s.id, &why);
      if (!c) return why;
      if (!of_class(c, TRACKBAR_CLASSW)) return "control " + std::to_string(s.id) + " is not a slider";
      return drag_slider(s, c);
    }
    case Action::focus: {
      HWND c = control(top, s.id, &why);
      if (!c) return why;
      PostMessageW(c, user_focus, 0, 0);
      return std::nullopt;
    }
    case Action::key: {
      HWND to = GetFocus();
      // Keys go to the focused control, but when the focus lies outside the active window, or
      // nowhere, the window itself gets them.
      if (!to || (to != top && !IsChild(top, to))) to = top;
      PostMessageW(to, WM_KEYDOWN, static_cast<WPARAM>(s.number), 1);
      PostMessageW(to, WM_KEYUP, static_cast<WPARAM>(s.number), 0xC0000001);
      return std::nullopt;
    }
    case Action::close:
      if (!(GetWindowLongPtrW(top, GWL_STYLE) & WS_SYSMENU)) return caption_of(top) + " has no close box";
      PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      return std::nullopt;
    case Action::answer: {
      if (kind_of(top) != Dialog_Kind::message_box) return "no message box is open (" + caption_of(top) + " is active)";
      // run_message_box gives its buttons the answers as ids, so the answer finds its button
      // directly.
      HWND button = GetDlgItem(top, s.number);
      if (!button) return "the message box has no " + s.word + " button";
      post_click(button);
      return std::nullopt;
    }
    case Action::file: {
      if (kind_of(top) != Dialog_Kind::file_dialog) return "no file dialog is open (" + caption_of(top) + " is active)";
      if (s.word == "cancel") {
        post_click(GetDlgItem(top, IDCANCEL));
        return std::nullopt;
      }
      // The name is posted ahead of the click on OK, and the queue keeps that order, so the dialog
      // has it when OK is handled.
      PostMessageW(GetDlgItem(top, file_name_edit), WM_SETTEXT, 0, posted_text(s.text));
      post_click(GetDlgItem(top, IDOK));
      return std::nullopt;
    }
    case Action::colour: {
      UINT pick = RegisterWindowMessageW(colour_pick_message);
      // Sent, because the answer is needed now: the number of colours on offer. Zero or less is
      // taken to mean that the active window does not know the message, so no colour dialog is
      // open.
      LRESULT count = SendMessageW(top, pick, static_cast<WPARAM>(-1), 0);
      if (count <= 0) return "no colour dialog is open (" + caption_of(top) + " is active)";
      if (s.word == "cancel") {
        HWND cancel = GetDlgItem(top, IDCANCEL);
        if (!cancel) return "the colour dialog has no Cancel button";
        post_click(cancel);
        return std::nullopt;
      }
      if (s.number < 0 || s.number >= count)
        return "colour " + std::to_string(s.number) + " is not among the " + std::to_string(count) + " shown";
      HWND ok = GetDlgItem(top, IDOK);
      if (!ok) return "the colour dialog has no OK button";
      // Sent at once, so the colour is passed on before the posted click on OK is handled.
      SendMessageW(top, pick, static_cast<WPARAM>(s.number), 0);
      post_click(ok);
      return std::nullopt;
    }
    case Action::snapshot: {
      std::string name = to_utf8(s.text);
      std::string path = name.starts_with('/') || snapshot_folder.empty() ? name : snapshot_folder + "/" + name;
      Window_Picture picture = draw_window(top);
      // Problems in the drawing are reported and the picture is still written; a failed write is
      // what ends the script.
      for (const std::string& problem : picture.problems) say("snapshot " + name + ": " + problem);
      if (!write_png(picture, path, &why)) return why;
      return std::nullopt;
    }
    case Action::show: {
      std::string text = describe(top);
      output += text;
      if (echo) std::fputs(text.c_str(), stdout);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string quoted(const std::u16string& text) {
  std::string out = "\"";
  // A quote is doubled, as tokenize reads it, and a line break becomes a backslash and an n, so
  // that a control keeps to one line. Going byte by byte works because the bytes of a longer UTF-8
  // character never equal these two.
  for (char c : to_utf8(text)) {
    if (c == '"') out += '"';
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + "\"";
}

// The active window and its controls, a line each.
std::string describe(HWND top) {
  // The window must exist: describe_window looks first, and take has found its window active and
  // visible.
  auto t = find_window(top);
  std::ostringstream out;
  out << "window " << quoted(t->text);
  if (t->template_id) out << " template " << t->template_id;
  out << "\n";
  for (HWND child : t->children) {
    auto c = find_window(child);
    if (!c) continue;
    out << "  " << c->id << " " << to_utf8(c->class_name);
    if (same_class(c->class_name, u"COMBOBOX")) {
      out << " selection " << c->combo.selection << " entries [";
      for (size_t i = 0; i < c->combo.items.size(); ++i) out << (i ? ", " : "") << quoted(c->combo.items[i].text);
      out << "]";
    } else {
      out << " " << quoted(c->text);
    }
    if (same_class(c->class_name, u"BUTTON") && (c->style & BS_TYPEMASK) != BS_GROUPBOX && !is_push_button(*c))
      out << " check " << c->check;
    if (same_class(c->class_name, TRACKBAR_CLASSW))
      out << " position " << c->trackbar.pos << " range " << c->trackbar.min << " to " << c->trackbar.max;
    if (!(c->style & WS_VISIBLE)) out << " hidden";
    if (c->style & WS_DISABLED) out << " disabled";
    if (GetFocus() == child) out << " focus";
    out << "\n";
  }
  return out.str();
}
}  // namespace

// Does one piece of work and returns true, failed steps included, so that GetMessageW looks at its
// queue again. False means the script has nothing left. A drag under way goes before the next
// step.
bool script_turn() {
  if (drag) {
    continue_drag();
    return true;
  }
  if (steps.empty()) return false;
  Step s = steps.front();
  steps.pop_front();
  // A new step counts as the user acting again, so a dialog cancelled earlier gets a fresh chance
  // to close.
  last_cancelled = nullptr;
  if (auto why = take(s)) fail(s, *why);
  return true;
}

// Acts for a user who has no steps left: a message box gets its default button, another window is
// asked to cancel and, if it is active again next time, destroyed. False means there is no window
// to act on.
bool no_user_turn() {
  HWND top = GetActiveWindow();
  if (!top || !IsWindowVisible(top)) {
    top = nullptr;
    // The last visible and enabled window in the list wins, as the loop does not stop at a match.
    for (HWND w : top_level_windows())
      if (IsWindowVisible(w) && IsWindowEnabled(w)) top = w;
    if (!top) return false;
    set_active(top);
  }
  std::string what = caption_of(top);
  if (kind_of(top) == Dialog_Kind::message_box) {
    LRESULT def = SendMessageW(top, DM_GETDEFID, 0, 0);
    // Without a default id, or with one that has no button, OK is tried; a box with neither is
    // cancelled like the other dialogs below.
    HWND button = GetDlgItem(top, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
    if (!button) button = GetDlgItem(top, IDOK);
    if (button) {
      WCHAR label[64] = {};
      GetWindowTextW(button, label, 64);
      std::u16string shown;
      for (char16_t c : std::u16string_view(label))
        if (c != u'&') shown += c;
      say("message box " + what + ": no step left, answered " + to_utf8(shown));
      post_click(button);
      return true;
    }
  }
  if (top == last_cancelled) {
    say(what + " did not close when cancelled: destroyed");
    last_cancelled = nullptr;
    DestroyWindow(top);
    return true;
  }
  last_cancelled = top;
  say((kind_of(top) == Dialog_Kind::file_dialog ? "file dialog " : "dialog ") + what + ": no step left, cancelled");
  PostMessageW(top, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(top, IDCANCEL)));
  return true;
}

bool load_script(std::string_view text, std::string* why, int first_line) {
  // Read apart first, so a script with an error leaves the present one as it was. Reports, output
  // and posted texts are kept over a load; clear_script drops them.
  std::deque<Step> read;
  if (!read_script(text, first_line, &read, why)) return false;
  steps = std::move(read);
  drag.reset();
  error.clear();
  lines_pushed = 0;
  return true;
}

bool load_script_file(const std::string& path, std::string* why) {
  // Binary leaves the bytes alone; tokenize passes over a carriage return at a line's end.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why) *why = "cannot read the script " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return load_script(text.str(), why);
}

bool push_step(std::string_view line, std::string* why) {
  std::deque<Step> read;
  if (!read_script(line, lines_pushed + 1, &read, why)) return false;
  ++lines_pushed;
  for (Step& s : read) steps.push_back(s);
  return true;
}

void clear_script() {
  steps.clear();
  drag.reset();
  error.clear();
  reports.clear();
  output.clear();
  // Frees the strings that posted WM_SETTEXT messages point to, so those messages must have been
  // handled by now.
  posted_texts.clear();
  lines_pushed = 0;
  last_cancelled = nullptr;
}

// A drag under way has left the queue but is not finished, so it counts as one.
size_t steps_left() { return steps.size() + (drag ? 1 : 0); }
std::string script_error() { return error; }
std::vector<std::string> script_reports() { return reports; }
std::string script_output() { return output; }
std::string describe_window(HWND window) { return find_window(window) ? describe(window) : std::string(); }
void set_snapshot_folder(const std::string& folder) { snapshot_folder = folder; }
void set_script_echo(bool on) { echo = on; }

}  // namespace kervo::win32
