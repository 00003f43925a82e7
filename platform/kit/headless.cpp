// The headless backend: an event script in, a transcript out.
#include "platform/kit/headless.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>

#include "platform/kit/backend.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/text/line_text.h"

namespace kit {

namespace {

std::vector<std::string>& Lines() {
  static std::vector<std::string> t;
  return t;
}

struct Script_State {
  std::deque<std::string> lines;
  int buttons_held = 0;   // Mouse_Left | Mouse_Middle | Mouse_Right of the scripted pointer
  std::function<void(const std::string&, const std::string&)> hook;
  std::function<bool(const std::string&)> line_hook;
  // The folder the script was given in: the working folder of the command that started the
  // program, before the program went to a folder of its own (a remembered one).
  std::string folder;
};
Script_State& Script() {
  static Script_State s;
  return s;
}

// Words of a line; rest_from(k) gives the raw text after the k-th word. A word in double
// quotes ("File > Open") is one word, without its quotes, and marked as quoted: a control
// named by its caption.
struct Words {
  std::vector<std::string> w;
  std::vector<bool> quoted;
  std::vector<std::size_t> end;   // position after each word
  std::string line;
  explicit Words(const std::string& l) : line(l) {
    std::size_t i = 0;
    while (i < l.size()) {
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
      if (i >= l.size()) break;
      std::size_t j = i;
      if (l[i] == '"') {
        j = l.find('"', i + 1);
        if (j == std::string::npos) j = l.size();
        w.push_back(l.substr(i + 1, j - i - 1));
        quoted.push_back(true);
        if (j < l.size()) ++j;
      } else {
        while (j < l.size() && l[j] != ' ' && l[j] != '\t') ++j;
        w.push_back(l.substr(i, j - i));
        quoted.push_back(false);
      }
      end.push_back(j);
      i = j;
    }
  }
  std::string Rest(std::size_t k) const {   // text after word k-1 (k words skipped)
    if (k == 0) return line;
    if (k > end.size()) return {};
    std::size_t p = end[k - 1];
    if (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    std::string r = line.substr(p);
    while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.pop_back();
    return r;
  }
  std::size_t size() const { return w.size(); }
  const std::string& operator[](std::size_t k) const { return w[k]; }
};

bool To_Int(const std::string& s, int& v) { return Parse_Integer(s, v); }
bool To_Real(const std::string& s, double& v) { return Parse_Real(s, v); }

// The next meaningful script line (comments and blanks dropped), without consuming it.
const std::string* Peek_Line() {
  auto& q = Script().lines;
  while (!q.empty()) {
    std::string t = ftext::Trimmed_Both_Tabs_Cr(q.front());
    if (t.empty() || t[0] == '#') {
      q.pop_front();
      continue;
    }
    q.front() = t;
    return &q.front();
  }
  return nullptr;
}
std::string Take_Line() {
  std::string l = *Peek_Line();
  Script().lines.pop_front();
  Note("<- " + l);
  return l;
}
std::string First_Word(const std::string& l) {
  std::size_t e = l.find_first_of(" \t");
  return e == std::string::npos ? l : l.substr(0, e);
}
bool Is_Answer(const std::string& w) {
  return w == "box" || w == "file" || w == "files" || w == "dir" || w == "colour" || w == "color" || w == "edit";
}
// The second word of a line ("type" of "edit type ...").
std::string Second_Word(const std::string& l) {
  const std::size_t a = l.find_first_not_of(" \t", l.find_first_of(" \t"));
  if (a == std::string::npos || l.find_first_of(" \t") == std::string::npos) return {};
  const std::size_t e = l.find_first_of(" \t", a);
  return l.substr(a, e == std::string::npos ? std::string::npos : e - a);
}
// "edit type TEXT" and "edit save" are the user's actions in a text window; "edit close" is
// the answer that ends a modal one.
bool Is_Text_Window_Action(const std::string& l) {
  if (First_Word(l) != "edit") return false;
  const std::string w = Second_Word(l);
  return w == "type" || w == "save";
}
// What "edit type TEXT" types: the rest of the line (without the quotes around it), with
// \n for a new line and \\ for a backslash.
std::string Typed_Text(const std::string& l) {
  std::size_t a = l.find("type");
  a = a == std::string::npos ? l.size() : a + 4;
  while (a < l.size() && (l[a] == ' ' || l[a] == '\t')) ++a;
  std::string t = l.substr(a);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == 'n' || t[i + 1] == '\\')) {
      out += t[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}
// The user types at the end of the text of window win.
bool Type_Into_Editor(int win, const std::string& line, std::string& fault) {
  if (win < 0 || !Editor_Exists(win)) {
    fault = "no text window is open";
    return false;
  }
  if (Editor_Flags(win) & Edit_Read_Only) {
    fault = "the text of window " + std::to_string(win) + " is read-only";
    return false;
  }
  const std::string text = Typed_Text(line);
  User_Set_Editor(win, Editor_Text(win) + text);
  Current_Backend().Editor_Changed(win);
  Note("edit " + std::to_string(win) + " typed " + Quote(text));
  return true;
}

// ---- controls named by their captions
// A caption as the user reads it: without the '&' of its access key, the text after a tab
// (a shortcut), a closing "..." or ':', the case and runs of blanks.
std::string Plain_Caption(std::string_view c) {
  if (const std::size_t t = c.find('\t'); t != std::string_view::npos) c = c.substr(0, t);
  std::string s;
  for (std::size_t i = 0; i < c.size(); ++i) {
    char ch = c[i];
    if (ch == '&') {
      if (i + 1 < c.size() && c[i + 1] == '&') ++i;
      else continue;
    }
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      if (!s.empty() && s.back() != ' ') s += ' ';
      continue;
    }
    s += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0) s.resize(s.size() - 3);
  while (!s.empty() && (s.back() == ':' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string Id_List(const std::vector<int>& ids) {
  std::string t;
  for (int id : ids) t += (t.empty() ? "" : ", ") + std::to_string(id);
  return t;
}

// The parts of a menu path "File > Save as", each plain.
std::vector<std::string> Menu_Path(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t a = 0;
  for (;;) {
    const std::size_t b = name.find('>', a);
    parts.push_back(Plain_Caption(name.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a)));
    if (b == std::string_view::npos) break;
    a = b + 1;
  }
  return parts;
}

// The command of a menu (a path whose last parts are the item and the popups above it) or
// of a tool-bar button (by its tip), in window win when it has it, else in any open window.
bool Menu_Command_Named(std::string_view name, int win, int& id, std::string& fault) {
  const std::vector<std::string> path = Menu_Path(name);
  auto in_window = [&](int w) {
    std::vector<int> ids;
    const std::vector<Menu_Row> rows = Menu_Rows(w);
    std::vector<std::string> above;   // the plain captions of the popups above row i
    for (const Menu_Row& r : rows) {
      above.resize(static_cast<std::size_t>(std::max(0, r.level)));
      if (r.kind == Item_Popup) {
        above.push_back(Plain_Caption(r.caption));
        continue;
      }
      if (r.kind != Item_Command || Plain_Caption(r.caption) != path.back()) continue;
      bool match = path.size() - 1 <= above.size();
      for (std::size_t k = 0; match && k + 1 < path.size(); ++k)
        match = above[above.size() - (path.size() - 1) + k] == path[k];
      if (match && std::find(ids.begin(), ids.end(), r.id) == ids.end()) ids.push_back(r.id);
    }
    if (ids.empty() && path.size() == 1)
      for (const Toolbar_Bar& bar : Toolbar_Bars(w))
        for (const Toolbar_Button& b : bar.buttons)
          if (b.id != 0 && Plain_Caption(b.tip) == path.back() && std::find(ids.begin(), ids.end(), b.id) == ids.end())
            ids.push_back(b.id);
    return ids;
  };
  std::vector<int> ids = Window_Exists(win) ? in_window(win) : std::vector<int>{};
  if (ids.empty())
    for (int w : Open_Windows())
      for (int i : in_window(w))
        if (std::find(ids.begin(), ids.end(), i) == ids.end()) ids.push_back(i);
  if (ids.size() == 1) {
    id = ids.front();
    return true;
  }
  fault = ids.empty() ? "no menu item or tool-bar button \"" + std::string(name) + "\" in the open windows"
                      : "\"" + std::string(name) + "\" names several menu items (" + Id_List(ids) +
                            "): give the popups above it too, \"Popup > Item\"";
  return false;
}

// A loaded dialog by its title (one shown first, when several have it).
bool Dialog_Named(std::string_view name, int& id, std::string& fault) {
  const std::string plain = Plain_Caption(name);
  std::vector<int> all, shown;
  for (int d : Loaded_Dialogs()) {
    std::string title = Dialog_Title(d);
    if (title.empty())
      if (const Dialog_Resource* r = Find_Dialog_Resource(d)) title = r->caption;
    if (Plain_Caption(title) != plain) continue;
    all.push_back(d);
    if (Dialog_Shown(d)) shown.push_back(d);
  }
  const std::vector<int>& ids = shown.size() == 1 ? shown : all;
  if (ids.size() == 1) {
    id = ids.front();
    return true;
  }
  fault = ids.empty() ? "no loaded dialog \"" + std::string(name) + "\""
                      : "\"" + std::string(name) + "\" is the title of several dialogs (" + Id_List(ids) + ")";
  return false;
}

// A field of a dialog by its caption: a button, check box, radio button or group box by its
// own text; an edit, list, grid or other field by the label written just before it.
bool Field_Named(int dialog, std::string_view name, int& id, std::string& fault) {
  const std::string plain = Plain_Caption(name);
  const std::vector<int> fields = Dialog_Field_Ids(dialog);
  std::vector<int> own, labelled;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Field_View v;
    if (!Field_Query(dialog, fields[i], v) || Plain_Caption(v.text) != plain) continue;
    if (v.kind == Ctl_Push_Button || v.kind == Ctl_Check_Box || v.kind == Ctl_Radio || v.kind == Ctl_Group_Box) {
      own.push_back(v.id);
    } else if (v.kind == Ctl_Label && i + 1 < fields.size()) {
      Field_View next;
      if (Field_Query(dialog, fields[i + 1], next) && next.kind != Ctl_Label && next.kind != Ctl_Group_Box)
        labelled.push_back(next.id);
    }
  }
  const std::vector<int>& ids = own.empty() ? labelled : own;
  if (ids.size() == 1) {
    id = ids.front();
    return true;
  }
  fault = ids.empty() ? "no field \"" + std::string(name) + "\" in dialog " + std::to_string(dialog)
                      : "\"" + std::string(name) + "\" names several fields of dialog " + std::to_string(dialog) +
                            " (" + Id_List(ids) + ")";
  return false;
}

// A page of a tab field by the caption of the page's dialog.
bool Tab_Page_Named(int dialog, int field, std::string_view name, int& page, std::string& fault) {
  const Dialog_Resource* r = Find_Dialog_Resource(dialog);
  if (r)
    for (const Control_Row& row : r->rows)
      if (row.id == field)
        for (int p : row.pages)
          if (const Dialog_Resource* pr = Find_Dialog_Resource(p); pr && Plain_Caption(pr->caption) == Plain_Caption(name)) {
            page = p;
            return true;
          }
  fault = "no page \"" + std::string(name) + "\" in tab " + std::to_string(field) + " of dialog " + std::to_string(dialog);
  return false;
}

// A quoted list or menu value: the item with that text.
bool Item_Named(const Field_View& v, std::string_view name, int& item) {
  for (std::size_t i = 0; i < v.items.size(); ++i)
    if (Plain_Caption(v.items[i]) == Plain_Caption(name)) {
      item = static_cast<int>(i) + 1;
      return true;
    }
  return false;
}

// A name a script answers a selection with is taken in the script's folder, whatever folder
// the program went to or its chooser opened in (the remembered folder a user would see): a
// relative name is joined to it when the program's current folder is another, and when the
// selection goes to the folder of what it chose (a name in a sub-folder, or a folder): the
// name taken there afterwards would be looked for below that folder.
std::string In_Script_Folder(const std::string& name, bool goes_there = false) {
  const std::string folder = Script().folder.empty() ? osys::Current_Directory() : Script().folder;
  if (name.empty() || name[0] == '/' || folder.empty()) return name;
  if (!goes_there && folder == osys::Current_Directory()) return name;
  return folder + (folder == "/" ? "" : "/") + name;
}

class Headless final : public Backend {
 public:
  const char* Name() const override { return "headless"; }

  bool Wait(std::string_view what) override {
    for (;;) {
      const std::string* l = Peek_Line();
      if (!l) {
        reason_ = "no scripted message left for the " + std::string(what);
        return false;
      }
      std::string w = First_Word(*l);
      if (Is_Answer(w) && !Is_Text_Window_Action(*l)) {
        reason_ = "the script answers " + Quote(*l) + " while the program waits for a message (" +
                  std::string(what) + ")";
        return false;
      }
      std::string line = Take_Line();
      std::size_t before = Queue_Length();
      std::string fault;
      if (!Take_Action(Without_Meanwhile(line), fault)) {
        reason_ = "script line " + Quote(line) + ": " + fault;
        return false;
      }
      if (Queue_Length() > before) return true;
    }
  }

  // A line "meanwhile ACTION" is the user's action while the program is busy (a run, a
  // series): the program's next look at its messages takes it, as a wait takes any line.
  void Poll() override {
    const std::string* l = Peek_Line();
    if (!l || First_Word(*l) != "meanwhile") return;
    const std::string line = Take_Line();
    std::string fault;
    if (!Take_Action(Without_Meanwhile(line), fault)) {
      reason_ = "script line " + Quote(line) + ": " + fault;
      No_Answer("script");
    }
  }

  int Message_Box(const Box_Request& r) override {
    const std::string* l = Peek_Line();
    if (l && First_Word(*l) == "box") {
      std::string line = Take_Line();
      Words w(line);
      int code = w.size() >= 2 ? Box_Answer_Code(r.buttons, w[1]) : -1;
      if (code < 0) {
        reason_ = "script answer " + Quote(line) + " is not a button of the message box " +
                  Quote(r.title);
        return -1;
      }
      return code;
    }
    if (r.buttons == Box_Ok) {
      Note("box answer ok");
      return Exit_Ok;
    }
    reason_ = "no scripted answer for the message box " + Quote(r.title) + " " + Quote(r.message);
    return -1;
  }

  int Select(Select_Request& r) override {
    const char* key = r.directory ? "dir" : "file";
    const std::string* l = Peek_Line();
    if (l && !r.directory && (r.flags & Sel_Multiple) && First_Word(*l) == "files") {
      // Several files of one folder: the folder, then the names, each after a NUL (and a
      // NUL at the end), as a file dialog with multiple selection returns them.
      Words w(Take_Line());
      std::vector<std::string> parts;
      std::string rest = w.Rest(1), part;
      for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '|') {
          const std::size_t a = part.find_first_not_of(" \t"), b = part.find_last_not_of(" \t");
          parts.push_back(a == std::string::npos ? std::string() : part.substr(a, b - a + 1));
          part.clear();
        } else {
          part += rest[i];
        }
      }
      if (parts.size() < 2 || parts[0].empty()) {
        reason_ = "a 'files' answer needs a folder and at least one name: files <folder>|<name>|...";
        return -1;
      }
      parts[0] = In_Script_Folder(parts[0], (r.flags & Sel_Change_Dir) != 0);
      if (parts.size() == 2) {
        r.name = parts[0] + (parts[0].back() == '/' ? "" : "/") + parts[1];
        return 1;
      }
      r.name = parts[0];
      for (std::size_t i = 1; i < parts.size(); ++i) r.name += std::string(1, '\0') + parts[i];
      r.name += '\0';
      return 1;
    }
    if (!l || First_Word(*l) != key) {
      reason_ = std::string("no scripted answer for the ") + (r.directory ? "folder" : "file") +
                " selection " + Quote(r.title);
      return -1;
    }
    Words w(Take_Line());
    std::string rest = w.Rest(1);
    if (rest == "cancel" || rest.empty()) return 0;
    const bool goes_there = (r.flags & Sel_Change_Dir) && (r.directory || rest.find('/') != std::string::npos);
    r.name = In_Script_Folder(rest, goes_there);
    return 1;
  }

  int Select_Colour(int& rgb) override {
    const std::string* l = Peek_Line();
    if (!l || (First_Word(*l) != "colour" && First_Word(*l) != "color")) {
      reason_ = "no scripted answer for the colour selection";
      return -1;
    }
    Words w(Take_Line());
    if (w.size() >= 2 && w[1] == "cancel") return 0;
    int c[3] = {0, 0, 0};
    if (w.size() < 4 || !To_Int(w[1], c[0]) || !To_Int(w[2], c[1]) || !To_Int(w[3], c[2])) {
      reason_ = "colour answer needs three components 0..255";
      return -1;
    }
    for (int& v : c) v = v < 0 ? 0 : (v > 255 ? 255 : v);
    rgb = (c[0] << 16) | (c[1] << 8) | c[2];
    return 1;
  }

  // 0 when the script closes the text ("edit close"), 1 when it saves it ("edit save");
  // the text it types ("edit type ...") goes into the editor on the way.
  int Modal_Editor(int win) override {
    for (;;) {
      const std::string* l = Peek_Line();
      if (l && First_Word(*l) == "snap") {
        // a picture of the text window (or another) while it is open
        const std::string line = Take_Line();
        std::string fault;
        const bool done = Script().line_hook && Script().line_hook(line);
        if (!done && !Apply(line, fault)) {
          reason_ = "script line " + Quote(line) + ": " + fault;
          return -1;
        }
        continue;
      }
      if (l && Is_Text_Window_Action(*l) && Second_Word(*l) == "type") {
        const std::string line = Take_Line();
        std::string fault;
        if (!Type_Into_Editor(win, line, fault)) {
          reason_ = "script line " + Quote(line) + ": " + fault;
          return -1;
        }
        continue;
      }
      if (l && Is_Text_Window_Action(*l)) {
        Take_Line();
        return 1;
      }
      if (!l || *l != "edit close") {
        reason_ = "no scripted 'edit close' for the editor of window " + std::to_string(win);
        return -1;
      }
      Take_Line();
      return 0;
    }
  }

  void No_Answer(std::string_view what) override {
    std::string reason = reason_.empty() ? "nothing answers the " + std::string(what) : reason_;
    reason_.clear();
    Note("BLOCKED: " + reason);
    std::string transcript = headless::Transcript();
    if (Script().hook) Script().hook(reason, transcript);
    std::fprintf(stderr, "kit (headless): %s\n--- transcript ---\n%s\n--- end ---\n", reason.c_str(),
                 transcript.c_str());
    osys::Stop_Program("kit: " + reason, osys::Stop_Kind::Fatal);
  }

  void Help(std::string_view, std::string_view) override {}
  void Pause(int) override {}

 private:
  static std::string Without_Meanwhile(const std::string& line) {
    if (First_Word(line) != "meanwhile") return line;
    const std::size_t a = line.find_first_not_of(" \t", 9);
    return a == std::string::npos ? std::string() : line.substr(a);
  }
  bool Take_Action(const std::string& line, std::string& fault) {
    const bool done = Script().line_hook && Script().line_hook(line);
    return done || Apply(line, fault);
  }
  bool Apply(const std::string& line, std::string& fault) {
    Words w(line);
    const std::string& k = w[0];
    Win_Message m;
    auto need = [&](std::size_t n) {
      if (w.size() < n) {
        fault = "too few values";
        return false;
      }
      return true;
    };
    auto ints = [&](std::initializer_list<std::pair<std::size_t, int*>> list) {
      for (auto& [i, p] : list)
        if (i >= w.size() || !To_Int(w[i], *p)) {
          fault = "not an integer where one is expected";
          return false;
        }
      return true;
    };
    // An id, or a caption in quotes: a dialog by its title, a field of dialog d by its
    // caption or label.
    auto dialog_at = [&](std::size_t i, int& d) {
      if (i < w.size() && w.quoted[i]) return Dialog_Named(w[i], d, fault);
      return ints({{i, &d}});
    };
    auto field_at = [&](int d, std::size_t i, int& f) {
      if (i < w.size() && w.quoted[i]) return Field_Named(d, w[i], f, fault);
      return ints({{i, &f}});
    };
    // The fields of a page whose tab is disabled take no input (true when d is no such page).
    auto off_page = [&](int d) {
      if (!kit::Dialog_Loaded(d) || Page_Reachable(d)) return true;
      fault = "dialog " + std::to_string(d) + " is a disabled tab page: its fields take no input";
      return false;
    };
    if (k == "menu") {
      int item = 0, win = 0;
      if (!need(2)) return false;
      if (w.size() >= 3 && !ints({{2, &win}})) return false;
      if (w.quoted[1] ? !Menu_Command_Named(w[1], win, item, fault) : !ints({{1, &item}})) return false;
      if (Command_Greyed(item)) {
        fault = "menu item " + std::to_string(item) + " is greyed";
        return false;
      }
      m.win = win;
      m.value1 = item;
      Post_Message(Msg_Menu_Select, m);
      return true;
    }
    if (k == "push") {
      int d = 0, b = 0;
      if (!need(3) || !dialog_at(1, d)) return false;
      if (kit::Dialog_Loaded(d) && !field_at(d, 2, b)) return false;
      if (!kit::Dialog_Loaded(d)) {
        fault = "dialog " + std::to_string(d) + " is not loaded";
        return false;
      }
      if (!off_page(d)) return false;
      Field_View v;
      if (Field_Query(d, b, v) && v.state != Field_Enabled) {
        fault = "button " + std::to_string(b) + " is not enabled";
        return false;
      }
      m.win = d;
      m.value1 = b;
      Post_Message(Msg_Push_Button, m);
      return true;
    }
    if (k == "field") {
      int d = 0, f = 0;
      if (!need(3) || !dialog_at(1, d) || !field_at(d, 2, f)) return false;
      Field_View v;
      if (!Field_Query(d, f, v)) {
        fault = "no field " + std::to_string(f) + " in a loaded dialog " + std::to_string(d);
        return false;
      }
      if (v.state != Field_Enabled) {
        fault = "field " + std::to_string(f) + " is not enabled";
        return false;
      }
      if (!off_page(d)) return false;
      // A menu or list takes its item by number, or by its text in quotes.
      int item = 0;
      if ((v.kind == Ctl_Menu || v.kind == Ctl_List) && w.size() >= 4 && w.quoted[3]) {
        if (!Item_Named(v, w[3], item)) {
          fault = "no item \"" + w[3] + "\" in field " + std::to_string(f);
          return false;
        }
        if (!User_Choose(d, f, item)) {
          fault = "the value does not fit the field";
          return false;
        }
        return true;
      }
      if (!User_Set_Field(d, f, w.Rest(3))) {
        fault = "the value does not fit the field";
        return false;
      }
      return true;
    }
    if (k == "focus") {
      int d = 0, from = 0, to = 0;
      if (!need(4) || !dialog_at(1, d) || !field_at(d, 2, from) || !field_at(d, 3, to)) return false;
      if (!Focus_Moves_Reported()) return true;   // the program does not hear of it
      if (!User_Move_Focus(d, from, to)) {
        fault = "no such fields in a loaded dialog";
        return false;
      }
      return true;
    }
    if (k == "cell") {
      int d = 0, g = 0, c = 0, r = 0;
      if (!need(5) || !dialog_at(1, d) || !field_at(d, 2, g) || !ints({{3, &c}, {4, &r}}) || !off_page(d)) return false;
      // A grid or a cell that is greyed or read-only takes nothing typed, as on the screen.
      Field_View grid;
      const int state = Grid_Cell_State(d, g, c, r);
      if (Field_Query(d, g, grid) && state >= 0 && (grid.state != Field_Enabled || state != Field_Enabled)) {
        fault = "cell " + std::to_string(c) + " " + std::to_string(r) + " of grid " + std::to_string(g) + " is " +
                (grid.state != Field_Enabled ? "in a grid that is not enabled" : state == Field_Read_Only ? "read-only" : "not enabled");
        return false;
      }
      if (!User_Set_Cell(d, g, c, r, w.Rest(5))) {
        fault = "no such grid cell, or a value the cell does not take";
        return false;
      }
      return true;
    }
    if (k == "enter") {
      int d = 0, g = 0, c = 0, r = 0;
      if (!need(5) || !dialog_at(1, d) || !field_at(d, 2, g) || !ints({{3, &c}, {4, &r}}) || !off_page(d)) return false;
      if (!User_Enter_Cell(d, g, c, r)) {
        fault = "no such grid cell";
        return false;
      }
      return true;
    }
    if (k == "tab") {
      int d = 0, f = 0, p = 0;
      if (!need(4) || !dialog_at(1, d) || !field_at(d, 2, f)) return false;
      if (w.quoted[3] ? !Tab_Page_Named(d, f, w[3], p, fault) : !ints({{3, &p}})) return false;
      if (!off_page(d)) return false;
      if (Tab_Page_State(d, f, p) == 0) {
        fault = "page " + std::to_string(p) + " of tab " + std::to_string(f) + " of dialog " + std::to_string(d) +
                " is disabled: its tab cannot be turned to";
        return false;
      }
      if (!User_Choose(d, f, p)) {
        fault = "no page " + std::to_string(p) + " in tab " + std::to_string(f) + " of dialog " + std::to_string(d);
        return false;
      }
      return true;
    }
    if (k == "mouse" || k == "umouse") {
      if (!need(5)) return false;
      int kind = w[1] == "down" ? Msg_Mouse_Down : w[1] == "up" ? Msg_Mouse_Up
                 : w[1] == "move" ? Msg_Mouse_Move : 0;
      if (!kind) {
        fault = "mouse down, up or move";
        return false;
      }
      int win = 0, button = kind == Msg_Mouse_Move ? 0 : 1;
      if (!ints({{2, &win}})) return false;
      if (w.size() >= 6 && !ints({{5, &button}})) return false;
      double x = 0, y = 0;
      if (!To_Real(w[3], x) || !To_Real(w[4], y)) {
        fault = "the position is not a number";
        return false;
      }
      int keys = 0;
      if (w.size() >= 7) {
        const std::string& mod = w[6];
        if (mod.find("ctrl") != std::string::npos) keys |= Mouse_Ctrl;
        if (mod.find("shift") != std::string::npos) keys |= Mouse_Shift;
        if (keys == 0 && mod != "none") {
          fault = "keys ctrl, shift, ctrl+shift or none";
          return false;
        }
      }
      const int bit = button == 1 ? Mouse_Left : button == 2 ? Mouse_Middle : button == 3 ? Mouse_Right : 0;
      int& held = Script().buttons_held;
      if (kind == Msg_Mouse_Down) held |= bit;
      else if (kind == Msg_Mouse_Up) held &= ~bit;
      m.win = win;
      m.value1 = button;
      m.value2 = keys | held;
      if (k == "mouse") {
        m.x = static_cast<int>(x);
        m.y = static_cast<int>(y);
        Pixel_To_Units(win, m.x, m.y, m.gx, m.gy);
      } else {
        m.gx = x;
        m.gy = y;
        Units_To_Pixel(win, x, y, m.x, m.y);
      }
      Post_Message(kind, m);
      return true;
    }
    if (k == "key") {
      int win = 0, code = 0;
      if (!need(3) || !ints({{1, &win}, {2, &code}})) return false;
      m.win = win;
      m.value1 = code;
      Post_Message(Msg_Key_Down, m);
      return true;
    }
    if (k == "return") {
      int d = 0, f = 0;
      if (!need(3) || !dialog_at(1, d) || !field_at(d, 2, f)) return false;
      Field_View v;
      if (!kit::Dialog_Shown(d) && !(Dialog_Owner(d) != 0 && kit::Dialog_Shown(Dialog_Owner(d)))) {
        fault = "dialog " + std::to_string(d) + " is not on the screen";
        return false;
      }
      if (!Field_Query(d, f, v) || v.state != Field_Enabled) {
        fault = "field " + std::to_string(f) + " is not an enabled field of dialog " + std::to_string(d);
        return false;
      }
      if (!off_page(d)) return false;
      Return_Pressed(d, f);
      return true;
    }
    if (k == "escape") {
      int id = 0;
      if (!need(2) || !dialog_at(1, id)) return false;
      if (!kit::Dialog_Shown(id) && !(Dialog_Owner(id) != 0 && kit::Dialog_Shown(Dialog_Owner(id)))) {
        fault = "dialog " + std::to_string(id) + " is not on the screen";
        return false;
      }
      Escape_Pressed(id);
      return true;
    }
    if (k == "edit" && Is_Text_Window_Action(line)) {
      const int win = Text_Window();
      if (Second_Word(line) == "type") return Type_Into_Editor(win, line, fault);
      if (win < 0) {
        fault = "no text window is open";
        return false;
      }
      if (!Editor_Has_Save(win)) {
        fault = "the text of window " + std::to_string(win) + " is the program's and has no Save";
        return false;
      }
      m.win = win;
      m.value1 = Kit_Editor_Save;
      Post_Message(Msg_Menu_Select, m);
      return true;
    }
    if (k == "close") {
      int id = 0;
      if (w.size() >= 3 && w[1] == "dialog") {
        if (!dialog_at(2, id)) return false;
        if (!kit::Dialog_Loaded(id)) {
          fault = "dialog " + std::to_string(id) + " is not loaded";
          return false;
        }
      } else if (!need(2) || !ints({{1, &id}})) {
        return false;
      } else if (!Window_Exists(id)) {
        fault = "window " + std::to_string(id) + " is not open";
        return false;
      }
      m.win = id;
      Post_Message(Msg_Close_Request, m);
      return true;
    }
    if (k == "expose") {
      int win = 0;
      if (!need(2) || !ints({{1, &win}})) return false;
      m.win = win;
      Post_Message(Msg_Expose, m);
      return true;
    }
    if (k == "resize") {
      int win = 0, wd = 0, ht = 0;
      if (!need(4) || !ints({{1, &win}, {2, &wd}, {3, &ht}})) return false;
      Set_Window_Size(win, wd, ht);
      m.win = win;
      m.value1 = wd;
      m.value2 = ht;
      Post_Message(Msg_Resize, m);
      // The panes of a split window are resized with it, and each hears of its new size.
      for (int p : Window_Panes(win)) {
        const Window_Info pi = Window_Query(p);
        m.win = p;
        m.value1 = pi.width;
        m.value2 = pi.height;
        Post_Message(Msg_Resize, m);
      }
      return true;
    }
    if (k == "timer") {
      int id = 0;
      if (!need(2) || !ints({{1, &id}})) return false;
      if (!Timer_Running(id)) return true;   // a tick of a stopped timer never arrives
      m.value1 = id;
      Post_Message(Msg_Timer, m);
      return true;
    }
    if (k == "snap") {
      int win = 0;
      if (w.size() > 1 && w[1] == "dialog") return need(4) && ints({{2, &win}});
      if (!need(3) || !ints({{1, &win}})) return false;
      return true;
    }
    if (k == "screen") {
      int wd = 0, ht = 0;
      if (!need(3) || !ints({{1, &wd}, {2, &ht}})) return false;
      Set_Screen_Size(wd, ht);
      return true;
    }
    fault = "unknown script line";
    return false;
  }

  std::string reason_;
};

}  // namespace

Backend& Headless_Backend() {
  static Headless h;
  return h;
}

void Note(std::string line) { Lines().push_back(std::move(line)); }

namespace headless {

void Use() {
  Set_Backend(nullptr);
  Script().lines.clear();
  Script().buttons_held = 0;
}
void Set_Script(std::string_view text) {
  Script().lines.clear();
  Script().folder = osys::Current_Directory();
  Add_Script(text);
}
void Add_Script(std::string_view text) {
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      Script().lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) Script().lines.push_back(cur);
}
bool Load_Script(std::string_view file) {
  std::ifstream in{std::string(file)};
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  Set_Script(ss.str());
  return true;
}
std::size_t Remaining_Lines() {
  std::size_t n = 0;
  for (auto& l : Script().lines) {
    std::string t = ftext::Trimmed_Both_Tabs_Cr(l);
    if (!t.empty() && t[0] != '#') ++n;
  }
  return n;
}
const std::vector<std::string>& Transcript_Lines() { return Lines(); }
std::string Transcript() {
  std::string s;
  for (auto& l : Lines()) s += l + "\n";
  return s;
}
void Clear_Transcript() { Lines().clear(); }
bool Transcript_Contains(std::string_view text) {
  for (auto& l : Lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}
void Set_Starved_Hook(std::function<void(const std::string&, const std::string&)> hook) {
  Script().hook = std::move(hook);
}
void Set_Line_Hook(std::function<bool(const std::string& line)> hook) { Script().line_hook = std::move(hook); }

}  // namespace headless
}  // namespace kit
