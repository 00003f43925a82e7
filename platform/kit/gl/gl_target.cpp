/*
 * Directs GL drawing to a picture control, a window or a bitmap through one shared off-screen
 * surface. WglSelect checks the target, takes its pixel size and fits the surface to it;
 * WglSwapBuffers then reads the surface back and hands the image to the target chosen last. All
 * functions share one state object, so a swap needs a successful selection before it.
 */
#include "platform/kit/gl/gl_target.h"

#include <memory>

#include "platform/kit/gl/gl_surface.h"
#include "platform/kit/kit.h"

namespace kit {
namespace {

struct Gl_Target_State {
  Gl_Surface surface;
  int kind = Wgl_Release;
  int dialog = 0, id = 0;
  int width = 0, height = 0;
  Image last;
  std::string message;
};
// Created on first use and kept until the process ends.
Gl_Target_State& T() {
  static Gl_Target_State t;
  return t;
}

// Opens, resizes or merely selects the surface, whichever the size calls for; the buffers are kept
// when the size is unchanged.
bool Fit(int width, int height) {
  Gl_Target_State& t = T();
  const bool ok = t.surface.Is_Open()
                      ? (t.surface.Width() == width && t.surface.Height() == height ? t.surface.Select()
                                                                                    : t.surface.Resize(width, height))
                      : t.surface.Open(width, height);
  if (!ok) t.message = t.surface.Message();
  return ok;
}

}  // namespace

bool WglSelect(int kind, int id, int option) {
  (void)option;
  Gl_Target_State& t = T();
  t.message.clear();
  // Releasing only marks the state: the surface and the last frame remain.
  if (kind == Wgl_Release) {
    t.kind = Wgl_Release;
    return true;
  }
  int w = 0, h = 0;
  if (kind == Wgl_Control) {
    const int dialog = Current_Dialog();
    if (!Dialog_Has_Control(dialog, id, Ctl_Picture)) {
      t.message = "no OpenGL area " + std::to_string(id) + " in dialog " + std::to_string(dialog);
      Kit_Set_Error(Err_No_Field);
      return false;
    }
    Mark_Drawing_Area(dialog, id);
    Field_Pixel_Size(dialog, id, w, h);
    t.dialog = dialog;
  } else if (kind == Wgl_Window) {
    Target_Size(Target_Window, id, w, h);
    if (!Window_Exists(id) || w < 1 || h < 1) {
      t.message = "no window " + std::to_string(id);
      Kit_Set_Error(Err_No_Window);
      return false;
    }
  } else if (kind == Wgl_Bitmap) {
    Target_Size(Target_Bitmap, id, w, h);
    if (!Bitmap_Exists(id) || w < 1 || h < 1) {
      t.message = "no bitmap " + std::to_string(id);
      Kit_Set_Error(Err_No_Window);
      return false;
    }
  } else {
    t.message = "no OpenGL target of kind " + std::to_string(kind);
    Kit_Set_Error(Err_Out_Of_Range);
    return false;
  }
  // The size of a control is not checked above; the surface refuses anything outside 1 to 8192,
  // and Fit passes its message on.
  if (!Fit(w, h)) return false;
  t.kind = kind;
  t.id = id;
  t.width = w;
  t.height = h;
  return true;
}

int Wgl_Target_Kind() { return T().kind; }

void Wgl_Target_Size(int& width, int& height) {
  // The state keeps the old size after a release, hence the test of kind.
  width = T().kind == Wgl_Release ? 0 : T().width;
  height = T().kind == Wgl_Release ? 0 : T().height;
}

bool WglSwapBuffers() {
  Gl_Target_State& t = T();
  if (t.kind == Wgl_Release || !t.surface.Is_Open()) return false;
  t.last = t.surface.Read_Image();
  if (t.kind == Wgl_Control) {
    // The control gets a copy of its own, so the next swap does not alter the picture it holds.
    Set_Field_Picture(t.dialog, t.id, std::make_shared<const Image>(t.last));
    return true;
  }
  if (t.kind == Wgl_Window) return Set_Window_Image(t.id, t.last);
  // WglSelect accepts only three kinds besides release, so a bitmap is what remains here.
  return Set_Bitmap_Image(t.id, t.last);
}

const Image& Wgl_Last_Frame() { return T().last; }
const std::string& Wgl_Message() { return T().message; }

}  // namespace kit
