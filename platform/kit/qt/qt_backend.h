// The Qt6 Widgets backend of the kit: real windows, menus, dialogs laid out from their
// resource rows, message boxes and file dialogs. Programs link platform_kit_qt and call
// Use() once at start; everything else goes through platform/kit/kit.h as before.
//
// The program's thread waits for the next kit message inside Qt's event processing; the
// Qt handlers only update the kit's model or queue messages, they never call program code.
// This header names no Qt type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit::qt {

// Starts Qt for this process (when no application object exists yet) and makes the Qt
// backend current. False when Qt cannot start (no display and no offscreen platform).
bool Use(int argc = 0, char** argv = nullptr);
// Back to the headless backend; the Qt windows are closed.
void Stop();
// Runs pending Qt events without waiting.
void Process_Events();

// Drivers that act on the widgets as a user would (tests, demonstrations).
bool Type_Into_Field(int dialog, int field, std::string_view text);   // key presses
// Key presses where the keyboard focus is, as a user types without choosing a field first
// ("\n" is the Enter key); false when no widget has the focus.
bool Type_Keys(std::string_view text);
// A click into a text or number field where its text starts, then key presses: what a user
// who clicks and types gets.
bool Click_And_Type(int dialog, int field, std::string_view text);
bool Click(int dialog, int field);             // push buttons, check boxes, radio buttons
bool Choose_Item(int dialog, int field, int item);                    // menus and lists
bool Edit_Cell(int dialog, int grid, int column, int row, std::string_view text);
std::string Cell_Text(int dialog, int grid, int column, int row);
// True when the grid's column is as wide as the cell's text (the text is not cut).
bool Cell_Shown_Whole(int dialog, int grid, int column, int row);
// The width of a grid's column in pixels (0 when there is no such grid or column).
int Column_Width(int dialog, int grid, int column);
// True when the dialog stands before window win as that window's own: its parent, over it.
bool Dialog_Over_Window(int dialog, int win);
// A click on tab index 1..pages: false when the tab stays where it was (a greyed tab).
bool Choose_Tab(int dialog, int tab, int index);
bool Tab_Shown_Enabled(int dialog, int tab, int index);   // the tab is not greyed
int Tab_Shown(int dialog, int tab);                       // the tab shown, 1..pages
bool Close_Window(int win);                    // the window's close box
bool Resize_Window(int win, int width, int height);   // as a user drags its corner (pixels)
bool Press_Escape(int dialog);                 // Escape where the dialog's focus is
bool Trigger_Menu(int win, int item);          // a menu command (false when greyed)
bool Menu_Shows_Checked(int win, int item);
// The pointer rests on a row of the window's menu, named by its captions from the menu bar
// down ("Help", "Help > Manuals"), the popups above it opened: the hint the status bar shows
// ("" when it shows none or no such row is there).
std::string Menu_Hint(int win, std::string_view path);
std::string Widget_Text(int dialog, int field);                       // what the widget shows
bool Widget_Enabled(int dialog, int field);
bool Widget_Shown(int dialog, int field);      // not hidden (a picture nothing is drawn into is)
bool Field_Size(int dialog, int field, int& width, int& height);   // in pixels; false when hidden
// True when the whole of the field stands in sight, not cut by the edge of the part of its
// form that its window shows.
bool Field_Shown_Whole(int dialog, int field);
bool Dialog_Visible(int dialog);
// True when the dialog is the active window, the one that takes the keys typed (a window
// shown becomes active a little later, when the window system says so).
bool Dialog_Active(int dialog);
// The message box on the screen answered: Exit_Ok presses OK, Yes or Retry, anything else
// Cancel, No or Abort. False when no message box is shown.
bool Answer_Message_Box(int exit_code);
// The title bar and the text of the message box on the screen; false when none is shown.
bool Message_Box_Shown(std::string& title, std::string& text);
// Enter (or Escape) pressed in the message box on the screen, where its keyboard focus is, as
// a user answers it from the keyboard; false when no message box is shown.
bool Press_Message_Box_Key(bool escape);
// Where the message box on the screen stands, its frame (title bar and borders) included.
bool Message_Box_Frame_Geometry(int& x, int& y, int& width, int& height);
// The cursor the window shows: the kit's shape (Cursor_Arrow, Cursor_Wait, Cursor_Cross).
int Window_Cursor(int win);
// The value a progress bar shows; -1 when the field is no progress bar.
int Progress_Value(int dialog, int field);
// Pictures of what is on the screen, written as PNG by the kit's writer: the whole screen
// (the window manager's frames and title bars with it), a dialog, a window.
bool Grab_Screen(std::string_view png_file);
bool Grab_Dialog(int dialog, std::string_view png_file);
bool Grab_Window(int win, std::string_view png_file);
// The pointer moved, no button held, over the drawing of window win to the point (gx, gy)
// of its graphics units, as the mouse would; false when the window draws nothing.
bool Move_Pointer(int win, double gx, double gy);
// The status bar's parts as shown: their widths in pixels, which have a sunken frame, and
// the text of part 1..n.
std::vector<int> Status_Part_Widths(int win);
std::vector<bool> Status_Part_Sunken(int win);
std::string Status_Part_Text(int win, int part);
// True when part 1..n of the status bar shows its whole text.
bool Status_Part_Shown_Whole(int win, int part);
// The texts the tool-bar buttons of window win show, left to right (their tips with tips).
std::vector<std::string> Toolbar_Texts(int win, bool tips = false);
// Where a window or a dialog is on the screen (pixels; the frame left out; a child window
// inside its root's client area too); false when it is not shown.
bool Window_Geometry(int win, int& x, int& y, int& width, int& height);
// True when window win stands as a window of its own, false when it stands inside its root
// window's client area (or is not shown).
bool Window_Stands_Alone(int win);
// The window a user sees before the others: of the child windows inside the root's client
// area the top one, else the active window (-1 when none of the kit's is).
int Window_In_Front();
bool Dialog_Geometry(int dialog, int& x, int& y, int& width, int& height);
// The top left corner of a shown dialog's frame (its title bar's corner) on the screen.
bool Dialog_Frame_Origin(int dialog, int& x, int& y);
// Where the whole of a window or dialog standing alone is on the screen, its frame (title
// bar and borders) included; false when it is not shown or stands inside another window.
bool Window_Frame_Geometry(int win, int& x, int& y, int& width, int& height);
bool Dialog_Frame_Geometry(int dialog, int& x, int& y, int& width, int& height);
// The window maximised, as a user does by its title bar, and whether it is.
bool Maximise_Window(int win);
bool Window_Maximised(int win);
// The bottom of the main window's title, menu bar and tool bars on the screen (pixels).
int Main_Menu_Bottom();
// The faults the checks of a scripted run (RVS_KIT_CHECK) find on the screen now, one line
// each: a cut text or field, a label away from its control, a main view with a small share
// of its window, a box or dialog without a title, a grid column without a heading ... The
// screen is looked at as it is drawn next: the events posted for the windows (a layout
// asked for) are delivered first.
std::vector<std::string> Screen_Faults();
// Puts a field's widget at another place or size in its dialog (pixels; -1 or 0 keeps a
// value), as a layout that went wrong would: the size stays through the layouts that come,
// the place until its dialog is laid out again. Tests of the checks.
bool Fix_Widget_Geometry(int dialog, int field, int x, int y, int width, int height);
// Runs fn once from Qt's event loop after delay_ms (lets a test act while the program
// blocks in a modal call).
void After(int delay_ms, void (*fn)());

}  // namespace kit::qt
