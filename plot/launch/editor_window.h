// The internal text editor: a child window of the root window holding the kit's editor.
#pragma once

#include <string>

namespace grafel {

// Opens the internal text-editor window on file (blank: an empty text).
void Open_Internal_Editor(const std::string& file);
// Messages of the internal text-editor window, handed on by the main loop.
void Handle_Editor_Window_Message(int kind, int value1);
// The editor window's handle; -1 while it is closed.
int Internal_Editor_Window();

}  // namespace grafel
