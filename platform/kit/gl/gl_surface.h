// The kit's OpenGL layer, headless: a fixed-function GL 1.x context (compatibility profile)
// on EGL without a window system (Mesa's surfaceless platform, llvmpipe), drawing into a
// frame buffer of its own that is read back as a kit image. Display lists and GLU quadrics
// work as in a window. Under a display the Qt backend gives the same context through its
// OpenGL widget; the drawing code is the same.
//
// One surface is current at a time (the program's one thread). The GL headers stay out of
// this header: callers that issue GL commands include <GL/gl.h> themselves.
#pragma once

#include <string>

#include "platform/kit/graphics.h"

namespace kit {

class Gl_Surface {
 public:
  Gl_Surface() = default;
  ~Gl_Surface();
  Gl_Surface(const Gl_Surface&) = delete;
  Gl_Surface& operator=(const Gl_Surface&) = delete;

  // Creates the context and a width x height frame buffer (colour RGBA8, depth 24 bits)
  // and makes them current. False with Message() when GL is not available or the size is
  // not from 1 to 8192.
  bool Open(int width, int height);
  // The same surface at another size (the frame buffer is made again).
  bool Resize(int width, int height);
  // Makes the context and its frame buffer current again (after another surface).
  bool Select();
  // Finishes the drawing and reads the frame buffer, rows from the top.
  Image Read_Image();
  void Close();

  bool Is_Open() const { return context_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Message() const { return message_; }
  // The renderer and version texts of the context ("llvmpipe ...", "4.5 (Compatibility ...").
  std::string Renderer() const;

 private:
  bool Make_Frame_Buffer();
  void* display_ = nullptr;
  void* context_ = nullptr;
  unsigned frame_ = 0, colour_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  std::string message_;
};

}  // namespace kit
