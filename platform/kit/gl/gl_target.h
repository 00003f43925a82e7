// The OpenGL targets of a windowed program: WglSelect makes a picture control of the
// current dialog (the program's OpenGL area), a window or a kit bitmap the place that GL drawing
// goes to, and WglSwapBuffers presents the frame there. Drawing is the same under every
// backend: the frame is drawn in the kit's one GL context (Gl_Surface) at the size of the
// target and read back; the control shows the picture (the Qt backend paints it in its
// widget, the headless one keeps it for tests), a bitmap takes it as its pixels, so that
// IGrSaveImage writes what was drawn.
#pragma once

#include <string>

#include "platform/kit/graphics.h"

namespace kit {

enum : int { Wgl_Release = 0, Wgl_Window = 1, Wgl_Bitmap = 2, Wgl_Control = 3 };

// kind 3: control id of the current dialog; kind 2: bitmap id; kind 1: window handle (the
// frame becomes the window's picture, the size is the window's); kind 0: release the target
// (the context stays for the next selection). option is kept for the callers' sake. False
// with Wgl_Message() when there is no such control or bitmap or GL cannot start.
bool WglSelect(int kind, int id = 0, int option = 0);
int Wgl_Target_Kind();
// The size in pixels of the selected target (0, 0 when none).
void Wgl_Target_Size(int& width, int& height);
// Presents the frame drawn since the last swap to the selected target.
bool WglSwapBuffers();
// The last frame presented, whatever the target.
const Image& Wgl_Last_Frame();
const std::string& Wgl_Message();

}  // namespace kit
