// Message windows of the windowed programs: information, warning and error boxes (with an
// optional echo of the message to an output unit), yes/no question boxes with a title of
// the caller, and the scrolling "Info Window" to which a program appends lines.
//
// The boxes are modal: each call returns when the user has closed its box. After the two
// yes/no boxes kit::Exit_Button() tells which button was pressed (kit::Exit_Ok for Yes).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gemlat {

// True from the moment the Info Window is opened until Close_Info_Window.
extern bool Info_Window_Open;
// The kit's handle of the Info Window; -1 while it is closed.
extern int Info_Window_Handle;

// An information box; with a unit, the message is then written to it between two blank
// lines.
void Info_Message(std::string_view message, std::optional<int> unit = std::nullopt);
// A warning box; with a unit, the message is then written to it in a "****" frame.
void Warning_Message(std::string_view message, std::optional<int> unit = std::nullopt);
// An error box; with a unit, the message (and the routine, when given) is then written to
// it in a "****" frame. A fatal error ends the program after the box, with a failure
// status, whether a unit is given or not.
void Error_Message(std::string_view message, std::optional<int> unit = std::nullopt,
                   std::optional<std::string_view> routine = std::nullopt,
                   std::optional<bool> fatal = std::nullopt);
// Yes/No boxes with the caller's title (cut at 80 characters; blank when absent): with the
// question icon, and with the stop icon.
void Show_Titled_Message(std::string_view message,
                         std::optional<std::string_view> title = std::nullopt);
void Show_Titled_Notice(std::string_view message,
                        std::optional<std::string_view> title = std::nullopt);
// Before a form with changes that are not saved is closed or replaced: a box titled as
// given, with Yes, No and Cancel, asks "The <what> has changes that are not saved.", then
// "Save them to <file>?". Yes is Save, No Discard, Cancel (or the box closed) Stay.
enum class Unsaved_Changes { Save, Discard, Stay };
Unsaved_Changes Ask_About_Unsaved_Changes(std::string_view what, std::string_view file, std::string_view title);
// The same question when changed: true when the form may go (nothing changed, the user
// drops the changes, or save kept them), false when the user cancels or save fails. A
// blank file is called "a new file".
bool Leave_Changed_Form(bool changed, std::string_view what, std::string_view file, std::string_view title,
                        const std::function<bool()>& save);
// Appends one line to the Info Window, opening it (half the screen high, with a text
// editor) on first use. mode 0 (the default) gives a read-only editor, 1 an editable one;
// any other mode opens the window without an editor.
void Write_Info_Window(std::string_view message, std::optional<int> mode = std::nullopt);
// Closes the Info Window when it is open; afterwards the handle is -1 either way.
void Close_Info_Window();

// The last title given to the yes/no message box (80 characters, blank-padded).
const std::string& Titled_Message_Title();
// Back to the state at start (Info Window closed, titles blank); the kit is not called.
void Reset_Message_Windows();

}  // namespace gemlat
