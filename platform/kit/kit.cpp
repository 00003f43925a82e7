// The kit's core model: windows, menus, dialogs, fields, grids, editors, the message queue.
#include "platform/kit/kit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <chrono>
#include <unistd.h>

#include "platform/fortio/fortio.h"
#include "platform/kit/backend.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit_internal.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/picture.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace kit {

// ======================================================================= state
namespace {

struct Menu_Item_State {
  Menu_Row row;
};
// One open window, child or pane, stored in State::windows under its handle. Handle 0 is the main
// window; children and panes draw their handles from the same pool, starting at 1. A pointer to a
// Window stays good until its map entry is erased.
struct Window {
  int parent = -1;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  int flags = 0;
  int menu = 0;
  // The window's own copy of the menu rows, in display order. Enabled and checked states and
  // changed captions live here, so attaching the same menu again with WMenu brings back what the
  // resource says.
  std::vector<Menu_Item_State> items;
  std::map<int, int> toolbars;                  // position (1-4) -> tool-bar resource
  std::map<int, std::pair<bool, bool>> bar_only;  // enabled, checked of buttons no menu item has
  // The texts of the status bar; part n as the program counts it is at index n - 1.
  std::vector<std::string> status;
  std::vector<int> status_widths, status_styles;   // empty: parts of equal width, plain
  bool has_editor = false;
  std::string editor;
  int edit_flags = 0;
  std::string edit_file;      // the file the editor's text was loaded from or saved to
  // Set only by User_Set_Editor. WEditPutText and WEditPutTextPart leave it alone, so text written
  // by the program does not by itself lead to the question about saving.
  bool edit_changed = false;  // the user changed the text since it was loaded or saved
  int cursor = 0;
  // The dialog shown as the content of this window, 0 for none. Unloading that dialog does not
  // reset the number, so code that closes windows tests it with Find_Dialog before use.
  int dialog = 0;
  int pane_of = -1;          // a pane: the window it was split from
  int pane_style = 0;
  std::vector<int> panes;    // a split window: its panes
  long long in_front = 0;    // when it was opened or brought before the others last
};
// One grid cell. Check box, menu and colour columns keep their content in value; number and text
// columns keep it in text, also for spin columns, whose numbers are parsed again on reading.
struct Cell {
  std::string text;
  int value = 0;
  int state = Field_Enabled;
  int fg = -1, bg = -1;
};
struct Tree_Item {
  int parent = 0, id = 0;
  std::string text;
};
// One control of a loaded dialog with its live content. It starts as a copy of the resource row,
// so nothing the program or the user does to it reaches the registered resource.
struct Field {
  Control_Row row;
  std::string text;
  // What value means depends on the kind: 0 or 1 for check boxes and radio buttons, the item
  // number from 1 for menus and lists (0 for no choice), the position of track and progress bars,
  // the shown page of a tab control, the selected id of a tree.
  int value = 0;
  int state = Field_Enabled;
  std::vector<std::string> items;
  double lo = 0, hi = 0;
  bool ranged = false;                         // a range the program set: lo == hi holds one value
  std::vector<Grid_Column> columns;
  int rows = 0;
  // Kept in step with rows and columns: there are rows entries, each with columns.size() cells,
  // and row_labels has rows entries too. Grid_Cell checks its arguments against rows and columns
  // and then indexes here without another test, so a resize must change them together.
  std::vector<std::vector<Cell>> cells;       // [row][column]
  std::vector<std::string> row_labels, column_labels;
  std::vector<Tree_Item> tree;
  int fg = -1, bg = -1;                       // field colours, -1 the default look
  int cur_col = 0, cur_row = 0;               // grids: the current cell
  std::vector<int> pages_off;                 // tabs: the pages the program disabled
};
// A loaded dialog. Tab pages are dialogs of their own, tied to the holder of the tab control by
// owner; a dialog loaded directly with WDialogLoad has owner 0, even when its id is also used as a
// page elsewhere.
struct Dialog {
  int id = 0;
  std::string title;
  std::vector<Field> fields;
  bool shown = false;
  int show_kind = 0;
  int x = -1, y = -1;        // where the program asked it to be shown (-1: the default place)
  int owner = 0;             // for a tab page: the dialog that holds the tab control
  int parent = -1;           // the window it was loaded for (-1: none)
  int height = 0;            // dialog units (the resource's hint until changed)
};

// The whole live state of the kit. Kit_Init replaces it in one assignment, so a new member is
// reset there unless it is saved and put back like the arguments and the screen.
struct State {
  std::map<int, Window> windows;
  // The window that calls without a handle act on, such as WMenu, WindowTitle and the editor
  // calls. It falls back to 0 when its window closes, and window 0 need not be open, so users look
  // it up with Find_Window.
  int current_window = 0;
  long long fronts = 0;      // the windows opened and brought before the others so far
  int screen_w = 1920, screen_h = 1080;
  Screen_Rect free{0, 0, 1920, 1080};
  Window_Frame frame = Default_Window_Frame;
  std::map<int, Dialog> dialogs;
  int current_dialog = 0;
  // Messages not yet delivered, oldest first, each with its kind. Post_Message appends;
  // WDialogShow puts messages back at the front when a modal dialog ends.
  std::deque<std::pair<int, Win_Message>> queue;
  // Indexed by message kind. Message_Enabled reads it for just mouse up, mouse move and field
  // changed; the other kinds in range are delivered whatever is stored here.
  bool enabled[16] = {};
  // Per timer id: the interval in milliseconds and whether it repeats.
  std::map<int, std::pair<int, bool>> timers;
  // The result of the last modal dialog, message box or selector, read through Exit_Button. A
  // later box or selector overwrites it, so a caller reads it straight after the call it belongs
  // to.
  int exit_button = 0;
  // One slot for the last error: a new error replaces one nobody has read, and Kit_Error empties
  // it.
  int error = 0;
  std::vector<std::string> args;
  int modal_editor = -1;     // the window whose editor runs modal now
};
// A local static is built on the first call, so the state and the resource tables below can be
// used from static initialisers in other source files, whatever order those run in.
State& S() {
  static State s;
  return s;
}
std::map<int, Dialog_Resource>& Dialog_Table() {
  static std::map<int, Dialog_Resource> t;
  return t;
}
std::map<int, Menu_Resource>& Menu_Table() {
  static std::map<int, Menu_Resource> t;
  return t;
}
std::map<int, Toolbar_Resource>& Toolbar_Table() {
  static std::map<int, Toolbar_Resource> t;
  return t;
}
Backend* g_backend = nullptr;

Window* Find_Window(int h) {
  auto it = S().windows.find(h);
  return it == S().windows.end() ? nullptr : &it->second;
}
// The window whose frame shows the tool bars and status bar of window h: a pane's split
// window, any other window itself.
int Bar_Host(int h) {
  // For a pane 3 split from window 1 this gives 1; for window 1 it gives 1 again. A pane whose
  // split window is gone, and a handle that is not open, come back unchanged, so the caller still
  // has to look the result up.
  Window* w = Find_Window(h);
  return w && w->pane_of >= 0 && Find_Window(w->pane_of) ? w->pane_of : h;
}
// A split window's panes follow its size: the first keeps its width while at least 32
// pixels are left for the second, the second takes the rest.
void Lay_Out_Panes(Window& w) {
  if (w.panes.size() != 2) return;
  Window* a = Find_Window(w.panes[0]);
  Window* b = Find_Window(w.panes[1]);
  if (!a || !b) return;
  // With a first pane of 300 and a window of 900 the panes become 300 and 600. Shrinking the
  // window to 200 cuts the first to 168 and leaves 32 for the second. The cut width is stored, so
  // growing the window again gives the extra room to the second pane. The outer max keeps a width
  // of 1 in very narrow windows.
  a->width = std::max(1, std::min(a->width, w.width - 32));
  a->x = 0;
  a->y = 0;
  a->height = w.height;
  b->x = a->width;
  b->y = 0;
  b->width = std::max(1, w.width - a->width);
  b->height = w.height;
}
Dialog* Find_Dialog(int id) {
  auto it = S().dialogs.find(id);
  return it == S().dialogs.end() ? nullptr : &it->second;
}
// Accepts a null dialog, so the result of Find_Dialog can be passed straight in. The first field
// with the id wins. The pointer goes into the dialog's vector and dies with the dialog, which
// includes a reload by WDialogLoad.
Field* Find_Field(Dialog* d, int id) {
  if (!d) return nullptr;
  for (auto& f : d->fields)
    if (f.row.id == id) return &f;
  return nullptr;
}
// The field of the current dialog, or nullptr with the error set.
Field* Current_Field(int id) {
  // Works on the current dialog, which the program picks with WDialogSelect or by loading one. The
  // two error codes tell a missing dialog from a missing field.
  Dialog* d = Find_Dialog(S().current_dialog);
  if (!d) {
    Kit_Set_Error(Err_No_Dialog);
    return nullptr;
  }
  Field* f = Find_Field(d, id);
  if (!f) Kit_Set_Error(Err_No_Field);
  return f;
}
bool Is_List_Kind(Control_Kind k) { return k == Ctl_Menu || k == Ctl_List; }
bool Is_Value_Kind(Control_Kind k) { return k == Ctl_Trackbar || k == Ctl_Progress_Bar; }
bool Is_Check_Box(Control_Kind k) { return k == Ctl_Check_Box; }
bool Is_Radio(Control_Kind k) { return k == Ctl_Radio; }
bool Is_Grid(Control_Kind k) { return k == Ctl_Grid; }
// The field of the current dialog when its kind passes ok; else null with the error set
// (Err_Field_Kind for a field of another kind).
Field* Current_Field_Of_Kind(int id, bool (*ok)(Control_Kind)) {
  Field* f = Current_Field(id);
  if (f && !ok(f->row.kind)) {
    Kit_Set_Error(Err_Field_Kind);
    return nullptr;
  }
  return f;
}

// Tells the backend that a field has new content or looks; field 0 stands for the dialog itself,
// as WDialogTitle and WDialogHeight use it.
void Changed(int dialog, int field) { Current_Backend().Dialog_Changed(dialog, field); }

// Popups with an id are found as well as commands. Id 0 matches nothing, so rows without an id
// cannot be addressed. The pointer goes into w.items and is void once an item is inserted or
// deleted.
Menu_Row* Find_Item_In(Window& w, int item) {
  for (auto& it : w.items)
    if (it.row.kind != Item_Separator && it.row.id != 0 && it.row.id == item) return &it.row;
  return nullptr;
}
// A menu item: first in the current window, then in any open window.
Menu_Row* Find_Item(int item, int* win = nullptr) {
  // When several windows carry the same item, the current window decides; after it the windows are
  // tried by rising handle and the first match is taken. Just that one row is returned, so a state
  // set through it does not reach the other windows.
  if (Window* w = Find_Window(S().current_window))
    if (Menu_Row* r = Find_Item_In(*w, item)) {
      if (win) *win = S().current_window;
      return r;
    }
  for (auto& [h, w] : S().windows)
    if (Menu_Row* r = Find_Item_In(w, item)) {
      if (win) *win = h;
      return r;
    }
  return nullptr;
}

bool Starved(std::string_view what);

// The next message for the program: from the queue, or from the backend when it is empty.
bool Editor_Takes(int& kind, Win_Message& msg);

// The single blocking source of messages, used by WMessage and by the loop of a modal dialog.
// Messages that Editor_Takes handles itself are swallowed and the wait goes on. False means the
// backend had nothing more to give, with Err_No_Answer set.
bool Next_Message(int& kind, Win_Message& msg, std::string_view what) {
  State& s = S();
  for (;;) {
    // Wait may return true without having queued anything, or with a message that Post_Message
    // dropped, so the queue is tested again before its front is read.
    while (s.queue.empty()) {
      if (!Current_Backend().Wait(what)) return Starved(what);
    }
    kind = s.queue.front().first;
    msg = s.queue.front().second;
    s.queue.pop_front();
    if (!Editor_Takes(kind, msg)) return true;
  }
}

// The common end of a blocking call that got no answer. The error is set before the backend is
// told; the constant false lets a waiting function return the call directly. Callers go on with a
// cancel-like result in case No_Answer returns.
bool Starved(std::string_view what) {
  Kit_Set_Error(Err_No_Answer);
  Current_Backend().No_Answer(what);
  return false;
}

void Load_Dialog(int id, int owner);

void Init_Field(Field& f, const Control_Row& r) {
  f.row = r;
  f.items = r.items;
  f.lo = r.lo;
  f.hi = r.hi;
  // Disabled wins when a row carries both the disabled and the read-only flag.
  f.state = (r.flags & Ctl_Disabled) ? Field_Disabled
            : (r.flags & Ctl_Read_Only) ? Field_Read_Only
                                        : Field_Enabled;
  f.value = r.value;
  switch (r.kind) {
    case Ctl_Edit: case Ctl_Multi_Edit: case Ctl_Integer_Edit: case Ctl_Real_Edit:
    case Ctl_Integer_Spinner: case Ctl_Real_Spinner:
      f.text = r.caption;
      break;
    default:
      f.text = r.caption;
      break;
  }
  // A spin box without a caption starts with its number as text, because WDialogGetInteger parses
  // the text of a spin box and not value.
  if (r.kind == Ctl_Integer_Spinner && f.text.empty()) f.text = std::to_string(r.value);
  // The first page listed in the row is the one shown at the start.
  if (r.kind == Ctl_Tab && !r.pages.empty()) f.value = r.pages.front();
  if (r.kind == Ctl_Grid) {
    f.columns = r.columns;
    f.rows = std::max(0, r.rows);
    f.cells.assign(f.rows, std::vector<Cell>(f.columns.size()));
    f.row_labels.assign(f.rows, "");
    f.column_labels.clear();
    for (auto& c : f.columns) f.column_labels.push_back(c.caption);
  }
}

// Builds the dialog from its resource and then loads the pages of its tab controls as dialogs
// owned by it. The owner is stored before its pages, but the backend hears of the pages first, so
// they can be queried when it is told of the owner. A page without a resource sets the error and
// leaves the rest loaded.
void Load_Dialog(int id, int owner) {
  auto it = Dialog_Table().find(id);
  if (it == Dialog_Table().end()) {
    Kit_Set_Error(Err_No_Resource);
    return;
  }
  const Dialog_Resource& res = it->second;
  Dialog d;
  d.id = id;
  d.title = res.caption;
  d.owner = owner;
  d.height = res.height;
  for (const auto& r : res.rows) {
    Field f;
    Init_Field(f, r);
    d.fields.push_back(std::move(f));
  }
  S().dialogs[id] = std::move(d);
  for (const auto& r : res.rows)
    if (r.kind == Ctl_Tab)
      for (int p : r.pages)
        if (p != id) Load_Dialog(p, id);
  Current_Backend().Dialog_Loaded(id);
}

void Unload_Dialog(int id) {
  Dialog* d = Find_Dialog(id);
  if (!d) return;
  // The page ids are collected first because each nested unload erases from the map that is being
  // walked.
  std::vector<int> pages;
  for (auto& [pid, pd] : S().dialogs)
    if (pd.owner == id) pages.push_back(pid);
  for (int p : pages) Unload_Dialog(p);
  // The backend is told while the dialog can still be looked up; the erase comes after.
  Current_Backend().Dialog_Unloaded(id);
  Forget_Picture_Files(id);
  S().dialogs.erase(id);
  if (S().current_dialog == id) S().current_dialog = 0;
}

// The dialog a message belongs to, or its owner for a tab page.
int Top_Dialog(int id) {
  // Follows the owner links up from a page, so a push button on page 120 of dialog 100 counts as
  // one of dialog 100. The limit of 16 steps ends the walk if the links ever form a ring. An id
  // that is not loaded is returned as it is.
  for (int guard = 0; guard < 16; ++guard) {
    Dialog* d = Find_Dialog(id);
    if (!d || d->owner == 0) return id;
    id = d->owner;
  }
  return id;
}

Field* Grid_Field(int field) { return Current_Field_Of_Kind(field, Is_Grid); }
// Columns and rows count from 1, the vectors from 0. fp is written on success only, so the callers
// use the field just inside the branch where a cell was returned.
Cell* Grid_Cell(int field, int column, int row, Field** fp = nullptr) {
  Field* f = Grid_Field(field);
  if (!f) return nullptr;
  if (row < 1 || row > f->rows || column < 1 || column > static_cast<int>(f->columns.size())) {
    Kit_Set_Error(Err_Out_Of_Range);
    return nullptr;
  }
  if (fp) *fp = f;
  return &f->cells[row - 1][column - 1];
}

std::string Short_Real(double v) {
  char buf[64];
  // to_chars writes the shortest digits that read back as the same double, so 5.0 gives "5" and
  // becomes "5.0", while 0.1 and 1e+20 stay as they are. The isfinite test keeps "nan" and "inf"
  // from getting the suffix.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (std::isfinite(v) && s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// Both ends belong to the range, and lo >= hi stands for no range. NaN fails the comparisons and
// is out of any real range.
bool Range_Ok(double v, double lo, double hi) { return !(lo < hi) || (v >= lo && v <= hi); }
// A field's range: the resource's when lo < hi, and any range the program set, also one of
// a single value (a spin box of 1 to 1).
bool Has_Range(const Field& f) { return f.lo < f.hi || (f.ranged && f.lo == f.hi); }
bool Range_Ok(double v, const Field& f) { return !Has_Range(f) || (v >= f.lo && v <= f.hi); }

}  // namespace

// ======================================================================= errors
int Kit_Error() {
  // Reading the error clears it. Code that wants to look without taking it away from the program
  // uses Kit_Error_Peek.
  int e = S().error;
  S().error = 0;
  return e;
}
int Kit_Error_Peek() { return S().error; }
void Kit_Clear_Error() { S().error = 0; }
void Kit_Set_Error(int code) { S().error = code; }

// ======================================================================= backend, notes
Backend& Current_Backend() { return g_backend ? *g_backend : Headless_Backend(); }
// The pointer is kept, not owned: the backend must live as long as it is set. Null brings back the
// headless backend.
void Set_Backend(Backend* backend) { g_backend = backend; }

// Makes a text fit on one transcript line. The NUL case matters for file selections with several
// names, which are joined by NULs: they show up as \0 instead of ending the text. Other control
// characters pass unchanged.
std::string Quote(std::string_view text) {
  std::string q = "\"";
  for (char c : text) {
    switch (c) {
      case '\r': q += "\\r"; break;
      case '\n': q += "\\n"; break;
      case '\t': q += "\\t"; break;
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      case '\0': q += "\\0"; break;
      default: q += c;
    }
  }
  return q + "\"";
}

// ======================================================================= start-up
namespace {
bool& Focus_Moves() {
  static bool on = false;
  return on;
}
}  // namespace

namespace {
std::map<std::pair<int, int>, std::pair<double, double>>& Spinner_Step_Table();
}  // namespace
// Puts the kit back to its start while keeping what describes the surroundings: the arguments, the
// screen, its free area and the window frame. Windows, dialogs, timers, queued messages and
// enabled message kinds are dropped without telling the backend. The registered resources and the
// chosen backend stay.
void Kit_Init() {
  Focus_Moves() = false;
  Spinner_Step_Table().clear();
  State& s = S();
  auto args = s.args;
  const int sw = s.screen_w, sh = s.screen_h;
  const Screen_Rect free = s.free;
  const Window_Frame frame = s.frame;
  s = State{};
  s.args = args;
  s.screen_w = sw;
  s.screen_h = sh;
  s.free = free;
  s.frame = frame;
  Graphics_Reset();
}
void Kit_Close() {
  WindowClose();
  std::vector<int> ids;
  // Only dialogs without an owner are listed, since Unload_Dialog takes the pages along. The
  // separate list is needed because unloading erases from the map.
  for (auto& [id, d] : S().dialogs)
    if (d.owner == 0) ids.push_back(id);
  for (int id : ids) Unload_Dialog(id);
  Note("kit close");
}

// ======================================================================= messages
void WMessage(int& kind, Win_Message& msg) {
  if (!Next_Message(kind, msg, "message wait")) {
    kind = 0;
    msg = Win_Message{};
  }
}
// Lets the backend collect pending input first and never waits, so an empty queue is a normal
// result and not a missing answer. WMessageQueued is the same without the look at the backend.
bool WMessagePeek(int& kind, Win_Message& msg) {
  Current_Backend().Poll();
  return WMessageQueued(kind, msg);
}
bool WMessageQueued(int& kind, Win_Message& msg) {
  State& s = S();
  for (;;) {
    if (s.queue.empty()) return false;
    kind = s.queue.front().first;
    msg = s.queue.front().second;
    s.queue.pop_front();
    // A message the text windows handle themselves is dropped here and the next one tried; false
    // is returned once the queue is empty.
    if (!Editor_Takes(kind, msg)) return true;
  }
}
// Kinds outside 0 to 15 are ignored because they have no slot in the table.
void Message_Enable(int kind, bool on) {
  if (kind >= 0 && kind < 16) S().enabled[kind] = on;
}
// Mouse up, mouse move and field changed have to be asked for with Message_Enable, and Kit_Init
// switches them off again. The other kinds from 1 to 15 are on whatever was set; kind 0 is never
// posted, which leaves it free as the sign of no message in WMessage.
bool Message_Enabled(int kind) {
  if (kind == Msg_Mouse_Up || kind == Msg_Mouse_Move || kind == Msg_Field_Changed)
    return S().enabled[kind];
  return kind > 0 && kind < 16;
}
// The filter works at posting time: a kind enabled later does not bring back messages dropped
// before, and one switched off later still delivers what is already queued.
void Post_Message(int kind, const Win_Message& msg) {
  if (!Message_Enabled(kind)) return;
  S().queue.emplace_back(kind, msg);
}
std::size_t Queue_Length() { return S().queue.size(); }
void Timer_Start(int id, int interval_ms, bool repeat) {
  // Starting a running timer replaces its interval. Zero and negative intervals become 1 ms. The
  // backend is handed just the id and can read the interval with Timer_Running, which answers
  // false after Timer_Stop.
  S().timers[id] = {std::max(1, interval_ms), repeat};
  Current_Backend().Timer_Changed(id);
}
void Timer_Stop(int id) {
  S().timers.erase(id);
  Current_Backend().Timer_Changed(id);
}
bool Timer_Running(int id, int* interval_ms) {
  auto it = S().timers.find(id);
  if (it == S().timers.end()) return false;
  if (interval_ms) *interval_ms = it->second.first;
  return true;
}
void Show_Now() { Current_Backend().Show_Now(); }

namespace {
long long Now_Ms() {
  // The steady clock does not jump when the system time is set, so differences between two
  // readings can be trusted for the repaint interval in Progress::Step.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Progress::Progress(std::string_view caption, int lo, int hi) : dialog_(Kit_Progress_Dialog), bar_(1) {
  // The kit's own dialog takes the caption of this use.
  const Dialog_Resource d = {Kit_Progress_Dialog,
                             std::string(caption),
                             {{.id = 1, .kind = Ctl_Progress_Bar, .lo = 0, .hi = 100}}};
  // Registering copies the resource into the table and replaces the one of the last use, so the
  // local d may go away and the new caption takes effect when Start loads the dialog.
  Register_Dialogs(std::span<const Dialog_Resource>(&d, 1));
  Start(lo, hi);
}
Progress::Progress(int dialog, int bar, int lo, int hi) : dialog_(dialog), bar_(bar) { Start(lo, hi); }

// Loading the bar's dialog makes it the current one, so the program's dialog is noted before and
// put back afterwards; otherwise field calls after creating a Progress would go to the bar. When
// no dialog was current before, the bar's dialog stays current.
void Progress::Start(int lo, int hi) {
  previous_dialog_ = S().current_dialog;
  lo_ = lo;
  // A hi below lo is raised to lo, because std::clamp in Step needs its bounds in order.
  hi_ = std::max(lo, hi);
  value_ = lo_;
  WDialogLoad(dialog_);
  if (!Find_Dialog(dialog_)) {
    // Without the dialog the object stays usable: dialog_ 0 makes Step record the value and makes
    // the destructor leave the dialogs alone.
    dialog_ = 0;
    return;
  }
  WDialogRangeProgressBar(bar_, lo_, hi_);
  WDialogPutProgressBar(bar_, lo_);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  if (Find_Dialog(previous_dialog_)) S().current_dialog = previous_dialog_;
  Show_Now();
  last_paint_ms_ = Now_Ms();
}

void Progress::Step(int value) {
  value_ = std::clamp(value, lo_, hi_);
  if (!dialog_ || !Find_Dialog(dialog_)) return;
  const int current = S().current_dialog;
  // The field calls act on the current dialog, so the bar's dialog is made current for the one put
  // and the former one restored right after.
  S().current_dialog = dialog_;
  WDialogPutProgressBar(bar_, value_);
  S().current_dialog = Find_Dialog(current) ? current : dialog_;
  Note("progress " + std::to_string(dialog_) + " " + std::to_string(value_) + "/" + std::to_string(hi_));
  const long long now = Now_Ms();
  // Repainting is limited to once in 40 ms, so a loop of many quick steps does not spend its time
  // drawing. The last value is painted regardless, so the bar ends full.
  if (value_ == hi_ || last_paint_ms_ < 0 || now - last_paint_ms_ >= 40) {
    Show_Now();
    last_paint_ms_ = now;
  }
}

Progress::~Progress() {
  // The program may have unloaded the dialog in the meantime, so it is looked up before it is
  // removed.
  if (dialog_ && Find_Dialog(dialog_)) {
    Unload_Dialog(dialog_);
    Note("dialog " + std::to_string(dialog_) + " unload");
  }
  if (Find_Dialog(previous_dialog_)) S().current_dialog = previous_dialog_;
}
void IOsWait(int hundredths) {
  // Clamping comes before the multiplication and keeps it from overflowing: 50 hundredths give 500
  // ms, a negative time gives 0, and the longest wait is 3600000 ms, one hour.
  const int ms = std::clamp(hundredths, 0, 360000) * 10;
  Note("wait " + std::to_string(ms) + " ms");
  Current_Backend().Pause(ms);
}

// ======================================================================= windows
void WindowOpen(const Window_Spec& win) {
  // Opens window 0, or replaces it when it is open already. The order counts: the window is stored
  // and made current before its menu and dialog are attached, because WMenu works on the current
  // window.
  State& s = S();
  Window w;
  w.parent = -1;
  w.title = win.title;
  // the kit's size: three quarters of the screen, and no less than 1024 x 768 where the free
  // area holds that (on a small screen a window takes what it can of the free area)
  const int frame_w = s.frame.left + s.frame.right, frame_h = s.frame.top + s.frame.bottom;
  // On a 1920 x 1080 screen three quarters give 1440 x 810, both above the minimum. On a 1280 x
  // 800 screen with no frame, 960 x 600 is raised to 1024 x 768.
  w.width = win.width > 0 ? win.width : std::max((s.screen_w * 3) / 4, std::min(1024, s.free.width - frame_w));
  w.height = win.height > 0 ? win.height : std::max((s.screen_h * 3) / 4, std::min(768, s.free.height - frame_h));
  // the kit's place: the middle of the free area, frame included
  w.x = win.x >= 0 ? win.x : s.free.x + (s.free.width - std::min(w.width + frame_w, s.free.width)) / 2;
  // The division centres the window together with its frame. Without a frame, 1440 x 810 on a free
  // area of 1920 x 1080 lands at 240, 135.
  w.y = win.y >= 0 ? win.y : s.free.y + (s.free.height - std::min(w.height + frame_h, s.free.height)) / 2;
  Keep_Within(s.free, s.frame, w.x, w.y, w.width, w.height);
  w.flags = win.flags;
  // A replaced window 0 hands its text on to the new one, with the file name and the mark for
  // unsaved changes. Menu, tool bars, status bar and panes start afresh.
  if (Window* old = Find_Window(0)) {
    w.has_editor = old->has_editor;
    w.editor = old->editor;
    w.edit_flags = old->edit_flags;
    w.edit_file = old->edit_file;
    w.edit_changed = old->edit_changed;
  }
  w.in_front = ++s.fronts;
  s.windows[0] = w;
  s.current_window = 0;
  Note("window 0 open " + Quote(w.title) + " " + std::to_string(w.width) + "x" +
       std::to_string(w.height) + ((w.flags & Win_On_Top) ? " on top" : ""));
  Current_Backend().Window_Changed(0);
  if (win.menu) WMenu(win.menu);
  if (win.dialog) {
    WDialogLoad(win.dialog);
    // A failed load leaves only an error behind, so the dialog is looked up before it becomes the
    // window's content. It is recorded in the window before it is shown, so a backend can find the
    // link when Dialog_Shown reaches it.
    if (Find_Dialog(win.dialog)) {
      s.windows[0].dialog = win.dialog;
      WDialogShow(-1, -1, 0, Dlg_Modeless);
    }
  }
}

void WindowOpenChild(int& handle, const Window_Spec& win) {
  State& s = S();
  // The lowest free handle is taken, so the handle of a closed child or pane is used again. A
  // program must not keep a handle after closing its window.
  int h = 1;
  while (s.windows.count(h)) ++h;
  Window w;
  w.parent = s.windows.count(0) ? 0 : -1;
  w.title = win.title;
  w.width = win.width > 0 ? win.width : s.screen_w / 2;
  w.height = win.height > 0 ? win.height : s.screen_h / 2;
  // Without a place of their own children are staggered by 40 pixels per handle: child 1 at 40, 40
  // from the corner of the free area, child 2 at 80, 80. Keep_Within then pulls back what would
  // run off the edge.
  w.x = win.x >= 0 ? win.x : s.free.x + 40 * h;
  w.y = win.y >= 0 ? win.y : s.free.y + 40 * h;
  Keep_Within(s.free, s.frame, w.x, w.y, w.width, w.height);
  w.flags = win.flags;
  w.in_front = ++s.fronts;
  s.windows[h] = w;
  handle = h;
  s.current_window = h;
  Note("child " + std::to_string(h) + " open " + Quote(w.title) + " " + std::to_string(w.width) +
       "x" + std::to_string(w.height));
  Current_Backend().Window_Changed(h);
  if (win.menu) WMenu(win.menu);
}

// Closes a child by its handle; window 0 is refused here and goes through WindowClose.
void WindowCloseChild(int handle) {
  State& s = S();
  if (handle <= 0 || !s.windows.count(handle)) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  // The panes go first, with the dialogs they show.
  const std::vector<int> panes = s.windows[handle].panes;
  for (int p : panes) {
    Window* pw = Find_Window(p);
    if (!pw) continue;
    if (pw->dialog && Find_Dialog(pw->dialog)) WDialogUnload(pw->dialog);
    s.windows.erase(p);
    Current_Backend().Window_Closed(p);
    if (s.current_window == p) s.current_window = 0;
  }
  // The window is looked up again after calls that leave this function, here and after the
  // question below. Indexing s.windows with a handle that is gone would quietly create a new,
  // empty window.
  if (!s.windows.count(handle)) return;
  // The window whose editor runs modal is left out, since the loop in WEditFile puts its own
  // question when that editor ends.
  if (handle != s.modal_editor && Editor_Changed_By_User(handle)) {
    // The program closes a text the user changed: what was typed is saved or dropped on
    // the user's word, not silently.
    WMessageBox(Box_Yes_No, Icon_Question, 1,
                "The text has changes that are not saved.\r\nSave them to " +
                    (Editor_File(handle).empty() ? std::string("a new file") : Editor_File(handle)) + "?",
                s.windows[handle].title);
    if (Exit_Button() == Exit_Ok) Save_Editor(handle);
    if (!s.windows.count(handle)) return;
  }
  Note("child " + std::to_string(handle) + " close");
  s.windows.erase(handle);
  Current_Backend().Window_Closed(handle);
  if (s.current_window == handle) s.current_window = 0;
}

// Closes the windows from the highest handle down, so children and panes go before window 0. No
// question about changed texts is asked, and the dialogs stay loaded; Kit_Close unloads them
// afterwards.
void WindowClose() {
  State& s = S();
  std::vector<int> hs;
  for (auto& [h, w] : s.windows) hs.push_back(h);
  for (auto it = hs.rbegin(); it != hs.rend(); ++it) {
    s.windows.erase(*it);
    Current_Backend().Window_Closed(*it);
  }
  if (!hs.empty()) Note("window 0 close");
  s.current_window = 0;
}

// Only directs the following calls to another window. It does not raise the window on the screen;
// Window_To_Front does that and leaves the current window as it is.
void WindowSelect(int handle) {
  if (!S().windows.count(handle)) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  S().current_window = handle;
}
int Current_Window() { return S().current_window; }
void WindowTitle(std::string_view title) {
  Window* w = Find_Window(S().current_window);
  if (!w) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  w->title = std::string(title);
  Note("title " + std::to_string(S().current_window) + " " + Quote(w->title));
  Current_Backend().Window_Changed(S().current_window);
}
bool Window_Exists(int handle) { return S().windows.count(handle) != 0; }
void Window_To_Front(int handle) {
  State& s = S();
  Window* w = Find_Window(handle);
  // A pane cannot be raised apart from its split window: the call is ignored without an error,
  // while an unknown handle does set one.
  if (!w || w->pane_of >= 0) {
    if (!w) Kit_Set_Error(Err_No_Window);
    return;
  }
  // A running number, not a time: the window with the highest number is in front, and two windows
  // cannot tie.
  w->in_front = ++s.fronts;
  Note((handle == 0 ? std::string("window 0") : "child " + std::to_string(handle)) + " to front");
  Current_Backend().Window_To_Front(handle);
}
// The window opened or raised last, -1 when none is open. Panes are left out, so a split window is
// reported by its own handle.
int Window_In_Front() {
  int front = -1;
  long long last = 0;
  for (auto& [h, w] : S().windows)
    if (w.pane_of < 0 && w.in_front > last) {
      last = w.in_front;
      front = h;
    }
  return front;
}
Window_Info Window_Query(int handle) {
  Window_Info i;
  Window* w = Find_Window(handle);
  if (!w) return i;
  i.open = true;
  i.parent = w->parent;
  i.title = w->title;
  i.x = w->x;
  i.y = w->y;
  i.width = w->width;
  i.height = w->height;
  i.menu = w->menu;
  i.dialog = w->dialog;
  i.flags = w->flags;
  i.pane_of = w->pane_of;
  return i;
}

// Divides a window into two panes side by side, each a window of its own with a handle. Both
// handles are -1 until the split has worked, so a failed call cannot leave old ones behind. A pane
// itself cannot be split.
void WindowSplit(int handle, const Pane_Spec& first, const Pane_Spec& second, int& pane1, int& pane2) {
  State& s = S();
  pane1 = pane2 = -1;
  Window* host = Find_Window(handle);
  if (!host || host->pane_of >= 0) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  // Splitting again replaces the panes.
  for (int p : std::vector<int>(host->panes)) {
    Window* pw = Find_Window(p);
    if (!pw) continue;
    if (pw->dialog && Find_Dialog(pw->dialog)) WDialogUnload(pw->dialog);
    s.windows.erase(p);
    Current_Backend().Window_Closed(p);
  }
  s.windows[handle].panes.clear();
  int handles[2] = {-1, -1};
  const Pane_Spec* specs[2] = {&first, &second};
  for (int k = 0; k < 2; ++k) {
    int h = 1;
    while (s.windows.count(h)) ++h;
    Window w;
    w.parent = handle;
    w.pane_of = handle;
    w.pane_style = specs[k]->style;
    w.height = s.windows[handle].height;
    // The first pane gets the width asked for or a third of the window; the 1 of the second is a
    // placeholder until Lay_Out_Panes gives it the rest. A window 900 wide without a wish ends as
    // 300 and 600.
    w.width = k == 0 ? (first.width > 0 ? first.width : std::max(1, s.windows[handle].width / 3)) : 1;
    s.windows[h] = w;
    s.windows[handle].panes.push_back(h);
    handles[k] = h;
  }
  Lay_Out_Panes(s.windows[handle]);
  pane1 = handles[0];
  pane2 = handles[1];
  Note("split " + std::to_string(handle) + " panes " + std::to_string(pane1) + " " + std::to_string(pane2));
  Current_Backend().Window_Changed(handle);
  for (int k = 0; k < 2; ++k) {
    // The pane is current while its dialog is loaded and shown, so Current_Window names the place
    // for it. The split window becomes current again at the end.
    s.current_window = handles[k];
    Current_Backend().Window_Changed(handles[k]);
    const int dialog = specs[k]->dialog;
    if (dialog == 0) continue;
    WDialogLoad(dialog);
    if (!Find_Dialog(dialog)) continue;
    // The link from pane to dialog is stored before WDialogShow, so a backend told of the dialog
    // can find the pane that holds it.
    s.windows[handles[k]].dialog = dialog;
    WDialogShow(-1, -1, 0, Dlg_Modeless);
  }
  s.current_window = handle;
}
std::vector<int> Window_Panes(int handle) {
  Window* w = Find_Window(handle);
  return w ? w->panes : std::vector<int>{};
}
// -1 for a window that is not a pane, which cannot be mistaken for the default style 0.
int Pane_Style(int pane) {
  Window* w = Find_Window(pane);
  return w && w->pane_of >= 0 ? w->pane_style : -1;
}
std::vector<int> Open_Windows() {
  std::vector<int> v;
  for (auto& [h, w] : S().windows) v.push_back(h);
  return v;
}
// Takes over a size and lays the panes out again without telling the backend. A size of 0 or less
// leaves that direction unchanged.
void Set_Window_Size(int win, int width, int height) {
  if (Window* w = Find_Window(win)) {
    if (width > 0) w->width = width;
    if (height > 0) w->height = height;
    Lay_Out_Panes(*w);
  }
}
int Screen_Width() { return S().screen_w; }
int Screen_Height() { return S().screen_h; }
void Set_Screen_Size(int width, int height) {
  if (width > 0) S().screen_w = width;
  if (height > 0) S().screen_h = height;
  // A new screen size resets the free area to the whole screen, so Set_Screen_Free_Area has to be
  // called after this and not before.
  S().free = {0, 0, S().screen_w, S().screen_h};
}
Screen_Rect Screen_Free_Area() { return S().free; }
void Set_Screen_Free_Area(const Screen_Rect& free) {
  if (free.width > 0 && free.height > 0) S().free = free;
}
Window_Frame Screen_Window_Frame() { return S().frame; }
void Set_Window_Frame(const Window_Frame& frame) {
  if (frame.left >= 0 && frame.top >= 0 && frame.right >= 0 && frame.bottom >= 0) S().frame = frame;
}
// Fits a window with its frame into the free area. The size is cut first, since the place depends
// on it. Without a frame on 1920 x 1080, a window 500 wide at x = 1800 moves to 1420. The outer
// max makes the top left corner win when the area is too small for the frame.
void Keep_Within(const Screen_Rect& free, const Window_Frame& frame, int& x, int& y, int& width, int& height) {
  const int frame_w = frame.left + frame.right, frame_h = frame.top + frame.bottom;
  width = std::max(1, std::min(width, free.width - frame_w));
  height = std::max(1, std::min(height, free.height - frame_h));
  x = std::max(free.x, std::min(x, free.x + free.width - (width + frame_w)));
  y = std::max(free.y, std::min(y, free.y + free.height - (height + frame_h)));
}
namespace {
void Set_Cursor_Of(int win, int shape) {
  Window* w = Find_Window(win);
  // Setting the shape already shown does nothing, which keeps repeats out of the transcript and
  // makes nested Busy_Cursor objects quiet.
  if (!w || w->cursor == shape) return;
  w->cursor = shape;
  Note("cursor " + std::to_string(win) + " " + (shape == Cursor_Wait ? std::string("busy") : std::to_string(shape)));
  Current_Backend().Cursor_Changed(win);
}
}  // namespace

void WCursorShape(int shape) { Set_Cursor_Of(S().current_window, shape); }
int Cursor_Shape() { return Cursor_Shape_Of(S().current_window); }
int Cursor_Shape_Of(int win) {
  Window* w = Find_Window(win);
  return w ? w->cursor : 0;
}

// Shows the busy shape for the life of the object. The window is fixed here, so the right one is
// restored even when the program selects another meanwhile. With no window open win_ is -1 and the
// destructor does nothing. Nested objects work because the inner one saves and restores the busy
// shape.
Busy_Cursor::Busy_Cursor() {
  win_ = Find_Window(S().current_window) ? S().current_window : 0;
  if (!Find_Window(win_)) {
    win_ = -1;
    return;
  }
  old_ = Cursor_Shape_Of(win_);
  Set_Cursor_Of(win_, Cursor_Wait);
}
Busy_Cursor::~Busy_Cursor() {
  if (win_ >= 0) Set_Cursor_Of(win_, old_);
}

// ======================================================================= menus
void Register_Menus(std::span<const Menu_Resource> menus) {
  for (const auto& m : menus) Menu_Table()[m.id] = m;
}
void Register_Toolbars(std::span<const Toolbar_Resource> toolbars) {
  for (const auto& t : toolbars) Toolbar_Table()[t.id] = t;
}
bool Menu_Resource_Exists(int id) { return Menu_Table().count(id) != 0; }

// Gives the current window a menu, or none for id 0. The old menu is taken off first, so after an
// unknown id the window is left without one.
void WMenu(int id) {
  Window* w = Find_Window(S().current_window);
  if (!w) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  w->items.clear();
  w->menu = 0;
  if (id != 0) {
    auto it = Menu_Table().find(id);
    if (it == Menu_Table().end()) {
      Kit_Set_Error(Err_No_Resource);
      return;
    }
    for (const auto& r : it->second.rows) w->items.push_back({r});
    w->menu = id;
  }
  Note("menu " + std::to_string(S().current_window) + " " + std::to_string(id));
  Current_Backend().Menu_Changed(S().current_window);
}

// One tool bar per position: a bar replaces the one in its position, id 0 takes it away.
void WMenuToolbar(int id, int position) {
  // A pane has no bars of its own: the call reaches the split window, and the backend is told of
  // that window's handle.
  const int host = Bar_Host(S().current_window);
  Window* w = Find_Window(host);
  if (!w) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  if (position < 1 || position > 4 || (id != 0 && !Toolbar_Table().count(id))) {
    Kit_Set_Error(position < 1 || position > 4 ? Err_Out_Of_Range : Err_No_Resource);
    return;
  }
  if (id == 0) w->toolbars.erase(position);
  else w->toolbars[position] = id;
  Current_Backend().Menu_Changed(host);
}

namespace {
// A tool-bar button of a window's bars that no menu item of that window has: its state is
// kept by the window (enabled, not checked, at first).
std::pair<bool, bool>* Bar_Only_State(int item, int* win = nullptr) {
  // A menu item with the same id in the window takes precedence, so button and item cannot hold
  // two different states. Otherwise the entry is made on the first request and kept by try_emplace
  // on later ones, so asking again does not reset it.
  const auto in = [item](Window& w) -> std::pair<bool, bool>* {
    if (Find_Item_In(w, item)) return nullptr;
    for (const auto& [pos, id] : w.toolbars) {
      auto it = Toolbar_Table().find(id);
      if (it == Toolbar_Table().end()) continue;
      for (const Toolbar_Button& b : it->second.buttons)
        if (b.id != 0 && b.id == item) return &w.bar_only.try_emplace(item, true, false).first->second;
    }
    return nullptr;
  };
  if (Window* w = Find_Window(Bar_Host(S().current_window)))
    if (auto* st = in(*w)) {
      if (win) *win = Bar_Host(S().current_window);
      return st;
    }
  for (auto& [h, w] : S().windows)
    if (auto* st = in(w)) {
      if (win) *win = h;
      return st;
    }
  return nullptr;
}
}  // namespace

// Menu items come first, then buttons that exist only on a tool bar. win receives the window where
// the item was found, which need not be the current one, so that its menu is redrawn and not
// another.
void WMenuSetState(int item, int kind, int value) {
  int win = 0;
  Menu_Row* r = Find_Item(item, &win);
  if (!r && (kind == Menu_Enabled || kind == Menu_Checked)) {
    if (auto* st = Bar_Only_State(item, &win)) {
      (kind == Menu_Enabled ? st->first : st->second) = value != 0;
      Current_Backend().Menu_Changed(win);
      return;
    }
  }
  if (!r) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  if (kind == Menu_Enabled) r->enabled = value != 0;
  else if (kind == Menu_Checked) r->checked = value != 0;
  else {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  Current_Backend().Menu_Changed(win);
}
// 1 or 0, or -1 with the error set when the item or the kind is unknown.
int WMenuGetState(int item, int kind) {
  Menu_Row* r = Find_Item(item);
  if (!r && (kind == Menu_Enabled || kind == Menu_Checked))
    if (auto* st = Bar_Only_State(item)) return (kind == Menu_Enabled ? st->first : st->second) ? 1 : 0;
  if (!r || (kind != Menu_Enabled && kind != Menu_Checked)) {
    Kit_Set_Error(Err_Out_Of_Range);
    return -1;
  }
  return kind == Menu_Enabled ? (r->enabled ? 1 : 0) : (r->checked ? 1 : 0);
}
void WMenuSetString(int item, std::string_view caption) {
  int win = 0;
  Menu_Row* r = Find_Item(item, &win);
  if (!r) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  r->caption = std::string(caption);
  Current_Backend().Menu_Changed(win);
}
void WMenuInsertItem(int after, int id, std::string_view caption, std::string_view status_text) {
  int win = 0;
  // The new id must not be 0 nor used in any open window: a second item with the same id could not
  // be reached, as Find_Item stops at the first. The row to insert after must exist, and win then
  // names its window.
  if (id == 0 || Find_Item(id) != nullptr || Find_Item(after, &win) == nullptr) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  Window& w = *Find_Window(win);
  for (std::size_t i = 0; i < w.items.size(); ++i) {
    const Menu_Row& r = w.items[i].row;
    if (r.kind == Item_Separator || r.id != after) continue;
    Menu_Row row;
    row.kind = Item_Command;
    row.id = id;
    row.caption = std::string(caption);
    row.status_text = std::string(status_text);
    // After a popup, the new item follows its whole contents at the popup's level.
    std::size_t at = i + 1;
    if (r.kind == Item_Popup)
      while (at < w.items.size() && w.items[at].row.level > r.level) ++at;
    // Read before the insert, because r refers into the vector and the insert may move its
    // elements.
    row.level = r.level;
    w.items.insert(w.items.begin() + static_cast<std::ptrdiff_t>(at), Menu_Item_State{row});
    Note("menu item " + std::to_string(id) + " " + Quote(caption) + " after " + std::to_string(after));
    Current_Backend().Menu_Changed(win);
    return;
  }
}
void WMenuDeleteItem(int id) {
  int win = 0;
  if (Find_Item(id, &win) == nullptr) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  Window& w = *Find_Window(win);
  for (std::size_t i = 0; i < w.items.size(); ++i) {
    const Menu_Row& r = w.items[i].row;
    if (r.kind != Item_Command || r.id != id) continue;
    w.items.erase(w.items.begin() + static_cast<std::ptrdiff_t>(i));
    Current_Backend().Menu_Changed(win);
    return;
  }
  Kit_Set_Error(Err_Field_Kind);   // a popup is not removed
}
std::string Menu_Caption(int item) {
  Menu_Row* r = Find_Item(item);
  return r ? r->caption : std::string();
}
std::string Menu_Status_Text(int item) {
  Menu_Row* r = Find_Item(item);
  return r ? r->status_text : std::string();
}
bool Menu_Item_Exists(int item) { return Find_Item(item) != nullptr; }

// Backends ask for the rows of a window's menu and its tool bar through these.
std::vector<Menu_Row> Menu_Rows(int win) {
  std::vector<Menu_Row> v;
  if (Window* w = Find_Window(win))
    for (auto& i : w->items) v.push_back(i.row);
  return v;
}
// Lists buttons the user gets no words for: a blank tip, and no registered menu with a caption for
// the same id. It reads the registered resources and not the open windows, so it can run before
// any window exists.
std::vector<Untold_Button> Untold_Toolbar_Buttons() {
  auto blank = [](const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; };
  std::set<int> told;
  for (const auto& [id, menu] : Menu_Table())
    for (const Menu_Row& r : menu.rows)
      if (r.kind != Item_Separator && r.id != 0 && !blank(r.caption)) told.insert(r.id);
  std::vector<Untold_Button> v;
  for (const auto& [id, bar] : Toolbar_Table())
    for (const Toolbar_Button& b : bar.buttons)
      if (b.id != 0 && blank(b.tip) && !told.count(b.id)) v.push_back({id, b.id});
  return v;
}
// In order of position, as the map is sorted by it. A bar whose resource is not registered is left
// out.
std::vector<Toolbar_Bar> Toolbar_Bars(int win) {
  std::vector<Toolbar_Bar> v;
  if (Window* w = Find_Window(Bar_Host(win)))
    for (const auto& [pos, id] : w->toolbars) {
      auto it = Toolbar_Table().find(id);
      if (it != Toolbar_Table().end()) v.push_back({pos, id, it->second.buttons});
    }
  return v;
}
// The bar in the first position taken.
std::vector<Toolbar_Button> Toolbar_Buttons(int win, int* position) {
  std::vector<Toolbar_Bar> bars = Toolbar_Bars(win);
  if (bars.empty()) return {};
  if (position) *position = bars.front().position;
  return bars.front().buttons;
}
int Window_Toolbar(int win, int position) {
  Window* w = Find_Window(Bar_Host(win));
  if (!w) return 0;
  auto it = w->toolbars.find(position);
  return it == w->toolbars.end() ? 0 : it->second;
}
bool Command_Exists(int item) { return Find_Item(item) != nullptr || Bar_Only_State(item) != nullptr; }
// An unknown item is not greyed. Find_Item is asked first so that WMenuGetState is called just for
// items it knows and this query sets no error.
bool Command_Greyed(int item) {
  if (Find_Item(item)) return WMenuGetState(item, Menu_Enabled) == 0;
  if (auto* st = Bar_Only_State(item)) return !st->first;
  return false;
}

// Sets the number of parts and clears their texts; the widths go back to equal shares. A negative
// number gives a bar without parts. As with tool bars, a pane's call goes to the split window.
void WStatusBarParts(int n) {
  const int host = Bar_Host(S().current_window);
  Window* w = Find_Window(host);
  if (!w) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  w->status.assign(std::max(0, n), "");
  w->status_widths.clear();
  w->status_styles.clear();
  Current_Backend().Status_Changed(host, 0);
}
void WStatusBarParts(int n, std::span<const int> widths, std::span<const int> styles) {
  const int host = Bar_Host(S().current_window);
  Window* w = Find_Window(host);
  if (!w) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  const std::size_t parts = static_cast<std::size_t>(std::max(0, n));
  w->status.assign(parts, "");
  // A part without a width of its own (or with a negative one) shares the rest.
  w->status_widths.assign(parts, -1);
  w->status_styles.assign(parts, 0);
  // Shorter lists are allowed: parts beyond widths keep -1 and share the rest, parts beyond styles
  // keep 0. Surplus entries are ignored.
  for (std::size_t i = 0; i < parts && i < widths.size(); ++i) w->status_widths[i] = widths[i] < 0 ? -1 : widths[i];
  for (std::size_t i = 0; i < parts && i < styles.size(); ++i) w->status_styles[i] = styles[i];
  std::string shown = "status parts " + std::to_string(host) + " " + std::to_string(parts) + " widths";
  for (int v : w->status_widths) shown += " " + std::to_string(v);
  shown += " styles";
  for (int v : w->status_styles) shown += " " + std::to_string(v);
  Note(shown);
  Current_Backend().Status_Changed(host, 0);
}
void WStatusBarText(int part, std::string_view text) {
  const int host = Bar_Host(S().current_window);
  Window* w = Find_Window(host);
  if (!w) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  if (part < 1) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  // Writing to a part beyond the present count adds the parts up to it, so a program can set a
  // text without declaring the bar first.
  if (static_cast<int>(w->status.size()) < part) w->status.resize(part);
  w->status[part - 1] = ftext::Trimmed(text);
  Note("status " + std::to_string(host) + " " + std::to_string(part) + " " + Quote(w->status[part - 1]));
  Current_Backend().Status_Changed(host, part);
}
std::string Status_Bar_Text(int win, int part) {
  Window* w = Find_Window(Bar_Host(win));
  if (!w || part < 1 || part > static_cast<int>(w->status.size())) return {};
  return w->status[part - 1];
}
int Status_Bar_Count(int win) {
  Window* w = Find_Window(Bar_Host(win));
  return w ? static_cast<int>(w->status.size()) : 0;
}
// One entry per part: -1 for a share of the rest. The empty list that means equal parts is written
// out, so callers need no special case.
std::vector<int> Status_Bar_Widths(int win) {
  Window* w = Find_Window(Bar_Host(win));
  if (!w) return {};
  return w->status_widths.empty() ? std::vector<int>(w->status.size(), -1) : w->status_widths;
}
std::vector<int> Status_Bar_Styles(int win) {
  Window* w = Find_Window(Bar_Host(win));
  if (!w) return {};
  return w->status_styles.empty() ? std::vector<int>(w->status.size(), 0) : w->status_styles;
}
// Turns the widths into fractions of the window. Widths 2500, -1, -1 give 0.25, 0.375, 0.375.
// Widths 15000 and 5000 add up to 20000 and are scaled to 0.75 and 0.25. Once the given widths
// reach the whole, the sharing parts get 0.
std::vector<double> Status_Bar_Fractions(int win) {
  const std::vector<int> widths = Status_Bar_Widths(win);
  std::vector<double> f(widths.size(), 0.0);
  if (widths.empty()) return f;
  long given = 0;
  int shared = 0;
  for (int v : widths) {
    if (v < 0) ++shared;
    else given += v;
  }
  // Widths are ten-thousandths of the window's width; when they add up to more, they are
  // taken as proportions of the whole.
  const double whole = std::max(10000.0, static_cast<double>(given));
  const double rest = shared > 0 ? std::max(0.0, whole - static_cast<double>(given)) / shared : 0.0;
  for (std::size_t i = 0; i < widths.size(); ++i) f[i] = (widths[i] < 0 ? rest : widths[i]) / whole;
  return f;
}

// ======================================================================= dialogs
void Register_Dialogs(std::span<const Dialog_Resource> dialogs) {
  for (const auto& d : dialogs) Dialog_Table()[d.id] = d;
}
const Dialog_Resource* Find_Dialog_Resource(int id) {
  auto it = Dialog_Table().find(id);
  return it == Dialog_Table().end() ? nullptr : &it->second;
}
bool Dialog_Has_Control(int dialog, int id, Control_Kind kind) {
  const Dialog_Resource* r = Find_Dialog_Resource(dialog);
  if (!r) return false;
  for (const auto& c : r->rows)
    if (c.id == id && c.kind == kind) return true;
  return false;
}

// Compares what a program expects of its dialogs with the registered resources and returns one
// line per mismatch; an empty list means the uses fit. A missing dialog is reported once per use,
// without a second line about its control.
std::vector<std::string> Check_Control_Uses(std::span<const Control_Use> uses) {
  std::vector<std::string> problems;
  for (const Control_Use& u : uses) {
    const Dialog_Resource* r = Find_Dialog_Resource(u.dialog);
    std::string where = "dialog " + std::to_string(u.dialog);
    if (!r) {
      problems.push_back("no " + where);
      continue;
    }
    const Control_Row* found = nullptr;
    for (const auto& c : r->rows)
      if (c.id == u.id) found = &c;
    if (!found) problems.push_back(where + ": no control " + std::to_string(u.id));
    else if (found->kind != u.kind)
      problems.push_back(where + ": control " + std::to_string(u.id) + " is of another kind");
  }
  return problems;
}

// Loads a dialog and makes it current. Loading it again throws away the values in its fields and
// pages, as they are built anew from the resource. An unknown id leaves the current dialog as it
// was.
void WDialogLoad(int id, int parent) {
  if (!Find_Dialog_Resource(id)) {
    Kit_Set_Error(Err_No_Resource);
    Note("dialog " + std::to_string(id) + " load failed: no such resource");
    return;
  }
  // A dialog reloaded while it is shown modeless (the content of a window or a pane among
  // them) gets its resource's fields again and stays where it is shown.
  int shown_kind = 0;
  if (Dialog* old = Find_Dialog(id)) {
    // A modal dialog is not shown again by a reload, since its showing belongs to the running
    // WDialogShow call. old is void after the unload, so the kind is taken before it.
    if (old->shown && old->show_kind != Dlg_Modal) shown_kind = old->show_kind;
    Unload_Dialog(id);
  }
  Load_Dialog(id, 0);
  S().current_dialog = id;
  const bool over = parent >= 0 && Find_Window(parent);
  // The window is stored only if it is open at this moment; Dialog_Parent tests again later, so a
  // parent closed since then reads as -1.
  if (over) Find_Dialog(id)->parent = parent;
  Note("dialog " + std::to_string(id) + " load" + (over ? " over window " + std::to_string(parent) : std::string()));
  if (Dialog* d = Find_Dialog(id); d && shown_kind != 0) {
    d->shown = true;
    d->show_kind = shown_kind;
    Current_Backend().Dialog_Shown(id, shown_kind);
  }
}
void WDialogUnload(int id) {
  // Id 0 means the current dialog. Afterwards no dialog is current if it was this one, and the
  // program has to select another before it uses field calls.
  if (id == 0) id = S().current_dialog;
  if (!Find_Dialog(id)) {
    Kit_Set_Error(Err_No_Dialog);
    return;
  }
  Unload_Dialog(id);
  Note("dialog " + std::to_string(id) + " unload");
}
void WDialogSelect(int id) {
  if (!Find_Dialog(id)) {
    Kit_Set_Error(Err_No_Dialog);
    return;
  }
  S().current_dialog = id;
}
int Current_Dialog() { return S().current_dialog; }
bool Dialog_Loaded(int id) { return Find_Dialog(id) != nullptr; }
bool Dialog_Shown(int id) {
  Dialog* d = Find_Dialog(id);
  return d && d->shown;
}
// Escape in a page counts for the dialog that holds it. True means a close request was posted; the
// dialog itself is not closed here.
bool Escape_Pressed(int id) {
  const int top = Top_Dialog(id);
  Dialog* d = Find_Dialog(top);
  if (!d) return false;
  bool content = false;
  for (const auto& [handle, w] : S().windows) content = content || w.dialog == top;
  const Window* root = Find_Window(0);
  // A dialog that is the content of a window stays on Escape. So does a dialog that is not modal
  // while window 0 is hidden, because it then stands in for the main window.
  const bool main_form = content || (root && (root->flags & Win_Hidden) && d->show_kind != Dlg_Modal);
  if (main_form) {
    Note("dialog " + std::to_string(top) + " escape: stays");
    return false;
  }
  Note("dialog " + std::to_string(top) + " escape: close request");
  Win_Message m;
  m.win = top;
  Post_Message(Msg_Close_Request, m);
  return true;
}
// Looks for the default button in the dialog with the field, then in the owners above it, so
// Return in a tab page can press the button of the surrounding dialog.
bool Return_Pressed(int id, int field) {
  (void)field;   // a one-line field passes the key on to its dialog
  for (int guard = 0; guard < 16 && id != 0; ++guard) {
    Dialog* d = Find_Dialog(id);
    if (!d) return false;
    for (const Field& f : d->fields) {
      // A hidden default button is passed over and the search goes on. One that is visible but not
      // enabled ends it: the key then does nothing instead of reaching a button further up.
      if (f.row.kind != Ctl_Push_Button || !(f.row.flags & Ctl_Default) || f.state == Field_Hidden) continue;
      if (f.state != Field_Enabled) return false;
      Win_Message m;
      m.win = id;
      m.value1 = f.row.id;
      Post_Message(Msg_Push_Button, m);
      return true;
    }
    id = d->owner;
  }
  return false;
}
// Writes the values of a dialog and its pages as one text, so two calls can be compared to see
// whether anything changed. A field 5 of dialog 100 with the text abc gives "100:5=abc|0"; grids
// add "|text,value" for each cell.
std::string Dialog_Values(int id) {
  std::string out;
  for (const auto& [page_id, d] : S().dialogs) {
    if (page_id != id && Top_Dialog(page_id) != id) continue;
    for (const Field& f : d.fields) {
      out += std::to_string(page_id) + ":" + std::to_string(f.row.id) + "=" + f.text + "|" + std::to_string(f.value);
      for (const auto& row : f.cells)
        for (const Cell& c : row) out += "|" + c.text + "," + std::to_string(c.value);
      out += "\n";
    }
  }
  return out;
}
std::vector<int> Loaded_Dialogs() {
  std::vector<int> v;
  for (auto& [id, d] : S().dialogs) v.push_back(id);
  return v;
}
// False when the program left the place to the kit; x and y are then untouched.
bool Dialog_Placed(int id, int& x, int& y) {
  Dialog* d = Find_Dialog(id);
  if (!d || d->x < 0) return false;
  x = d->x;
  y = d->y;
  return true;
}
int Dialog_Owner(int id) {
  Dialog* d = Find_Dialog(id);
  return d ? d->owner : 0;
}
int Dialog_Parent(int id) {
  Dialog* d = Find_Dialog(id);
  return d && Find_Window(d->parent) ? d->parent : -1;
}
std::vector<int> Dialog_Field_Ids(int id) {
  std::vector<int> v;
  if (Dialog* d = Find_Dialog(id))
    for (auto& f : d->fields) v.push_back(f.row.id);
  return v;
}

// Shows the current dialog. For the modeless kinds it returns at once; for a modal one it runs the
// message loop itself and leaves the result in Exit_Button. The dialog stays loaded afterwards, so
// the program can read its fields until it unloads it.
void WDialogShow(int x, int y, int first_field, int kind) {
  (void)first_field;
  State& s = S();
  int id = s.current_dialog;
  Dialog* d = Find_Dialog(id);
  if (!d) {
    Kit_Set_Error(Err_No_Dialog);
    return;
  }
  // An unknown kind is treated as semi-modeless, which also keeps the index into names below
  // within bounds.
  if (kind < Dlg_Modal || kind > Dlg_Modeless) kind = Dlg_Semi_Modeless;
  d->shown = true;
  d->show_kind = kind;
  // A place the program gives (the top left corner of the frame, in screen pixels) is kept
  // on the screen; -1 leaves the place to the kit.
  d->x = x < 0 || y < 0 ? -1 : std::min(x, std::max(0, s.screen_w - 1));
  d->y = x < 0 || y < 0 ? -1 : std::min(y, std::max(0, s.screen_h - 1));
  static const char* names[] = {"", "modal", "semi-modeless", "modeless"};
  Note("dialog " + std::to_string(id) + " show " + names[kind] +
       (d->x >= 0 ? " at " + std::to_string(d->x) + "," + std::to_string(d->y) : std::string()));
  Current_Backend().Dialog_Shown(id, kind);
  if (kind != Dlg_Modal) return;

  // A modal dialog: this call runs the message loop until one of its push buttons is
  // pressed or it is closed. Messages of other windows wait until it has returned.
  std::deque<std::pair<int, Win_Message>> later;
  // 2 is the result for a close request and also when no further message can come.
  int exit = 2;
  for (;;) {
    int k = 0;
    Win_Message m;
    if (!Next_Message(k, m, "modal dialog " + std::to_string(id))) {
      exit = 2;
      break;
    }
    // Tab pages count as part of the dialog through Top_Dialog. Its field and tab changes are
    // consumed by the loop without further action, so a program that has to react to them at once
    // needs a dialog that is not modal.
    bool mine = (k == Msg_Push_Button || k == Msg_Close_Request || k == Msg_Field_Changed ||
                 k == Msg_Tab_Changed) &&
                Top_Dialog(m.win) == id;
    if (!mine) {
      // Other windows get no input while a modal dialog is up; their repaint, resize and
      // timer messages wait until it has returned.
      if (k == Msg_Expose || k == Msg_Resize || k == Msg_Timer) later.emplace_back(k, m);
      else Note("dropped message " + std::to_string(k) + " of window " + std::to_string(m.win) +
                " while dialog " + std::to_string(id) + " is modal");
      continue;
    }
    if (k == Msg_Push_Button) {
      exit = m.value1;
      break;
    }
    if (k == Msg_Close_Request) {
      exit = 2;
      break;
    }
  }
  // Going through the list backwards keeps the order: with A and B held back and C in the queue, B
  // and then A are pushed to the front, giving A, B, C.
  for (auto it = later.rbegin(); it != later.rend(); ++it) s.queue.push_front(*it);
  s.exit_button = exit;
  // Looked up again, because the dialog may have been unloaded while the loop ran.
  if (Dialog* dd = Find_Dialog(id)) {
    dd->shown = false;
    Current_Backend().Dialog_Hidden(id);
  }
  Note("dialog " + std::to_string(id) + " exit " + std::to_string(exit));
}
// The dialog stays loaded with its values and remains current; WDialogShow brings it back.
void WDialogHide() {
  Dialog* d = Find_Dialog(S().current_dialog);
  if (!d) {
    Kit_Set_Error(Err_No_Dialog);
    return;
  }
  d->shown = false;
  Current_Backend().Dialog_Hidden(d->id);
}
void WDialogTitle(std::string_view title) {
  Dialog* d = Find_Dialog(S().current_dialog);
  if (!d) {
    Kit_Set_Error(Err_No_Dialog);
    return;
  }
  d->title = std::string(title);
  Changed(d->id, 0);
}
std::string Dialog_Title(int id) {
  Dialog* d = Find_Dialog(id);
  return d ? d->title : std::string();
}
void WDialogHeight(int height) {
  Dialog* d = Find_Dialog(S().current_dialog);
  if (!d) {
    Kit_Set_Error(Err_No_Dialog);
    return;
  }
  if (height < 1) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  d->height = height;
  Note("dialog " + std::to_string(d->id) + " height " + std::to_string(height));
  Changed(d->id, 0);
}
int Dialog_Height(int id) {
  Dialog* d = Find_Dialog(id);
  return d ? d->height : 0;
}
void WDialogGroupCaption(int field, std::string_view caption) {
  Field* f = Current_Field(field);
  if (!f) return;
  // Just kinds whose text is a caption are allowed, so this call cannot overwrite what a user
  // typed into an edit.
  const Control_Kind k = f->row.kind;
  if (k != Ctl_Group_Box && k != Ctl_Label && k != Ctl_Check_Box && k != Ctl_Radio &&
      k != Ctl_Push_Button) {
    Kit_Set_Error(Err_Field_Kind);
    return;
  }
  f->text = std::string(caption);
  Note("caption " + std::to_string(S().current_dialog) + " " + std::to_string(field) + " " + Quote(caption));
  Changed(S().current_dialog, field);
}
int Exit_Button() { return S().exit_button; }
void Set_Exit_Button(int code) { S().exit_button = code; }

// ---- fields
namespace {
void Note_Put(const Field& f, const std::string& shown) {
  Note("put " + std::to_string(S().current_dialog) + " " + std::to_string(f.row.id) + " " + shown);
}
// The number in the text of f, when it parses and lies in the field's range; else value
// stays and the error says which test failed (bad_text or Err_Out_Of_Range).
template <class T>
void Get_In_Range(const Field& f, bool (*parse)(std::string_view, T&), int bad_text, T& value) {
  T v = 0;
  if (!parse(f.text, v)) {
    Kit_Set_Error(bad_text);
    return;
  }
  // value is written after both tests have passed, so on an error the caller keeps the number it
  // had, often its default.
  if (!Range_Ok(v, f)) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  value = v;
}
}  // namespace

// For a menu or list this selects an entry instead of storing the text. Both sides are trimmed for
// the comparison, the last of several equal entries is taken, and without a match the former
// choice stays.
void WDialogPutString(int field, std::string_view text) {
  Field* f = Current_Field(field);
  if (!f) return;
  if (Is_List_Kind(f->row.kind)) {
    // a list shows the entry equal to the text
    for (std::size_t i = 0; i < f->items.size(); ++i)
      if (ftext::Trimmed(f->items[i]) == ftext::Trimmed(text)) f->value = static_cast<int>(i) + 1;
  } else {
    f->text = std::string(text);
  }
  Note_Put(*f, Quote(text));
  Changed(S().current_dialog, field);
}
void WDialogGetString(int field, std::string& text) {
  Field* f = Current_Field(field);
  if (!f) return;
  if (Is_List_Kind(f->row.kind)) {
    // No choice, value 0, reads as an empty text.
    text = (f->value >= 1 && f->value <= static_cast<int>(f->items.size())) ? f->items[f->value - 1]
                                                                              : std::string();
    return;
  }
  text = f->text;
}
void WDialogPutInteger(int field, int value) {
  Field* f = Current_Field(field);
  if (!f) return;
  // Track and progress bars work from value, edits and spin boxes from their text. The number is
  // not tested against the range here; WDialogGetInteger does that when it reads.
  if (Is_Value_Kind(f->row.kind)) f->value = value;
  f->text = std::to_string(value);
  Note_Put(*f, f->text);
  Changed(S().current_dialog, field);
}
void WDialogGetInteger(int field, int& value) {
  Field* f = Current_Field(field);
  if (!f) return;
  if (Is_Value_Kind(f->row.kind)) {
    value = f->value;
    return;
  }
  Get_In_Range(*f, Parse_Integer, Err_Bad_Integer, value);
}
void WDialogPutReal(int field, double value, std::string_view format) {
  Field* f = Current_Field(field);
  if (!f) return;
  std::string fmt(format.empty() ? std::string_view(f->row.format) : format);
  // A format with a fixed width pads the number with blanks, and these are cut so that the field
  // holds the number alone. An empty format falls back on the one in the field's row.
  f->text = ftext::Trimmed_Both_Tabs(Real_To_String(value, fmt));
  Note_Put(*f, f->text);
  Changed(S().current_dialog, field);
}
void WDialogGetReal(int field, double& value) {
  Field* f = Current_Field(field);
  if (!f) return;
  Get_In_Range(*f, Parse_Real, Err_Bad_Real, value);
}
// A float cannot be passed to the double version by reference, hence the detour. The earlier error
// is set aside so that a failure of this very read can be seen; it is put back on success, while a
// failure leaves its own error and the old value.
void WDialogGetReal(int field, float& value) {
  double v = value;
  int before = Kit_Error_Peek();
  Kit_Clear_Error();
  WDialogGetReal(field, v);
  if (Kit_Error_Peek() == 0) {
    value = static_cast<float>(v);
    Kit_Set_Error(before);
  }
}
void WDialogPutCheckBox(int field, int state) {
  Field* f = Current_Field_Of_Kind(field, Is_Check_Box);
  if (!f) return;
  f->value = state != 0 ? 1 : 0;
  Note_Put(*f, std::to_string(f->value));
  Changed(S().current_dialog, field);
}
void WDialogGetCheckBox(int field, int& state) {
  Field* f = Current_Field_Of_Kind(field, Is_Check_Box);
  if (!f) return;
  state = f->value;
}

namespace {
// The radio buttons of the dialog with the same group number, in the order of the resource.
// WDialogGetRadioButton returns the place in this list counted from 1, so reordering the rows
// changes what programs read.
std::vector<Field*> Radio_Group(Dialog* d, const Field& f) {
  std::vector<Field*> g;
  for (auto& o : d->fields)
    if (o.row.kind == Ctl_Radio && o.row.group == f.row.group) g.push_back(&o);
  return g;
}
void Choose_Radio(Dialog* d, Field* f) {
  // The whole group is cleared first and the button set afterwards, since f is in the group too.
  // This keeps at most one button of a group on.
  for (Field* o : Radio_Group(d, *f)) o->value = 0;
  f->value = 1;
}
}  // namespace

void WDialogPutRadioButton(int field) {
  Field* f = Current_Field_Of_Kind(field, Is_Radio);
  if (!f) return;
  Choose_Radio(Find_Dialog(S().current_dialog), f);
  Note_Put(*f, "1");
  Changed(S().current_dialog, field);
}
void WDialogGetRadioButton(int field, int& index) {
  Field* f = Current_Field_Of_Kind(field, Is_Radio);
  if (!f) return;
  auto g = Radio_Group(Find_Dialog(S().current_dialog), *f);
  index = 0;
  for (std::size_t i = 0; i < g.size(); ++i)
    if (g[i]->value) index = static_cast<int>(i) + 1;
}
void WDialogPutMenu(int field, std::span<const std::string> items, int chosen) {
  Field* f = Current_Field_Of_Kind(field, Is_List_Kind);
  if (!f) return;
  f->items.assign(items.begin(), items.end());
  // A choice outside the list means none and is no error here, unlike in WDialogPutOption, which
  // refuses it and keeps the former choice.
  f->value = (chosen >= 1 && chosen <= static_cast<int>(f->items.size())) ? chosen : 0;
  Note_Put(*f, "menu " + std::to_string(f->items.size()) + " " + std::to_string(f->value));
  Changed(S().current_dialog, field);
}
void WDialogPutOption(int field, int chosen) {
  Field* f = Current_Field_Of_Kind(field, Is_List_Kind);
  if (!f) return;
  if (chosen < 0 || chosen > static_cast<int>(f->items.size())) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  f->value = chosen;
  Note_Put(*f, "option " + std::to_string(chosen));
  Changed(S().current_dialog, field);
}
void WDialogGetMenu(int field, int& chosen) {
  std::string t;
  WDialogGetMenu(field, chosen, t);
}
void WDialogGetMenu(int field, int& chosen, std::string& text) {
  Field* f = Current_Field_Of_Kind(field, Is_List_Kind);
  if (!f) return;
  chosen = f->value;
  text = (f->value >= 1 && f->value <= static_cast<int>(f->items.size())) ? f->items[f->value - 1]
                                                                            : std::string();
}
void WDialogPutTrackbar(int field, int value) {
  Field* f = Current_Field(field);
  if (!f) return;
  // With a range of 0 to 100 a value of 150 becomes 100. Has_Range is also the guard for
  // std::clamp, whose bounds must not be the wrong way round.
  if (Has_Range(*f)) value = static_cast<int>(std::clamp<double>(value, f->lo, f->hi));
  f->value = value;
  f->text = std::to_string(value);
  Note_Put(*f, f->text);
  Changed(S().current_dialog, field);
}
void WDialogGetTrackbar(int field, int& value) {
  Field* f = Current_Field(field);
  if (f) value = f->value;
}
void WDialogRangeTrackbar(int field, int lo, int hi) { WDialogRangeInteger(field, lo, hi); }
void WDialogRangeInteger(int field, int lo, int hi) { WDialogRangeReal(field, lo, hi); }
// The one place where a range is set; the integer, track bar and progress bar calls end here, and
// an int fits a double exactly. The present value is not adjusted, so a program that narrows a
// range puts the value again.
void WDialogRangeReal(int field, double lo, double hi) {
  Field* f = Current_Field(field);
  if (!f) return;
  f->lo = lo;
  f->hi = hi;
  f->ranged = true;
  Changed(S().current_dialog, field);
}
namespace {
bool Is_Spinner(Control_Kind k) { return k == Ctl_Integer_Spinner || k == Ctl_Real_Spinner; }
std::map<std::pair<int, int>, std::pair<double, double>>& Spinner_Step_Table() {
  static std::map<std::pair<int, int>, std::pair<double, double>> t;
  return t;
}
}  // namespace
void WDialogSpinnerStep(int field, double small, double large) {
  if (!Current_Field_Of_Kind(field, Is_Spinner)) return;
  // Written as a negated test so that NaN is refused along with 0 and negative steps.
  if (!(small > 0) || !(large > 0)) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  // Kept by dialog and field id outside the Dialog, so the steps survive a reload and last until
  // Kit_Init clears them.
  Spinner_Step_Table()[{S().current_dialog, field}] = {small, large};
  Changed(S().current_dialog, field);
}
bool Spinner_Steps(int dialog, int field, double& small, double& large) {
  auto it = Spinner_Step_Table().find({dialog, field});
  if (it == Spinner_Step_Table().end()) return false;
  small = it->second.first;
  large = it->second.second;
  return true;
}
void WDialogPutProgressBar(int field, int value) { WDialogPutTrackbar(field, value); }
void WDialogRangeProgressBar(int field, int lo, int hi) { WDialogRangeInteger(field, lo, hi); }
void WDialogClearField(int field) {
  Field* f = Current_Field(field);
  if (!f) return;
  f->text.clear();
  if (Is_List_Kind(f->row.kind)) {
    f->items.clear();
    f->value = 0;
  }
  // Applies to whatever kind of field it is, so clearing also empties a tree. The value of a field
  // other than a menu or list is left as it was.
  f->tree.clear();
  Changed(S().current_dialog, field);
}
void WDialogPutImage(int field, std::string_view image) {
  Field* f = Current_Field(field);
  if (!f) return;
  f->text = std::string(image);
  const int dialog = S().current_dialog;
  // A number names a bitmap of the program's resources, of which the suite has none: the
  // control shows nothing. Anything else is a picture file, shown scaled to the control; a
  // file that cannot be read leaves the control empty and the transcript says why.
  std::shared_ptr<const Image> shown;
  const std::string name = ftext::Trimmed_Both_Tabs(image);
  // Also true for a blank name, as all_of holds for an empty range, so a blank name empties the
  // control without an attempt to read a file.
  const bool resource = std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  if (!resource) {
    auto picture = std::make_shared<Image>();
    std::string why;
    const std::string head = "picture " + std::to_string(dialog) + " " + std::to_string(field) + " " + Quote(name);
    if (Read_Picture_File(name, *picture, &why)) {
      int w = 0, h = 0;
      Fit_Picture(picture->width, picture->height, Picture_File_Room_Width, Picture_File_Room_Height, w, h);
      Note(head + " " + std::to_string(picture->width) + " x " + std::to_string(picture->height) + ", shown " +
           std::to_string(w) + " x " + std::to_string(h));
      shown = std::move(picture);
    } else {
      Note(head + " not shown: " + why);
    }
  }
  // Called in any case: with no picture the null pointer takes away the one shown before.
  Set_Field_Picture_File(dialog, field, std::move(shown));
  Changed(dialog, field);
}
void WDialogFieldState(int field, int state) {
  Field* f = Current_Field(field);
  if (!f) return;
  if (state < Field_Disabled || state > Field_Hidden) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  f->state = state;
  Note("state " + std::to_string(S().current_dialog) + " " + std::to_string(field) + " " +
       std::to_string(state));
  Changed(S().current_dialog, field);
}
void WDialogColour(int field, int foreground, int background) {
  Field* f = Current_Field(field);
  if (!f) return;
  f->fg = foreground;
  f->bg = background;
  Note("colour " + std::to_string(S().current_dialog) + " " + std::to_string(field) + " " +
       std::to_string(foreground) + " " + std::to_string(background));
  Changed(S().current_dialog, field);
}
bool Field_Colours(int dialog, int field, int& foreground, int& background) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  if (!f) return false;
  foreground = f->fg;
  background = f->bg;
  return true;
}
int Field_State(int field) {
  Dialog* d = Find_Dialog(S().current_dialog);
  Field* f = Find_Field(d, field);
  return f ? f->state : -1;
}
// Asks the backend to move the focus. No message is posted, so the program does not hear its own
// call as a move by the user.
void WDialogSetField(int field) {
  if (!Current_Field(field)) return;
  Note("focus " + std::to_string(S().current_dialog) + " " + std::to_string(field));
  Current_Backend().Field_Focus(S().current_dialog, field);
}
// Turns to a page on the program's behalf. Unlike the user's turn in User_Choose it posts no
// Msg_Tab_Changed and may show a disabled page.
void WDialogSetTab(int field, int page) {
  Field* f = Current_Field(field);
  if (!f) return;
  if (f->row.kind != Ctl_Tab ||
      std::find(f->row.pages.begin(), f->row.pages.end(), page) == f->row.pages.end()) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  if (f->value != page)
    Note("tab " + std::to_string(S().current_dialog) + " " + std::to_string(field) + " page " + std::to_string(page) + " shown");
  f->value = page;
  Changed(S().current_dialog, field);
}
int Dialog_Current_Tab(int field) {
  Field* f = Current_Field(field);
  return f ? f->value : 0;
}
namespace {
bool Has_Page(const Field& f, int page) {
  return f.row.kind == Ctl_Tab && std::find(f.row.pages.begin(), f.row.pages.end(), page) != f.row.pages.end();
}
bool Page_Off(const Field& f, int page) {
  return std::find(f.pages_off.begin(), f.pages_off.end(), page) != f.pages_off.end();
}
}  // namespace
// A disabled page keeps its fields and its values; the user cannot turn to it (its tab is
// greyed), and when the program shows it anyway its fields take no input.
void WDialogTabState(int field, int page, int state) {
  Field* f = Current_Field(field);
  if (!f) return;
  if (!Has_Page(*f, page) || (state != 0 && state != 1)) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  // Returns when the page already is in the state asked for. This keeps a page from being listed
  // twice and makes sure that find succeeds in the erase below.
  if (Page_Off(*f, page) == (state == 0)) return;
  if (state == 0) f->pages_off.push_back(page);
  else f->pages_off.erase(std::find(f->pages_off.begin(), f->pages_off.end(), page));
  Note("tab " + std::to_string(S().current_dialog) + " " + std::to_string(field) + " page " + std::to_string(page) +
       (state == 0 ? " disabled" : " enabled"));
  Changed(S().current_dialog, field);
}
void WDialogTabCaption(int field, int page, std::string_view caption) {
  Field* f = Current_Field(field);
  if (!f) return;
  Dialog* pd = Find_Dialog(page);
  if (!Has_Page(*f, page) || !pd) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  // The caption of a tab is the title of its page's dialog, so the page has to be loaded, and
  // loading it again brings back the resource's caption.
  pd->title = std::string(caption);
  Note("tab " + std::to_string(S().current_dialog) + " " + std::to_string(field) + " page " + std::to_string(page) +
       " caption " + Quote(caption));
  Changed(S().current_dialog, field);
}
// 1 for an enabled page, 0 for a disabled one, -1 when the field is no tab control or has no such
// page.
int Tab_Page_State(int dialog, int field, int page) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  if (!f || !Has_Page(*f, page)) return -1;
  return Page_Off(*f, page) ? 0 : 1;
}
// Climbs from a page through its owners: one disabled page on the way makes whatever lies inside
// it unreachable. A top-level dialog is reachable as long as it is loaded.
bool Page_Reachable(int dialog) {
  for (int guard = 0; guard < 16; ++guard) {
    Dialog* d = Find_Dialog(dialog);
    if (!d || d->owner == 0) return d != nullptr;
    Dialog* owner = Find_Dialog(d->owner);
    if (!owner) return false;
    for (const Field& f : owner->fields)
      if (Has_Page(f, dialog) && Page_Off(f, dialog)) return false;
    dialog = d->owner;
  }
  return true;
}
void WDialogInsertTreeViewItem(int field, int parent, int id, std::string_view text) {
  Field* f = Current_Field(field);
  if (!f) return;
  f->tree.push_back({parent, id, std::string(text)});
  Changed(S().current_dialog, field);
}
void WDialogGetTreeView(int field, int& selected) {
  Field* f = Current_Field(field);
  if (f) selected = f->value;
}

namespace {
// The user changed a field of a dialog: the program hears of it as Msg_Field_Changed.
void Post_Field_Changed(int dialog, int field, int focus) {
  Win_Message m;
  m.win = dialog;
  m.value1 = field;
  m.value2 = focus;
  Post_Message(Msg_Field_Changed, m);
}
void Post_Field_Changed(int dialog, int field) { Post_Field_Changed(dialog, field, field); }
}  // namespace

void Report_Focus_Moves(bool on) { Focus_Moves() = on; }
bool Focus_Moves_Reported() { return Focus_Moves(); }

bool User_Move_Focus(int dialog, int from_field, int to_field) {
  // The switch is tested first, so with reporting off the call answers false and posts nothing.
  // Msg_Field_Changed must also be enabled for the program to receive the move.
  if (!Focus_Moves()) return false;
  Dialog* d = Find_Dialog(dialog);
  if (!Find_Field(d, from_field) || !Find_Field(d, to_field)) return false;
  Post_Field_Changed(dialog, from_field, to_field);
  return true;
}

// The way in for what a user does; it names the dialog and reports failure by false, without
// setting the kit's error. It does not look at the field's state, so a caller that must respect
// greyed fields asks Field_Query first.
bool User_Set_Field(int dialog, int field, std::string_view text) {
  Dialog* d = Find_Dialog(dialog);
  Field* f = Find_Field(d, field);
  if (!f) return false;
  Control_Kind k = f->row.kind;
  if (k == Ctl_Check_Box || k == Ctl_Radio || Is_List_Kind(k) || Is_Value_Kind(k) ||
      k == Ctl_Tree_View) {
    int v = 0;
    if (!Parse_Integer(text, v)) return false;
    return User_Choose(dialog, field, v);
  }
  // A spin box takes no number beyond its range: the digits typed are refused, as they are
  // on the screen.
  if (k == Ctl_Integer_Spinner && Has_Range(*f)) {
    int v = 0;
    // Text that is no number is taken as typed, and reading the field then gives Err_Bad_Integer.
    // With a range of 1 to 10 the text 15 is refused and the old text stays.
    if (Parse_Integer(text, v) && !Range_Ok(v, *f)) return false;
  }
  f->text = std::string(text);
  Post_Field_Changed(dialog, field);
  return true;
}
bool User_Choose(int dialog, int field, int value) {
  Dialog* d = Find_Dialog(dialog);
  Field* f = Find_Field(d, field);
  if (!f) return false;
  Control_Kind k = f->row.kind;
  if (k == Ctl_Check_Box) f->value = value != 0 ? 1 : 0;
  else if (k == Ctl_Radio) Choose_Radio(d, f);
  else if (Is_List_Kind(k)) {
    if (value < 0 || value > static_cast<int>(f->items.size())) return false;
    f->value = value;
  } else if (Is_Value_Kind(k) || k == Ctl_Tree_View || k == Ctl_Integer_Spinner) {
    // value and text are set together, so either way of reading the field gives the same number.
    f->value = value;
    f->text = std::to_string(value);
  } else if (k == Ctl_Tab) {
    // the user turns only to a page the tab has and the program left enabled
    if (!Has_Page(*f, value) || Page_Off(*f, value)) return false;
    int from = f->value;
    f->value = value;
    // The message carries the page left in value1 and the page turned to in value2, and is sent
    // instead of Msg_Field_Changed.
    Win_Message m;
    m.win = dialog;
    m.value1 = from;
    m.value2 = value;
    Post_Message(Msg_Tab_Changed, m);
    return true;
  } else {
    return false;
  }
  Post_Field_Changed(dialog, field);
  return true;
}
bool Field_Query(int dialog, int field, Field_View& view) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  if (!f) return false;
  view.id = f->row.id;
  view.kind = f->row.kind;
  view.text = f->text;
  view.value = f->value;
  view.state = f->state;
  view.items = f->items;
  view.lo = f->lo;
  view.hi = f->hi;
  // The result of Has_Range and not the raw flag, so a range from the resource is reported as well
  // and a backend need not repeat the rule.
  view.ranged = Has_Range(*f);
  return true;
}

// ---- grids
void WGridRows(int field, int rows) {
  Field* f = Grid_Field(field);
  if (!f) return;
  rows = std::max(0, rows);
  f->rows = rows;
  // Cells that stay keep their content; new rows get one blank cell per column. Labels are resized
  // along with them.
  f->cells.resize(rows, std::vector<Cell>(f->columns.size()));
  f->row_labels.resize(rows);
  Changed(S().current_dialog, field);
}
int Grid_Rows(int field) {
  Field* f = Grid_Field(field);
  return f ? f->rows : 0;
}
void WGridColumns(int field, std::span<const Grid_Column> columns) {
  Field* f = Grid_Field(field);
  if (!f) return;
  f->columns.assign(columns.begin(), columns.end());
  for (auto& r : f->cells) r.resize(f->columns.size());
  // The labels start again from the captions of the new columns, so labels set with
  // WGridLabelColumn have to be set after this call. Cells in columns that remain keep what they
  // held.
  f->column_labels.clear();
  for (auto& c : f->columns) f->column_labels.push_back(c.caption);
  Changed(S().current_dialog, field);
}
void WGridLabelRow(int field, int row, std::string_view text) {
  Field* f = Grid_Field(field);
  if (!f) return;
  if (row < 1 || row > f->rows) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  f->row_labels[row - 1] = std::string(text);
  Changed(S().current_dialog, field);
}
void WGridLabelColumn(int field, int column, std::string_view text) {
  Field* f = Grid_Field(field);
  if (!f) return;
  if (column < 1 || column > static_cast<int>(f->column_labels.size())) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  f->column_labels[column - 1] = std::string(text);
  Changed(S().current_dialog, field);
}
void WGridPutCellString(int field, int column, int row, std::string_view text) {
  if (Cell* c = Grid_Cell(field, column, row)) {
    c->text = std::string(text);
    Changed(S().current_dialog, field);
  }
}
void WGridGetCellString(int field, int column, int row, std::string& text) {
  if (Cell* c = Grid_Cell(field, column, row)) text = c->text;
}
void WGridPutCellInteger(int field, int column, int row, int value) {
  Field* f = nullptr;
  if (Cell* c = Grid_Cell(field, column, row, &f)) {
    const Grid_Column& col = f->columns[column - 1];
    // Just spin columns with a real range limit the number: with 1 to 10 a 15 is stored as 10.
    // Other columns take it as given.
    if (col.kind == Col_Integer_Spinner && col.lo < col.hi)
      value = static_cast<int>(std::clamp<double>(value, col.lo, col.hi));
    c->text = std::to_string(value);
    Changed(S().current_dialog, field);
  }
}
void WGridGetCellInteger(int field, int column, int row, int& value) {
  if (Cell* c = Grid_Cell(field, column, row)) {
    int v = 0;
    if (!Parse_Integer(c->text, v)) Kit_Set_Error(Err_Bad_Integer);
    else value = v;
  }
}
void WGridPutCellReal(int field, int column, int row, double value, std::string_view format) {
  Field* f = nullptr;
  if (Cell* c = Grid_Cell(field, column, row, &f)) {
    const Grid_Column& col = f->columns[column - 1];
    if (col.kind == Col_Real_Spinner && col.lo < col.hi) value = std::clamp(value, col.lo, col.hi);
    std::string fmt(format.empty() ? std::string_view(col.format) : format);
    c->text = ftext::Trimmed_Both_Tabs(Real_To_String(value, fmt));
    Changed(S().current_dialog, field);
  }
}
void WGridGetCellReal(int field, int column, int row, double& value) {
  if (Cell* c = Grid_Cell(field, column, row)) {
    double v = 0;
    if (!Parse_Real(c->text, v)) Kit_Set_Error(Err_Bad_Real);
    else value = v;
  }
}
void WGridGetCellReal(int field, int column, int row, float& value) {
  if (Cell* c = Grid_Cell(field, column, row)) {
    double v = 0;
    if (!Parse_Real(c->text, v)) Kit_Set_Error(Err_Bad_Real);
    else value = static_cast<float>(v);
  }
}
void WGridPutCellCheckBox(int field, int column, int row, int state) {
  if (Cell* c = Grid_Cell(field, column, row)) {
    c->value = state != 0 ? 1 : 0;
    Changed(S().current_dialog, field);
  }
}
void WGridGetCellCheckBox(int field, int column, int row, int& state) {
  if (Cell* c = Grid_Cell(field, column, row)) state = c->value;
}
void WGridPutCellOption(int field, int column, int row, int chosen) {
  if (Cell* c = Grid_Cell(field, column, row)) {
    c->value = chosen;
    Changed(S().current_dialog, field);
  }
}
void WGridGetCellMenu(int field, int column, int row, int& chosen) {
  if (Cell* c = Grid_Cell(field, column, row)) chosen = c->value;
}
void WGridGetCheckBox(int field, int column, std::vector<int>& states) {
  Field* f = Grid_Field(field);
  if (!f) return;
  if (column < 1 || column > static_cast<int>(f->columns.size())) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  // One state per row; row 1 of the grid is states[0].
  states.assign(f->rows, 0);
  for (int r = 0; r < f->rows; ++r) states[r] = f->cells[r][column - 1].value;
}
void WGridStateCell(int field, int column, int row, int state) {
  if (Cell* c = Grid_Cell(field, column, row)) {
    c->state = state;
    Changed(S().current_dialog, field);
  }
}
void WGridColourCell(int field, int column, int row, int foreground, int background) {
  if (Cell* c = Grid_Cell(field, column, row)) {
    c->fg = foreground;
    c->bg = background;
    Changed(S().current_dialog, field);
  }
}
void WGridClearCell(int field, int column, int row) {
  if (Cell* c = Grid_Cell(field, column, row)) {
    c->text.clear();
    c->value = 0;
    Changed(S().current_dialog, field);
  }
}
void WGridDeleteRows(int field, int first, int count) {
  Field* f = Grid_Field(field);
  if (!f) return;
  // With 5 rows, first 2 and count 3 the test gives 4, which fits; indexes 1 to 3 go and the old
  // rows 1 and 5 remain. A count of 0 is allowed and removes nothing.
  if (first < 1 || count < 0 || first + count - 1 > f->rows) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  f->cells.erase(f->cells.begin() + (first - 1), f->cells.begin() + (first - 1 + count));
  f->row_labels.erase(f->row_labels.begin() + (first - 1),
                      f->row_labels.begin() + (first - 1 + count));
  f->rows -= count;
  Changed(S().current_dialog, field);
}
namespace {
bool Is_Spinner(Column_Kind k) { return k == Col_Integer_Spinner || k == Col_Real_Spinner; }
// The user is now in cell (column, row): the grid's current cell moves and the program
// hears of it with the cell left and the cell entered.
void Post_Cell_Changed(int dialog, Field& f, int column, int row) {
  Win_Message m;
  m.win = dialog;
  m.value1 = f.row.id;
  m.value2 = f.row.id;
  // The cell left is copied out before cur_col and cur_row move on. Both are 0 when the user has
  // not been in the grid before.
  m.column_left = f.cur_col;
  m.row_left = f.cur_row;
  m.column_entered = column;
  m.row_entered = row;
  f.cur_col = column;
  f.cur_row = row;
  Post_Message(Msg_Field_Changed, m);
}
Field* User_Grid(int dialog, int field, int column, int row) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  if (!f || f->row.kind != Ctl_Grid || row < 1 || row > f->rows || column < 1 ||
      column > static_cast<int>(f->columns.size()))
    return nullptr;
  return f;
}
}  // namespace

// The user's change of a cell: it is tested by the column's kind and refused as a whole when it
// does not fit, with the old content kept. On success the cell also becomes the current one and
// the program gets a message.
bool User_Set_Cell(int dialog, int field, int column, int row, std::string_view text) {
  Field* f = User_Grid(dialog, field, column, row);
  if (!f) return false;
  Cell& c = f->cells[row - 1][column - 1];
  const Grid_Column& col = f->columns[column - 1];
  Column_Kind k = col.kind;
  if (k == Col_Check_Box || k == Col_Menu || k == Col_Colour) {
    int v = 0;
    if (!Parse_Integer(text, v)) return false;
    c.value = k == Col_Check_Box ? (v != 0) : v;
  } else if (Is_Spinner(k)) {
    double v = 0;
    if (!Parse_Real(text, v) || !Range_Ok(v, col.lo, col.hi)) return false;
    if (k == Col_Integer_Spinner) {
      int iv = 0;
      // An integer spin column needs text that parses as an integer, so "2.5" is refused and "2.0"
      // as well.
      if (!Parse_Integer(text, iv) || static_cast<double>(iv) != v) return false;
    }
    c.text = ftext::Trimmed_Both_Tabs(text);
  } else {
    c.text = std::string(text);
  }
  Post_Cell_Changed(dialog, *f, column, row);
  return true;
}
int Grid_Cell_State(int dialog, int field, int column, int row) {
  const Field* f = User_Grid(dialog, field, column, row);
  return f ? f->cells[row - 1][column - 1].state : -1;
}
// Moving into a cell sends the same message as changing it; the program has to compare the content
// if the difference matters to it.
bool User_Enter_Cell(int dialog, int field, int column, int row) {
  Field* f = User_Grid(dialog, field, column, row);
  if (!f) return false;
  Post_Cell_Changed(dialog, *f, column, row);
  return true;
}
void WGridPutCellColour(int field, int column, int row, int rgb) {
  Field* f = nullptr;
  if (Cell* c = Grid_Cell(field, column, row, &f)) {
    if (f->columns[column - 1].kind != Col_Colour) {
      Kit_Set_Error(Err_Field_Kind);
      return;
    }
    c->value = rgb;
    Changed(S().current_dialog, field);
  }
}
void WGridGetCellColour(int field, int column, int row, int& rgb) {
  Field* f = nullptr;
  if (Cell* c = Grid_Cell(field, column, row, &f)) {
    if (f->columns[column - 1].kind != Col_Colour) {
      Kit_Set_Error(Err_Field_Kind);
      return;
    }
    rgb = c->value;
  }
}
void WGridGetCurrentCell(int field, int& column, int& row) {
  Field* f = Grid_Field(field);
  if (!f) return;
  column = f->cur_col;
  row = f->cur_row;
}
// This and the other queries that take a dialog id serve backends: they neither use nor change the
// current dialog, and they set no error for a field that does not exist.
int Grid_Row_Count(int dialog, int field) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  return (f && f->row.kind == Ctl_Grid) ? f->rows : 0;
}
std::vector<Grid_Column> Grid_Columns_Of(int dialog, int field) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  if (!f || f->row.kind != Ctl_Grid) return {};
  return f->columns;
}
bool Grid_Labels(int dialog, int field, std::vector<std::string>& rows,
                 std::vector<std::string>& columns) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  if (!f || f->row.kind != Ctl_Grid) return false;
  rows = f->row_labels;
  columns = f->column_labels;
  return true;
}
bool Grid_Cell_Look(int dialog, int field, int column, int row, int& state, int& foreground,
                    int& background) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  if (!f || f->row.kind != Ctl_Grid || row < 1 || row > f->rows || column < 1 ||
      column > static_cast<int>(f->columns.size()))
    return false;
  const Cell& c = f->cells[row - 1][column - 1];
  state = c.state;
  foreground = c.fg;
  background = c.bg;
  return true;
}
std::vector<Tree_Node> Tree_Items(int dialog, int field) {
  std::vector<Tree_Node> v;
  if (Field* f = Find_Field(Find_Dialog(dialog), field))
    for (auto& t : f->tree) v.push_back({t.parent, t.id, t.text});
  return v;
}
bool User_Select_Tree_Item(int dialog, int field, int id) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  if (!f || f->row.kind != Ctl_Tree_View) return false;
  f->value = id;
  Post_Field_Changed(dialog, field);
  return true;
}
// Backends read the cells through this.
bool Grid_Cell_Query(int dialog, int field, int column, int row, std::string& text, int& value) {
  Field* f = Find_Field(Find_Dialog(dialog), field);
  if (!f || f->row.kind != Ctl_Grid || row < 1 || row > f->rows || column < 1 ||
      column > static_cast<int>(f->columns.size()))
    return false;
  text = f->cells[row - 1][column - 1].text;
  value = f->cells[row - 1][column - 1].value;
  return true;
}

// ======================================================================= editors
namespace {

// The menu a text window on a file gets when it has none of its own: its Save and Close are
// the kit's (Editor_Takes), never delivered to the program.
void Attach_Editor_Menu() {
  if (!Menu_Table().count(Kit_Editor_Menu)) {
    Menu_Resource r;
    r.id = Kit_Editor_Menu;
    Menu_Row file;
    file.kind = Item_Popup;
    file.caption = "&File";
    Menu_Row save;
    save.level = 1;
    save.id = Kit_Editor_Save;
    save.caption = "&Save";
    save.status_text = "Save the text to its file";
    Menu_Row close;
    close.level = 1;
    close.id = Kit_Editor_Close;
    close.caption = "&Close";
    close.status_text = "Close the text window";
    r.rows = {file, save, close};
    Menu_Table()[Kit_Editor_Menu] = r;
  }
  WMenu(Kit_Editor_Menu);
}

// A text the user may change and that is a file's (not the program's log).
bool Editable(const Window& w) { return w.has_editor && !(w.edit_flags & (Edit_Read_Only | Edit_Log)); }

// The window a Save or Close of the text windows' menu is for: the one named, when it is a
// text window, otherwise the last text window opened.
int Text_Window_For(int win) {
  if (Window* w = Find_Window(win); w && w->menu == Kit_Editor_Menu) return win;
  // The map runs by rising handle, so the highest handle with this menu is the answer, and -1 when
  // there is none.
  int found = -1;
  for (auto& [h, w] : S().windows)
    if (w.menu == Kit_Editor_Menu) found = h;
  return found;
}

// The kit's part of a message: Save and Close of a text window's menu, and the close request
// of a window whose text the user changed, which first asks whether to save it. True when
// the message is taken (not for the program).
bool Editor_Takes(int& kind, Win_Message& msg) {
  if (kind == Msg_Menu_Select && (msg.value1 == Kit_Editor_Save || msg.value1 == Kit_Editor_Close)) {
    const int win = Text_Window_For(msg.win);
    // A command with no text window left to act on is swallowed, so the program does not see an id
    // it knows nothing about.
    if (win < 0) return true;
    if (msg.value1 == Kit_Editor_Save) {
      Save_Editor(win);
      return true;
    }
    // A Close from the menu is rewritten into a close request for that window and then treated
    // like one from the window's frame. The program thus has one kind of closing to handle.
    kind = Msg_Close_Request;
    msg = Win_Message{};
    msg.win = win;
  }
  // The window whose editor runs modal passes, because WEditFile asks about changes when that
  // editor ends. For other windows the request is taken only if the user stays with the text;
  // after saving or dropping the changes it goes on to the program.
  if (kind != Msg_Close_Request || msg.win == S().modal_editor) return false;
  Window* w = Find_Window(msg.win);
  return w && Editable(*w) && w->edit_changed && !Leave_Editor(msg.win);
}

}  // namespace

// Gives the current window an editor with the text of a file. A blank name starts an empty text; a
// file that cannot be read sets Err_File but keeps its name, so a later save writes to it. With
// Edit_Modeless the call returns at once, otherwise when the user has closed the text.
void WEditFile(std::string_view file, int flags, int id, int font) {
  (void)id;
  (void)font;
  int h = S().current_window;
  Window* w = Find_Window(h);
  if (!w) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  w->has_editor = true;
  w->edit_flags = flags;
  w->editor.clear();
  w->edit_changed = false;
  std::string name = ftext::Trimmed(file);
  w->edit_file = name;
  if (!name.empty()) {
    // Binary mode keeps the bytes as they are, line ends included, so an unchanged text is written
    // back the same.
    std::ifstream in(name, std::ios::binary);
    if (!in) Kit_Set_Error(Err_File);
    else {
      std::ostringstream ss;
      ss << in.rdbuf();
      w->editor = ss.str();
    }
  }
  Note("edit " + std::to_string(h) + " open " + Quote(name) + " chars " +
       std::to_string(w->editor.size()));
  // A text the user may change, in a window of its own, can be saved from its menu.
  if (Editable(*w) && h > 0 && w->menu == 0 && w->dialog == 0) Attach_Editor_Menu();
  Current_Backend().Editor_Changed(h);
  if (!(flags & Edit_Modeless)) {
    // The user saves as often as wanted; closing a changed text asks first, and Cancel
    // goes back to the text.
    for (;;) {
      // Marks the window just while the backend runs the editor. The mark is gone before the
      // question in Leave_Editor is put.
      S().modal_editor = h;
      const int r = Current_Backend().Modal_Editor(h);
      S().modal_editor = -1;
      // A negative result means no answer, 1 a save with the editor staying open, and anything
      // else a wish to close.
      if (r < 0) {
        Starved("modal editor of window " + std::to_string(h));
        break;
      }
      if (r == 1) {
        Save_Editor(h);
        continue;
      }
      if (Leave_Editor(h)) break;
    }
    Note("edit " + std::to_string(h) + " closed");
  }
}
bool Editor_Exists(int win) {
  Window* w = Find_Window(win);
  return w && w->has_editor;
}
int Editor_Length() {
  Window* w = Find_Window(S().current_window);
  return (w && w->has_editor) ? static_cast<int>(w->editor.size()) : 0;
}
void WEditPutTextPart(std::string_view text, int pos) {
  int h = S().current_window;
  Window* w = Find_Window(h);
  if (!w || !w->has_editor) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  // Positions count from 1. In "abc" position 2 puts an X between a and b, position 4 appends, and
  // 0 or 9 append as well because they lie outside the text.
  std::size_t at = (pos >= 1 && static_cast<std::size_t>(pos) <= w->editor.size() + 1)
                       ? static_cast<std::size_t>(pos - 1)
                       : w->editor.size();
  w->editor.insert(at, text);
  Note("edit " + std::to_string(h) + " insert " + std::to_string(at + 1) + " " + Quote(text));
  Current_Backend().Editor_Changed(h);
}
void WEditPutText(std::string_view text) {
  int h = S().current_window;
  Window* w = Find_Window(h);
  if (!w || !w->has_editor) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  w->editor = std::string(text);
  Current_Backend().Editor_Changed(h);
}
std::string Editor_Text(int win) {
  Window* w = Find_Window(win);
  return (w && w->has_editor) ? w->editor : std::string();
}
// Writes a copy for the program to any file. It changes neither the window's file name nor the
// mark for unsaved changes; saving on the user's behalf is the work of Save_Editor.
bool Editor_Save(int win, std::string_view file) {
  Window* w = Find_Window(win);
  if (!w || !w->has_editor) return false;
  return osys::Write_File_Atomically(file, w->editor);
}
std::string Editor_File(int win) {
  Window* w = Find_Window(win);
  return (w && w->has_editor) ? w->edit_file : std::string();
}
bool Editor_Changed_By_User(int win) {
  Window* w = Find_Window(win);
  return w && Editable(*w) && w->edit_changed;
}
// True once the text is in its file. False covers a cancelled name and a failed write, and
// Leave_Editor passes it on so that the window stays open with the text.
bool Save_Editor(int win) {
  Window* w = Find_Window(win);
  if (!w || !Editable(*w)) return false;
  std::string name = w->edit_file;
  if (name.empty()) {
    // A new text: the user names its file.
    const int was = S().current_window;
    // WSelectFile runs with the text window as the current one, and the former window is put back
    // afterwards, or window 0 if it has closed. The selector also sets Exit_Button, so a save
    // replaces an earlier result.
    S().current_window = win;
    WSelectFile("All files (*.*)|*.*|", Sel_Save, name, "Save the text as");
    S().current_window = Find_Window(was) ? was : 0;
    if (Exit_Button() != Exit_Ok || ftext::Trimmed(name).empty()) return false;
    name = ftext::Trimmed(name);
    // The window may close while the selector is up, which would leave the old pointer dangling;
    // the same holds for the second lookup after the write.
    w = Find_Window(win);
    if (!w) return false;
  }
  if (!osys::Write_File_Atomically(name, w->editor)) {
    // Taken before the note and the message, so that no call in between can replace it.
    const std::string reason = osys::Last_Error();
    Note("edit " + std::to_string(win) + " save failed " + Quote(name));
    gemlat::Error_Message("The text could not be saved to " + name + (reason.empty() ? "" : ": " + reason));
    return false;
  }
  w = Find_Window(win);
  if (!w) return true;
  w->edit_file = name;
  w->edit_changed = false;
  Note("edit " + std::to_string(win) + " saved " + Quote(name) + " chars " + std::to_string(w->editor.size()));
  return true;
}
// Asks what to do with changes and answers whether the window may close. Without changes, or for a
// text the user cannot edit, it says yes at once.
bool Leave_Editor(int win) {
  Window* w = Find_Window(win);
  if (!w || !Editable(*w) || !w->edit_changed) return true;
  const std::string file = w->edit_file;
  switch (gemlat::Ask_About_Unsaved_Changes("text", file.empty() ? std::string("a new file") : file, w->title)) {
    case gemlat::Unsaved_Changes::Stay: return false;
    case gemlat::Unsaved_Changes::Save: return Save_Editor(win);
    case gemlat::Unsaved_Changes::Discard: break;
  }
  // With the mark cleared, a following WindowCloseChild does not ask about the same text a second
  // time.
  if ((w = Find_Window(win))) w->edit_changed = false;
  Note("edit " + std::to_string(win) + " changes dropped");
  return true;
}
int Editor_Flags(int win) {
  Window* w = Find_Window(win);
  return (w && w->has_editor) ? w->edit_flags : 0;
}
bool User_Set_Editor(int win, std::string_view text) {
  Window* w = Find_Window(win);
  if (!w || !w->has_editor) return false;
  // Handing over the same text does not count as a change. Going back to the original text after a
  // change does not clear the mark; saving, dropping the changes or loading does.
  if (w->editor != text) w->edit_changed = true;
  w->editor = std::string(text);
  return true;
}
int Text_Window() {
  int found = -1;
  for (auto& [h, w] : S().windows)
    if (h > 0 && w.has_editor && !(w.edit_flags & Edit_Read_Only)) found = h;
  return found;
}
bool Editor_Has_Save(int win) {
  Window* w = Find_Window(win);
  return w && Editable(*w);
}

// ======================================================================= boxes, selectors
std::vector<std::string> Box_Button_Names(int buttons) {
  switch (buttons) {
    case Box_Ok_Cancel: return {"ok", "cancel"};
    case Box_Retry_Cancel: return {"retry", "cancel"};
    case Box_Yes_No: return {"yes", "no"};
    case Box_Yes_No_Cancel: return {"yes", "no", "cancel"};
    case Box_Abort_Retry_Ignore: return {"abort", "retry", "ignore"};
    default: return {"ok"};
  }
}
// Maps a button's word, in any case, to an exit code, or -1 when the box has no such button. Yes
// and retry share the code of OK, ignore that of no, abort that of cancel, so after a yes/no box
// the test is for Exit_Ok.
int Box_Answer_Code(int buttons, std::string_view answer) {
  auto names = Box_Button_Names(buttons);
  const std::string a = ftext::Lower(answer);
  if (std::find(names.begin(), names.end(), a) == names.end()) return -1;
  if (a == "ok" || a == "yes" || a == "retry") return Exit_Ok;
  if (a == "no" || a == "ignore") return Exit_No;
  return Exit_Cancel;
}

// Shows a box and leaves the answer in Exit_Button. Unknown button sets and icons are replaced by
// defaults, which also keeps the index into icons valid. Without an answer the result is a cancel.
void WMessageBox(int buttons, int icon, int default_button, std::string_view message,
                 std::string_view title) {
  static const char* icons[] = {"none", "stop", "question", "exclamation", "information"};
  if (buttons < 0 || buttons > 5) buttons = Box_Ok;
  if (icon < 0 || icon > 4) icon = Icon_None;
  Box_Request r;
  r.buttons = buttons;
  r.icon = icon;
  r.default_button = default_button;
  r.message = std::string(message);
  r.title = std::string(title);
  std::string names;
  for (auto& n : Box_Button_Names(buttons)) names += (names.empty() ? "" : "/") + n;
  Note("box " + std::string(icons[icon]) + " " + names + " " + Quote(title) + " " + Quote(message));
  int code = Current_Backend().Message_Box(r);
  if (code < 0) {
    Starved("message box " + Quote(title));
    code = Exit_Cancel;
  }
  S().exit_button = code;
}

// Takes the second, fourth and further even-numbered parts of the filter, where the patterns stand
// after their descriptions. A part "*.dat; *.txt" gives two patterns, *.dat and *.txt.
std::vector<std::string> Filter_Patterns(std::string_view filter) {
  const std::vector<std::string> parts = detail::Filter_Parts(filter);
  std::vector<std::string> pats;
  for (std::size_t i = 1; i < parts.size(); i += 2) {
    std::string p;
    // The added semicolon ends the last pattern, so it needs no handling after the loop. Blank
    // pieces are skipped.
    for (char c : parts[i] + ";") {
      if (c == ';' || c == ',') {
        std::string t = ftext::Trimmed_Both_Tabs(p);
        if (!t.empty()) pats.push_back(t);
        p.clear();
      } else {
        p += c;
      }
    }
  }
  return pats;
}

namespace {
void Change_To_Folder_Of(const std::string& path) {
  // "/data/a.txt" leads to /data and "/a.txt" to the root. A name without a slash leaves the
  // current folder as it is.
  auto slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) osys::Change_Directory(path.substr(0, slash));
  else if (slash == 0) osys::Change_Directory("/");
}

// The folder a chooser given this name opens in, as the desktop's chooser opens: a blank
// name is the current folder; a folder (or a name ending in '/') is that folder; any other
// name (a file, a pattern such as *.pcr) is the folder that holds it. A relative name is
// taken in the current folder.
std::string Chooser_Start(const std::string& name) {
  const std::string here = osys::Current_Directory();
  if (name.empty()) return here;
  std::string path = name[0] == '/' ? name : here + "/" + name;
  if (path.back() != '/' && !osys::Directory_Exists(path)) {
    const std::size_t slash = path.find_last_of('/');
    path = slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

// Asks for a file name. name is changed only when a choice was made, so after a cancel the caller
// still has its old one; Exit_Button tells the two apart. The starting folder is worked out here
// for the transcript, while the backend gets the name itself.
void WSelectFile(std::string_view filter, int flags, std::string& name, std::string_view title) {
  Select_Request r;
  r.filter = std::string(filter);
  r.flags = flags;
  r.name = ftext::Trimmed(name);
  r.title = std::string(title);
  const std::string start = Chooser_Start(r.name);
  Note("select file " + Quote(title) + " in " + Quote(start));
  int got = Current_Backend().Select(r);
  if (got < 0) {
    Starved("file selection " + Quote(title));
    got = 0;
  }
  // A missing file turns the choice into a cancel. The test is left out for saving, where a new
  // name is normal, and for multiple selection, where r.name can hold several names and is no
  // path.
  if (got == 1 && (flags & Sel_Must_Exist) && !(flags & Sel_Save) && !(flags & Sel_Multiple) &&
      !osys::File_Exists(r.name)) {
    Note("select file " + Quote(title) + " -> " + Quote(r.name) + " does not exist");
    got = 0;
  }
  if (got == 1) {
    name = r.name;
    if (flags & Sel_Change_Dir) {
      // Several names: the folder is the text before the first NUL.
      const std::size_t nul = r.name.find('\0');
      if (nul != std::string::npos) osys::Change_Directory(r.name.substr(0, nul));
      else Change_To_Folder_Of(r.name);
    }
    Note("select file " + Quote(title) + " -> " + Quote(r.name));
  } else {
    Note("select file " + Quote(title) + " -> cancel");
  }
  S().exit_button = got == 1 ? Exit_Ok : Exit_Cancel;
}
void WSelectDir(int flags, std::string& dir, std::string_view title) {
  Select_Request r;
  r.directory = true;
  r.flags = flags;
  r.name = ftext::Trimmed(dir);
  r.title = std::string(title);
  const std::string start = Chooser_Start(r.name);
  Note("select dir " + Quote(title) + " in " + Quote(start));
  int got = Current_Backend().Select(r);
  if (got < 0) {
    Starved("folder selection " + Quote(title));
    got = 0;
  }
  if (got == 1) {
    dir = r.name;
    if (flags & Sel_Change_Dir) osys::Change_Directory(r.name);
    Note("select dir " + Quote(title) + " -> " + Quote(r.name));
  } else {
    Note("select dir " + Quote(title) + " -> cancel");
  }
  S().exit_button = got == 1 ? Exit_Ok : Exit_Cancel;
}
void WSelectColour(int& rgb) {
  // The backend works on a copy, so a cancel leaves the caller's colour alone. The mask keeps the
  // lower 24 bits of the chosen one.
  int c = rgb;
  int got = Current_Backend().Select_Colour(c);
  if (got < 0) {
    Starved("colour selection");
    got = 0;
  }
  if (got == 1) rgb = c & 0xFFFFFF;
  S().exit_button = got == 1 ? Exit_Ok : Exit_Cancel;
}
void WHelpFile(std::string_view file, std::string_view topic) {
  Note("help " + Quote(file) + (topic.empty() ? std::string() : " " + Quote(topic)));
  Current_Backend().Help(file, topic);
}

// ======================================================================= OS services
namespace {

// What a scratch file holds, the file removed; written on this program's stream as well.
std::string Take_Scratch(const std::filesystem::path& scratch, std::FILE* echo) {
  std::ifstream in(scratch, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::error_code ec;
  std::filesystem::remove(scratch, ec);
  const std::string t = text.str();
  if (!t.empty()) {
    std::fwrite(t.data(), 1, t.size(), echo);
    std::fflush(echo);
  }
  return t;
}

std::filesystem::path Scratch_File(const char* what) {
  static int count = 0;
  std::error_code ec;
  // The process id separates programs running at the same time, the counter the calls within one
  // program.
  return std::filesystem::temp_directory_path(ec) /
         ("rvs_" + std::string(what) + "_" + std::to_string(::getpid()) + "_" + std::to_string(++count) + ".txt");
}

// The program run; with errors (and output), what it writes on its standard error (and
// output) is collected in a scratch file, handed back and written on this program's own
// standard error (and output) as well.
int Run_Command(const std::vector<std::string>& argv, int mode, std::string* errors, std::string* output = nullptr) {
  std::string shown;
  for (auto& a : argv) shown += " " + Quote(a);
  if (errors) errors->clear();
  if (output) output->clear();
  if (argv.empty() || argv[0].empty()) {
    Kit_Set_Error(Err_Command);
    Note("command" + shown + " -> not started (no program)");
    return -1;
  }
  osys::Run_Options opt;
  opt.wait = (mode & Os_Wait) != 0;
  if ((mode & Os_No_Input) != 0) opt.stdin_file = "/dev/null";
  std::filesystem::path scratch, out_scratch;
  // Collecting needs an end of the program, so without Os_Wait the texts stay empty and its output
  // goes where it normally would.
  if (errors && opt.wait) {
    scratch = Scratch_File("errors");
    opt.stderr_file = scratch.string();
  }
  if (output && opt.wait) {
    out_scratch = Scratch_File("output");
    opt.stdout_file = out_scratch.string();
  }
  osys::Run_Result r;
  if (opt.wait) {
    // The windows are brought up to date before the wait begins, since no paint call comes from
    // here until the program has ended.
    Show_Now();
    r = Current_Backend().Run_And_Wait(argv, opt);
  } else {
    r = osys::Run(argv, opt);
  }
  // Done before the test for a failed start, so the scratch files are removed in that case too.
  if (!out_scratch.empty()) *output = Take_Scratch(out_scratch, stdout);
  if (!scratch.empty()) *errors = Take_Scratch(scratch, stderr);
  if (!r.started) {
    Kit_Set_Error(Err_Command);
    Note("command" + shown + " -> not started: " + r.message);
    return -1;
  }
  Note("command" + shown + (opt.wait ? " -> " + std::to_string(r.exit_status) : " -> started"));
  return opt.wait ? r.exit_status : 0;
}

}  // namespace

int IOsCommand(const std::vector<std::string>& argv, int mode) { return Run_Command(argv, mode, nullptr); }
int IOsSuiteCommand(const std::vector<std::string>& argv, int mode) { return IOsCommand(osys::Suite_Command(argv), mode); }
int IOsCommand(const std::vector<std::string>& argv, int mode, std::string& errors) {
  return Run_Command(argv, mode, &errors);
}
int IOsSuiteCommand(const std::vector<std::string>& argv, int mode, std::string& errors) {
  return Run_Command(osys::Suite_Command(argv), mode, &errors);
}
int IOsSuiteCommand(const std::vector<std::string>& argv, int mode, std::string& errors, std::string& output) {
  return Run_Command(osys::Suite_Command(argv), mode, &errors, &output);
}
// Splits a command line at blanks and tabs outside double quotes. The text prog "a b" "" gives
// three words, the last one empty. Quotes may begin inside a word, so x"y z" is the single word xy
// z. There is no escape character, and an open quote runs to the end.
std::vector<std::string> Command_Words(std::string_view text) {
  std::vector<std::string> words;
  std::string cur;
  // have marks a word as begun, even with no characters yet; without it an empty pair of quotes
  // would vanish from the arguments.
  bool in_quote = false, have = false;
  for (char c : text) {
    if (c == '"') {
      in_quote = !in_quote;
      have = true;
    } else if ((c == ' ' || c == '\t') && !in_quote) {
      if (have) words.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) words.push_back(cur);
  return words;
}
// A variable that is not set and one that is empty both read as an empty text.
std::string IOsVariable(std::string_view name) { return osys::Get_Env(name).value_or(""); }
std::string IOsDirName() { return osys::Current_Directory(); }
bool IOsDirChange(std::string_view dir) { return osys::Change_Directory(ftext::Trimmed(dir)); }
bool IOsDirMake(std::string_view dir) { return osys::Make_Directory(ftext::Trimmed(dir)); }
bool IOsDirExists(std::string_view dir) { return osys::Directory_Exists(ftext::Trimmed(dir)); }
bool IOsCopyFile(std::string_view from, std::string_view to) {
  return osys::Copy_File(ftext::Trimmed(from), ftext::Trimmed(to));
}
bool IOsDeleteFile(std::string_view file) { return osys::Delete_File(ftext::Trimmed(file)); }
bool IOsFileExists(std::string_view file) { return osys::File_Exists(ftext::Trimmed(file)); }
int IOsDirCount(std::string_view dir, std::string_view pattern) {
  return static_cast<int>(osys::List_Directory(ftext::Trimmed(dir), pattern).size());
}
std::vector<std::string> IOsDirInfo(std::string_view dir, std::string_view pattern) {
  std::vector<std::string> v;
  for (auto& e : osys::List_Directory(ftext::Trimmed(dir), pattern)) v.push_back(e.name);
  return v;
}
char Os_Separator() { return osys::Separator(); }
void Set_Arguments(int argc, const char* const* argv) {
  S().args.clear();
  // The program's own name at argv[0] is skipped, so Argument(1) is the first real argument.
  // Kit_Init carries the list over, so the arguments may be set before it.
  for (int i = 1; i < argc; ++i) S().args.emplace_back(argv[i] ? argv[i] : "");
}
int Argument_Count() { return static_cast<int>(S().args.size()); }
std::string Argument(int i) {
  if (i < 1 || i > Argument_Count()) return {};
  return S().args[i - 1];
}

// ======================================================================= numbers
namespace {
// value written with format when that gives one record; false for an empty or bad format.
template <class T>
bool Write_One_Record(T value, std::string_view format, std::string& text) {
  if (format.empty()) return false;
  fortio::Status st;
  fortio::Items it(value);
  auto recs = fortio::Write_Records(format, it.view(), &st);
  // A format that breaks the value over several records cannot fill one field, so it counts as a
  // failure and the caller falls back on its plain form.
  if (!st.ok() || recs.size() != 1) return false;
  text = recs[0];
  return true;
}
}  // namespace

// Always gives a text: by the format when that works, otherwise the shortest digits that read back
// as the same number.
std::string Real_To_String(double value, std::string_view format) {
  std::string text;
  if (Write_One_Record(value, format, text)) return text;
  return Short_Real(value);
}
void IRealToString(double value, std::string& text, std::string_view format) {
  text = Real_To_String(value, format);
}
std::string IntegerToString(int value, std::string_view format) {
  std::string text;
  if (Write_One_Record(value, format, text)) return text;
  return std::to_string(value);
}
// Reads a number that fills the whole text apart from surrounding blanks; "1.5 cm" fails. value is
// left alone on failure, which the readers of fields and cells rely on to keep a default.
bool Parse_Real(std::string_view text, double& value) {
  std::string t = ftext::Trimmed_Both_Tabs(text);
  if (t.empty()) return false;
  for (char& c : t)
    if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') c = 'e';
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars takes a minus sign but not a plus, so a leading plus is stepped over.
  if (*b == '+') ++b;
  double v = 0;
  auto r = std::from_chars(b, e, v);
  // Words such as "inf" and "nan" parse as doubles and are refused by isfinite; a number too
  // large, such as 1e999, already fails with an error code.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
  value = v;
  return true;
}
bool Parse_Integer(std::string_view text, int& value) {
  std::string t = ftext::Trimmed_Both_Tabs(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  if (*b == '+') ++b;
  int v = 0;
  auto r = std::from_chars(b, e, v);
  // "12.0" fails because the parse stops at the point, and 3000000000 fails because it does not
  // fit an int; neither is rounded or cut.
  if (r.ec != std::errc() || r.ptr != e) return false;
  value = v;
  return true;
}

}  // namespace kit
