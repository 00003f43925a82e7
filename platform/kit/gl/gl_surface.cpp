// Opens an EGL context without any window, gives it a renderbuffer-backed frame buffer, and copies
// the finished pixels out as an image. The process shares one display, while each surface owns its
// context and the three GL names made in it. GL calls act on whatever context is current, so
// Select has to precede drawing or resizing once another surface has been in use. Failures on
// opening leave a text in message_ and the surface closed. The macro must stand before the GL
// headers, because they declare the frame buffer functions only when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/kit/gl/gl_surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

namespace kit {

namespace {
// The EGL display is opened once for the process and kept: terminating it while another
// surface uses it would pull the context away.
EGLDisplay Headless_Display(std::string& why) {
  // The outcome of the first attempt is kept, failure included: later calls return the same
  // display and reason without trying again.
  static EGLDisplay display = EGL_NO_DISPLAY;
  static bool tried = false;
  static std::string reason;
  if (!tried) {
    tried = true;
    // The function belongs to an extension, so it is looked up at run time; a null pointer leaves
    // display at EGL_NO_DISPLAY and ends in the failure below.
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display != nullptr) display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
      display = EGL_NO_DISPLAY;
      reason = "OpenGL is not available: no EGL surfaceless display";
    }
  }
  why = reason;
  return display;
}
}  // namespace

Gl_Surface::~Gl_Surface() { Close(); }

bool Gl_Surface::Open(int width, int height) {
  // Opening an open surface starts afresh, so the old context is released first.
  Close();
  message_.clear();
  if (width < 1 || height < 1 || width > 8192 || height > 8192) {
    message_ = "OpenGL surface size out of range";
    return false;
  }
  EGLDisplay display = Headless_Display(message_);
  if (display == EGL_NO_DISPLAY) return false;
  // EGL creates contexts for the API bound at the time, and its default is OpenGL ES; without this
  // call the desktop profile could not be requested.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    message_ = "OpenGL is not available: EGL has no desktop GL";
    return false;
  }
  const EGLint config_attr[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(display, config_attr, &config, 1, &count);
  const EGLint context_attr[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
  // When no configuration matches, the context is requested without one; nothing here draws to an
  // EGL surface that would need it.
  EGLContext context = eglCreateContext(display, count > 0 ? config : nullptr, EGL_NO_CONTEXT, context_attr);
  if (context == EGL_NO_CONTEXT) {
    message_ = "OpenGL is not available: no compatibility context";
    return false;
  }
  // Stored before the context is made current, so that Close can destroy it if that step fails.
  display_ = display;
  context_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    message_ = "OpenGL context cannot be made current";
    Close();
    return false;
  }
  // Make_Frame_Buffer takes its size from these members, so they are set first.
  width_ = width;
  height_ = height;
  if (!Make_Frame_Buffer()) {
    Close();
    return false;
  }
  return true;
}

// Needs the context to be current and width_ and height_ to be set. On success the new frame
// buffer stays bound.
bool Gl_Surface::Make_Frame_Buffer() {
  // A name of zero means that nothing has been made yet; otherwise the old buffers go first, which
  // is how Resize changes the size.
  if (frame_ != 0) {
    glDeleteFramebuffers(1, &frame_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    frame_ = colour_ = depth_ = 0;
  }
  glGenFramebuffers(1, &frame_);
  glBindFramebuffer(GL_FRAMEBUFFER, frame_);
  glGenRenderbuffers(1, &colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    message_ = "OpenGL frame buffer incomplete";
    return false;
  }
  // A context made current without a surface has no useful viewport of its own, so it is set to
  // the whole buffer.
  glViewport(0, 0, width_, height_);
  return true;
}

bool Gl_Surface::Resize(int width, int height) {
  if (!Is_Open()) return Open(width, height);
  // Checked before anything is changed, so a refused size leaves the present frame buffer as it
  // was.
  if (width < 1 || height < 1 || width > 8192 || height > 8192) {
    message_ = "OpenGL surface size out of range";
    return false;
  }
  // The buffers are deleted and made in the current context, which must therefore be this one.
  if (!Select()) return false;
  width_ = width;
  height_ = height;
  return Make_Frame_Buffer();
}

bool Gl_Surface::Select() {
  if (!Is_Open()) return false;
  if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                      static_cast<EGLContext>(context_)))
    return false;
  glBindFramebuffer(GL_FRAMEBUFFER, frame_);
  glViewport(0, 0, width_, height_);
  return true;
}

// Returns an empty image when the surface is closed or cannot be made current.
Image Gl_Surface::Read_Image() {
  Image image;
  if (!Select()) return image;
  glFinish();
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  image.width = width_;
  image.height = height_;
  image.rgb.resize(static_cast<std::size_t>(width_) * height_ * 3);
  for (int y = 0; y < height_; ++y) {
    // GL counts rows from the bottom and the image from the top: with a height of 3, image row 0
    // comes from GL row 2.
    const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(height_ - 1 - y) * width_ * 4;
    std::uint8_t* dst = image.rgb.data() + static_cast<std::size_t>(y) * width_ * 3;
    // Copies three bytes of every four and so drops alpha.
    for (int x = 0; x < width_; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
  }
  return image;
}

std::string Gl_Surface::Renderer() const {
  if (!Is_Open()) return {};
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(r ? r : "") + " | " + (v ? v : "");
}

void Gl_Surface::Close() {
  if (context_ != nullptr) {
    EGLDisplay display = static_cast<EGLDisplay>(display_);
    // The names are valid only in their own context, so they are deleted only if it could be made
    // current.
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_)) && frame_ != 0) {
      glDeleteFramebuffers(1, &frame_);
      glDeleteRenderbuffers(1, &colour_);
      glDeleteRenderbuffers(1, &depth_);
    }
    // Released before it is destroyed, since EGL puts off destroying a context that is still
    // current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(context_));
  }
  // The null context makes a second Close harmless, as from the destructor. message_ is kept, so
  // the reason for a failed Open can still be read.
  context_ = nullptr;
  display_ = nullptr;
  frame_ = colour_ = depth_ = 0;
}

}  // namespace kit
