#include "plot/launch/editor_window.h"

#include "platform/kit/kit.h"

namespace grafel {

namespace {

int Editor_Window = -1;

}  // namespace

void Open_Internal_Editor(const std::string& file) {
  // One editor window at a time: the one open goes first (a text typed in it is saved or
  // dropped on the user's word), so that every editor window shown can be closed.
  if (Editor_Window > 0 && kit::Window_Exists(Editor_Window)) kit::WindowCloseChild(Editor_Window);
  kit::WindowOpenChild(Editor_Window, {.title = "Grafel text editor", .width = 600, .height = 400});
  kit::WindowSelect(Editor_Window);
  kit::WEditFile(file, kit::Edit_Modeless);
  kit::WindowSelect(0);
}

// The editor window closes on its exit button (2) or its close box; nothing else of it
// concerns the program.
void Handle_Editor_Window_Message(int kind, int value1) {
  if (Editor_Window <= 0 || !kit::Window_Exists(Editor_Window)) return;
  kit::WindowSelect(Editor_Window);
  if ((kind == kit::Msg_Push_Button && value1 == 2) || kind == kit::Msg_Close_Request) {
    kit::WindowCloseChild(Editor_Window);
    Editor_Window = -1;
  }
  kit::WindowSelect(0);
}

int Internal_Editor_Window() { return Editor_Window; }

}  // namespace grafel
