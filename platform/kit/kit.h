// The GUI kit of the suite's windowed programs: windows and child windows, menus, tool bars,
// status bars, dialogs built from declarative resource tables and their fields, grids,
// text-editor buffers, message boxes, file and folder selection, the single message queue
// (a pull model: the program asks for the next message) and operating-system services.
//
// This header is the whole core model; it names no toolkit type. What the user sees is
// produced by a backend (platform/kit/backend.h): the headless one (the default, driven by
// an event script, see platform/kit/headless.h) or the Qt one (platform/kit/qt_backend.h).
//
// Conventions:
//   - window handle 0 is the root (main) window; child windows get handles 1, 2, ...
//   - dialogs are known by their resource id; one dialog is the current one (WDialogSelect)
//     and the field routines act on it;
//   - nothing throws; a routine that cannot do what it is asked sets the kit's error code
//     (Kit_Error) and leaves its outputs as they were;
//   - resource tables are plain data, best written with designated initialisers:
//       {.id = 1012, .kind = kit::Ctl_Real_Edit, .caption = "0.00", .lo = 0, .hi = 3.4e38,
//        .format = "(F8.2)"}
//     and registered once at start (Register_Dialogs, Register_Menus, Register_Toolbars).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// ---------------------------------------------------------------------------------------
// Errors of the kit (Kit_Error returns the last one and clears it).
enum : int {
  Err_None = 0,
  Err_No_Dialog = 1,        // no such dialog loaded / no current dialog
  Err_No_Field = 2,         // the current dialog has no such field
  Err_Field_Kind = 3,       // the field is of another kind than the call expects
  Err_Bad_Integer = 4,      // the field's text is not an integer
  Err_Bad_Real = 5,         // the field's text is not a real number
  Err_Out_Of_Range = 6,     // a value outside the field's range, or an index outside a list
  Err_No_Window = 7,        // no such window
  Err_No_Resource = 8,      // no dialog / menu resource with that id
  Err_No_Answer = 9,        // a blocking call had nothing to answer it (headless)
  Err_Command = 10,         // a command could not be started
  Err_File = 11,            // a file could not be read or written
};
int Kit_Error();           // last error code, then cleared
int Kit_Error_Peek();      // last error code, not cleared
void Kit_Clear_Error();
void Kit_Set_Error(int code);

// ---------------------------------------------------------------------------------------
// Start-up and close-down. Kit_Init resets the whole model (windows, dialogs, queue, editor
// buffers, error) and keeps the backend; Kit_Close closes every window.
void Kit_Init();
void Kit_Close();

// ---------------------------------------------------------------------------------------
// Messages: kind + record.
enum : int {
  Msg_Key_Down = 1,
  Msg_Menu_Select = 2,     // menu or tool-bar command: value1 = item id
  Msg_Push_Button = 3,     // win = dialog id, value1 = button id
  Msg_Mouse_Down = 4,      // value1 = button (1 left, 2 middle, 3 right; 4, 5 wheel notches)
  Msg_Mouse_Up = 5,        // delivered only while switched on (Message_Enable)
  Msg_Mouse_Move = 6,      // delivered only while switched on
  Msg_Expose = 7,          // the window must be repainted
  Msg_Resize = 8,          // value1, value2 = new width and height in pixels
  Msg_Close_Request = 9,   // the user asks to close a window or dialog
  Msg_Field_Changed = 10,  // win = dialog id, value1 = field changed, value2 = field entered;
                           // delivered only while switched on
  Msg_Tab_Changed = 11,    // win = dialog id, value1 = page left, value2 = page entered
  Msg_Timer = 12,          // value1 = timer id
};
// Mouse messages carry in value2 the keys and buttons held: the sum of these bits (for a
// button-down message the pressed button included, for a button-up message left out).
enum : int { Mouse_Ctrl = 1, Mouse_Shift = 2, Mouse_Left = 4, Mouse_Middle = 8, Mouse_Right = 16 };
struct Win_Message {
  int win = 0;             // window handle, or dialog id for dialog messages
  int value1 = 0;
  int value2 = 0;
  int x = 0, y = 0;        // pointer in pixels, y counted from the top of the window
  double gx = 0, gy = 0;   // pointer in the graphics units of the window (y upwards)
  // Grid field changes: the cell left and the cell entered (column, row; 0 when the grid
  // had no current cell before).
  int column_left = 0, row_left = 0;
  int column_entered = 0, row_entered = 0;
};
// Blocks until a message is there (WMessage) / returns false at once when none is (peek).
void WMessage(int& kind, Win_Message& msg);
bool WMessagePeek(int& kind, Win_Message& msg);
// The next message queued already, without a look at what the user does meanwhile (a
// program that takes all it has been sent, after one WMessagePeek, looks once).
bool WMessageQueued(int& kind, Win_Message& msg);
// Switches delivery of the kinds Msg_Mouse_Up, Msg_Mouse_Move and Msg_Field_Changed on or
// off (all three are off at start); other kinds are always delivered.
void Message_Enable(int kind, bool on);
bool Message_Enabled(int kind);
// Puts a message at the end of the queue (backends and tests). Messages of switched-off
// kinds are dropped here.
void Post_Message(int kind, const Win_Message& msg);
std::size_t Queue_Length();
// Timers: after interval_ms (repeating or once) a Msg_Timer with value1 = id is queued by
// the backend that runs a clock (the headless backend takes timer ticks from its script).
void Timer_Start(int id, int interval_ms, bool repeat = true);
void Timer_Stop(int id);
bool Timer_Running(int id, int* interval_ms = nullptr);

// "Show now": flush pending drawing and text to the screen without delivering input, so
// windows stay painted during a long calculation.
void Show_Now();
// A timed wait of hundredths of a second (at most an hour) while the windows stay painted;
// input that comes meanwhile waits in the queue. The headless kit records it and goes on at
// once.
void IOsWait(int hundredths);

// A progress indicator that does not block: a dialog with a progress bar shown modeless while
// a long task (a read of many files) runs in the GUI thread. Each Step sets the bar and has
// the windows painted (at most every 40 ms, and always for the last value); user input waits
// in the queue. The dialog is unloaded at destruction and the dialog that was current before
// becomes current again. The first form uses the kit's own dialog (Kit_Progress_Dialog,
// caption as given, bar 1); the second loads the program's dialog with its bar field.
constexpr int Kit_Progress_Dialog = 32701;
class Progress {
 public:
  Progress(std::string_view caption, int lo, int hi);
  Progress(int dialog, int bar, int lo, int hi);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Step(int value);
  int Value() const { return value_; }

 private:
  void Start(int lo, int hi);
  int dialog_ = 0, bar_ = 0, lo_ = 0, hi_ = 0, value_ = 0, previous_dialog_ = 0;
  long long last_paint_ms_ = -1;
};

// ---------------------------------------------------------------------------------------
// Windows.
struct Window_Spec {
  std::string title;
  int x = -1, y = -1;             // -1: the kit's default position
  int width = -1, height = -1;    // -1: the kit's default size
  int flags = 0;                  // Win_On_Top: the window stays above the others; Win_Hidden
  int menu = 0;                   // menu resource to attach, 0 none
  int dialog = 0;                 // dialog resource shown as the window's content, 0 none
};
// Win_Hidden: the root window is not shown (a program whose dialogs are all it shows).
enum : int { Win_On_Top = 1, Win_Hidden = 128 };
// Opens the root window (handle 0); opening it again replaces its title, size and menu.
void WindowOpen(const Window_Spec& win);
// Opens a child window and returns its handle (> 0) in handle; -1 when it cannot.
void WindowOpenChild(int& handle, const Window_Spec& win);
void WindowCloseChild(int handle);
void WindowClose();                          // closes the root window and every child
void WindowSelect(int handle);               // the current window (drawing, editor, queries)
int Current_Window();
void WindowTitle(std::string_view title);    // title of the current window
bool Window_Exists(int handle);
// The window before the others, as a click on its title bar brings it (a window made small is
// shown again); the window opened or brought before the others last is Window_In_Front (-1
// when none is open; panes are parts of their window).
void Window_To_Front(int handle);
int Window_In_Front();
struct Window_Info {
  bool open = false;
  int parent = -1;                           // -1 root, 0 for a child of the root
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;   // pixels
  int menu = 0, dialog = 0;
  int flags = 0;
  int pane_of = -1;                          // a pane: the window it was split from
};
Window_Info Window_Query(int handle);
std::vector<int> Open_Windows();             // handles in increasing order
// Screen size in pixels (the backend's; the headless screen is 1920 x 1080 by default, or the
// size RVS_KIT_SCREEN gives a scripted program, e.g. 800x600). Setting it makes the whole
// screen the free area.
int Screen_Width();
int Screen_Height();
void Set_Screen_Size(int width, int height);
// The free area of the screen (the screen without a desktop's panels) and the frame a window
// manager puts around a window (title bar and borders), in pixels. Every window, dialog and
// box stands whole within the free area, frame included: a window the program opens larger
// than the free area less the frame is made that large (its content scrolls or is laid out
// again), and one placed partly off it is moved onto it. A backend with windows sets both from
// its display; the headless kit has no panels and the frame Default_Window_Frame.
struct Screen_Rect {
  int x = 0, y = 0, width = 0, height = 0;
};
struct Window_Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
};
constexpr Window_Frame Default_Window_Frame{8, 32, 8, 8};
Screen_Rect Screen_Free_Area();
void Set_Screen_Free_Area(const Screen_Rect& free);
Window_Frame Screen_Window_Frame();
void Set_Window_Frame(const Window_Frame& frame);
// The place and size of a window kept whole within a free area: x, y the top left corner of
// its frame, width and height its size without the frame. The size becomes no larger than the
// free area less the frame (never below 1), and the corner moves back as far as needed for
// the frame to stand within the area (to its left or top edge when it cannot).
void Keep_Within(const Screen_Rect& free, const Window_Frame& frame, int& x, int& y, int& width, int& height);
// Splitting a window into two panes side by side. Each pane is a window of its own: a
// handle for WindowSelect and IGrSelect, and the window of its mouse, expose and resize
// messages. A pane with a dialog shows it modeless as its content (its messages come as any
// modeless dialog's); a pane without one is a drawing area. Tool bars and status bars asked
// for while a pane is the current window belong to the split window, whose frame shows
// them. Closing the split window closes its panes; splitting it again replaces them.
// style is the program's pane style (kept). The first pane is `width` pixels wide (0: a
// third of the window), the second takes the rest; both follow the window's size, the
// first keeping its width while the window is wide enough. Handles are -1 when the window
// does not exist (Err_No_Window).
struct Pane_Spec {
  int style = 0;
  int dialog = 0;   // dialog resource shown in the pane, 0 none
  int width = 0;    // pixels (first pane only)
};
void WindowSplit(int handle, const Pane_Spec& first, const Pane_Spec& second, int& pane1, int& pane2);
std::vector<int> Window_Panes(int handle);   // the panes of a split window, in order
int Pane_Style(int pane);                    // -1 for a window that is not a pane
// The cursor shape of the current window (0 arrow, 1 wait, 2 cross, ...); the backend shows
// it and the transcript notes each change.
enum : int { Cursor_Arrow = 0, Cursor_Wait = 1, Cursor_Cross = 2 };
void WCursorShape(int shape);
int Cursor_Shape();
int Cursor_Shape_Of(int win);

// The busy cursor while a long task runs in the GUI thread: the current window (the root one
// when none is current) shows the wait cursor from construction until destruction, then the
// shape it had before. Nested busy cursors keep the wait cursor until the outermost ends.
class Busy_Cursor {
 public:
  Busy_Cursor();
  ~Busy_Cursor();
  Busy_Cursor(const Busy_Cursor&) = delete;
  Busy_Cursor& operator=(const Busy_Cursor&) = delete;

 private:
  int win_ = -1, old_ = 0;
};

// ---------------------------------------------------------------------------------------
// Menus and tool bars, from resource tables.
enum : int { Item_Command = 0, Item_Popup = 1, Item_Separator = 2 };
struct Menu_Row {
  int level = 0;               // 0 top bar; 1 inside the popup above it; ...
  int kind = Item_Command;
  int id = 0;                  // command id (0 for popups and separators)
  std::string caption;
  std::string status_text;     // shown in the status bar while the item is highlighted
  bool checked = false;
  bool enabled = true;
};
struct Menu_Resource {
  int id = 0;
  std::vector<Menu_Row> rows;
};
struct Toolbar_Button {
  int id = 0;                  // the menu command it sends; 0 = a gap
  std::string tip;
  std::string icon;            // name of the picture (backends choose what to draw)
};
struct Toolbar_Resource {
  int id = 0;
  std::vector<Toolbar_Button> buttons;
};
void Register_Menus(std::span<const Menu_Resource> menus);
void Register_Toolbars(std::span<const Toolbar_Resource> toolbars);
bool Menu_Resource_Exists(int id);
// Attaches menu resource id to the current window (0 removes its menu).
void WMenu(int id);
// A tool bar of the current window in position 1 top, 2 left, 3 right, 4 bottom; each
// position holds one bar (a new one replaces it, id 0 takes it away).
void WMenuToolbar(int id, int position = 1);
int Window_Toolbar(int win, int position);       // the bar shown there, 0 for none
// kind 1: enabled (value 1) or greyed (0); kind 2: checked (1) or not (0). A tool-bar button
// with the id of a menu item follows that item; one that only a tool bar has keeps its own
// state in its window.
enum : int { Menu_Enabled = 1, Menu_Checked = 2 };
void WMenuSetState(int item, int kind, int value);
int WMenuGetState(int item, int kind);           // -1 (and an error) for an unknown item
void WMenuSetString(int item, std::string_view caption);
std::string Menu_Caption(int item);
std::string Menu_Status_Text(int item);
bool Menu_Item_Exists(int item);                 // in the menu of any open window
bool Command_Exists(int item);                   // a menu item or tool-bar button of an open window
bool Command_Greyed(int item);                   // a greyed menu item or tool-bar button

// Status bar of the current window: parts 1..n.
// Items added while the program runs: a command item with the id and caption is put right
// after item `after` (a command or a popup that has an id), at its level. An unknown
// `after` or an id already in the menu sets Err_Out_Of_Range and adds nothing.
void WMenuInsertItem(int after, int id, std::string_view caption, std::string_view status_text = {});
void WMenuDeleteItem(int id);

void WStatusBarParts(int n);
// The same with the parts' widths, in ten-thousandths of the window's width (-1, or a part
// beyond the widths given, shares what the others leave), and their styles (0 plain, 1
// sunken; 0 beyond the styles given). The transcript shows "status parts <window> <n>
// widths ... styles ...".
void WStatusBarParts(int n, std::span<const int> widths, std::span<const int> styles = {});
void WStatusBarText(int part, std::string_view text);   // written trimmed of trailing blanks
std::string Status_Bar_Text(int win, int part);
std::vector<int> Status_Bar_Widths(int win);    // -1 for a part that shares the rest
std::vector<int> Status_Bar_Styles(int win);
// The share of the window's width each part takes (all parts equal for WStatusBarParts(n)).
std::vector<double> Status_Bar_Fractions(int win);

// ---------------------------------------------------------------------------------------
// Dialogs from resource tables.
enum Control_Kind : int {
  Ctl_Label,
  Ctl_Group_Box,
  Ctl_Edit,              // string
  Ctl_Multi_Edit,        // multi-line string
  Ctl_Integer_Edit,
  Ctl_Real_Edit,
  Ctl_Integer_Spinner,
  Ctl_Real_Spinner,
  Ctl_Check_Box,
  Ctl_Radio,             // one button of a radio group (group > 0 ties them)
  Ctl_Push_Button,
  Ctl_Menu,              // drop-down list: value = chosen item 1..n (0 none)
  Ctl_List,              // list box: value = chosen item 1..n (0 none)
  Ctl_Trackbar,          // integer value in [lo, hi]
  Ctl_Progress_Bar,      // integer value in [lo, hi]
  Ctl_Grid,
  Ctl_Tab,               // pages = dialog resources
  Ctl_Tree_View,
  Ctl_Picture,
};
enum Column_Kind : int { Col_String, Col_Integer, Col_Real, Col_Check_Box, Col_Menu,
                         Col_Integer_Spinner, Col_Real_Spinner, Col_Colour };
struct Grid_Column {
  Column_Kind kind = Col_String;
  std::string caption;
  std::string format;          // real columns: the output format, e.g. "(F10.5)"
  std::vector<std::string> items;  // menu columns
  double lo = 0, hi = 0;           // spinner columns: the range (lo == hi: none)
  double step = 1;                 // spinner columns: the step of one click
};
enum : int {
  Ctl_Read_Only = 1,           // field state 2 at load
  Ctl_Disabled = 2,            // field state 0 at load
  Ctl_Default = 4,             // the default push button
  Ctl_Drawing = 8,             // a picture the program draws into (an OpenGL view): shown from
                               // the start, the main view of a dialog that starts with it
  // Where a control stands in its dialog's lines (the layout of a backend that shows them):
  Ctl_In_Line = 16,            // in the line of the controls before it, also a label, group
                               // box, check box or radio button that would start a line
  Ctl_Next_Column = 32,        // in that line too, at the start of its next column: the next
                               // columns of such lines stand one under the other (a table)
};
struct Control_Row {
  int id = 0;
  Control_Kind kind = Ctl_Label;
  std::string caption;         // label, button and check-box text; initial text of edits
  double lo = 0, hi = 0;       // range of numeric fields (lo == hi: no range; one set at run time holds)
  std::string format;          // real fields: the output format, e.g. "(F8.2)"
  int group = 0;               // radio group (the buttons of one group share it)
  int flags = 0;
  std::vector<std::string> items;   // menus and lists; tab: none (use pages)
  std::vector<int> pages;           // tab control: the dialog resources of its pages
  std::vector<Grid_Column> columns; // grid
  int rows = 0;                     // grid: initial row count; edits: maximum length (0 any)
  int value = 0;                    // initial value of check boxes (1 ticked), radio
                                    // buttons (1 chosen), menus and lists (item), spinners
};
struct Dialog_Resource {
  int id = 0;
  std::string caption;
  std::vector<Control_Row> rows;
  int width = 0, height = 0;   // in dialog units, a hint only
};
void Register_Dialogs(std::span<const Dialog_Resource> dialogs);
const Dialog_Resource* Find_Dialog_Resource(int id);
// True when dialog resource id has a control id of the kind given (resource checks).
bool Dialog_Has_Control(int dialog, int id, Control_Kind kind);
// A program's tests list the controls its code uses; the check returns one line per use
// that the registered resources do not hold ("dialog 102: no control 1008", "dialog 102:
// control 1008 is of another kind", "no dialog 999"), empty when all are there.
struct Control_Use {
  int dialog = 0;
  int id = 0;
  Control_Kind kind = Ctl_Label;
};
std::vector<std::string> Check_Control_Uses(std::span<const Control_Use> uses);

// Loads resource id as a dialog (not shown) and makes it current; loading a loaded dialog
// resets its fields. The pages of its tab controls are loaded with it. With a parent window
// (a handle) the dialog is that window's: it is shown over it and stays before it.
void WDialogLoad(int id, int parent = -1);
void WDialogUnload(int id = 0);              // 0: the current dialog
void WDialogSelect(int id);
int Current_Dialog();
bool Dialog_Loaded(int id);
bool Dialog_Shown(int id);
// Shows the current dialog. kind 1 modal: returns when a push button is pressed (the exit
// button is then that button's id) or the dialog is closed (exit button 2, cancel); the
// dialog is hidden afterwards but stays loaded. kind 2 semi-modeless, 3 modeless: returns
// at once, the dialog's messages come through WMessage. x, y -1: the default position.
enum : int { Dlg_Modal = 1, Dlg_Semi_Modeless = 2, Dlg_Modeless = 3 };
void WDialogShow(int x = -1, int y = -1, int first_field = 0, int kind = Dlg_Semi_Modeless);
void WDialogHide();
// The user pressed Escape in dialog id (the backends call it; a tab page stands for its
// dialog). A modal dialog, or one that stands as a window of its own, is asked to close
// (Msg_Close_Request, as its close box asks). The content of a window, and the dialog that
// stands for a hidden main window, are the program's window: they stay as they are, so
// that Escape never ends a program. True when the close request was queued.
bool Escape_Pressed(int id);
// The user pressed Enter in field `field` of dialog id (the backends call it): as a dialog
// takes the key, its default push button is pressed when it is enabled, or that of the
// dialog that holds it as a tab page; nothing happens where none is. True when the button
// was pressed.
bool Return_Pressed(int id, int field);
// Every value of a loaded dialog and of its tab pages (texts, values, items chosen, grid
// cells) as one text, empty for a dialog not loaded: a program keeps it when its form is
// loaded or saved and compares it later to tell whether the user has changed the form.
std::string Dialog_Values(int id);
void WDialogTitle(std::string_view title);
std::string Dialog_Title(int id);
// The height of the current dialog changed while it runs (dialog units), and the height it
// has now (the resource's hint until changed).
void WDialogHeight(int height);
int Dialog_Height(int id);
// The caption of a group box (or of a label, check box or button) changed while it runs.
void WDialogGroupCaption(int field, std::string_view caption);
// The button that ended the last modal dialog, message box or selector: 1 OK/Yes/confirmed.
enum : int { Exit_Cancel = 0, Exit_Ok = 1, Exit_No = 2 };
int Exit_Button();
void Set_Exit_Button(int code);

// Field put/get on the current dialog.
void WDialogPutString(int field, std::string_view text);
void WDialogGetString(int field, std::string& text);
void WDialogPutInteger(int field, int value);
void WDialogGetInteger(int field, int& value);
void WDialogPutReal(int field, double value, std::string_view format = {});
void WDialogGetReal(int field, double& value);
void WDialogGetReal(int field, float& value);
void WDialogPutCheckBox(int field, int state);        // 1 ticked, 0 not
void WDialogGetCheckBox(int field, int& state);
// Radio buttons: put chooses the button field; get gives the index (1-based) of the chosen
// button of the group that field belongs to, counted from the group's first button.
void WDialogPutRadioButton(int field);
void WDialogGetRadioButton(int field, int& index);
// Menus and lists: the items (put) and the chosen item 1..n (0 none).
void WDialogPutMenu(int field, std::span<const std::string> items, int chosen = 0);
void WDialogPutOption(int field, int chosen);
void WDialogGetMenu(int field, int& chosen);
void WDialogGetMenu(int field, int& chosen, std::string& text);
void WDialogPutTrackbar(int field, int value);
void WDialogGetTrackbar(int field, int& value);
void WDialogRangeTrackbar(int field, int lo, int hi);
void WDialogRangeInteger(int field, int lo, int hi);
void WDialogRangeReal(int field, double lo, double hi);
// Spinners: the steps of one click and of a page (the kit's small and large increments);
// false from Spinner_Steps while a spinner keeps the backend's own.
void WDialogSpinnerStep(int field, double small, double large);
bool Spinner_Steps(int dialog, int field, double& small, double& large);
void WDialogPutProgressBar(int field, int value);
void WDialogRangeProgressBar(int field, int lo, int hi);
void WDialogClearField(int field);
void WDialogPutImage(int field, std::string_view image);
// Field states: 0 disabled, 1 enabled, 2 read-only, 3 hidden.
enum : int { Field_Disabled = 0, Field_Enabled = 1, Field_Read_Only = 2, Field_Hidden = 3 };
void WDialogFieldState(int field, int state);
// Text and background colour of a field, as colour values 0xBBGGRR like the grid cells'
// (65535 is yellow; -1 the default look), and what a field has.
void WDialogColour(int field, int foreground, int background);
bool Field_Colours(int dialog, int field, int& foreground, int& background);
int Field_State(int field);                           // -1 for an unknown field
void WDialogSetField(int field);                      // input focus (its text selected)
// Tabs: the page (dialog id) shown in tab control field; state 0/1 of a page.
void WDialogSetTab(int field, int page);
// The caption of a page's tab (its title, Dialog_Title of the page) changed while the dialog
// runs; loading the dialog again gives the page its resource's caption back. A page the tab
// does not have sets Err_Out_Of_Range.
void WDialogTabCaption(int field, int page, std::string_view caption);
int Dialog_Current_Tab(int field);
// state 0 disables a page (its tab is greyed: the user cannot turn to it), 1 enables it;
// a page the tab does not have, or another state, sets Err_Out_Of_Range.
void WDialogTabState(int field, int page, int state);
// 1 enabled, 0 disabled, -1 for a page that tab field of the dialog does not have.
int Tab_Page_State(int dialog, int field, int page);
// False for a tab page that is disabled in its tab (or whose own tab page is), as for a
// dialog that is not loaded: its fields take no input from the user.
bool Page_Reachable(int dialog);
// Tree views (a flat list of items with parents; value = id of the selected item).
void WDialogInsertTreeViewItem(int field, int parent, int id, std::string_view text);
void WDialogGetTreeView(int field, int& selected);
// Backends: the user changed a field. Updates the model and queues Msg_Field_Changed.
bool User_Set_Field(int dialog, int field, std::string_view text);
bool User_Choose(int dialog, int field, int value);   // check boxes, radios, menus, tracks
// Backends: the input focus left a field of a modeless dialog for another one: queues
// Msg_Field_Changed with value1 = the field left and value2 = the field entered (a change
// made inside one field has value1 = value2).
// Only while focus moves are switched on (off at start): programs whose handlers take every
// field change as an edit leave them off.
bool User_Move_Focus(int dialog, int from_field, int to_field);
void Report_Focus_Moves(bool on);
bool Focus_Moves_Reported();
// Backends: the text a field shows and its integer value (check, radio, chosen item).
struct Field_View {
  int id = 0;
  Control_Kind kind = Ctl_Label;
  std::string text;
  int value = 0;
  int state = Field_Enabled;
  std::vector<std::string> items;
  double lo = 0, hi = 0;
  bool ranged = false;         // lo..hi holds (also a range of one value)
};
bool Field_Query(int dialog, int field, Field_View& view);

// Grids (a Ctl_Grid field of the current dialog); columns and rows are 1-based.
void WGridRows(int field, int rows);
int Grid_Rows(int field);
void WGridColumns(int field, std::span<const Grid_Column> columns);
void WGridLabelRow(int field, int row, std::string_view text);
void WGridLabelColumn(int field, int column, std::string_view text);
void WGridPutCellString(int field, int column, int row, std::string_view text);
void WGridGetCellString(int field, int column, int row, std::string& text);
void WGridPutCellInteger(int field, int column, int row, int value);
void WGridGetCellInteger(int field, int column, int row, int& value);
void WGridPutCellReal(int field, int column, int row, double value, std::string_view format = {});
void WGridGetCellReal(int field, int column, int row, double& value);
void WGridGetCellReal(int field, int column, int row, float& value);
void WGridPutCellCheckBox(int field, int column, int row, int state);
void WGridGetCellCheckBox(int field, int column, int row, int& state);
void WGridPutCellOption(int field, int column, int row, int chosen);
void WGridGetCellMenu(int field, int column, int row, int& chosen);
// The check-box states of a whole column, rows 1..n.
void WGridGetCheckBox(int field, int column, std::vector<int>& states);
void WGridStateCell(int field, int column, int row, int state);
void WGridColourCell(int field, int column, int row, int foreground, int background);
void WGridClearCell(int field, int column, int row);
void WGridDeleteRows(int field, int first, int count);
// Colour cells hold a colour value (0xBBGGRR); spinner cells hold a number kept within
// their column's range (put outside it: clamped).
void WGridPutCellColour(int field, int column, int row, int rgb);
void WGridGetCellColour(int field, int column, int row, int& rgb);
// The grid's current cell (0, 0 before the user entered any).
void WGridGetCurrentCell(int field, int& column, int& row);
// Backends: the user typed into a cell (text; check-box and menu cells: the value; colour
// cells: the colour as a number) or moved into a cell. Both make the cell current and
// queue Msg_Field_Changed with the cell left and the cell entered; a spinner value outside
// its range, or text a numeric cell cannot take, is refused (false, nothing queued).
bool User_Set_Cell(int dialog, int field, int column, int row, std::string_view text);
bool User_Enter_Cell(int dialog, int field, int column, int row);
// The state of a grid cell (Field_Enabled, Field_Read_Only, Field_Disabled ...), -1 when the
// dialog has no such cell.
int Grid_Cell_State(int dialog, int field, int column, int row);

// ---------------------------------------------------------------------------------------
// Text-editor buffers, one per window (CR LF line ends kept as given).
// Attaches an editor to the current window: an empty name gives an empty buffer, otherwise
// the file's text is loaded. flags: Edit_Modeless returns at once (otherwise the call
// returns when the user closes the editor), Edit_Read_Only, Edit_Log (the program's own
// lines, a messages window: the user may type in it, but it is no file's text, so it gets no
// Save and closing it asks nothing).
enum : int { Edit_Modeless = 0x4, Edit_Read_Only = 0x8, Edit_Log = 0x10000 };
void WEditFile(std::string_view file, int flags = 0, int id = 0, int font = 0);
bool Editor_Exists(int win);
// Number of characters in the editor of the current window (0 when it has none).
int Editor_Length();
// Inserts text before the 1-based character position pos of the current window's editor
// (pos = length + 1 appends; positions outside 1..length+1 append).
void WEditPutTextPart(std::string_view text, int pos);
void WEditPutText(std::string_view text);            // replaces the whole text
std::string Editor_Text(int win);
bool Editor_Save(int win, std::string_view file);    // written atomically
// Text windows. An editor the user may change (not Edit_Read_Only) keeps the file its text
// was loaded from (blank for a new text) and whether the user has changed the text since it
// was loaded or saved. A child window that shows such an editor and has no menu or dialog of
// its own gets the kit's menu "File" with "Save" and "Close"; the kit does both and never
// hands them to the program. A close request of a window whose text the user changed asks
// first, as a form does (Ask_About_Unsaved_Changes, "the text"): Yes saves, No drops the
// changes, Cancel keeps the window and the request is not delivered. A modal editor (no
// Edit_Modeless) goes back to the text on Cancel. A child window the program closes with a
// changed text asks Yes/No the same way before it goes.
enum : int { Kit_Editor_Menu = 32720, Kit_Editor_Save = 32721, Kit_Editor_Close = 32722 };
std::string Editor_File(int win);
bool Editor_Changed_By_User(int win);
// Saves the text of window win to its file, whole (a new text asks for the file's name);
// false, after an error box that names the file, when it is not saved.
bool Save_Editor(int win);
// Before window win's text goes: true when it may go (unchanged, saved, or the user drops
// the changes), false when the user cancels or the save fails.
bool Leave_Editor(int win);
// The text window the user may type in that was opened last and is still open (-1 when
// none is), and whether a window's text can be saved (a file's text, not a log).
int Text_Window();
bool Editor_Has_Save(int win);

// ---------------------------------------------------------------------------------------
// Message boxes. Buttons: 0 OK, 1 OK/Cancel, 2 Retry/Cancel, 3 Yes/No, 4 Yes/No/Cancel,
// 5 Abort/Retry/Ignore. Icons: 0 none, 1 stop, 2 question, 3 exclamation, 4 information.
// Default button: 1, 2 or 3 (0 as 1). After the call Exit_Button() tells what was pressed:
// 1 OK, Yes or Retry; 2 No or Ignore; 0 Cancel or Abort.
enum : int { Box_Ok = 0, Box_Ok_Cancel = 1, Box_Retry_Cancel = 2, Box_Yes_No = 3,
             Box_Yes_No_Cancel = 4, Box_Abort_Retry_Ignore = 5 };
enum : int { Icon_None = 0, Icon_Stop = 1, Icon_Question = 2, Icon_Exclamation = 3,
             Icon_Information = 4 };
void WMessageBox(int buttons, int icon, int default_button, std::string_view message,
                 std::string_view title);
// The button names of a button type (for backends and transcripts).
std::vector<std::string> Box_Button_Names(int buttons);
int Box_Answer_Code(int buttons, std::string_view answer);   // -1 when not a button of it

// File and folder selection. flags: Sel_Save (a save dialog), Sel_Must_Exist (load: the
// file must exist), Sel_Multiple, Sel_Change_Dir (make the chosen file's folder current).
// name is the initial name on entry and the chosen one on return (unchanged on cancel).
// With several files chosen, name is the folder and the names separated by NUL characters.
// Exit_Button() is 1 when the user confirmed.
enum : int { Sel_Save = 1, Sel_Must_Exist = 2, Sel_Multiple = 4, Sel_Change_Dir = 8 };
void WSelectFile(std::string_view filter, int flags, std::string& name, std::string_view title);
void WSelectDir(int flags, std::string& dir, std::string_view title);
// Colour selection: rgb 0xRRGGBB in and out.
void WSelectColour(int& rgb);
// The filter's patterns ("Name|*.a;*.b|Name2|*.c|" gives {"*.a", "*.b", "*.c"}).
std::vector<std::string> Filter_Patterns(std::string_view filter);

// Help files: shown by the backend (recorded headless).
void WHelpFile(std::string_view file, std::string_view topic = {});

// ---------------------------------------------------------------------------------------
// Operating-system services.
// Runs argv[0] with the arguments argv[1..] (never through a shell); mode Os_Wait waits
// until the program ends. Returns the exit status when waited for, 0 when started without
// waiting, -1 (and Err_Command) when it could not be started. Os_No_Input gives the program
// an empty standard input (a console program's final prompt then ends at once).
enum : int { Os_Hidden = 1, Os_Wait = 2, Os_No_Input = 4 };
int IOsCommand(const std::vector<std::string>& argv, int mode = 0);
// IOsCommand for a program of the suite: argv[0] is taken from the running program's own
// folder when it is there, otherwise from PATH (osys::Suite_Program).
int IOsSuiteCommand(const std::vector<std::string>& argv, int mode = 0);
// The same, waited for, with what the program wrote on its standard error given back in
// errors (it goes on to this program's standard error too, so a terminal still shows it):
// the reason a console program gives when it stops, for the window to show.
int IOsCommand(const std::vector<std::string>& argv, int mode, std::string& errors);
int IOsSuiteCommand(const std::vector<std::string>& argv, int mode, std::string& errors);
// The same with what the program wrote on its standard output given back in output too (it
// goes on to this program's standard output as well): a console program that says its
// reasons among its lines there.
int IOsSuiteCommand(const std::vector<std::string>& argv, int mode, std::string& errors, std::string& output);
// Splits a command template (as kept in settings files: "xterm -geometry 140 -e") into
// words at blanks, double quotes grouping words; no shell expansion of any kind.
std::vector<std::string> Command_Words(std::string_view text);
std::string IOsVariable(std::string_view name);       // blank when not set
std::string IOsDirName();                             // the current directory
bool IOsDirChange(std::string_view dir);
bool IOsDirMake(std::string_view dir);
bool IOsDirExists(std::string_view dir);
bool IOsCopyFile(std::string_view from, std::string_view to);
bool IOsDeleteFile(std::string_view file);
bool IOsFileExists(std::string_view file);
int IOsDirCount(std::string_view dir, std::string_view pattern = "*");
std::vector<std::string> IOsDirInfo(std::string_view dir, std::string_view pattern = "*");
char Os_Separator();
// Size in bytes and local modification time of a file; size -1 (time all 0) when the file
// does not exist or is a folder.
struct File_Info {
  long long size = -1;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
File_Info IOsFileInfo(std::string_view file);

// Printing. A text file is set as PostScript pages (Courier) and handed to the print
// command, run from an argument vector with the PostScript file as its last argument and
// waited for; the PostScript file is a temporary one, removed afterwards. The print command
// is "lpr" unless the environment variable RVS_PRINT_COMMAND (words as Command_Words
// splits them) or Set_Print_Command says otherwise. Options: 5 the orientation (1
// landscape, 2 portrait), 101 the lines per page (20-200). False, with Err_File or
// Err_Command, when the file cannot be read or the command fails.
void WPrintOptions(int option, int value);
int Print_Option(int option);
void Set_Print_Command(const std::vector<std::string>& argv);   // empty: the default
std::vector<std::string> Print_Command();
std::string Text_To_PostScript(std::string_view text, std::string_view title, int lines_per_page,
                               bool landscape);
bool Print_PostScript_File(std::string_view ps_file);
bool WPrintTextFile(std::string_view file);
// Command-line arguments of the program (set by the program's main).
void Set_Arguments(int argc, const char* const* argv);
int Argument_Count();                                 // without the program name
std::string Argument(int i);                          // 1-based; blank beyond the count

// ---------------------------------------------------------------------------------------
// Number/text helpers of the kit.
// value written by a Fortran-style format such as "(F12.4)" (a plain shortest form when
// the format is empty or not understood).
std::string Real_To_String(double value, std::string_view format = {});
void IRealToString(double value, std::string& text, std::string_view format);
std::string IntegerToString(int value, std::string_view format = {});
// Reads the first number of text (blanks skipped); false when there is none.
bool Parse_Real(std::string_view text, double& value);
bool Parse_Integer(std::string_view text, int& value);

}  // namespace kit
