// The seam between the kit's core model and what shows it. A backend is told when the
// model changes and is asked for what only a user can give: the next message, the answer
// to a message box or a selector. The core owns all state; a backend only reads it
// (kit.h queries) and feeds user actions back through Post_Message / User_Set_Field.
#pragma once

#include <chrono>
#include <thread>

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace kit {

struct Box_Request {
  int buttons = 0, icon = 0, default_button = 1;
  std::string message, title;
};
struct Select_Request {
  bool directory = false;
  std::string filter;
  int flags = 0;
  std::string name;      // in: initial name; out: the chosen one
  std::string title;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // The program waits and the queue is empty: put at least one message into the queue
  // (Post_Message) and return true, or return false when nothing can come.
  virtual bool Wait(std::string_view what) = 0;
  // Deliver pending user input without blocking (used by WMessagePeek).
  virtual void Poll() {}
  // Blocking answers. Message_Box returns the exit code (Exit_Ok, Exit_No, Exit_Cancel);
  // Select returns 1 confirmed, 0 cancelled; Select_Colour 1 / 0; Modal_Editor 0 when the
  // user closed the editor. Each returns -1 when nothing can answer.
  virtual int Message_Box(const Box_Request& request) = 0;
  virtual int Select(Select_Request& request) = 0;
  virtual int Select_Colour(int& rgb) = 0;
  virtual int Modal_Editor(int win) = 0;
  // A blocking call found nothing to answer it (reason names the call).
  virtual void No_Answer(std::string_view reason) = 0;

  // Notifications, after the model has changed.
  virtual void Window_Changed(int /*win*/) {}
  virtual void Window_Closed(int /*win*/) {}
  virtual void Window_To_Front(int /*win*/) {}
  virtual void Menu_Changed(int /*win*/) {}
  virtual void Status_Changed(int /*win*/, int /*part*/) {}
  virtual void Dialog_Loaded(int /*dialog*/) {}
  virtual void Dialog_Changed(int /*dialog*/, int /*field*/) {}   // field 0: whole dialog
  virtual void Dialog_Shown(int /*dialog*/, int /*kind*/) {}
  virtual void Dialog_Hidden(int /*dialog*/) {}
  // The input focus goes into a field of the dialog (WDialogSetField), its text selected as
  // a user finds it who moves into the field: typing replaces it. Before the dialog is shown,
  // the field takes the focus when it shows.
  virtual void Field_Focus(int /*dialog*/, int /*field*/) {}
  virtual void Dialog_Unloaded(int /*dialog*/) {}
  virtual void Editor_Changed(int /*win*/) {}
  virtual void Graphics_Changed(int /*target*/) {}
  virtual void Timer_Changed(int /*id*/) {}
  virtual void Help(std::string_view /*file*/, std::string_view /*topic*/) {}
  virtual void Show_Now() {}
  // The cursor shape of a window changed (Cursor_Shape_Of).
  virtual void Cursor_Changed(int /*win*/) {}
  // Waits ms milliseconds while the windows stay painted; input is queued, not delivered.
  // Defined here, as every member of the class is: a class without an out-of-line virtual
  // has its type information in every module that uses it (the Qt module of rivanow too).
  virtual void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 0)); }
  // Runs a program and waits for it; a backend with windows keeps them painted meanwhile
  // (user input waits until the program has ended).
  virtual osys::Run_Result Run_And_Wait(const std::vector<std::string>& argv,
                                        const osys::Run_Options& options) {
    return osys::Run(argv, options);
  }
};

// The current backend (the headless one unless another was set); nullptr restores it.
Backend& Current_Backend();
void Set_Backend(Backend* backend);
Backend& Headless_Backend();

// Model queries for backends (what kit.h does not need to show programs).
std::vector<Menu_Row> Menu_Rows(int win);
std::vector<Toolbar_Button> Toolbar_Buttons(int win, int* position);
// Every tool bar of a window, by position (1 top, 2 left, 3 right, 4 bottom).
struct Toolbar_Bar {
  int position = 0, id = 0;
  std::vector<Toolbar_Button> buttons;
};
std::vector<Toolbar_Bar> Toolbar_Bars(int win);
// The buttons of every tool bar the program registered, shown or not, that tell nothing of
// what they do: no tip, and no item of a registered menu gives their command a caption.
struct Untold_Button {
  int bar = 0, id = 0;
};
std::vector<Untold_Button> Untold_Toolbar_Buttons();
int Status_Bar_Count(int win);
std::vector<int> Loaded_Dialogs();
int Dialog_Owner(int dialog);                 // the dialog holding a tab page, 0 for none
int Dialog_Parent(int dialog);                // the window a dialog was loaded for, -1 for none
// Where the program asked the dialog to be shown (WDialogShow with x, y): the top left corner
// of its frame in screen pixels; false for the kit's own place.
bool Dialog_Placed(int dialog, int& x, int& y);
std::vector<int> Dialog_Field_Ids(int dialog);
bool Grid_Cell_Query(int dialog, int field, int column, int row, std::string& text, int& value);
int Grid_Row_Count(int dialog, int field);
// The columns a grid has now: its resource's, or those the program gave it since.
std::vector<Grid_Column> Grid_Columns_Of(int dialog, int field);
// Row and column labels of a grid, and the state (Field_*) and colours (-1 default) of a cell.
bool Grid_Labels(int dialog, int field, std::vector<std::string>& rows,
                 std::vector<std::string>& columns);
bool Grid_Cell_Look(int dialog, int field, int column, int row, int& state, int& foreground,
                    int& background);
struct Tree_Node {
  int parent = 0, id = 0;
  std::string text;
};
std::vector<Tree_Node> Tree_Items(int dialog, int field);
// The user selects a tree item (its id).
bool User_Select_Tree_Item(int dialog, int field, int id);
bool User_Set_Editor(int win, std::string_view text);
int Editor_Flags(int win);                    // the flags WEditFile was given
// The user resized a window (pixels).
void Set_Window_Size(int win, int width, int height);
// Pointer positions: pixels (y from the top) to the graphics units of a window and back.
void Pixel_To_Units(int win, int px, int py, double& gx, double& gy);
void Units_To_Pixel(int win, double gx, double gy, int& px, int& py);

// The transcript: one line per thing the program showed or did through the kit.
void Note(std::string line);
// Quoted form of a text for transcripts: "..." with \r, \n, \t, \" and \\ escaped.
std::string Quote(std::string_view text);

}  // namespace kit
