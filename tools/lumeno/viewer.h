// Lumeno, the 3D structure viewer: its main window with the OpenGL drawing area, the one
// event loop, the file commands, the mouse view interaction, the list commands of the tool
// bar and the dialogs that edit the scene and the drawing settings.
#pragma once

#include <string>

#include "tools/lumeno/vector_quaternion.h"

namespace lumeno {

struct Viewer_State {
  std::string Current_File;     // the structure file in use, blank when none
  std::string Suite_Folder;     // RIVANO, the root of the help files
  char Dir_Separator = '/';
  int Mouse_Mode = 1;           // 1 rotate, 2 zoom, 3 move
  bool Dragging = false;
  bool Read_Continuously = false;
  int Last_Mouse_X = 0, Last_Mouse_Y = 0;
  bool Edit_Window_Open = false;
  int Editor_Window = -1;       // the child window opened last (text window or magnetic list)
  int Edit_Window = -1;         // the text window on Current_File
  Quaternion View_Quaternion{1, 0, 0, 0};
  Vec3 Track_Start{}, Track_Current{};
  bool Gl_Ready = false;
  int Frames_Drawn = 0;          // pictures put on the screen
  // Continuous re-reading: the file's stamp (size and time) read last, and the stamp seen at
  // the previous timer tick; a changed file is read once it has kept one stamp for a tick.
  std::string Read_Stamp, Pending_Stamp;
};
Viewer_State& Viewer();

// The timer that polls the structure file while it is read continuously, and its period.
inline constexpr int Reread_Timer = 1;
inline constexpr int Reread_Period_Ms = 1000;

void Register_Viewer_Resources();

// The structure file named on the command line: surrounding double quotes dropped and
// ".lmv" appended when the name holds neither ".lmv" nor ".gmx" (in any case).
std::string Command_Line_File(const std::string& argument);
// A point of the virtual trackball for the mouse at (x, y) over an area of w x h pixels.
Vec3 Trackball_Vector(int x, int y, int w, int h);

// The whole program: start-up, the event loop until Exit or the main window's close box.
// Returns the exit status.
int Run_Lumeno();

// ---- the list commands of the tool bar and the dialogs
void Set_Atoms_Hidden(bool h);
void Set_Hydrogens_Hidden(bool h);
void Set_Bonds_Hidden(bool h);
void Set_Moments_Hidden(bool h);
void Delete_Scene_Atom(int n);
void Delete_Bond_Spec(int n);

// ---- file commands (also used by the tests)
// Reads a structure file into the scene; with take_view the file's view replaces the
// current one. A file that cannot be read or whose symmetry cannot be built leaves the
// scene as it was; interactive readings say why in a message box.
bool Open_Structure_File(const std::string& file, bool take_view, bool interactive);
// Saves the scene to file; a failure is shown in a message box.
bool Save_Structure_File(const std::string& file);
void Refresh_All_Dialogs();
// One tick of the continuous re-reading: a structure file whose size or time changed is
// read again (without its view) once it has kept them for a tick.
void Poll_Structure_File();
void Draw_Frame();

}  // namespace lumeno
