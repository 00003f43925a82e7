// The Qt6 Widgets backend: shows the kit's model and feeds user actions back into it.
#include "platform/kit/qt/qt_backend.h"

#include "platform/os/os.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QTreeWidget>
#include <QDateTime>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <cstring>
#include <thread>
#include <map>
#include <memory>

#include "platform/kit/backend.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/kit_internal.h"

namespace kit::qt {

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// Driven by an event script (RVS_KIT_BACKEND=qt with RVS_KIT_SCRIPT): the script is the only
// user, so what the window system does by itself (a first resize, an expose, a clock tick,
// the pointer) reaches the program only when the script says so, as with the headless kit.
bool g_scripted = false;

// The free area (the screen without its panels) of the screen window w is on, the primary
// screen's for a window not on one yet.
QRect Free_Area_Of(const QWidget* w) {
  QScreen* s = w ? w->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
}

std::string Rect_Text(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
         std::to_string(r.y());
}

// Platforms where a window manager frames the windows (not the offscreen one of the tests,
// whose windows stand in the kit's own allowance for a frame, as on the headless screen).
bool Framed_By_Window_Manager() {
  const QString p = QGuiApplication::platformName();
  return p != "offscreen" && p != "minimal";
}

// True once the window manager has framed window w: its frame is known and stands around it.
// (While a window manager takes a new window into its frame, the window system may tell of
// that frame for a moment as 1 x 1 at the screen's corner: no frame yet.)
bool Has_Frame(const QWidget* w) {
  const QRect f = w->frameGeometry(), g = w->geometry();
  return f != g && f.contains(g);
}

// The title bar and borders around window w: what the window manager gave it once it has
// framed it, and until then the frame the kit knows (that of the windows framed before, or
// the kit's own allowance where nothing has been framed yet).
QMargins Frame_Margins(const QWidget* w) {
  if (w && Framed_By_Window_Manager() && Has_Frame(w)) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  }
  const Window_Frame k = Screen_Window_Frame();
  return QMargins(k.left, k.top, k.right, k.bottom);
}

// The largest size the kit gives a window or dialog (without its frame): the free area of
// the screen less the frame, and for a dialog never more than a 1280 x 800 screen holds
// (what is larger scrolls inside it).
QSize Largest_Size(bool dialog, const QWidget* w = nullptr) {
  QSize z = Free_Area_Of(w).size();
  if (dialog) z = z.boundedTo(QSize(1280, 800));
  const QMargins m = Frame_Margins(w);
  return (z - QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(QSize(1, 1));
}

// The window system answers each move and resize of a framed window a while later, the older
// ones first, and each answer sets the window's geometry to what was asked then: a window can
// seem to take an older size again for a moment. The size the kit last asked for a window is
// remembered until the window has it (for a second at most), and what the kit asks next starts
// from it, so that a move does not ask for an older size again.
bool Resize_Pending(const QWidget* w) {
  const QSize asked = w->property("kit_asked").toSize();
  return asked.isValid() && asked != w->size() &&
         QDateTime::currentMSecsSinceEpoch() - w->property("kit_asked_at").toLongLong() < 1000;
}
QSize Intended_Size(const QWidget* w) { return Resize_Pending(w) ? w->property("kit_asked").toSize() : w->size(); }
bool Framed_Now(const QWidget* w) {
  return w->isWindow() && w->isVisible() && w->windowHandle() && Framed_By_Window_Manager() && Has_Frame(w);
}

// The place the kit last asked for a window's frame, likewise remembered until the window
// stands there (for a second at most).
bool Move_Pending(const QWidget* w) {
  const QPoint asked = w->property("kit_moved_to").toPoint();
  return w->property("kit_moved_to").isValid() && asked != w->frameGeometry().topLeft() &&
         QDateTime::currentMSecsSinceEpoch() - w->property("kit_moved_at").toLongLong() < 1000;
}

// Window w placed with the top left corner of its frame (title bar and borders) at p, as a
// user sees a window placed. A window the screen already knows but that the window manager
// has not framed yet is placed by its frame position all the same, so that its title bar does
// not stand above p.
void Move_Frame(QWidget* w, QPoint p) {
  w->setProperty("kit_moved_to", p);
  w->setProperty("kit_moved_at", QDateTime::currentMSecsSinceEpoch());
  if (w->isVisible() && w->testAttribute(Qt::WA_WState_Created) && !Has_Frame(w) && w->windowHandle()) {
    w->windowHandle()->setFramePosition(p);
    return;
  }
  if (Framed_Now(w) && Resize_Pending(w)) {   // with the size it is to have
    const QMargins m = Frame_Margins(w);
    w->windowHandle()->setGeometry(QRect(p + QPoint(m.left(), m.top()), Intended_Size(w)));
    return;
  }
  w->move(p);   // otherwise the position includes the frame (a window not made yet gets it so)
}

// Window w made as large as z where it stands. A framed window is told its place with its new
// size (the window system would otherwise take the size with the place it had before a move
// it has not answered yet: a window moved, then resized, would go back).
void Resize_In_Place(QWidget* w, QSize z) {
  if (Framed_Now(w)) {
    w->setProperty("kit_asked", z);
    w->setProperty("kit_asked_at", QDateTime::currentMSecsSinceEpoch());
    w->windowHandle()->setGeometry(QRect(w->geometry().topLeft(), z));
  } else {
    w->resize(z);
  }
}

// The width a window needs for a window manager's title bar to show its title whole: the
// title in bold (as title bars draw it), the icon and the buttons beside it and the frame.
int Title_Room(const QWidget* w) {
  QFont bold = w->font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(w->windowTitle()) + 120;
}
// Less than this leaves the title bar too short for the title: it is cut.
int Title_Room_Least(const QWidget* w) { return Title_Room(w) - 30; }

// The frame of window w as a user sees it: the one the window system tells of, but while it
// tells of a frame smaller than the window itself (the 1 x 1 one at the screen's corner it
// may tell of for a moment while the window manager takes a window in, which on a busy
// machine can outlast the kit's wait), the window with the frame the kit knows around it.
QRect Seen_Frame(const QWidget* w) {
  const QRect f = w->frameGeometry(), g = w->geometry();
  if (!Framed_By_Window_Manager() || (f.width() >= g.width() && f.height() >= g.height())) return f;
  return g.marginsAdded(Frame_Margins(w));
}

// A window its user has maximised (or made full screen) has the size the user chose: the kit
// does not resize it.
bool Sized_By_User(const QWidget* w) {
  return w && (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The one rule of the kit's windows on the screen: window w (a main window, a child window
// standing alone, a dialog or a box) stands whole within the free area of its screen, title
// bar and borders included. A larger one is made as large as the area less its frame (its
// fields scroll, a drawing is drawn again in its new size), one partly off is moved back
// onto it, keeping its place otherwise. A maximised or full-screen window is the window
// manager's and stays as it is.
void Keep_On_Screen(QWidget* w) {
  if (!w || !w->isWindow() || Sized_By_User(w) || (w->windowState() & Qt::WindowMinimized))
    return;
  const QRect free = Free_Area_Of(w);
  if (free.isEmpty()) return;
  const QMargins m = Frame_Margins(w);
  const Screen_Rect area{free.x(), free.y(), free.width(), free.height()};
  const Window_Frame frame{m.left(), m.top(), m.right(), m.bottom()};
  const QPoint at = w->frameGeometry().topLeft();
  const QSize size = Intended_Size(w);
  int x = at.x(), y = at.y(), width = size.width(), height = size.height();
  Keep_Within(area, frame, x, y, width, height);
  if (width != size.width() || height != size.height()) {
    Resize_In_Place(w, QSize(width, height).expandedTo(w->minimumSize()));
    // a window that cannot be made as small (its least size) keeps its left and top edges on
    // the screen, where its title bar and menu are
    const QSize now = Intended_Size(w);
    x = at.x(), y = at.y(), width = now.width(), height = now.height();
    Keep_Within(area, frame, x, y, width, height);
  }
  if (QPoint(x, y) != at) Move_Frame(w, QPoint(x, y));
}

// Keeps the windows it watches on the screen whatever changes their size, and puts a new one
// again where the kit puts it once the window manager has framed it (a while after it is
// shown, when its frame is known; a window manager may have taken the corner it was given for
// that of the client area, and framing a window need not move it). The frame of the first
// window framed becomes the kit's frame for the windows opened after it. A window the user
// moves stays where the user put it.
class Frame_Watch : public QObject {
 public:
  static void Watch(QWidget* w) {
    static Frame_Watch* watch = new Frame_Watch;   // lives as long as the application
    if (w->property("kit_watched").toBool()) return;
    w->setProperty("kit_watched", true);
    w->installEventFilter(watch);
  }
  // What is done once a window has its frame (Keep_On_Screen when not set).
  static inline std::function<void(QWidget*)> Framed;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isWindow()) return false;
    const QEvent::Type t = e->type();
    if (t != QEvent::Show && t != QEvent::Resize) return false;
    QPointer<QWidget> keep(w);
    QTimer::singleShot(0, w, [keep] {
      if (keep && keep->isVisible()) Keep_On_Screen(keep.data());
    });
    if (t == QEvent::Show && Framed_By_Window_Manager()) Await_Frame(w);
    return false;
  }

 private:
  // Looks at a shown window every 20 ms (for at most five seconds, a window manager on a busy
  // machine may take a while) until it has its frame.
  static void Await_Frame(QWidget* w) {
    auto* timer = new QTimer(w);
    timer->setInterval(20);
    auto ticks = std::make_shared<int>(0);
    w->setProperty("kit_framing", true);
    QObject::connect(timer, &QTimer::timeout, w, [w, timer, ticks] {
      if (!w->isVisible() || ++*ticks > 250) {
        timer->stop();
        timer->deleteLater();
        w->setProperty("kit_framing", false);
        return;
      }
      if (!Has_Frame(w)) return;
      timer->stop();
      timer->deleteLater();
      w->setProperty("kit_framing", false);
      if (!g_frame_known) {
        g_frame_known = true;
        const QMargins m = Frame_Margins(w);
        Set_Window_Frame({m.left(), m.top(), m.right(), m.bottom()});
      }
      if (Framed) Framed(w);
      else Keep_On_Screen(w);
    });
    timer->start();
  }
  static inline bool g_frame_known = false;
};

// A child window that stands inside its root window's client area stands whole inside it:
// no larger than the area, its title bar and close box within it. A smaller area (the main
// window made smaller) takes its child windows with it.
void Keep_In_Area(QMdiSubWindow* sub) {
  QMdiArea* area = sub ? sub->mdiArea() : nullptr;
  if (!area || sub->isMaximized() || sub->isMinimized()) return;
  const QRect room = area->viewport()->rect();
  if (room.width() < 2 || room.height() < 2) return;
  const Screen_Rect inside{0, 0, room.width(), room.height()};
  int x = sub->x(), y = sub->y(), width = sub->width(), height = sub->height();
  Keep_Within(inside, {}, x, y, width, height);
  if (width != sub->width() || height != sub->height()) sub->resize(width, height);
  x = sub->x(), y = sub->y(), width = sub->width(), height = sub->height();
  Keep_Within(inside, {}, x, y, width, height);
  if (x != sub->x() || y != sub->y()) sub->move(x, y);
}

class Area_Watch : public QObject {
 public:
  static void Watch(QMdiArea* area) {
    static Area_Watch* watch = new Area_Watch;   // lives as long as the application
    area->viewport()->installEventFilter(watch);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Resize) return false;
    auto* viewport = qobject_cast<QWidget*>(o);
    auto* area = viewport ? qobject_cast<QMdiArea*>(viewport->parentWidget()) : nullptr;
    if (area)
      for (QMdiSubWindow* sub : area->subWindowList()) Keep_In_Area(sub);
    return false;
  }
};

// ---------------------------------------------------------------- windows
class Canvas : public QWidget {
 public:
  explicit Canvas(int win) : win_(win) {
    setMouseTracking(true);
    setMinimumSize(32, 32);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const Display_List* dl = Target_Display_List(Target_Window, win_);
    if (!dl) {
      p.fillRect(rect(), Qt::white);
      return;
    }
    Image img = Render(*dl);
    if (img.width > 0 && img.height > 0) {
      QImage q(img.rgb.data(), img.width, img.height, img.width * 3, QImage::Format_RGB888);
      p.drawImage(0, 0, q);
    }
    if (img.width < width()) p.fillRect(img.width, 0, width() - img.width, height(), Qt::white);
    if (img.height < height()) p.fillRect(0, img.height, width(), height() - img.height, Qt::white);
  }
  void resizeEvent(QResizeEvent*) override {
    if (g_scripted) return;   // the window keeps the size the program gave it
    Set_Window_Size(win_, width(), height());
    Win_Message m;
    m.win = win_;
    m.value1 = width();
    m.value2 = height();
    Post_Message(Msg_Resize, m);
  }
  void mousePressEvent(QMouseEvent* e) override { Mouse(Msg_Mouse_Down, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(Msg_Mouse_Up, e); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(Msg_Mouse_Move, e); }
  void wheelEvent(QWheelEvent* e) override {
    if (g_scripted) return;
    Win_Message m = At(e->position().toPoint());
    m.value1 = e->angleDelta().y() > 0 ? 4 : 5;
    Post_Message(Msg_Mouse_Down, m);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (g_scripted) return;
    Win_Message m;
    m.win = win_;
    m.value1 = e->text().isEmpty() ? e->key() : e->text().at(0).unicode();
    Post_Message(Msg_Key_Down, m);
  }

 private:
  Win_Message At(QPoint p) {
    Win_Message m;
    m.win = win_;
    m.x = p.x();
    m.y = p.y();
    Pixel_To_Units(win_, m.x, m.y, m.gx, m.gy);
    return m;
  }
  void Mouse(int kind, QMouseEvent* e) {
    if (g_scripted) return;
    Win_Message m = At(e->position().toPoint());
    Qt::MouseButton b = e->button();
    m.value1 = b == Qt::LeftButton ? 1 : b == Qt::MiddleButton ? 2 : b == Qt::RightButton ? 3 : 0;
    const Qt::MouseButtons held = e->buttons();
    const Qt::KeyboardModifiers keys = e->modifiers();
    m.value2 = (keys & Qt::ControlModifier ? Mouse_Ctrl : 0) | (keys & Qt::ShiftModifier ? Mouse_Shift : 0) |
               (held & Qt::LeftButton ? Mouse_Left : 0) | (held & Qt::MiddleButton ? Mouse_Middle : 0) |
               (held & Qt::RightButton ? Mouse_Right : 0);
    Post_Message(kind, m);
  }
  int win_;
};

// A picture control that the program draws into (an OpenGL area): it paints the pixels the
// program put there, tells the kit its size, and reports the mouse as the main window's
// (window 0) in the area's pixels. One that shows a picture file is as large as the picture
// fitted into the kit's room for it, and shows it whole in the size it is given.
class Picture_Area : public QWidget {
 public:
  Picture_Area(int dialog, int field) : dialog_(dialog), field_(field) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Show_As_File(false);
  }
  // a view asks for a good part of a window, so that fields beside it give way first
  QSize sizeHint() const override {
    if (!file_) return {640, 480};
    auto img = Field_Picture(dialog_, field_);
    int w = 0, h = 0;
    if (img) Fit_Picture(img->width, img->height, Picture_File_Room_Width, Picture_File_Room_Height, w, h);
    return {w, h};
  }
  bool Shows_File() const { return file_; }
  // a drawing area that grows with its window, or a picture file's control of its size
  void Show_As_File(bool file) {
    file_ = file;
    setMinimumSize(file ? QSize(0, 0) : QSize(160, 120));
    setSizePolicy(file ? QSizePolicy::Fixed : QSizePolicy::Expanding, file ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    updateGeometry();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    auto img = Field_Picture(dialog_, field_);
    const bool has = img && img->width > 0 && img->height > 0;
    // no picture from the program yet (a logo the suite has no bitmap of): nothing shows
    p.fillRect(rect(), has && !file_ ? QColor(Qt::white) : palette().window().color());
    if (!has) return;
    QImage q(img->rgb.data(), img->width, img->height, img->width * 3, QImage::Format_RGB888);
    if (!file_) {
      p.drawImage(0, 0, q);
      return;
    }
    int w = 0, h = 0;
    Fit_Picture(img->width, img->height, width(), height(), w, h);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect((width() - w) / 2, (height() - h) / 2, w, h), q);
  }
  void resizeEvent(QResizeEvent*) override {
    Set_Field_Pixel_Size(dialog_, field_, width(), height());
    if (g_scripted) return;
    Win_Message m;
    m.win = 0;
    m.value1 = width();
    m.value2 = height();
    Post_Message(Msg_Resize, m);
  }
  void mousePressEvent(QMouseEvent* e) override { Mouse(Msg_Mouse_Down, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(Msg_Mouse_Up, e); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(Msg_Mouse_Move, e); }

 private:
  void Mouse(int kind, QMouseEvent* e) {
    if (g_scripted) return;
    Win_Message m;
    m.win = 0;
    m.x = static_cast<int>(e->position().x());
    m.y = static_cast<int>(e->position().y());
    const Qt::MouseButton b = e->button();
    m.value1 = b == Qt::LeftButton ? 1 : b == Qt::MiddleButton ? 2 : b == Qt::RightButton ? 3 : 0;
    const Qt::MouseButtons held = e->buttons();
    const Qt::KeyboardModifiers keys = e->modifiers();
    m.value2 = (keys & Qt::ControlModifier ? Mouse_Ctrl : 0) | (keys & Qt::ShiftModifier ? Mouse_Shift : 0) |
               (held & Qt::LeftButton ? Mouse_Left : 0) | (held & Qt::MiddleButton ? Mouse_Middle : 0) |
               (held & Qt::RightButton ? Mouse_Right : 0);
    Post_Message(kind, m);
  }
  int dialog_, field_;
  bool file_ = false;
};

// The parts of a status bar side by side: each takes its share of the bar's width, and a
// part whose text needs more than its share takes it from the parts with room to spare, so
// that every text is whole while the bar is wide enough for all of them (the share the
// program gives was measured for another font, and a narrow window has less of it). In a
// bar too narrow for them all the shorter texts (the captions) are served first; a text that
// still has no room shows its start and its end with an ellipsis between them, and the
// whole of it as the part's tip.
class Status_Row : public QWidget {
 public:
  std::vector<QLabel*> parts;
  std::vector<double> shares;
  std::vector<QString> texts;   // what the program put into each part
  static constexpr int Gap = 3;
  QSize sizeHint() const override {
    int h = 0, w = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      h = std::max(h, parts[i]->sizeHint().height());
      w += Need(i) + Gap;
    }
    return {w, h};
  }
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
  bool Shown_Whole(std::size_t i) const { return i < parts.size() && Need(i) <= parts[i]->width(); }
  void Lay_Out() {
    const int n = static_cast<int>(parts.size());
    if (n == 0) return;
    const int room = std::max(0, width() - Gap * (n - 1));
    std::vector<int> want(n), need(n), got(n);
    long short_by = 0, spare = 0, needed = 0;
    for (int i = 0; i < n; ++i) {
      const double share = i < static_cast<int>(shares.size()) ? shares[i] : 1.0 / n;
      want[i] = static_cast<int>(std::lround(share * room));
      need[i] = Need(static_cast<std::size_t>(i));
      needed += need[i];
      if (need[i] > want[i]) short_by += need[i] - want[i];
      else spare += want[i] - need[i];
    }
    if (needed <= room) {
      // room for every text: the parts short of it take it from those with room to spare
      const double take = spare > 0 ? static_cast<double>(short_by) / spare : 0;
      for (int i = 0; i < n; ++i)
        got[i] = need[i] > want[i] ? need[i] : want[i] - static_cast<int>(std::ceil((want[i] - need[i]) * take));
    } else {
      // the shorter texts whole, each while it needs no more than an equal part of the room
      // the longer ones leave; those longer share the rest as the program's shares say
      std::vector<int> order(n);
      for (int i = 0; i < n; ++i) order[i] = i;
      std::sort(order.begin(), order.end(), [&](int a, int b) { return need[a] < need[b]; });
      long left = room;
      std::size_t k = 0;
      for (; k < order.size() && static_cast<long>(need[order[k]]) * static_cast<long>(order.size() - k) <= left; ++k) {
        got[order[k]] = need[order[k]];
        left -= need[order[k]];
      }
      double rest_share = 0;
      for (std::size_t j = k; j < order.size(); ++j) rest_share += std::max(1, want[order[j]]);
      for (std::size_t j = k; j < order.size(); ++j)
        got[order[j]] = static_cast<int>(std::floor(left * std::max(1, want[order[j]]) / rest_share));
    }
    int x = 0;
    for (int i = 0; i < n; ++i) {
      if (i == n - 1) got[i] = std::max(0, width() - x);   // the last part takes what is left
      parts[i]->setGeometry(x, 0, got[i], height());
      x += got[i] + Gap;
      const QString whole = i < static_cast<int>(texts.size()) ? texts[i] : QString();
      QLabel* l = parts[i];
      const bool fits = Need(static_cast<std::size_t>(i)) <= got[i];
      const int inner = std::max(0, got[i] - (Need(static_cast<std::size_t>(i)) - Advance(l, whole)));
      l->setText(fits ? whole : l->fontMetrics().elidedText(whole, Qt::ElideMiddle, inner));
      l->setToolTip(fits ? QString() : whole);
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override { Lay_Out(); }

 private:
  static int Advance(const QLabel* l, const QString& t) { return l->fontMetrics().horizontalAdvance(t); }
  int Need(std::size_t i) const {
    const QLabel* l = parts[i];
    const QString t = i < texts.size() ? texts[i] : QString();
    return t.isEmpty() ? 0 : Advance(l, t) + 2 * l->frameWidth() + 2 * l->margin() + 6;
  }
};

// The buttons of a window's tool bars at its top or its bottom, in rows as wide as the window:
// whole groups (the buttons between two separators, or of one bar) while they fit a row, a
// group wider than the window broken between its buttons. Every button is in sight, none
// behind a bar's overflow mark; a window wide enough has them all in one row. In a window
// that shows a drawing or a text the rows take no more than a sixth of its height (the last
// row shown keeps the overflow mark of the buttons that find no room), so that the view
// keeps its room; a form's window and a tool-bar window are as tall as their rows need.
struct Bar_Rows {
  Qt::ToolBarArea area = Qt::TopToolBarArea;
  std::vector<QAction*> items;   // buttons and separators, in order
  std::vector<int> widths;       // of each in a bar
  int spacing = 0, overhead = 0, height = 0;
  std::vector<std::size_t> starts;   // where each row shown starts
  std::vector<QToolBar*> rows;
  // The widths of the items from first to last (separators at either end left out).
  int Width(std::size_t first, std::size_t last) const {
    while (first < last && items[first]->isSeparator()) ++first;
    while (last > first && items[last - 1]->isSeparator()) --last;
    int w = overhead;
    for (std::size_t k = first; k < last; ++k) w += widths[k] + (k > first ? spacing : 0);
    return w;
  }
  int Natural_Width() const { return widths.size() == items.size() ? Width(0, items.size()) : 0; }
  std::vector<std::size_t> Starts_For(int width) const {
    std::vector<std::size_t> starts;
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n;) {
      if (items[i]->isSeparator()) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < n && !items[j]->isSeparator()) ++j;
      if (starts.empty() || Width(starts.back(), j) > width) {
        // a new row for the group, and more where it is wider than the window
        for (std::size_t k = i; k < j;) {
          starts.push_back(k);
          for (++k; k < j && Width(starts.back(), k + 1) <= width; ++k) {
          }
        }
      }
      i = j;
    }
    if (starts.empty()) starts.push_back(0);
    return starts;
  }
};

class Main_Window : public QMainWindow {
 public:
  explicit Main_Window(int win) : win_(win) {}
  int win_;
  bool modal_editor_done = false;
  Canvas* canvas = nullptr;
  QPlainTextEdit* editor = nullptr;
  std::vector<QLabel*> status;
  Status_Row* status_row = nullptr;
  std::vector<Bar_Rows> bar_rows;        // the tool bars at its top and bottom
  std::vector<QObject*> bar_actions;     // their buttons and separators
  bool rows_as_needed = false;           // a tool-bar window: its rows are not limited
  bool laying_out_bars = false, bars_again = false;
  bool rows_kept_for_view = false;       // its view took the room of rows its bars needed

  // The tool bars' rows for the window's width, laid out again where they change (and once
  // more when the window's size changed while they were laid out).
  void Lay_Out_Bar_Rows() {
    if (laying_out_bars) {
      bars_again = true;
      return;
    }
    laying_out_bars = true;
    for (int turn = 0; turn < 4 && (turn == 0 || bars_again); ++turn) {   // a size that settles
      bars_again = false;
      Lay_Out_Bar_Rows_Once();
    }
    laying_out_bars = false;
  }
  void Lay_Out_Bar_Rows_Once() {
    std::vector<std::vector<std::size_t>> all;
    std::size_t count = 0;
    bool changed = false;
    rows_kept_for_view = false;
    int row_height = 1;
    for (const Bar_Rows& l : bar_rows) {
      all.push_back(l.widths.size() == l.items.size() ? l.Starts_For(std::max(1, width())) : std::vector<std::size_t>{});
      count += all.back().size();
      row_height = std::max(row_height, l.height);
    }
    if (!rows_as_needed && !property("kit_fits").toBool()) {
      // a sixth of the height, a row an area at least: the area of the most rows gives up one
      const std::size_t most = std::max<std::size_t>(bar_rows.size(), static_cast<std::size_t>(height() / 6 / row_height));
      while (count > most) {
        std::size_t k = 0;
        for (std::size_t j = 1; j < all.size(); ++j)
          if (all[j].size() > all[k].size()) k = j;
        if (all[k].size() <= 1) break;
        all[k].pop_back();
        --count;
        rows_kept_for_view = true;
      }
    }
    for (std::size_t a = 0; a < bar_rows.size(); ++a) {
      Bar_Rows& l = bar_rows[a];
      if (l.widths.size() != l.items.size()) continue;   // not measured yet
      const std::vector<std::size_t>& starts = all[a];
      if (starts == l.starts && !l.rows.empty()) continue;
      l.starts = starts;
      for (std::size_t r = 0; r < l.rows.size(); ++r) {
        if (r > 0) removeToolBarBreak(l.rows[r]);
        removeToolBar(l.rows[r]);
        delete l.rows[r];
      }
      l.rows.clear();
      for (std::size_t r = 0; r < starts.size(); ++r) {
        auto* tb = new QToolBar(this);
        tb->setMovable(false);
        tb->setFloatable(false);
        if (r > 0) addToolBarBreak(l.area);
        addToolBar(l.area, tb);
        std::size_t first = starts[r], last = r + 1 < starts.size() ? starts[r + 1] : l.items.size();
        while (first < last && l.items[first]->isSeparator()) ++first;
        while (last > first && l.items[last - 1]->isSeparator()) --last;
        for (std::size_t k = first; k < last; ++k) tb->addAction(l.items[k]);
        tb->show();
        l.rows.push_back(tb);
      }
      changed = true;
    }
    // a tool-bar window is as tall as its rows, also when it has fewer than before
    if (changed && rows_as_needed && !Sized_By_User(this)) {
      QPointer<Main_Window> keep(this);
      QTimer::singleShot(0, this, [keep] {
        if (!keep || !keep->layout()) return;
        keep->layout()->activate();
        const int h = keep->minimumSizeHint().height();
        if (const QSize now = Intended_Size(keep); h > 0 && h != now.height()) Resize_In_Place(keep, QSize(now.width(), h));
      });
    }
  }
  // The height of the tool bars' rows at the top and the bottom for a window of this width.
  int Bar_Rows_Height(int width) const {
    int h = 0;
    for (const Bar_Rows& l : bar_rows)
      if (l.widths.size() == l.items.size()) h += static_cast<int>(l.Starts_For(std::max(1, width)).size()) * l.height;
    return h;
  }
  // The width that has every tool bar's buttons in one row.
  int Bar_Rows_Natural_Width() const {
    int w = 0;
    for (const Bar_Rows& l : bar_rows) w = std::max(w, l.Natural_Width());
    return w;
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();   // the program decides
    modal_editor_done = true;
    Win_Message m;
    m.win = win_;
    Post_Message(Msg_Close_Request, m);
  }
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    Lay_Out_Bar_Rows();
    if (win_ == 0 && Moved) Moved();
  }
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    if (win_ == 0 && Moved) Moved();
  }

 public:
  // What is done when the main window moves or changes its size, and its menu and tool bars
  // with it.
  static inline std::function<void()> Moved;
};

// ---------------------------------------------------------------- dialogs
// The fields of a dialog scroll inside it; its size hint is that of all its fields, so a
// dialog opens as large as its fields need until the kit's largest size.
// A grid as large as its cells: every column, and its rows up to Grid_Rows_Shown (the others
// scroll), with room for a scroll bar only where one is needed, so that no empty band
// stands under its last row or beside its last column. One whose rows are all shown is
// never made taller than they are.
class Grid_Table : public QTableWidget {
 public:
  static constexpr int Grid_Rows_Shown = 8;
  Grid_Table() {
    // a grid narrower than its columns gets the height of the scroll bar that then shows
    QObject::connect(horizontalScrollBar(), &QScrollBar::rangeChanged, [this](int, int) {
      setMaximumHeight(Height_Of_Rows(rowCount()));
      updateGeometry();
    });
  }
  QSize sizeHint() const override {
    const int rows = rowCount();
    int width = 2 * frameWidth() + (verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width()) +
                horizontalHeader()->length();
    if (rows > Grid_Rows_Shown) width += verticalScrollBar()->sizeHint().width();
    return {width, Height_Of_Rows(std::min(rows, Grid_Rows_Shown))};
  }
  // never so low that it shows fewer rows; narrower, with a scroll bar
  QSize minimumSizeHint() const override {
    const QSize s = sizeHint();
    return {std::min(s.width(), 120), s.height()};
  }
  // Called once the cells are filled: the size follows them. A column is as wide as its
  // widest cell or heading; one the user is to fill (cells that take input, none holding a
  // value yet: the rows of a new atom) is as wide as a value of its kind takes, so that typing
  // one does not widen it and move the cells to its right. While the columns are the same,
  // none becomes narrower than it was.
  // The room of a column to fill is given from the moment the grid is shown (shown is true
  // then), so that it does not depend on when the program's first values reached it.
  void Fit_To_Cells(const std::vector<Grid_Column>& cols, bool shown) {
    resizeColumnsToContents();
    if (static_cast<int>(widths_.size()) != columnCount() || captions_ != Captions(cols)) {
      widths_.assign(static_cast<std::size_t>(columnCount()), 0);
      captions_ = Captions(cols);
    }
    for (int c = 0; c < columnCount(); ++c) {
      bool editable = false, filled = false;
      for (int r = 0; r < rowCount(); ++r)
        if (const QTableWidgetItem* it = item(r, c)) {
          editable = editable || (it->flags() & Qt::ItemIsEditable);
          filled = filled || !it->text().trimmed().isEmpty();
        }
      const bool to_fill = shown && isEnabled() && editable && !filled;
      const int room = to_fill && c < static_cast<int>(cols.size()) ? Room_For(cols[static_cast<std::size_t>(c)]) : 0;
      int& kept = widths_[static_cast<std::size_t>(c)];
      kept = std::max({kept, columnWidth(c), room});
      setColumnWidth(c, kept);
    }
    const bool all_rows = rowCount() <= Grid_Rows_Shown;
    setVerticalScrollBarPolicy(all_rows ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, all_rows ? QSizePolicy::Maximum : QSizePolicy::Expanding);
    setMaximumHeight(Height_Of_Rows(rowCount()));
    updateGeometry();
  }

 private:
  std::vector<int> widths_;
  std::string captions_;
  static std::string Captions(const std::vector<Grid_Column>& cols) {
    std::string s;
    for (const Grid_Column& c : cols) s += c.caption + '\n';
    return s;
  }
  // The width a value of the column's kind takes: a real of its format (Fw.d: a sign, the
  // digits before the point and the d after it, w less the blanks that lead it, and at
  // least the point, one digit before it and the d after it with a sign), five digits of an
  // integer, six characters of a text (a label); boxes, menus and colours take what their
  // cells show.
  int Room_For(const Grid_Column& c) const {
    int chars = 0;
    if (c.kind == Col_Real || c.kind == Col_Real_Spinner) {
      int w = 10, d = 4;
      for (std::size_t i = 0; i < c.format.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(c.format[i]))) {
          char* end = nullptr;
          w = static_cast<int>(std::strtol(c.format.c_str() + i, &end, 10));
          if (end && *end == '.') d = static_cast<int>(std::strtol(end + 1, nullptr, 10));
          break;
        }
      chars = std::max(w - 2, d + 3);
    } else if (c.kind == Col_Integer || c.kind == Col_Integer_Spinner) {
      chars = 5;
    } else if (c.kind == Col_String) {
      chars = 6;
    }
    if (chars <= 0) return 0;
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    return fontMetrics().horizontalAdvance(QString(std::min(chars, 24), QLatin1Char('0'))) + margin;
  }
  // The height that shows the heading and n rows (and the scroll bar of a grid narrower
  // than its columns).
  int Height_Of_Rows(int n) const {
    int height = 2 * frameWidth() + (horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height());
    for (int r = 0; r < n && r < rowCount(); ++r) height += rowHeight(r);
    if (horizontalScrollBar()->maximum() > 0) height += horizontalScrollBar()->sizeHint().height();
    return std::max(height, 24);
  }
};

// A tab control as wide as all its tabs where the dialog has the room: Qt asks no more than
// 200 pixels for a bar that scrolls, whose last tabs then hide behind its arrows (a caption
// put later, "Exponential Decay Parameters", made the editor's bar scroll). A narrower dialog
// still scrolls the bar.
class Tab_Pages : public QTabWidget {
 public:
  QSize sizeHint() const override {
    QSize s = QTabWidget::sizeHint();
    const int bar = tabBar()->sizeHint().width() + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 4;
    s.setWidth(std::max(s.width(), bar));
    return s;
  }
};

// A line of push buttons in a form: at its left in one line where the form has the room,
// and on as many lines as it needs where the form is narrower (in a small window), the
// buttons in their order, so that the form need not scroll sideways to show them.
class Button_Line : public QLayout {
 public:
  ~Button_Line() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.push_back(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[i] : nullptr; }
  QLayoutItem* takeAt(int i) override {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = items_[i];
    items_.erase(items_.begin() + i);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Lay_Out(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override {
    int width = 0, height = 0;
    for (QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      width += (width > 0 ? Gap() : 0) + item->sizeHint().width();
      height = std::max(height, item->sizeHint().height());
    }
    return QSize(width, height).grownBy(contentsMargins());
  }
  QSize minimumSize() const override {
    QSize z;
    for (QLayoutItem* item : items_)
      if (!item->isEmpty()) z = z.expandedTo(item->sizeHint());
    return z.grownBy(contentsMargins());
  }
  void setGeometry(const QRect& r) override {
    QLayout::setGeometry(r);
    Lay_Out(r, true);
  }

 private:
  int Gap() const { return std::max(0, spacing()); }
  // The height the buttons take in rectangle r (placed there when place is set).
  int Lay_Out(const QRect& r, bool place) const {
    const QRect room = r.marginsRemoved(contentsMargins());
    int x = room.x(), y = room.y(), line = 0;
    for (QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      const QSize z = item->sizeHint();
      if (x > room.x() && x + z.width() > room.right() + 1) {
        x = room.x();
        y += line + Gap();
        line = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), z));
      x += z.width() + Gap();
      line = std::max(line, z.height());
    }
    const QMargins m = contentsMargins();
    return y + line - room.y() + m.top() + m.bottom();
  }
  std::vector<QLayoutItem*> items_;
};

// The label of a line in the fields beside a view: on one line where the fields have the
// room, on more where they are narrower (in a small window), so that the fields need not
// scroll sideways nor take the view's room.
class Wrapping_Label : public QLabel {
 public:
  explicit Wrapping_Label(const QString& text) : QLabel(text) {}
  QSize sizeHint() const override {
    if (!wordWrap()) return QLabel::sizeHint();
    const QRect line = fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QMargins m = contentsMargins();
    return (line.size() + QSize(m.left() + m.right() + 2 * margin(), m.top() + m.bottom() + 2 * margin()))
        .expandedTo(minimumSize());
  }
};

class Field_Scroll : public QScrollArea {
 public:
  Field_Scroll() {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
  }
  QSize sizeHint() const override {
    if (!widget()) return QScrollArea::sizeHint();
    return widget()->sizeHint() + Around();
  }
  // Beside a view, as narrow as its fields let it be: it scrolls up and down, not sideways.
  QSize minimumSizeHint() const override {
    if (!widget() || !side_panel) return QScrollArea::minimumSizeHint();
    return QSize(widget()->minimumSizeHint().width() + Around().width(), QScrollArea::minimumSizeHint().height());
  }
  bool side_panel = false;   // beside a view: room for its scroll bar too

 private:
  QSize Around() const {
    return QSize(2 * frameWidth() + (side_panel ? verticalScrollBar()->sizeHint().width() + 4 : 0), 2 * frameWidth());
  }
};

class Dialog_Window : public QDialog {
 public:
  explicit Dialog_Window(int id) : id_(id) {}
  int id_;
  std::map<int, QWidget*> widgets;
  std::vector<QWidget*> rows;   // the widget of each resource row, in the rows' order
  std::map<int, QButtonGroup*> groups;
  bool syncing = false;
  bool grows = false;           // a field of it takes the room it is given (a view, a text area)
  QWidget* side_panel = nullptr;   // the fields beside its view, if it has one

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    Request_Close();
  }
  // In a narrow window the fields beside a view take no more than a little over half of the
  // width (they scroll up and down, and are narrower where they can be), so that the view
  // keeps a part a user can read; never less than the fields need to stand whole.
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    Fit_Side_Panel();
  }

 public:
  void Fit_Side_Panel() {
    if (side_panel) side_panel->setMaximumWidth(std::max(side_panel->minimumSizeHint().width(), width() * 11 / 20));
  }

 protected:
  void reject() override { Escape_Pressed(id_); }   // Escape: the kit decides whether it closes
  // Enter: a dialog presses its default button. A dialog that stands as a page of another
  // (or in a window) and has none passes the key on to the one that holds it, as a field
  // does, where a dialog would take it and do nothing.
  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                       (!e->modifiers() || (e->modifiers() & Qt::KeypadModifier && e->key() == Qt::Key_Enter));
    if (enter && !isWindow()) {
      bool has_default = false;
      for (QPushButton* b : findChildren<QPushButton*>()) has_default = has_default || (b->isDefault() && b->isVisible());
      if (!has_default) {
        e->ignore();
        return;
      }
    }
    QDialog::keyPressEvent(e);
  }

 private:
  void Request_Close() {
    Win_Message m;
    m.win = id_;
    Post_Message(Msg_Close_Request, m);
  }
};

// Escape pressed and released where the focus of a dialog is (the dialog itself when the
// focus is elsewhere); the key travels up to the dialog as a typed one does.
void Press_Escape_In(QDialog* d) {
  QWidget* target = d->focusWidget() && d->isAncestorOf(d->focusWidget()) ? d->focusWidget() : d;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

QString Filter_To_Qt(std::string_view filter) {
  const std::vector<std::string> parts = detail::Filter_Parts(filter);
  QStringList out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString pats = Q(parts[i + 1]);
    pats.replace(';', ' ').replace(',', ' ');
    out << Q(parts[i]).trimmed() + " (" + pats.simplified() + ")";
  }
  return out.join(";;");
}

bool Grab(QWidget* w, std::string_view file);
bool Write_Grabbed(const QImage& grabbed, std::string_view file);

// A picture the resource says the program draws into.
bool Drawing_Row(int dialog, int field) {
  if (const Dialog_Resource* r = Find_Dialog_Resource(dialog))
    for (const Control_Row& row : r->rows)
      if (row.id == field && row.kind == Ctl_Picture) return (row.flags & Ctl_Drawing) != 0;
  return false;
}

// A grid column shows the text of its cells whole, each on one line: it is as wide as the
// widest of them needs with the margins the style draws around it (a narrower one wraps a
// value, "0." over "5", or cuts it).
bool Column_Text_Whole(const QTableWidget* t, int column) {
  return t->columnWidth(column) >= static_cast<const QAbstractItemView*>(t)->sizeHintForColumn(column);
}
bool Cell_Text_Whole(const QTableWidget* t, const QTableWidgetItem* it) { return Column_Text_Whole(t, it->column()); }

// The width a one-line field needs to show text whole: the text, the frame and the margins
// inside it, and the cursor.
int Text_Room_Needed(const QLineEdit* e, const QString& text) {
  const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
  const QMargins m = e->textMargins();
  return e->fontMetrics().horizontalAdvance(text) + 2 * frame + 2 * 2 + m.left() + m.right() + 4;
}
// The fixed-pitch font of the text windows and the listings, of the size given: DejaVu Sans
// Mono, which the suite's dependencies install, whatever a machine's fonts make of the name
// "Monospace" (another font there changes the spacing of the lines and the widths of the
// columns); where it is not installed, the desktop's fixed-pitch font.
QFont Fixed_Font(QFont font) {
  static const bool dejavu = QFontDatabase::hasFamily("DejaVu Sans Mono");
  if (dejavu) font.setFamily("DejaVu Sans Mono");
  else font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), "Monospace"});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

// The widest a one-line field is made for the text the program puts into it; a longer text (a
// deep folder) scrolls inside it, its start shown.
int Widest_Field() { return 760; }

// A one-line field asks for the width the text the program put into it needs (a field for a
// long text, a good part of one), but in a form narrower than that it takes the room there
// is, so that the form is laid out within its pane's width and does not scroll sideways: down
// to a few words, or to what the program's text needs up to a line of 40 characters (a longer
// one, a deep folder, then scrolls inside it).
class Text_Field : public QLineEdit {
 public:
  void Want_Characters(int n) {
    characters_ = n;
    updateGeometry();
  }
  // The program's text: the field asks for the room of the longest it was given. True when
  // that is more than before.
  bool Put(const QString& text) {
    if (Text_Room_Needed(this, text) <= Text_Room_Needed(this, widest_)) return false;
    widest_ = text;
    updateGeometry();
    return true;
  }
  QSize sizeHint() const override {
    QSize z = QLineEdit::sizeHint();
    z.setWidth(std::max(z.width(), Wanted()));
    return z;
  }
  QSize minimumSizeHint() const override {
    QSize z = QLineEdit::minimumSizeHint();
    z.setWidth(std::max(z.width(), Least()));
    return z;
  }
  int Least() const {
    const int text = std::min(Text_Room_Needed(this, widest_), Widest_Field());
    return std::min(Wanted(), text > Characters(40) ? Characters(40) : std::max(Characters(12), text));
  }

 private:
  int Characters(int n) const { return fontMetrics().averageCharWidth() * n + 8; }
  int Wanted() const {
    return std::max(characters_ > 0 ? Characters(characters_) : 0, std::min(Text_Room_Needed(this, widest_), Widest_Field()));
  }
  int characters_ = 0;
  QString widest_;
};

class Select_Number_On_Click : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason) {
      QPointer<QObject> field(o);
      // after the press that gave the focus has placed the cursor
      QTimer::singleShot(0, this, [field] {
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(field.data())) spin->selectAll();
        else if (auto* edit = qobject_cast<QLineEdit*>(field.data())) edit->selectAll();
      });
    }
    return false;
  }
};

class Qt_Backend final : public Backend {
 public:
  const char* Name() const override { return "qt"; }

  std::map<int, std::unique_ptr<Main_Window>> windows;
  std::map<int, QPointer<Dialog_Window>> dialogs;   // Qt owns pages and embedded dialogs
  std::map<int, std::unique_ptr<QTimer>> timers;
  std::map<int, QPointer<QWidget>> panes;   // pane windows: parts of their split window's splitter

  // -------------------------------------------------------------- waiting
  bool Anything_Can_Come() {
    for (auto& [h, w] : windows)
      if (w->isVisible()) return true;
    for (auto& [id, d] : dialogs)
      if (d && d->isVisible()) return true;
    return !timers.empty();
  }
  bool Wait(std::string_view what) override {
    if (g_scripted) return Headless_Backend().Wait(what);   // each line through Scripted_Line
    while (Queue_Length() == 0) {
      if (!Anything_Can_Come()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
  }
  void Poll() override {
    if (g_scripted) Headless_Backend().Poll();   // a scripted action of the user while the program is busy
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  void Pause(int ms) override {
    if (g_scripted) {
      Settle();
      return;
    }
    QEventLoop loop;
    QTimer::singleShot(std::max(0, ms), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  void Show_Now() override {
    for (auto& [h, w] : windows)
      if (w->canvas) w->canvas->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  osys::Run_Result Run_And_Wait(const std::vector<std::string>& argv,
                                const osys::Run_Options& options) override {
    // The wait runs beside the event loop, which repaints the windows but holds back user
    // input until the program has ended.
    if (g_scripted) {   // what is on the screen while the program runs (a "running" dialog)
      Settle();
      Inspect();
    }
    osys::Run_Result result;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      result = osys::Run(argv, options);
      done = true;
      QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    while (!done)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    waiter.join();
    return result;
  }
  void No_Answer(std::string_view reason) override {
    if (g_scripted) {
      Headless_Backend().No_Answer(reason);   // the reason and the transcript, then the stop
      return;
    }
    qWarning("kit (qt): %s", std::string(reason).c_str());
  }

  // -------------------------------------------------------------- the script on the windows
  // Driven by a script, each line of a user's action is done on the widgets a user would use
  // (the menu command, the push button, the close box) and everything on the screen is looked
  // at before it: what a user could not see or do is written to the check file
  // (RVS_KIT_CHECK) as a "fault:" line, next to an "opened" line for each window, dialog and
  // message box shown. "snap" lines write pictures into the folder RVS_KIT_PICTURES.
  std::ofstream check;
  std::set<std::string> said;
  std::string pictures;

  std::vector<std::string>* collect = nullptr;   // Screen_Faults: every line, each time
  void Say(const std::string& line) {
    if (collect) {
      collect->push_back(line);
      return;
    }
    if (!said.insert(line).second || !check) return;
    check << line << '\n';
    check.flush();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    // a window manager frames and moves the windows a moment later: what it does in that
    // time, and where the kit puts each window once it is framed, is what a user sees (a
    // window the window manager has not framed after a few seconds, as on a busy machine, is
    // looked at as it is). The window system answers each move and resize a while later, the
    // older ones first: the windows are looked at once they stand where and as large as the
    // kit asked last, and their frames have kept still for a few turns.
    if (QGuiApplication::platformName() == "xcb") {
      std::vector<std::pair<QWidget*, QRect>> before;
      int still = 0;
      const qint64 start = QDateTime::currentMSecsSinceEpoch();
      for (int i = 0; QDateTime::currentMSecsSinceEpoch() - start < 6000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        bool framing = false;
        std::vector<std::pair<QWidget*, QRect>> now;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->isVisible()) {
            framing = framing || top->property("kit_framing").toBool() || Resize_Pending(top) || Move_Pending(top);
            now.emplace_back(top, top->frameGeometry());
          }
        still = now == before ? still + 1 : 0;
        before = std::move(now);
        if (i >= 3 && !framing && still >= 3) break;
      }
    }
    for (int i = 0; i < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  // What the last turn of the event loop left for the next one is done before the windows are
  // looked at, as it is before they are drawn: a timer of Qt's that fired then may have asked
  // for more (a list as wide as its items takes its natural width a moment after they
  // change, and is put back in its form's layout at the next turn). The events posted are
  // delivered until none is left, a hundred rounds at most.
  static void Deliver_Posted() {
    struct Count : QObject {
      int delivered = 0;
      bool eventFilter(QObject*, QEvent*) override {
        ++delivered;
        return false;
      }
    } count;
    qApp->installEventFilter(&count);
    for (int round = 0; round < 100; ++round) {
      count.delivered = 0;
      QCoreApplication::sendPostedEvents();
      if (count.delivered == 0) break;
    }
    qApp->removeEventFilter(&count);
  }
  // A widget a user can reach: shown, or on a tab page that a click on its tab shows.
  static bool On_Screen(const QWidget* w) {
    for (const QWidget* a = w; a; a = a->parentWidget()) {
      if (a->isWindow()) return a->isVisible();
      if (a->isHidden() && !qobject_cast<const QStackedWidget*>(a->parentWidget())) return false;
    }
    return false;
  }
  std::string Describe(QWidget* top) {
    const std::string title = Quote(S(top->windowTitle()));
    if (auto* d = dynamic_cast<Dialog_Window*>(top)) return "dialog " + std::to_string(d->id_) + " " + title;
    if (auto* m = dynamic_cast<Main_Window*>(top))
      return (m->win_ == 0 ? std::string("window 0 ") : "child window " + std::to_string(m->win_) + " ") + title;
    if (qobject_cast<QMessageBox*>(top)) return "message box " + title;
    return "window " + title;
  }
  static bool Bare_Number(const QString& text) {
    static const QRegularExpression number("^\\s*[-+]?[0-9]+\\s*$");
    return number.match(text).hasMatch();
  }
  static int Field_Of(const QWidget* w) {
    for (; w; w = w->parentWidget())
      if (const QVariant f = w->property("kit_field"); f.isValid()) return f.toInt();
    return 0;
  }
  // Looks at every window on the screen as a user would: as it is drawn next, once what the
  // last turn of the event loop left is done.
  void Inspect() {
    Deliver_Posted();
    // every button of the program's tool bars tells what it does, also on a bar that the
    // windows on the screen do not show now (it would show the placeholder "Command")
    if (!windows.empty())
      for (const Untold_Button& b : Untold_Toolbar_Buttons())
        Say("fault: tool bar " + std::to_string(b.bar) + ": the button of command " + std::to_string(b.id) +
            " has neither a tip nor a menu item that tells what it does");
    const QRect strip = Main_Menu_Strip();
    // a window with its frame within the screen fits (the client area keeps room for the frame)
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSize screen = primary ? primary->availableGeometry().size() : QSize();
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || qobject_cast<QMenu*>(top) || top->inherits("QTipLabel") ||
          top->inherits("QComboBoxPrivateContainer"))
        continue;
      const std::string who = Describe(top);
      auto* main = dynamic_cast<Main_Window*>(top);
      const bool root = main && main->win_ == 0;
      Say("opened " + who);
      for (Main_Window* inner : top->findChildren<Main_Window*>())   // child windows in its client area
        if (inner->isVisible()) Say("opened " + Describe(inner));
      const QRect seen = Seen_Frame(top);
      const QSize size = seen.size();
      if (!main && (size.width() > 1280 || size.height() > 800))
        Say("fault: " + who + " is " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
            ", larger than 1280x800");
      else if (main && !screen.isEmpty() && (size.width() > screen.width() || size.height() > screen.height()))
        Say("fault: " + who + " is " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
            ", larger than the screen");
      // the whole frame, title bar and borders included, on the screen the window is on
      if (!Sized_By_User(top)) {
        const QRect frame = seen, free = Free_Area_Of(top);
        if (!free.isEmpty() && !free.contains(frame))
          Say("fault: " + who + " goes off the screen: its frame is " + Rect_Text(frame) + ", the screen's free area " +
              Rect_Text(free));
      }
      for (QMdiSubWindow* sub : top->findChildren<QMdiSubWindow*>()) {
        if (!sub->isVisible() || !sub->mdiArea() || sub->isMaximized() || sub->isMinimized()) continue;
        const QRect area = sub->mdiArea()->viewport()->rect();
        if (!area.contains(sub->geometry()))
          Say("fault: " + Describe(sub->widget() ? sub->widget() : sub) +
              " goes out of its main window's client area: it is " + Rect_Text(sub->geometry()) + " in " +
              Rect_Text(area));
      }
      // (a dialog the program placed stands where it asked; a modal dialog the screen holds
      // whole only over the menu stands there)
      if (!root && !strip.isEmpty() && seen.intersects(strip) && !top->property("kit_placed").toBool() &&
          !top->property("kit_over_menu").toBool())
        Say("fault: " + who + " covers the main window's menu (its frame is " + Rect_Text(seen) +
            ", the menu " + Rect_Text(strip) + ")");
      if (Bare_Number(top->windowTitle())) Say("fault: " + who + " has a number for its title");
      // a box or dialog of its own tells in its title bar what it is about
      if ((qobject_cast<QMessageBox*>(top) || dynamic_cast<Dialog_Window*>(top)) && top->windowTitle().trimmed().isEmpty())
        Say("fault: " + who + " has no title");
      // and shows it whole there
      if ((qobject_cast<QMessageBox*>(top) || dynamic_cast<Dialog_Window*>(top)) && !Sized_By_User(top) &&
          seen.width() < Title_Room_Least(top))
        Say("fault: " + who + " is " + std::to_string(seen.width()) + " wide: its title bar cuts its title, which needs " +
            std::to_string(Title_Room_Least(top)));
      if (root) Inspect_Main_View(main, who);
      // a window the screen made smaller than its program asked is as large as the screen
      // lets it be, once its frame is known
      if (main && !main->property("kit_fits").toBool() && !Sized_By_User(main) && Has_Frame(main))
        if (const QSize wanted = main->property("kit_wanted").toSize(); wanted.isValid()) {
          const QSize room = wanted.boundedTo(Largest_Size(false, main));
          if (room.width() > main->width() + 1 || room.height() > main->height() + 1)
            Say("fault: " + who + " is " + std::to_string(main->width()) + "x" + std::to_string(main->height()) +
                ", smaller than the " + std::to_string(room.width()) + "x" + std::to_string(room.height()) +
                " the screen has room for");
        }
      // every tool-bar button in sight, unless the window's view keeps the room of a row
      if (main && !main->rows_kept_for_view)
        for (QToolBar* tb : main->findChildren<QToolBar*>())
          if (auto* more = tb->findChild<QToolButton*>("qt_toolbar_ext_button"); tb->isVisible() && more && more->isVisible())
            Say("fault: " + who + ": a tool bar hides buttons behind its overflow mark");
      if (main)
        for (QToolBar* tb : main->findChildren<QToolBar*>())
          for (QAction* a : tb->actions())
            if (a->property("kit_untold").toBool())
              Say("fault: " + who + ": the tool-bar button " + Quote(S(a->text())) + " (command " +
                  std::to_string(a->property("kit_id").toInt()) + ") tells nothing of what it does");
      Inspect_Pages(top, who, 0);
    }
  }
  // The main window's client area is given to what it shows: its view (a drawing, a picture,
  // the text area of a result) takes a fair share of it, and a form without one is not
  // lost in an empty window.
  void Inspect_Main_View(Main_Window* w, const std::string& who) {
    QWidget* c = w->centralWidget();
    if (!c || !c->isVisible() || c->height() < 32) return;   // a tool-bar window
    auto* content = dynamic_cast<Dialog_Window*>(c);
    if (!content) return;   // a drawing or a text fills it by itself
    const QRect client(c->mapTo(w, QPoint(0, 0)), c->size());
    const auto area = [](const QRect& r) { return static_cast<double>(std::max(0, r.width())) * std::max(0, r.height()); };
    QRect view, fields;
    for (QWidget* f : content->findChildren<QWidget*>()) {
      if (!f->isVisible() || f->property("kit_field").isNull()) continue;
      const QRect seen = f->visibleRegion().boundingRect();
      if (seen.isEmpty()) continue;
      const QRect r = seen.translated(f->mapTo(w, QPoint(0, 0)));
      fields |= r;
      auto* picture = dynamic_cast<Picture_Area*>(f);   // a drawing; a picture file's is a field
      const bool is_view = (picture && !picture->Shows_File()) || qobject_cast<QPlainTextEdit*>(f) ||
                           qobject_cast<QListWidget*>(f) || qobject_cast<QTreeWidget*>(f);
      if (is_view && area(r) > area(view)) view = r;
    }
    const double whole = area(client);
    if (whole <= 0) return;
    const double share = area(view.isEmpty() ? fields : view) / whole;
    if (share < 0.3)
      Say("fault: " + who + ": its " + (view.isEmpty() ? "fields take" : "main view takes") + " only " +
          std::to_string(static_cast<int>(share * 100)) + "% of the client area");
  }
  // Looks at what a window shows and at every page of its tabs, as a user turning them would
  // (the tabs turned back after; the program hears nothing of it).
  void Inspect_Pages(QWidget* top, const std::string& who, int depth) {
    Inspect_Widgets(top, who);
    if (depth > 3) return;
    for (QTabWidget* t : top->findChildren<QTabWidget*>()) {
      if (!t->isVisible() || t->property("kit_turning").toBool()) continue;
      const int keep = t->currentIndex();
      QSignalBlocker quiet(t);
      t->setProperty("kit_turning", true);
      for (int i = 0; i < t->count(); ++i) {
        if (i == keep || !t->isTabEnabled(i)) continue;   // a greyed tab cannot be turned to
        t->setCurrentIndex(i);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        Inspect_Pages(top, who, depth + 1);
      }
      t->setCurrentIndex(keep);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      t->setProperty("kit_turning", false);
    }
  }
  // A form scrolls up and down where it is taller than its window, and sideways only where
  // it is wider at its narrowest than the screen: every field and button of it stands whole
  // within its pane's width (a field cut at the pane's edge, or a button out of sight at its
  // side, is found only by scrolling sideways).
  void Inspect_Sideways(QWidget* c, const std::string& who) {
    const bool button = qobject_cast<QAbstractButton*>(c) && !qobject_cast<QToolButton*>(c);
    const bool field = qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
                       qobject_cast<QSlider*>(c);
    if (!button && !field) return;
    if (qobject_cast<QAbstractSpinBox*>(c->parentWidget()) || qobject_cast<QComboBox*>(c->parentWidget())) return;
    const Field_Scroll* pane = nullptr;
    for (QWidget* a = c->parentWidget(); a && !a->isWindow() && !pane; a = a->parentWidget()) {
      if (auto* f = dynamic_cast<Field_Scroll*>(a)) pane = f;
      else if (qobject_cast<QAbstractScrollArea*>(a)) return;   // a grid's cell, a list's own scrolling
    }
    if (!pane || !pane->widget()) return;
    // (fields that are wider at their narrowest than the largest window the screen holds
    // scroll, as what is larger than the screen does)
    QWidget* top = c->window();
    if (pane->widget()->minimumSizeHint().width() > Largest_Size(!dynamic_cast<Main_Window*>(top), top).width()) return;
    const QWidget* port = pane->viewport();
    const int left = c->mapTo(port, QPoint(0, 0)).x();
    // a check box or radio button on a line of its own is as wide as the form: its mark and
    // its text are what a user sees of it
    const bool marked = qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c);
    const int width = marked ? std::min(c->width(), c->sizeHint().width()) : c->width();
    if (left >= 0 && left + width <= port->width()) return;
    const std::string what = button ? "button " + Quote(S(qobject_cast<QAbstractButton*>(c)->text()))
                                    : "field " + std::to_string(Field_Of(c));
    Say("fault: " + who + ": the " + what + " is cut at the side of its pane, which scrolls sideways");
  }
  void Inspect_Widgets(QWidget* top, const std::string& who) {
    {
      struct Item {
        QRect r;
        QWidget* w;
        bool label;
        bool beside;   // a check box or radio button that names the field at its right
      };
      std::vector<Item> texts;
      std::vector<QWidget*> inputs;
      for (QWidget* c : top->findChildren<QWidget*>()) {
        if (!c->isVisible()) continue;
        Inspect_Sideways(c, who);
        // the part a user sees (a field scrolled out of its dialog's view is not seen)
        const QRect seen = c->visibleRegion().boundingRect();
        if (seen.isEmpty()) continue;
        const QRect r = seen.translated(c->mapTo(top, QPoint(0, 0)));
        QString text;
        bool caption = false, label = false, beside = false;
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
          beside = qobject_cast<QCheckBox*>(c) != nullptr || qobject_cast<QRadioButton*>(c) != nullptr;
          text = b->text();
          // a radio button or check box may stand for a number beside its mark
          caption = !qobject_cast<QRadioButton*>(c) && !qobject_cast<QCheckBox*>(c);
          if (!text.trimmed().isEmpty() && b->width() + 1 < b->sizeHint().width() && !qobject_cast<QToolButton*>(c))
            Say("fault: " + who + ": the text " + Quote(S(text)) + " is cut");
        } else if (auto* l = qobject_cast<QLabel*>(c)) {
          text = l->text();
          label = true;
          const QVariant k = l->property("kit_caption");
          caption = k.isValid() && k.toString() == text;
          int widest = 0;   // the widest of its lines
          for (const QString& part : QString(text).replace("\r\n", "\n").split('\n'))
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(part));
          if (!l->wordWrap() && l->textFormat() != Qt::RichText && !text.contains('<') &&
              widest > l->contentsRect().width() + 1)
            Say("fault: " + who + ": the text " + Quote(S(text)) + " is cut");
        } else if (auto* bar = qobject_cast<QTabBar*>(c)) {
          for (int i = 0; i < bar->count(); ++i)
            if (Bare_Number(bar->tabText(i))) Say("fault: " + who + ": tab " + Quote(S(bar->tabText(i))) + " is a number");
          // every tab in sight, unless the dialog is as wide as the kit makes one
          if (bar->count() > 0 && bar->width() + 1 < bar->sizeHint().width() &&
              top->width() < Largest_Size(!dynamic_cast<Main_Window*>(top), top).width())
            Say("fault: " + who + ": the tabs from " + Quote(S(bar->tabText(0))) + " scroll behind their arrows");
        } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
          // a field that hides part of what the program put into it (a user reads only the
          // end of "7.1000 5.3000 8.9000 ...", or its start), while it could be wider
          const QString shown = e->displayText();
          // (a field its form made as narrow as it may be, with a text longer than that, or one
          // made narrower than it asks in a window as wide as the kit makes one on the screen,
          // its allowance for a frame aside, could not be wider without the form scrolling
          // sideways: the text scrolls inside it)
          auto* field = dynamic_cast<Text_Field*>(e);
          const int widest = Largest_Size(!dynamic_cast<Main_Window*>(top), top).width();
          const bool least = field && std::abs(e->width() - field->Least()) <= 1 && Text_Room_Needed(e, shown) > field->Least() + 1;
          const bool squeezed = field && e->width() + 1 < field->sizeHint().width() &&
                                top->width() + Default_Window_Frame.left + Default_Window_Frame.right + 1 >= widest;
          if (!shown.trimmed().isEmpty() && e->width() < Widest_Field() && !least && !squeezed &&
              Text_Room_Needed(e, shown) > e->width() + 1)
            Say("fault: " + who + ": field " + std::to_string(Field_Of(e)) + " shows " + Quote(S(shown)) + " cut");
        } else if (auto* box = qobject_cast<QComboBox*>(c); box && !box->isEditable()) {
          QStyleOptionComboBox opt;
          opt.initFrom(box);
          const QRect room = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
          const QString shown = box->currentText();
          if (!shown.trimmed().isEmpty() && box->fontMetrics().horizontalAdvance(shown) > room.width() + 1)
            Say("fault: " + who + ": list " + std::to_string(Field_Of(box)) + " shows " + Quote(S(shown)) + " cut");
        }
        if (!text.trimmed().isEmpty()) {
          if (caption && Bare_Number(text))
            Say("fault: " + who + ": " + (label ? "label" : "button") + " " + Quote(S(text)) + " is a number");
          texts.push_back({r, c, label, beside});
        }
        if (auto* grid = qobject_cast<QTableWidget*>(c)) {
          // a grid names its cells by its column headings or its row labels, else a label
          // beside or above it names it as any field
          bool named = false;
          for (int k = 0; k < grid->columnCount() && !named; ++k)
            if (QTableWidgetItem* h = grid->horizontalHeaderItem(k); h && !h->text().trimmed().isEmpty()) named = true;
          for (int k = 0; k < grid->rowCount() && !named; ++k)
            if (QTableWidgetItem* h = grid->verticalHeaderItem(k); h && !Bare_Number(h->text())) named = true;
          if (!named && grid->columnCount() > 0) inputs.push_back(c);
          // its rows fill it: no empty band under the last row
          if (grid->rowCount() > 0 && grid->columnCount() > 0) {
            int rows_height = 0;
            for (int k = 0; k < grid->rowCount(); ++k) rows_height += grid->rowHeight(k);
            const int band = grid->viewport()->height() - rows_height;
            if (band > 4)
              Say("fault: " + who + ": grid " + std::to_string(Field_Of(c)) + " shows an empty band of " +
                  std::to_string(band) + " pixels under its last row");
          }
          // the columns the program gave it, no more and no fewer
          if (const QVariant dialog = c->property("kit_dialog"); dialog.isValid()) {
            const std::size_t given = Grid_Columns_Of(dialog.toInt(), Field_Of(c)).size();
            if (static_cast<std::size_t>(grid->columnCount()) != given)
              Say("fault: " + who + ": grid " + std::to_string(Field_Of(c)) + " shows " +
                  std::to_string(grid->columnCount()) + " columns, the program gave it " + std::to_string(given));
          }
          // every cell's text whole in its column, not cut or wrapped onto a second line
          for (int k = 0; k < grid->columnCount(); ++k) {
            if (Column_Text_Whole(grid, k)) continue;
            QString widest;
            for (int r = 0; r < grid->rowCount(); ++r)
              if (QTableWidgetItem* it = grid->item(r, k); it && it->text().size() > widest.size()) widest = it->text();
            Say("fault: " + who + ": grid " + std::to_string(Field_Of(c)) + " cuts the text of its column " +
                std::to_string(k + 1) + " (" + Quote(S(widest)) + ")");
            break;
          }
          // with several columns, each tells by its heading what it holds
          if (grid->columnCount() > 1)
            for (int k = 0; k < grid->columnCount(); ++k)
              if (QTableWidgetItem* h = grid->horizontalHeaderItem(k); !h || h->text().trimmed().isEmpty()) {
                Say("fault: " + who + ": grid " + std::to_string(Field_Of(c)) + " has a column without a heading");
                break;
              }
        }
        const bool in_grid = c->parentWidget() && qobject_cast<QAbstractItemView*>(c->parentWidget()->parentWidget());
        if (!in_grid && (qobject_cast<QAbstractSpinBox*>(c) || qobject_cast<QComboBox*>(c) ||
                         (qobject_cast<QLineEdit*>(c) && !qobject_cast<QAbstractSpinBox*>(c->parentWidget()) &&
                          !qobject_cast<QComboBox*>(c->parentWidget()))))
          inputs.push_back(c);
      }
      for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
          const QRect o = texts[i].r.intersected(texts[j].r);
          if (o.width() < 2 || o.height() < 2) continue;
          if (texts[i].w->isAncestorOf(texts[j].w) || texts[j].w->isAncestorOf(texts[i].w)) continue;
          Say("fault: " + who + ": the texts " + Quote(S(Text_Of(texts[i].w))) + " and " +
              Quote(S(Text_Of(texts[j].w))) + " overlap");
        }
      // A label names the field at its right on its line, else the field just below it.
      auto left_of = [&](const QRect& rt, const QRect& rf) {
        const int v_overlap = std::min(rt.bottom(), rf.bottom()) - std::max(rt.top(), rf.top());
        return rt.right() <= rf.left() + 2 && rf.left() - rt.right() < 320 && v_overlap >= rf.height() / 3;
      };
      // the part of a field a user sees, as of its label (a line cut by the edge of a
      // scrolled view shows as much of both)
      auto place_of = [&](QWidget* f) { return f->visibleRegion().boundingRect().translated(f->mapTo(top, QPoint(0, 0))); };
      std::vector<bool> names_right(texts.size(), false);
      for (std::size_t k = 0; k < texts.size(); ++k)
        for (QWidget* f : inputs) names_right[k] = names_right[k] || left_of(texts[k].r, place_of(f));
      for (QWidget* f : inputs) {
        const QRect rf = place_of(f);
        bool labelled = false;
        for (std::size_t k = 0; k < texts.size() && !labelled; ++k) {
          const Item& t = texts[k];
          if (!(t.label || t.beside)) continue;
          const QRect& rt = t.r;
          const int h_overlap = std::min(rt.right(), rf.right()) - std::max(rt.left(), rf.left());
          const bool above = rt.bottom() <= rf.top() + 2 && rf.top() - rt.bottom() < 24 && h_overlap > 0;
          labelled = left_of(rt, rf) || (above && t.label && !names_right[k]);
        }
        if (!labelled) Say("fault: " + who + ": field " + std::to_string(Field_Of(f)) + " has no label");
      }
    }
    Inspect_Labels(top, who);
  }
  // Every label stands with the control it names: a label written before a field at the
  // field's left on its line or just above it; a label after a push button that names no
  // field (it tells what the button does) at the button's right, on its line.
  void Inspect_Labels(QWidget* top, const std::string& who) {
    const QList<Dialog_Window*> inner = top->findChildren<Dialog_Window*>();
    std::vector<Dialog_Window*> shown(inner.begin(), inner.end());
    if (auto* self = dynamic_cast<Dialog_Window*>(top)) shown.push_back(self);
    // a one-line field (a text, a number, a menu) is named by the label before it; a larger
    // one (a grid, a list) too, unless the label stands after a button and tells of it
    const auto one_line = [](Control_Kind k) {
      switch (k) {
        case Ctl_Edit: case Ctl_Integer_Edit: case Ctl_Real_Edit: case Ctl_Integer_Spinner: case Ctl_Real_Spinner:
        case Ctl_Menu: return true;
        default: return false;
      }
    };
    const auto large = [](Control_Kind k) {
      return k == Ctl_Multi_Edit || k == Ctl_List || k == Ctl_Trackbar || k == Ctl_Grid || k == Ctl_Tree_View;
    };
    const auto place = [top](QWidget* w) {
      const QRect seen = w->visibleRegion().boundingRect();
      return seen.isEmpty() ? QRect() : seen.translated(w->mapTo(top, QPoint(0, 0)));
    };
    const auto same_line = [](const QRect& a, const QRect& b) {
      const int v = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
      return v >= std::min(a.height(), b.height()) / 3;
    };
    for (Dialog_Window* dw : shown) {
      const Dialog_Resource* res = Find_Dialog_Resource(dw->id_);
      if (!res || dw->rows.size() != res->rows.size() || !dw->isVisible()) continue;
      const auto& rows = res->rows;
      // Each caption is its own row's: what the program put under the row's id where the row
      // is the first of that id (the program reaches no other), else the resource's text.
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Control_Row& r = rows[i];
        QWidget* w = dw->rows[i];
        if (!w || !w->isVisible()) continue;
        bool first = true;
        for (std::size_t k = 0; k < i && first; ++k) first = rows[k].id != r.id;
        std::string own = r.caption;
        if (Field_View v; first && Field_Query(dw->id_, r.id, v)) own = v.text;
        QString shown, expected = Q(own);
        if (r.kind == Ctl_Label) {
          if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
        } else if (r.kind == Ctl_Group_Box) {
          if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
          expected = "<b>" + expected.toHtmlEscaped() + "</b>";
        } else if (r.kind == Ctl_Push_Button || r.kind == Ctl_Check_Box) {
          if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
        } else {
          continue;
        }
        if (shown != expected)
          Say("fault: " + who + ": the " + (r.kind == Ctl_Push_Button ? "button " : r.kind == Ctl_Check_Box ? "check box " : "label ") +
              Quote(own) + " shows " + Quote(S(shown)));
      }
      for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(dw->rows[i]);
        if (rows[i].kind != Ctl_Label || !label || label->text().trimmed().isEmpty() || !label->isVisible()) continue;
        const QRect rl = place(label);
        if (rl.isEmpty()) continue;
        const bool after_button = i > 0 && rows[i - 1].kind == Ctl_Push_Button;
        if (i + 1 < rows.size() && (one_line(rows[i + 1].kind) || (large(rows[i + 1].kind) && !after_button))) {
          QWidget* f = dw->rows[i + 1];
          const QRect rf = place(f);
          if (rf.isEmpty() || !f->isVisible()) continue;
          const bool left = rl.right() <= rf.left() + 2 && rf.left() - rl.right() < 320 && same_line(rl, rf);
          const int h = std::min(rl.right(), rf.right()) - std::max(rl.left(), rf.left());
          const bool above = rl.bottom() <= rf.top() + 2 && rf.top() - rl.bottom() < 24 && h > 0;
          if (!left && !above)
            Say("fault: " + who + ": the label " + Quote(S(label->text())) + " is not beside the field " +
                std::to_string(rows[i + 1].id) + " it names");
        } else if (after_button) {
          auto* b = qobject_cast<QAbstractButton*>(dw->rows[i - 1]);
          const QRect rb = b ? place(b) : QRect();
          if (!b || rb.isEmpty() || !b->isVisible() || rows[i - 1].id == 1 || rows[i - 1].id == 2) continue;
          if (!(rb.right() <= rl.left() + 2 && rl.left() - rb.right() < 320 && same_line(rb, rl)))
            Say("fault: " + who + ": the label " + Quote(S(label->text())) + " does not stand by the button " +
                Quote(S(b->text())) + " it tells of");
        }
      }
    }
  }
  static QString Text_Of(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
  }
  // The menu-bar or tool-bar command item of window win, null when the screen shows none.
  QAction* Command_Action(int win, int item) {
    auto it = windows.find(win);
    if (it == windows.end()) {
      const Window_Info i = Window_Query(win);
      if (!i.open || i.pane_of < 0) return nullptr;
      it = windows.find(i.pane_of);
      if (it == windows.end()) return nullptr;
    }
    Main_Window* w = it->second.get();
    if (!w->isVisible()) return nullptr;
    for (QAction* a : w->menuBar()->findChildren<QAction*>())
      if (a->property("kit_id").toInt() == item) return a;
    for (QToolBar* tb : w->findChildren<QToolBar*>())
      for (QAction* a : tb->actions())
        if (a->property("kit_id").toInt() == item) return a;
    return nullptr;
  }
  void Snap_Dialog(int id, const std::string& name) {
    auto it = dialogs.find(id);
    if (it == dialogs.end() || !it->second || !it->second->isWindow() || !it->second->isVisible()) {
      Say("fault: snap " + name + ": dialog " + std::to_string(id) + " is not on the screen");
      return;
    }
    if (!pictures.empty()) Grab(it->second.data(), pictures + "/" + name + ".png");
  }
  void Snap(int win, const std::string& name) {
    Main_Window* w = nullptr;
    if (auto it = windows.find(win); it != windows.end()) w = it->second.get();
    if (!w || !w->isVisible()) {
      Say("fault: snap " + name + ": window " + std::to_string(win) + " is not on the screen");
      return;
    }
    if (QWidget* c = w->centralWidget(); c && c->height() >= 8) {   // a tool-bar window has none
      // A client area of one colour (less than one pixel in a thousand of another) is empty.
      const QImage img = c->grab().toImage().convertToFormat(QImage::Format_RGB32);
      std::map<QRgb, long> count;
      for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) ++count[img.pixel(x, y)];
      long most = 0, all = 0;
      for (auto& [colour, n] : count) {
        most = std::max(most, n);
        all += n;
      }
      if (all == 0 || most * 1000 > all * 999) Say("fault: " + Describe(w) + ": the client area is empty");
    }
    if (!pictures.empty()) Grab(w, pictures + "/" + name + ".png");
  }
  bool Scripted_Line(const std::string& line) {
    Settle();
    Inspect();
    std::istringstream in(line);
    std::string k;
    in >> k;
    if (k == "menu") {
      int item = 0, win = 0;
      if (!(in >> item)) return false;
      if (!(in >> win)) win = 0;
      QAction* a = Command_Action(win, item);
      if (!a) {
        Say("fault: menu command " + std::to_string(item) + " of window " + std::to_string(win) +
            " is on no menu or tool bar on the screen");
        return false;
      }
      if (!a->isEnabled()) return false;   // the headless kit tells of the greyed item
      a->trigger();
      return true;
    }
    if (k == "push" || k == "field") {
      int d = 0, f = 0;
      if (!(in >> d >> f)) return false;
      QWidget* w = nullptr;
      if (auto it = dialogs.find(d); it != dialogs.end() && it->second)
        if (auto fw = it->second->widgets.find(f); fw != it->second->widgets.end()) w = fw->second;
      if (!w || !On_Screen(w)) {
        Say("fault: " + std::string(k == "push" ? "button " : "field ") + std::to_string(f) + " of dialog " +
            std::to_string(d) + " is not on the screen");
        return false;
      }
      auto* b = qobject_cast<QPushButton*>(w);
      if (k == "field" || !b || !b->isEnabled()) return false;
      b->click();
      return true;
    }
    if (k == "tab") {
      // a click on the tab, which a greyed one does not take (the headless kit then says so)
      int d = 0, f = 0, page = 0;
      if (!(in >> d >> f >> page)) return false;
      QTabWidget* t = nullptr;
      if (auto it = dialogs.find(d); it != dialogs.end() && it->second)
        if (auto fw = it->second->widgets.find(f); fw != it->second->widgets.end()) t = qobject_cast<QTabWidget*>(fw->second);
      const Dialog_Resource* res = Find_Dialog_Resource(d);
      if (!t || !res || !On_Screen(t)) {
        Say("fault: tab " + std::to_string(f) + " of dialog " + std::to_string(d) + " is not on the screen");
        return false;
      }
      for (const Control_Row& r : res->rows)
        if (r.id == f)
          for (std::size_t i = 0; i < r.pages.size() && static_cast<int>(i) < t->count(); ++i)
            if (r.pages[i] == page) {
              if (!t->isTabEnabled(static_cast<int>(i)) || !t->isEnabled()) return false;
              if (t->currentIndex() == static_cast<int>(i)) return false;   // no change: the kit notes the line
              t->tabBar()->setCurrentIndex(static_cast<int>(i));
              return true;
            }
      return false;
    }
    if (k == "close") {
      std::string what;
      in >> what;
      if (what == "dialog") {
        int id = 0;
        if (!(in >> id)) return false;
        auto it = dialogs.find(id);
        if (it == dialogs.end() || !it->second || !it->second->isWindow() || !it->second->isVisible()) return false;
        it->second->close();
        return true;
      }
      int win = 0;
      if (!Parse_Integer(what, win)) return false;
      auto it = windows.find(win);
      if (it == windows.end() || !it->second->isVisible()) return false;
      it->second->close();
      return true;
    }
    if (k == "return") {
      // Enter pressed in the field, as a user presses it there
      int d = 0, f = 0;
      if (!(in >> d >> f)) return false;
      QWidget* w = nullptr;
      if (auto it = dialogs.find(d); it != dialogs.end() && it->second)
        if (auto fw = it->second->widgets.find(f); fw != it->second->widgets.end()) w = fw->second;
      if (!w || !On_Screen(w) || !w->isEnabled()) return false;   // the headless kit says why
      w->setFocus();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(w, &press);
      QApplication::sendEvent(w, &release);
      return true;
    }
    if (k == "escape") {
      // the key pressed where the focus is in the dialog, as a user presses it
      int id = 0;
      if (!(in >> id)) return false;
      auto it = dialogs.find(id);
      if (it == dialogs.end() || !it->second || !it->second->isVisible()) return false;
      Press_Escape_In(it->second.data());
      return true;
    }
    if (k == "snap") {
      int win = 0;
      std::string what, name;
      if (!(in >> what)) return false;
      if (what == "dialog") {
        if (in >> win >> name) Snap_Dialog(win, name);
      } else if (Parse_Integer(what, win) && (in >> name)) {
        Snap(win, name);
      }
      return false;   // the headless kit notes it
    }
    return false;
  }

  // -------------------------------------------------------------- boxes and selectors
  int Message_Box(const Box_Request& r) override {
    QMessageBox box;
    Build_Box(box, r);
    // As wide as its title needs, however short its text: the box sizes itself to its
    // layout, which a row of that width holds open.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      const QMargins m = grid->contentsMargins();
      const int inside = Title_Room(&box) - m.left() - m.right();
      grid->addItem(new QSpacerItem(std::max(inside, 0), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                    grid->columnCount());
    }
    // placed as the kit's dialogs are (below the main window's menu), in the size its text
    // gives it
    box.ensurePolished();
    box.adjustSize();
    Frame_Watch::Watch(&box);
    Place_Dialog(&box);
    if (g_scripted) {
      // Shown while the script's answer is taken, so that it is looked at as any window.
      box.setWindowModality(Qt::NonModal);
      box.show();
      Settle();
      Inspect();
      const int code = Headless_Backend().Message_Box(r);
      box.hide();
      return code;
    }
    int got = box.exec();
    switch (got) {
      case QMessageBox::Ok: case QMessageBox::Yes: case QMessageBox::Retry: return Exit_Ok;
      case QMessageBox::No: case QMessageBox::Ignore: return Exit_No;
      default: return Exit_Cancel;
    }
  }
  static void Build_Box(QMessageBox& box, const Box_Request& r) {
    // A title kept in a blank-padded field shows without its padding.
    std::string_view title = r.title;
    while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
    box.setWindowTitle(Q(title));
    box.setText(Q(r.message).replace("\r\n", "\n").replace('\r', '\n'));
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Critical,
                                              QMessageBox::Question, QMessageBox::Warning,
                                              QMessageBox::Information};
    box.setIcon(icons[r.icon >= 0 && r.icon <= 4 ? r.icon : 0]);
    using B = QMessageBox::StandardButton;
    std::vector<B> bs;
    switch (r.buttons) {
      case Box_Ok_Cancel: bs = {QMessageBox::Ok, QMessageBox::Cancel}; break;
      case Box_Retry_Cancel: bs = {QMessageBox::Retry, QMessageBox::Cancel}; break;
      case Box_Yes_No: bs = {QMessageBox::Yes, QMessageBox::No}; break;
      case Box_Yes_No_Cancel: bs = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}; break;
      case Box_Abort_Retry_Ignore: bs = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}; break;
      default: bs = {QMessageBox::Ok};
    }
    QMessageBox::StandardButtons all;
    for (B b : bs) all |= b;
    box.setStandardButtons(all);
    int d = r.default_button >= 1 && r.default_button <= static_cast<int>(bs.size()) ? r.default_button : 1;
    box.setDefaultButton(bs[d - 1]);
  }
  int Select(Select_Request& r) override {
    if (g_scripted) return Headless_Backend().Select(r);   // the desktop's file dialog is not ours
    QFileDialog::Options opt = QFileDialog::DontUseNativeDialog;
    // A blank or relative name is the program's current folder (or a name in it): Qt would
    // open the folder another program visited last, and read a typed name there.
    {
      const QString given = Q(r.name).trimmed();
      if (given.isEmpty()) r.name = S(QDir::currentPath()) + "/";
      else if (QFileInfo(given).isRelative()) r.name = S(QDir::current().absoluteFilePath(given));
    }
    if (r.directory) {
      QString d = QFileDialog::getExistingDirectory(nullptr, Q(r.title), Q(r.name), opt);
      if (d.isEmpty()) return 0;
      r.name = S(d);
      return 1;
    }
    QString filter = Filter_To_Qt(r.filter);
    if (r.flags & Sel_Save) {
      QString f = QFileDialog::getSaveFileName(nullptr, Q(r.title), Q(r.name), filter, nullptr, opt);
      if (f.isEmpty()) return 0;
      r.name = S(f);
      return 1;
    }
    if (r.flags & Sel_Multiple) {
      QStringList fs = QFileDialog::getOpenFileNames(nullptr, Q(r.title), Q(r.name), filter, nullptr, opt);
      if (fs.isEmpty()) return 0;
      if (fs.size() == 1) {
        r.name = S(fs[0]);
        return 1;
      }
      std::string folder = S(QFileInfo(fs[0]).absolutePath());
      std::string out = folder;
      for (auto& f : fs) {
        out += '\0';
        out += S(QFileInfo(f).fileName());
      }
      out += '\0';
      r.name = out;
      return 1;
    }
    QString f = QFileDialog::getOpenFileName(nullptr, Q(r.title), Q(r.name), filter, nullptr, opt);
    if (f.isEmpty()) return 0;
    r.name = S(f);
    return 1;
  }
  int Select_Colour(int& rgb) override {
    if (g_scripted) return Headless_Backend().Select_Colour(rgb);
    QColor c = QColorDialog::getColor(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    if (!c.isValid()) return 0;
    rgb = (c.red() << 16) | (c.green() << 8) | c.blue();
    return 1;
  }
  int Modal_Editor(int win) override {
    auto it = windows.find(win);
    if (it == windows.end()) return 0;
    Main_Window* w = it->second.get();
    if (g_scripted) {
      w->show();
      Settle();
      Inspect();
      return Headless_Backend().Modal_Editor(win);
    }
    w->modal_editor_done = false;
    w->show();
    for (;;) {
      // Save and Close of the text window's menu, and the close request that ends it, are
      // the editor's, not the program's; the kit asks about a changed text.
      int kind = 0;
      Win_Message m;
      bool save = false, close = false;
      std::vector<std::pair<int, Win_Message>> keep;
      while (WMessagePeek(kind, m)) {
        if (kind == Msg_Menu_Select && m.value1 == Kit_Editor_Save) save = true;
        else if (kind == Msg_Menu_Select && m.value1 == Kit_Editor_Close) close = true;
        else if (kind == Msg_Close_Request && m.win == win) close = true;
        else keep.emplace_back(kind, m);
      }
      for (auto& [k, mm] : keep) Post_Message(k, mm);
      if (save) return 1;
      if (close || w->modal_editor_done || !w->isVisible()) return 0;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }

  // -------------------------------------------------------------- windows
  Main_Window* Window_Widget(int win) {
    // A pane has no frame of its own: what asks for one (a cursor, a menu) gets its split
    // window's.
    if (const Window_Info i = Window_Query(win); i.open && i.pane_of >= 0) return Window_Widget(i.pane_of);
    auto it = windows.find(win);
    if (it != windows.end()) return it->second.get();
    auto w = std::make_unique<Main_Window>(win);
    w->canvas = new Canvas(win);
    w->setCentralWidget(w->canvas);
    Main_Window* p = w.get();
    windows[win] = std::move(w);
    return p;
  }
  // A pane lives in a splitter that replaces its split window's content: the first pane a
  // container for its dialog, the second a drawing canvas.
  void Pane_Changed(int win, const Window_Info& i) {
    if (panes.count(win) && panes[win]) return;
    Main_Window* host = Window_Widget(i.pane_of);
    auto* split = dynamic_cast<QSplitter*>(host->centralWidget());
    if (!split) {
      split = new QSplitter(Qt::Horizontal);
      Children_Out_Of(host);
      host->setCentralWidget(split);   // deletes the host's canvas
      host->canvas = nullptr;
    }
    const std::vector<int> all = Window_Panes(i.pane_of);
    const bool first = !all.empty() && all.front() == win;
    QWidget* pane = nullptr;
    if (first) {
      // The dialog scrolls inside its pane, so a long panel does not widen the window.
      auto* scroll = new QScrollArea;
      scroll->setWidgetResizable(true);
      scroll->setFrameShape(QFrame::NoFrame);
      pane = new QWidget;
      auto* lay = new QVBoxLayout(pane);
      lay->setContentsMargins(0, 0, 0, 0);
      scroll->setWidget(pane);
      split->addWidget(scroll);
      split->setStretchFactor(split->indexOf(scroll), 0);
    } else {
      pane = new Canvas(win);
      split->addWidget(pane);
      split->setStretchFactor(split->indexOf(pane), 1);
      split->setSizes({i.x, std::max(1, Window_Query(i.pane_of).width - i.x)});
    }
    panes[win] = pane;
  }
  void Window_Changed(int win) override {
    Window_Info i = Window_Query(win);
    if (!i.open) return;
    if (i.pane_of >= 0) {
      Pane_Changed(win, i);
      return;
    }
    Main_Window* w = Window_Widget(win);
    w->setWindowTitle(Q(i.title));
    if (win == 0 && (i.flags & Win_Hidden)) return;   // its dialogs are all the program shows
    if (win != 0 && i.parent == 0 && !w->parentWidget()) {
      if (QMdiArea* area = Client_Area_For_Children()) {
        // A child window of a root window that shows nothing of its own stands inside the
        // root's client area, as a child window does, instead of beside an empty window.
        QMdiSubWindow* sub = area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->resize(i.width, i.height);
        sub->move(i.x, i.y);
        w->show();
        sub->show();
        // inside the area once it is laid out in its window
        QPointer<QMdiSubWindow> keep(sub);
        QTimer::singleShot(0, sub, [keep] { Keep_In_Area(keep.data()); });
        if (g_scripted) return;
        Win_Message m;
        m.win = win;
        Post_Message(Msg_Expose, m);
        return;
      }
    }
    if (!w->isVisible()) {
      if (i.flags & Win_On_Top) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
      // A window of a tool bar and a status bar (a client area a few pixels high) shows no
      // empty band between them (a pixel, which its layout places: one of no height keeps
      // where it stood before).
      if (w->canvas && i.height < 32) w->canvas->setMinimumSize(0, 1);
      // (as wide as its tool bars in one row, where the screen has the room)
      const int width = i.height < 32 && i.pane_of < 0 ? std::max(i.width, w->Bar_Rows_Natural_Width()) : i.width;
      w->setProperty("kit_wanted", QSize(width, i.height));
      w->resize(QSize(width, i.height).boundedTo(Largest_Size(false, w)));
      Move_Frame(w, QPoint(i.x, i.y));
      if (win != 0) Keep_Clear_Of_Main_Menu(w);
      else Keep_On_Screen(w);
      Frame_Watch::Watch(w);
      w->show();
      if (g_scripted) return;
      Win_Message m;
      m.win = win;
      Post_Message(Msg_Expose, m);
    }
  }
  // The root window's client area that holds child windows, made from its canvas while the
  // root has drawn nothing (no picture, no dialog, no text); null when the root shows
  // something of its own, is hidden or is a tool-bar window.
  QMdiArea* Client_Area_For_Children() {
    auto it = windows.find(0);
    if (it == windows.end() || !it->second->isVisible()) return nullptr;
    Main_Window* root = it->second.get();
    if (auto* area = dynamic_cast<QMdiArea*>(root->centralWidget())) return area;
    const Window_Info ri = Window_Query(0);
    if (!root->canvas || root->centralWidget() != root->canvas || ri.height < 32 || ri.dialog != 0) return nullptr;
    if (const Display_List* dl = Target_Display_List(Target_Window, 0); dl && (!dl->items.empty() || dl->base))
      return nullptr;
    auto* area = new QMdiArea;
    area->setBackground(root->palette().window());
    Area_Watch::Watch(area);
    root->setCentralWidget(area);   // the unused canvas goes
    root->canvas = nullptr;
    return area;
  }
  // Before the root window's client area gets other content (a picture, a dialog, a text),
  // the child windows it holds become windows of their own again, where they stood.
  void Children_Out_Of(Main_Window* host) {
    auto* area = host ? dynamic_cast<QMdiArea*>(host->centralWidget()) : nullptr;
    if (!area) return;
    for (QMdiSubWindow* sub : area->subWindowList()) {
      QWidget* child = sub->widget();
      if (!child) continue;
      const QPoint at = child->mapToGlobal(QPoint(0, 0));
      const QSize size = child->size();
      sub->setWidget(nullptr);
      child->setParent(nullptr, Qt::Window);
      child->resize(size);
      child->move(at);
      Keep_On_Screen(child);
      Frame_Watch::Watch(child);
      child->show();
    }
    if (!host->canvas) {
      host->canvas = new Canvas(host->win_);
      host->setCentralWidget(host->canvas);   // the area goes
    }
  }
  // The strip of the main window that holds its title, menu bar and tool bars, in screen
  // pixels (empty while no main window is shown).
  QRect Main_Menu_Strip() {
    auto it = windows.find(0);
    if (it == windows.end() || !it->second->isVisible()) return {};
    Main_Window* m = it->second.get();
    const QRect frame = m->frameGeometry();
    int bottom = m->mapToGlobal(QPoint(0, 0)).y();
    if (m->menuWidget()) bottom = std::max(bottom, m->menuWidget()->mapToGlobal(QPoint(0, m->menuWidget()->height())).y());
    for (QToolBar* tb : m->findChildren<QToolBar*>())
      if (tb->isVisible() && m->toolBarArea(tb) == Qt::TopToolBarArea)
        bottom = std::max(bottom, tb->mapToGlobal(QPoint(0, tb->height())).y());
    return QRect(frame.left(), frame.top(), frame.width(), std::max(0, bottom - frame.top()));
  }
  // A new top-level window or dialog never covers the main window's menu: it is moved down
  // below it (or, when the screen ends first and the room above the main window takes it
  // whole, above the main window; else, a modal dialog the screen holds whole, over the
  // menu's lower part; else made shorter, down to a height that still shows a few lines of
  // its fields, which then scroll); then it is kept on the screen.
  void Keep_Clear_Of_Main_Menu(QWidget* w) {
    const QRect strip = Main_Menu_Strip();
    if (!strip.isEmpty()) {
      const QRect f = w->frameGeometry();
      int y = f.top();
      if (f.intersects(strip)) {
        y = strip.bottom() + 1;
        Move_Frame(w, QPoint(f.left(), y));
      }
      // one that stands under the menu and goes past the end of the screen stands above the
      // main window, or is made shorter (a window manager would move it up, over the menu)
      const bool under = f.left() <= strip.right() && f.right() >= strip.left() && y > strip.bottom();
      const QMargins m = Frame_Margins(w);
      const QRect free = Free_Area_Of(w);
      const int room = free.bottom() - m.bottom() - (y + m.top()) + 1;
      const int frame_height = w->height() + m.top() + m.bottom();
      // A modal dialog, which holds the menu back while it is open anyway, keeps its whole
      // height where the screen has it and stands as low as the screen lets it, over the
      // menu's lower part, rather than scrolling.
      const bool modal = w->windowModality() != Qt::NonModal && frame_height <= free.height();
      w->setProperty("kit_over_menu", false);
      if (under && w->height() > room) {
        if (strip.top() - free.top() >= frame_height) {
          Move_Frame(w, QPoint(f.left(), strip.top() - frame_height));
        } else if (modal) {
          Move_Frame(w, QPoint(f.left(), free.bottom() + 1 - frame_height));
          w->setProperty("kit_over_menu", true);
        } else if (room > 100) {
          w->resize(w->width(), room);
        }
      }
    }
    Keep_On_Screen(w);
  }
  // Where the kit puts a dialog the program gives no place: across the middle of the main
  // window, just below its menu and tool bars (the middle of the screen when no main window
  // is shown), then clear of the menu and on the screen.
  void Place_Dialog(QWidget* d) {
    const QRect free = Free_Area_Of(d);
    const QSize frame = d->size().grownBy(Frame_Margins(d));
    QPoint p(free.center().x() - frame.width() / 2, free.center().y() - frame.height() / 2);
    auto it = windows.find(0);
    if (it != windows.end() && it->second->isVisible() && !(Window_Query(0).flags & Win_Hidden)) {
      const QRect strip = Main_Menu_Strip();
      p = QPoint(it->second->frameGeometry().center().x() - frame.width() / 2, strip.bottom() + 1);
    }
    Move_Frame(d, p);
    Keep_Clear_Of_Main_Menu(d);
  }
  // A window the window manager has just framed, put again where the kit puts it now that
  // its frame is known (a window manager may also have taken the corner it was given for
  // that of its client area): a dialog, box or child window the program gave no place below
  // the main window's menu, and every window whole on the screen.
  void Placed_With_Frame(QWidget* w) {
    auto* m = dynamic_cast<Main_Window*>(w);
    // a window the kit's allowance for a frame made smaller than its program asked takes the
    // room the real frame leaves, before it is put in its place (a resize the window manager
    // takes after the move would put the window back where it stood before it was framed)
    if (m && !m->property("kit_fits").toBool() && !Sized_By_User(m))
      if (const QSize wanted = m->property("kit_wanted").toSize(); wanted.isValid())
        if (const QSize room = wanted.boundedTo(Largest_Size(false, m)).expandedTo(Intended_Size(m)); room != Intended_Size(m))
          Resize_In_Place(m, room);
    if ((m && m->win_ == 0) || w->property("kit_placed").toBool()) Keep_On_Screen(w);
    else Keep_Clear_Of_Main_Menu(w);
    if (m && m->win_ == 0) Main_Window_Moved();   // its frame is part of the strip of its menu
    // a window fitted to its form within the kit's allowance for a frame takes the room the
    // real frame leaves
    if (m && m->property("kit_fits").toBool()) Fit_Later(m, false);
  }
  // Window w with the top left corner of its frame at p, moved back as far as needed for the
  // whole frame to stand within the screen's free area.
  void Place_On_Screen(QWidget* w, QPoint p) {
    Move_Frame(w, p);
    Keep_On_Screen(w);
  }
  // The layouts of dialog d computed again from its fields as they are now (a scroll area
  // does not hear of its body's new hint by itself).
  static void Lay_Out_Again(QWidget* d) {
    for (QScrollArea* a : d->findChildren<QScrollArea*>()) a->updateGeometry();
    for (QLayout* l : d->findChildren<QLayout*>()) l->invalidate();
    if (d->layout()) d->layout()->activate();
  }
  // A window whose content is a form is as large as the form and the menu bar, tool bars and
  // status bar around it need (within the screen), once they are laid out: at first exactly
  // that, later (a tool bar added, the form loaded again) no smaller than it. A window its
  // user has maximised keeps the whole screen.
  void Fit_Later(Main_Window* w, bool first) {
    QPointer<Main_Window> keep(w);
    QTimer::singleShot(0, w, [keep, first] {
      if (!keep || !keep->property("kit_fits").toBool()) return;
      Main_Window* w = keep.data();
      if (Sized_By_User(w)) return;
      auto* d = dynamic_cast<Dialog_Window*>(w->centralWidget());
      if (!d) return;
      Lay_Out_Again(d);
      const QSize form = d->sizeHint();
      QSize want = form;
      int bars = 0;
      if (w->menuWidget()) {
        want.setWidth(std::max(want.width(), w->menuWidget()->sizeHint().width()));
        bars += w->menuWidget()->sizeHint().height();
      }
      // the tool bars at the top and bottom in one row where the screen has the room for it
      want.setWidth(std::max(want.width(), w->Bar_Rows_Natural_Width()));
      for (QToolBar* tb : w->findChildren<QToolBar*>()) {
        const Qt::ToolBarArea a = w->toolBarArea(tb);
        if (a == Qt::LeftToolBarArea || a == Qt::RightToolBarArea) want.setWidth(want.width() + tb->sizeHint().width());
      }
      if (w->statusBar() && !w->statusBar()->isHidden()) bars += w->statusBar()->sizeHint().height();
      // a form taller or wider than the screen scrolls: room for its scroll bars
      const QSize largest = Largest_Size(false, w);
      const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
      if (form.width() > largest.width()) want.setHeight(want.height() + bar);
      want.setWidth(std::min(want.width(), largest.width()));
      bars += w->Bar_Rows_Height(want.width());   // the rows of the width it gets
      want.setHeight(want.height() + bars);
      if (want.height() > largest.height()) want.setWidth(want.width() + bar);
      want = want.boundedTo(largest);
      // a window its user has resized since is only ever made larger
      const QVariant fitted = w->property("kit_fitted");
      const QSize size = Intended_Size(w);
      const bool kept = (first && !fitted.isValid()) || fitted.toSize() == size;
      if (!kept) want = want.expandedTo(size).boundedTo(largest.expandedTo(size));
      if (want != size) Resize_In_Place(w, want);
      w->setProperty("kit_fitted", Intended_Size(w));
      Keep_On_Screen(w);
    });
  }
  // The size of a dialog that wants `want`: a dialog taller than the largest one scrolls
  // its fields, and has the room for the scroll bar beside them.
  static QSize With_Scroll_Bar(QWidget* d, QSize want) {
    const QSize largest = Largest_Size(true, d);
    const int bar = d->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    if (want.height() > largest.height()) want.setWidth(want.width() + bar);
    if (want.width() > largest.width()) want.setHeight(want.height() + bar);
    return want;
  }
  // A dialog on the screen whose fields came to need more room (a text put into it after it
  // was shown) grows to its fields' size, within the largest dialog; a form in a main window
  // makes its window larger.
  void Grow_Later(Dialog_Window* d) {
    QPointer<Dialog_Window> keep(d);
    QTimer::singleShot(0, d, [this, keep] {
      if (!keep || !keep->isVisible()) return;
      Dialog_Window* d = keep.data();
      if (auto* m = dynamic_cast<Main_Window*>(d->window()); m && m->property("kit_fits").toBool()) {
        Fit_Later(m, false);
        return;
      }
      if (d->side_panel) {   // the fields beside the view take the room they need now
        Lay_Out_Again(d);
        d->Fit_Side_Panel();
      }
      if (!d->isWindow() || Sized_By_User(d)) return;
      Lay_Out_Again(d);
      const QSize want = With_Scroll_Bar(d, d->sizeHint()).boundedTo(Largest_Size(true, d)).expandedTo(d->size());
      if (want == d->size()) return;
      d->resize(want);
      if (!d->property("kit_placed").toBool()) Keep_Clear_Of_Main_Menu(d);
      else Keep_On_Screen(d);
    });
  }
  // Help files and manuals open in the desktop's viewer for their kind, from an argument
  // vector (the file is one argument, whatever it holds).
  void Help(std::string_view file, std::string_view) override {
    if (file.empty() || g_scripted) return;
    osys::Run_Options o;
    o.wait = false;
    const std::string tag = osys::OS_Tag();
    osys::Run({tag == "MACO" ? "open" : "xdg-open", std::string(file)}, o);
  }
  void Window_Closed(int win) override {
    if (auto p = panes.find(win); p != panes.end()) {
      QWidget* pane = p->second.data();
      // A dialog pane goes with the scroll area that holds it.
      auto* scroll = pane ? qobject_cast<QScrollArea*>(pane->parentWidget() ? pane->parentWidget()->parentWidget() : nullptr) : nullptr;
      QWidget* gone = scroll ? static_cast<QWidget*>(scroll) : pane;
      delete gone;
      panes.erase(p);
      return;
    }
    auto it = windows.find(win);
    if (it == windows.end()) return;
    it->second->hide();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(it->second->parentWidget())) {
      it->second.release();   // the sub-window owns it
      windows.erase(it);
      delete sub;
      return;
    }
    windows.erase(it);
  }
  // The window before the others (and shown again when its user made it small): a child
  // window inside its root's client area before the other child windows there, a window of
  // its own before the other windows of the screen, with the focus.
  void Window_To_Front(int win) override {
    auto it = windows.find(win);
    if (it == windows.end()) return;
    Main_Window* w = it->second.get();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
      if (sub->isMinimized()) sub->showNormal();
      sub->show();
      if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
      sub->raise();
      return;
    }
    if (!w->isVisible()) return;
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
  }
  void Menu_Changed(int win) override {
    if (!Window_Query(win).open) return;
    Main_Window* w = Window_Widget(win);
    QMenuBar* bar = new QMenuBar(w);   // a fresh bar: the old one and its menus go
    w->setMenuBar(bar);
    std::vector<QMenu*> stack;
    for (const Menu_Row& r : Menu_Rows(win)) {
      int level = std::max(0, r.level);
      while (static_cast<int>(stack.size()) > level) stack.pop_back();
      QString cap = Q(r.caption);
      if (r.kind == Item_Popup) {
        QMenu* m = stack.empty() ? bar->addMenu(cap) : stack.back()->addMenu(cap);
        m->setEnabled(r.enabled);
        m->menuAction()->setStatusTip(Q(r.status_text));
        stack.push_back(m);
        continue;
      }
      if (r.kind == Item_Separator) {
        if (!stack.empty()) stack.back()->addSeparator();
        continue;
      }
      QAction* a = stack.empty() ? bar->addAction(cap) : stack.back()->addAction(cap);
      a->setEnabled(r.enabled);
      a->setCheckable(r.checked);
      a->setChecked(r.checked);
      a->setStatusTip(Q(r.status_text));
      a->setProperty("kit_id", r.id);
      int id = r.id;
      QObject::connect(a, &QAction::triggered, [win, id, a](bool) {
        a->setChecked(WMenuGetState(id, Menu_Checked) == 1);   // the model decides
        Win_Message m;
        m.win = win;
        m.value1 = id;
        Post_Message(Msg_Menu_Select, m);
      });
    }
    // tool bars: those at the left or right one per position, those at the top and bottom
    // in the rows of their area
    for (Bar_Rows& l : w->bar_rows)   // the rows go with the breaks between them
      for (std::size_t r = 1; r < l.rows.size(); ++r) w->removeToolBarBreak(l.rows[r]);
    for (QToolBar* tb : w->findChildren<QToolBar*>()) delete tb;
    for (QObject* o : w->bar_actions) delete o;
    w->bar_actions.clear();
    w->bar_rows.clear();
    for (const Toolbar_Bar& bar : Toolbar_Bars(win)) {
      const int pos = bar.position;
      Qt::ToolBarArea area = pos == 2 ? Qt::LeftToolBarArea : pos == 3 ? Qt::RightToolBarArea
                             : pos == 4 ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
      const bool rows = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
      QToolBar* tb = rows ? nullptr : new QToolBar(w);
      if (tb) w->addToolBar(area, tb);
      Bar_Rows* l = nullptr;
      if (rows) {
        for (Bar_Rows& b : w->bar_rows)
          if (b.area == area) l = &b;
        if (!l) {
          w->bar_rows.push_back({.area = area});
          l = &w->bar_rows.back();
        }
      }
      auto add = [&](QAction* a) {
        w->bar_actions.push_back(a);
        if (tb) tb->addAction(a);
        else l->items.push_back(a);
      };
      auto separator = [&] {
        auto* s = new QAction(w);
        s->setSeparator(true);
        add(s);
      };
      if (l && !l->items.empty()) separator();   // another bar in the same rows
      for (const Toolbar_Button& b : bar.buttons) {
        if (b.id == 0) {
          separator();
          continue;
        }
        auto* a = new QAction(Toolbar_Caption(b), w);
        add(a);
        a->setToolTip(Q(b.tip.empty() ? Menu_Status_Text(b.id) : b.tip));
        a->setProperty("kit_id", b.id);
        // neither a tip nor a menu item tells what it does: it shows its picture's name
        a->setProperty("kit_untold", Q(b.tip).trimmed().isEmpty() && Q(Menu_Caption(b.id)).trimmed().isEmpty());
        a->setEnabled(!Command_Greyed(b.id));
        int id = b.id;
        QObject::connect(a, &QAction::triggered, [win, id](bool) {
          Win_Message m;
          m.win = win;
          m.value1 = id;
          Post_Message(Msg_Menu_Select, m);
        });
      }
    }
    // The widths of the buttons in a bar, measured in one bar that holds them all, then the
    // rows for the window's width.
    for (Bar_Rows& l : w->bar_rows) {
      QToolBar measure;
      measure.setMovable(false);
      measure.setFont(w->font());
      for (QAction* a : l.items) measure.addAction(a);
      int sum = 0;
      for (QAction* a : l.items) {
        QWidget* b = measure.widgetForAction(a);
        l.widths.push_back(b ? b->sizeHint().width() : 0);
        sum += l.widths.back();
      }
      l.spacing = measure.style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, &measure);
      const int gaps = l.items.empty() ? 0 : static_cast<int>(l.items.size()) - 1;
      l.overhead = std::max(0, measure.sizeHint().width() - sum - l.spacing * gaps);
      l.height = measure.sizeHint().height();
      for (QAction* a : l.items) measure.removeAction(a);
    }
    // A tool-bar window is as wide as its buttons need in one row (within the screen); on a
    // narrower screen they stand in rows, laid out for the width it has then.
    const Window_Info i = Window_Query(win);
    w->rows_as_needed = i.pane_of < 0 && i.height < 32;
    if (w->rows_as_needed && w->canvas) {
      const int need = w->Bar_Rows_Natural_Width();
      w->setProperty("kit_wanted", QSize(std::max(need, i.width), i.height));
      if (need > w->width() && !Sized_By_User(w)) w->resize(std::min(need, Largest_Size(false, w).width()), w->height());
    }
    w->Lay_Out_Bar_Rows();
    if (w->rows_as_needed && w->canvas) Keep_On_Screen(w);
    if (w->property("kit_fits").toBool()) Fit_Later(w, false);
    // the windows on the screen keep clear of the main window's menu and tool bars as they
    // are now, once they are laid out
    if (win == 0) QTimer::singleShot(0, w, [this] { Keep_All_Clear_Of_Main_Menu(); });
  }
  // The main window moved, was framed or changed its size: once it is laid out, the windows
  // and boxes the program gave no place that its menu and tool bars now cover stand clear of
  // them again (a box the kit placed before the window manager had framed and placed the main
  // window, or before its tool bars took their rows for its last width, would stand over them).
  QRect strip_seen;
  bool strip_due = false;
  void Main_Window_Moved() {
    auto it = windows.find(0);
    if (strip_due || it == windows.end()) return;
    strip_due = true;
    QTimer::singleShot(0, it->second.get(), [this] {
      strip_due = false;
      auto root = windows.find(0);
      if (root == windows.end() || !root->second->isVisible()) return;
      if (root->second->layout()) root->second->layout()->activate();
      const QRect strip = Main_Menu_Strip();
      if (strip == strip_seen) return;
      strip_seen = strip;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top != root->second.get() && !top->property("kit_placed").toBool() &&
            top->property("kit_watched").toBool() && top->frameGeometry().intersects(strip))
          Keep_Clear_Of_Main_Menu(top);
    });
  }
  // Every window and box on the screen but the main window, which the program gave no place,
  // clear of the main window's menu and tool bars.
  void Keep_All_Clear_Of_Main_Menu() {
    auto root = windows.find(0);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || (root != windows.end() && top == root->second.get()) ||
          top->property("kit_placed").toBool() || !top->property("kit_watched").toBool())
        continue;
      Keep_Clear_Of_Main_Menu(top);
    }
  }
  // What a tool-bar button shows: its tip, else the caption of the menu item it sends (the
  // '&' marks and the accelerator after a tab left out), else its picture's name; never
  // the command's number.
  static QString Toolbar_Caption(const Toolbar_Button& b) {
    QString t = Q(b.tip).trimmed();
    if (t.isEmpty()) {
      t = Q(Menu_Caption(b.id));
      if (int tab = t.indexOf('\t'); tab >= 0) t.truncate(tab);
      t.remove('&');
      t = t.trimmed();
      if (t.endsWith("...")) t.chop(3);
    }
    if (t.isEmpty()) t = Q(b.icon).trimmed();
    if (t.isEmpty()) t = "Command";
    return t;
  }
  void Cursor_Changed(int win) override {
    if (!Window_Query(win).open) return;
    Main_Window* w = Window_Widget(win);
    if (!w) return;
    const int shape = Cursor_Shape_Of(win);
    const Qt::CursorShape q = shape == Cursor_Wait ? Qt::WaitCursor : shape == Cursor_Cross ? Qt::CrossCursor : Qt::ArrowCursor;
    w->setCursor(QCursor(q));
    if (w->canvas) w->canvas->setCursor(QCursor(q));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void Status_Changed(int win, int part) override {
    if (!Window_Query(win).open) return;
    Main_Window* w = Window_Widget(win);
    int n = Status_Bar_Count(win);
    if (part == 0 && w->property("kit_fits").toBool()) Fit_Later(w, false);   // the bar's room
    if (part == 0 || !w->status_row || static_cast<int>(w->status.size()) != n) {
      // New parts, each with a sunken frame for style 1, in a row that gives each its share
      if (!w->status_row) {
        w->status_row = new Status_Row;
        w->statusBar()->addWidget(w->status_row, 1);
      }
      for (QLabel* l : w->status) delete l;
      w->status.clear();
      const std::vector<int> style = Status_Bar_Styles(win);
      for (int i = 0; i < n; ++i) {
        QLabel* l = new QLabel(w->status_row);
        if (i < static_cast<int>(style.size()) && style[i] == 1) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->show();
        w->status.push_back(l);
      }
      w->status_row->parts = w->status;
      w->status_row->shares = Status_Bar_Fractions(win);
      w->status_row->updateGeometry();
    }
    w->status_row->texts.clear();
    for (int i = 0; i < static_cast<int>(w->status.size()); ++i) w->status_row->texts.push_back(Q(Status_Bar_Text(win, i + 1)));
    w->status_row->Lay_Out();
  }
  void Editor_Changed(int win) override {
    if (!Window_Query(win).open) return;
    Main_Window* w = Window_Widget(win);
    if (!Editor_Exists(win)) return;
    if (!w->editor) {
      w->editor = new QPlainTextEdit;
      w->editor->setFont(Fixed_Font(QFont()));
      w->editor->setLineWrapMode(QPlainTextEdit::NoWrap);
      QPlainTextEdit* ed = w->editor;
      QObject::connect(ed, &QPlainTextEdit::textChanged, [win, ed]() {
        if (ed->property("syncing").toBool()) return;
        User_Set_Editor(win, S(ed->toPlainText()));
      });
      Children_Out_Of(w);
      w->setCentralWidget(w->editor);   // deletes the canvas
      w->canvas = nullptr;
    }
    w->editor->setReadOnly(Editor_Flags(win) & Edit_Read_Only);
    QString text = Q(Editor_Text(win)).replace("\r\n", "\n");
    w->editor->setProperty("syncing", true);
    if (w->editor->toPlainText() != text) w->editor->setPlainText(text);
    w->editor->setProperty("syncing", false);
    w->editor->verticalScrollBar()->setValue(w->editor->verticalScrollBar()->maximum());
  }
  void Graphics_Changed(int target) override {
    if (target < 0) return;
    if (auto p = panes.find(target); p != panes.end()) {
      if (p->second) p->second->update();
      return;
    }
    auto it = windows.find(target);
    if (it == windows.end()) return;
    if (!it->second->canvas && dynamic_cast<QMdiArea*>(it->second->centralWidget()))
      if (const Display_List* dl = Target_Display_List(Target_Window, target); dl && (!dl->items.empty() || dl->base))
        Children_Out_Of(it->second.get());   // the root draws: its client area is its picture
    if (it->second->canvas) it->second->canvas->update();
  }
  void Timer_Changed(int id) override {
    if (g_scripted) return;   // ticks come from the script
    int interval = 0;
    if (!Timer_Running(id, &interval)) {
      timers.erase(id);
      return;
    }
    auto& t = timers[id];
    if (!t) {
      t = std::make_unique<QTimer>();
      QObject::connect(t.get(), &QTimer::timeout, [id]() {
        Win_Message m;
        m.value1 = id;
        Post_Message(Msg_Timer, m);
      });
    }
    t->start(interval);
  }

  // -------------------------------------------------------------- dialogs
  QWidget* Build_Field(Dialog_Window* dw, int dialog, const Control_Row& r) {
    int id = r.id;
    QWidget* w = nullptr;
    switch (r.kind) {
      case Ctl_Label: {
        auto* l = new Wrapping_Label(Q(r.caption));
        l->setProperty("kit_caption", Q(r.caption));   // what it says until the program changes it
        w = l;
        break;
      }
      case Ctl_Group_Box: {
        auto* l = new QLabel("<b>" + Q(r.caption).toHtmlEscaped() + "</b>");
        w = l;
        break;
      }
      case Ctl_Edit: case Ctl_Integer_Edit: case Ctl_Real_Edit: case Ctl_Real_Spinner: {
        auto* e = new Text_Field;
        if (r.rows > 0 && r.kind == Ctl_Edit) e->setMaxLength(r.rows);
        // a text field for a long text (a title, a path) is wide enough for a good part of it
        if (r.kind == Ctl_Edit && r.rows >= 20) e->Want_Characters(std::min(r.rows, 40));
        QObject::connect(e, &QLineEdit::textEdited, [dialog, id](const QString& t) {
          User_Set_Field(dialog, id, S(t));
        });
        if (r.kind != Ctl_Edit) e->installEventFilter(new Select_Number_On_Click(e));
        w = e;
        break;
      }
      case Ctl_Multi_Edit: {
        auto* e = new QPlainTextEdit;
        if (r.flags & Ctl_Read_Only) {
          // the listing of a result: its columns in a fixed-width font, its lines unbroken
          e->setFont(Fixed_Font(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
          e->setLineWrapMode(QPlainTextEdit::NoWrap);
        }
        QObject::connect(e, &QPlainTextEdit::textChanged, [dw, dialog, id, e]() {
          if (!dw->syncing) User_Set_Field(dialog, id, S(e->toPlainText()));
        });
        w = e;
        break;
      }
      case Ctl_Integer_Spinner: {
        auto* s = new QSpinBox;
        s->setRange(r.lo < r.hi ? static_cast<int>(r.lo) : -1000000000,
                    r.lo < r.hi ? static_cast<int>(r.hi) : 1000000000);
        QObject::connect(s, &QSpinBox::valueChanged, [dw, dialog, id](int v) {
          if (!dw->syncing) User_Choose(dialog, id, v);
        });
        s->installEventFilter(new Select_Number_On_Click(s));
        w = s;
        break;
      }
      case Ctl_Check_Box: {
        auto* c = new QCheckBox(Q(r.caption));
        QObject::connect(c, &QCheckBox::clicked, [dialog, id](bool on) { User_Choose(dialog, id, on ? 1 : 0); });
        w = c;
        break;
      }
      case Ctl_Radio: {
        auto* b = new QRadioButton(Q(r.caption));
        auto*& g = dw->groups[r.group];
        if (!g) g = new QButtonGroup(dw);
        g->addButton(b);
        QObject::connect(b, &QRadioButton::clicked, [dialog, id](bool) { User_Choose(dialog, id, 1); });
        w = b;
        break;
      }
      case Ctl_Push_Button: {
        auto* b = new QPushButton(Q(r.caption));
        b->setAutoDefault(false);
        if (r.flags & Ctl_Default) b->setDefault(true);
        QObject::connect(b, &QPushButton::clicked, [dialog, id](bool) {
          Win_Message m;
          m.win = dialog;
          m.value1 = id;
          Post_Message(Msg_Push_Button, m);
        });
        w = b;
        break;
      }
      case Ctl_Menu: {
        auto* c = new QComboBox;
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);   // as wide as its items, also those put later
        QObject::connect(c, &QComboBox::activated, [dialog, id](int i) { User_Choose(dialog, id, i + 1); });
        w = c;
        break;
      }
      case Ctl_List: {
        auto* l = new QListWidget;
        QObject::connect(l, &QListWidget::currentRowChanged, [dw, dialog, id](int i) {
          if (!dw->syncing) User_Choose(dialog, id, i + 1);
        });
        w = l;
        break;
      }
      case Ctl_Trackbar: {
        auto* s = new QSlider(Qt::Horizontal);
        QObject::connect(s, &QSlider::valueChanged, [dw, dialog, id](int v) {
          if (!dw->syncing) User_Choose(dialog, id, v);
        });
        w = s;
        break;
      }
      case Ctl_Progress_Bar: w = new QProgressBar; break;
      case Ctl_Grid: {
        auto* t = new Grid_Table;
        QObject::connect(t, &QTableWidget::cellChanged, [dw, dialog, id, t](int row, int col) {
          if (dw->syncing) return;
          QTableWidgetItem* it = t->item(row, col);
          if (!it) return;
          bool check = it->data(Qt::CheckStateRole).isValid();
          User_Set_Cell(dialog, id, col + 1, row + 1,
                        check ? (it->checkState() == Qt::Checked ? "1" : "0") : S(it->text()));
          // What the user typed shows whole: a column narrower than it (its heading's width, in
          // a row that was empty) grows, and the grid with it.
          if (!check && !Cell_Text_Whole(t, it)) {
            t->resizeColumnToContents(col);
            t->updateGeometry();
          }
        });
        QObject::connect(t, &QTableWidget::currentCellChanged, [dw, dialog, id](int row, int col, int, int) {
          if (dw->syncing || row < 0 || col < 0) return;
          User_Enter_Cell(dialog, id, col + 1, row + 1);
        });
        w = t;
        break;
      }
      case Ctl_Tab: {
        auto* t = new Tab_Pages;
        std::vector<int> pages = r.pages;
        for (int p : pages) {
          Dialog_Window* pd = Dialog_Widget(p);
          pd->setWindowFlags(Qt::Widget);
          t->addTab(pd, Q(Dialog_Title(p)));
        }
        QObject::connect(t, &QTabWidget::currentChanged, [dw, dialog, id, pages](int i) {
          if (!dw->syncing && i >= 0 && i < static_cast<int>(pages.size())) User_Choose(dialog, id, pages[i]);
        });
        w = t;
        break;
      }
      case Ctl_Tree_View: {
        auto* t = new QTreeWidget;
        t->setHeaderHidden(true);
        QObject::connect(t, &QTreeWidget::currentItemChanged, [dw, dialog, id](QTreeWidgetItem* it, QTreeWidgetItem*) {
          if (!dw->syncing && it) User_Select_Tree_Item(dialog, id, it->data(0, Qt::UserRole).toInt());
        });
        w = t;
        break;
      }
      case Ctl_Picture: w = new Picture_Area(dialog, id); break;
    }
    w->setObjectName(QString("f%1").arg(id));
    w->setProperty("kit_dialog", dialog);
    w->setProperty("kit_field", id);
    // The program reaches a field by its id, which is the first row of that id (a label
    // without an id of its own, or one that shares another's, shows its resource's text).
    dw->widgets.emplace(id, w);
    dw->rows.push_back(w);
    return w;
  }

  Dialog_Window* Dialog_Widget(int id) {
    auto it = dialogs.find(id);
    if (it != dialogs.end() && it->second) return it->second.data();
    Dialog_Window* d = new Dialog_Window(id);
    dialogs[id] = d;
    const Dialog_Resource* res = Find_Dialog_Resource(id);
    // The rows are laid out in their order, in lines: a label starts a line and the fields,
    // buttons and value labels after it stand beside it (a button followed by the label that
    // tells what it does makes a line too, unless a field follows the label: the label then
    // names the field); a check box or radio button followed by a one-line field starts the
    // field's line; other check boxes, radio buttons, group boxes and large fields (grids,
    // lists, text areas, tabs, trees, pictures) have a line each. OK (1),
    // Cancel (2) and the buttons after the last other field go to the bottom, at most six a
    // line.
    // A control flagged to stand in the line before it joins it (Ctl_In_Line), or starts the
    // line's next column (Ctl_Next_Column): the lines' labels stand in the first column, the
    // rest of each line in the second, and what a flagged control starts in the columns after
    // it, each as wide as the widest of the lines above and below.
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    bool beside_view = false;   // the fields stand in a panel beside a view
    std::vector<QWidget*> line, bottom;
    std::vector<std::size_t> next_columns;   // where in the line a column starts
    bool joined = false;                      // a flagged control joined the line: it is not broken
    int row = 0, columns = 2;
    auto flush = [&]() {
      if (line.empty()) return;
      std::size_t first = 0;
      if ((qobject_cast<QLabel*>(line[0]) || qobject_cast<QCheckBox*>(line[0]) || qobject_cast<QRadioButton*>(line[0])) && line.size() > 1) {
        grid->addWidget(line[0], row, 0);
        first = 1;
        if (auto* label = dynamic_cast<Wrapping_Label*>(line[0]); label && beside_view) label->setWordWrap(true);
      }
      std::vector<std::size_t> starts = {first};
      for (std::size_t m : next_columns)
        if (m > starts.back() && m < line.size()) starts.push_back(m);
      const bool buttons_only = first == 0 && starts.size() == 1 && line.size() > 1 &&
                                std::all_of(line.begin(), line.end(), [](QWidget* w) { return qobject_cast<QPushButton*>(w); });
      if (buttons_only) {
        auto* box = new Button_Line;
        for (QWidget* w : line) box->addWidget(w);
        grid->addLayout(box, row, 0, 1, -1);
        ++row;
        line.clear();
        next_columns.clear();
        joined = false;
        return;
      }
      for (std::size_t s = 0; s < starts.size(); ++s) {
        auto* box = new QHBoxLayout;
        const bool last = s + 1 == starts.size();
        for (std::size_t k = starts[s]; k < (last ? line.size() : starts[s + 1]); ++k) box->addWidget(line[k]);
        box->addStretch(1);
        // the last part of a line takes the columns to the dialog's right
        const int column = s == 0 ? (first == 1 ? 1 : 0) : static_cast<int>(1 + s);
        grid->addLayout(box, row, column, 1, last ? -1 : (s == 0 && first == 0 ? 2 : 1));
      }
      columns = std::max(columns, static_cast<int>(1 + starts.size()));
      ++row;
      line.clear();
      next_columns.clear();
      joined = false;
    };
    // A field that shows more the more room it has (a text area, a list, a tree, tab pages)
    // takes the free height of its dialog, shared with the others of its kind.
    bool grows = false;
    auto whole_line = [&](QWidget* w) {
      flush();
      const bool tall = qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QListWidget*>(w) ||
                        qobject_cast<QTreeWidget*>(w) || qobject_cast<QTabWidget*>(w);
      if (tall) {
        grid->setRowStretch(row, 1);
        grows = true;
      }
      // a grid as wide as its columns, at the left (not a band of empty cells across)
      if (qobject_cast<QTableWidget*>(w)) grid->addWidget(w, row++, 0, 1, -1, Qt::AlignLeft);
      else grid->addWidget(w, row++, 0, 1, -1);
    };
    // A drawing area that the dialog starts with is its main view: it takes the room of the
    // dialog, the other fields stand in a panel at its right.
    QWidget* view = nullptr;
    if (res && res->rows.size() > 1 && res->rows.front().kind == Ctl_Picture && (res->rows.front().flags & Ctl_Drawing))
      view = Build_Field(d, id, res->rows.front());
    // A read-only text area in a group of its own after the form (the results of a
    // calculator) stands at the form's right with its caption, and takes the room.
    std::size_t pane_at = 0;
    QWidget *pane = nullptr, *pane_caption = nullptr;
    beside_view = view != nullptr;
    if (res && !view) {
      const auto& rows = res->rows;
      std::size_t last = rows.size();
      while (last > 0 && rows[last - 1].kind == Ctl_Push_Button) --last;
      int groups = 0;
      for (std::size_t i = 0; i + 2 < last; ++i) groups += rows[i].kind == Ctl_Group_Box;
      if (last >= 3 && groups > 0 && rows[last - 1].kind == Ctl_Multi_Edit && (rows[last - 1].flags & Ctl_Read_Only) &&
          rows[last - 2].kind == Ctl_Group_Box)
        pane_at = last - 1;
      beside_view = pane_at > 0;
    }
    if (res) {
      const auto& rows = res->rows;
      std::size_t last_field = 0;
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind != Ctl_Push_Button) last_field = i + 1;
      bool only_buttons = false;   // the line so far holds push buttons only
      // A field a label or a check box before it names: a one-line text, a number or a menu.
      auto named_next = [&](std::size_t i) {
        if (i + 1 >= rows.size()) return false;
        switch (rows[i + 1].kind) {
          case Ctl_Edit: case Ctl_Integer_Edit: case Ctl_Real_Edit: case Ctl_Integer_Spinner:
          case Ctl_Real_Spinner: case Ctl_Menu: return true;
          default: return false;
        }
      };
      // A caption label after a push button that names no field tells what the button does.
      auto tells_button = [&](std::size_t i) {
        return i + 1 < rows.size() && rows[i + 1].kind == Ctl_Label && !rows[i + 1].caption.empty() &&
               !named_next(i + 1);
      };
      for (std::size_t i = view ? 1 : 0; i < rows.size(); ++i) {
        const Control_Row& r = rows[i];
        QWidget* w = Build_Field(d, id, r);
        if (pane_at > 0 && (i == pane_at - 1 || i == pane_at)) {
          (i == pane_at ? pane : pane_caption) = w;
          continue;
        }
        if ((r.flags & (Ctl_In_Line | Ctl_Next_Column)) && !line.empty() &&
            !(r.kind == Ctl_Push_Button && (r.id == 1 || r.id == 2 || i >= last_field))) {
          if (r.flags & Ctl_Next_Column) next_columns.push_back(line.size());
          if (r.kind != Ctl_Push_Button) only_buttons = false;
          joined = true;
          line.push_back(w);
          continue;
        }
        switch (r.kind) {
          case Ctl_Push_Button:
            if (r.id == 1 || r.id == 2 || i >= last_field) {
              bottom.push_back(w);
              continue;
            }
            // a button with the label that tells what it does starts a line of its own,
            // unless the line so far holds buttons only
            if (!line.empty() && !only_buttons && tells_button(i)) flush();
            if (line.empty()) only_buttons = true;
            if (line.size() >= 6 && next_columns.empty() && !joined) {
              flush();
              only_buttons = true;
            }
            line.push_back(w);
            break;
          case Ctl_Label:
            if (!r.caption.empty() && !line.empty() && only_buttons && !named_next(i)) {
              line.push_back(w);   // what the buttons before it do
              flush();
            } else if (!r.caption.empty()) {
              flush();
              line.push_back(w);
              only_buttons = false;
            } else {
              if (line.size() >= 6 && !joined) flush();
              if (line.empty()) only_buttons = false;
              line.push_back(w);
            }
            break;
          case Ctl_Edit: case Ctl_Integer_Edit: case Ctl_Real_Edit: case Ctl_Integer_Spinner:
          case Ctl_Real_Spinner: case Ctl_Menu: case Ctl_Trackbar: case Ctl_Progress_Bar:
            if (line.size() >= 6 && !joined) flush();
            if (line.empty()) only_buttons = false;
            if (only_buttons) only_buttons = false;
            line.push_back(w);
            break;
          case Ctl_Check_Box: case Ctl_Radio:
            if (named_next(i) && !r.caption.empty()) {   // it names the field after it
              flush();
              line.push_back(w);
              only_buttons = false;
            } else {
              whole_line(w);
            }
            break;
          default:
            whole_line(w);
            break;
        }
      }
      flush();
      // the columns of the flagged lines keep their widths, the last takes the room
      if (columns > 2) {
        grid->setColumnStretch(1, 0);
        grid->setColumnStretch(columns - 1, 1);
      }
    }
    auto* buttons = new QGridLayout;
    for (std::size_t k = 0; k < bottom.size(); ++k) {
      const int per_line = 6;
      const int n = static_cast<int>(bottom.size());
      const int line_no = static_cast<int>(k) / per_line;
      const int in_line = std::min(per_line, n - line_no * per_line);
      // right-aligned: the last line's buttons take the last columns
      buttons->addWidget(bottom[k], line_no, per_line - in_line + static_cast<int>(k) % per_line + 1);
    }
    if (!bottom.empty()) buttons->setColumnStretch(0, 1);
    auto* v = new QVBoxLayout(d);
    if (view || pane) {
      // The main view takes the room; the other fields stand in a panel beside it that
      // scrolls by itself when it is taller than the window.
      auto* side = new QHBoxLayout;
      auto* form = new QWidget;
      auto* form_lines = new QVBoxLayout(form);
      form_lines->setContentsMargins(0, 0, 0, 0);
      form_lines->addLayout(grid, grows ? 1 : 0);
      if (!grows) form_lines->addStretch(1);
      auto* panel = new Field_Scroll;
      panel->side_panel = true;
      panel->setWidget(form);
      // as wide as its fields when the window has the room, narrower in a small window, where
      // the view keeps the larger part
      panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
      d->side_panel = panel;
      if (view) side->addWidget(view, 1);
      side->addWidget(panel, 0);
      if (pane) {
        auto* results = new QVBoxLayout;
        results->addWidget(pane_caption);
        results->addWidget(pane, 1);
        side->addLayout(results, 1);
      }
      v->addLayout(side, 1);
      grows = true;
    } else if (Dialog_Owner(id) != 0) {
      // A tab page: its dialog scrolls as a whole.
      v->setContentsMargins(4, 4, 4, 4);
      v->addLayout(grid);
      if (!grows) v->addStretch(1);
    } else {
      auto* body = new QWidget;
      auto* inner = new QVBoxLayout(body);
      inner->addLayout(grid, grows ? 1 : 0);
      if (!grows) inner->addStretch(1);
      auto* scroll = new Field_Scroll;
      scroll->setWidget(body);
      v->addWidget(scroll, 1);
    }
    v->addLayout(buttons);
    d->grows = grows;
    d->setWindowTitle(Q(Dialog_Title(id)));
    Sync_Dialog(id, 0);
    return d;
  }

  void Sync_Field(Dialog_Window* d, int dialog, int field) {
    auto it = d->widgets.find(field);
    if (it == d->widgets.end()) return;
    Field_View v;
    if (!Field_Query(dialog, field, v)) return;
    QWidget* w = it->second;
    {
      int fg = -1, bg = -1;
      Field_Colours(dialog, field, fg, bg);
      auto css = [](int c) {
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).name();
      };
      QString sheet;
      if (fg >= 0) sheet += "color: " + css(fg) + ";";
      if (bg >= 0) sheet += "background-color: " + css(bg) + ";";
      if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
    }
    w->setEnabled(v.state == Field_Enabled || v.state == Field_Read_Only);
    if (!dynamic_cast<Picture_Area*>(w)) w->setVisible(v.state != Field_Hidden);   // a picture: below
    if (auto* e = dynamic_cast<QLineEdit*>(w)) {
      e->setReadOnly(v.state == Field_Read_Only);
      if (e->text() != Q(v.text)) {
        e->setText(Q(v.text));
        // as wide as the text needs, up to the widest field a dialog gives; a longer text is
        // read from its start
        const int need = Text_Room_Needed(e, e->text());
        if (need > Widest_Field()) e->setCursorPosition(0);
        if (auto* field = dynamic_cast<Text_Field*>(e); field && field->Put(e->text()) && d->isVisible())
          Grow_Later(d);   // the dialog shown already makes room for it
      }
    } else if (auto* pe = dynamic_cast<QPlainTextEdit*>(w)) {
      pe->setReadOnly(v.state == Field_Read_Only);
      QString t = Q(v.text).replace("\r\n", "\n");
      if (pe->toPlainText() != t) pe->setPlainText(t);
    } else if (auto* sp = dynamic_cast<QSpinBox*>(w)) {
      // the range the program gives at run time, as the resource's
      if (v.ranged && (sp->minimum() != static_cast<int>(v.lo) || sp->maximum() != static_cast<int>(v.hi)))
        sp->setRange(static_cast<int>(v.lo), static_cast<int>(v.hi));
      int n = 0;
      if (Parse_Integer(v.text, n)) sp->setValue(n);
    } else if (auto* c = dynamic_cast<QCheckBox*>(w)) {
      c->setChecked(v.value != 0);
      c->setText(Q(v.text));
    } else if (auto* rb = dynamic_cast<QRadioButton*>(w)) {
      rb->setChecked(v.value != 0);
    } else if (auto* cb = dynamic_cast<QComboBox*>(w)) {
      cb->clear();
      for (auto& s : v.items) cb->addItem(Q(s));
      cb->setCurrentIndex(v.value - 1);
    } else if (auto* lw = dynamic_cast<QListWidget*>(w)) {
      lw->clear();
      for (auto& s : v.items) lw->addItem(Q(s));
      lw->setCurrentRow(v.value - 1);
    } else if (auto* sl = dynamic_cast<QSlider*>(w)) {
      if (v.ranged) sl->setRange(static_cast<int>(v.lo), static_cast<int>(v.hi));
      sl->setValue(v.value);
    } else if (auto* pb = dynamic_cast<QProgressBar*>(w)) {
      if (v.ranged) pb->setRange(static_cast<int>(v.lo), static_cast<int>(v.hi));
      pb->setValue(v.value);
    } else if (auto* tw = dynamic_cast<QTabWidget*>(w)) {
      // A disabled page has its tab greyed (and its fields with it); the page shown is the
      // model's, set after the states, since Qt turns away from a page it disables.
      const Dialog_Resource* res = Find_Dialog_Resource(dialog);
      if (res)
        for (auto& r : res->rows)
          if (r.id == field) {
            for (std::size_t i = 0; i < r.pages.size() && static_cast<int>(i) < tw->count(); ++i) {
              QSignalBlocker quiet(tw->tabBar());
              tw->setTabEnabled(static_cast<int>(i), Tab_Page_State(dialog, field, r.pages[i]) != 0);
              if (tw->tabText(static_cast<int>(i)) != Q(Dialog_Title(r.pages[i]))) {
                tw->setTabText(static_cast<int>(i), Q(Dialog_Title(r.pages[i])));
                tw->updateGeometry();
                if (d->isVisible()) Grow_Later(d);   // the dialog shown already makes room for it
              }
            }
            for (std::size_t i = 0; i < r.pages.size(); ++i)
              if (r.pages[i] == v.value) tw->setCurrentIndex(static_cast<int>(i));
            // A tab disabled above while its bar was quiet moves the bar to another tab
            // without the page following it: the page shown is the bar's.
            if (auto* stack = tw->findChild<QStackedWidget*>("qt_tabwidget_stackedwidget", Qt::FindDirectChildrenOnly);
                stack && stack->currentIndex() != tw->currentIndex())
              stack->setCurrentIndex(tw->currentIndex());
          }
    } else if (auto* t = dynamic_cast<QTableWidget*>(w)) {
      const std::vector<Grid_Column> cols = Grid_Columns_Of(dialog, field);
      int rows = Grid_Row_Count(dialog, field);
      t->setColumnCount(static_cast<int>(cols.size()));
      t->setRowCount(rows);
      QStringList heads;
      for (auto& c : cols) heads << Q(c.caption);
      std::vector<std::string> row_labels, column_labels;
      if (Grid_Labels(dialog, field, row_labels, column_labels)) {
        heads.clear();
        for (auto& c : column_labels) heads << Q(c);
        QStringList rl;
        for (int r = 0; r < rows; ++r)
          rl << (r < static_cast<int>(row_labels.size()) && !row_labels[r].empty()
                     ? Q(row_labels[r]) : QString::number(r + 1));
        t->setVerticalHeaderLabels(rl);
      }
      t->setHorizontalHeaderLabels(heads);
      for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= static_cast<int>(cols.size()); ++c) {
          std::string text;
          int value = 0;
          Grid_Cell_Query(dialog, field, c, r, text, value);
          auto* item = t->item(r - 1, c - 1);
          if (!item) {
            item = new QTableWidgetItem;
            t->setItem(r - 1, c - 1, item);
          }
          int state = Field_Enabled, fg = -1, bg = -1;
          Grid_Cell_Look(dialog, field, c, r, state, fg, bg);
          Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
          if (state == Field_Disabled) fl = Qt::NoItemFlags;
          else if (state == Field_Enabled) fl |= (cols[c - 1].kind == Col_Check_Box ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
          item->setFlags(fl);
          auto colour = [](int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); };
          item->setForeground(fg >= 0 ? QBrush(colour(fg)) : QBrush());
          item->setBackground(bg >= 0 ? QBrush(colour(bg)) : QBrush());
          if (cols[c - 1].kind == Col_Check_Box) {
            item->setCheckState(value ? Qt::Checked : Qt::Unchecked);
            continue;
          }
          // a column the program made another kind shows no box of the one before
          if (item->data(Qt::CheckStateRole).isValid()) item->setData(Qt::CheckStateRole, QVariant());
          if (cols[c - 1].kind == Col_Colour) {
            item->setBackground(QBrush(colour(value)));
            item->setText(QString());
          } else {
            item->setText(Q(text));
          }
        }
      // Each column as wide as its widest cell or heading, so no cell is cut, and the grid as
      // large as its cells.
      if (auto* g = dynamic_cast<Grid_Table*>(t)) g->Fit_To_Cells(cols, d->window()->isVisible() || showing_ == Top_Dialog_Of(dialog));
    } else if (auto* tree = dynamic_cast<QTreeWidget*>(w)) {
      tree->clear();
      std::map<int, QTreeWidgetItem*> made;
      for (const Tree_Node& n : Tree_Items(dialog, field)) {
        auto p = made.find(n.parent);
        QTreeWidgetItem* it = p != made.end() ? new QTreeWidgetItem(p->second) : new QTreeWidgetItem(tree);
        it->setText(0, Q(n.text));
        it->setData(0, Qt::UserRole, n.id);
        made[n.id] = it;
        if (n.id == v.value) tree->setCurrentItem(it);
      }
      tree->expandAll();
    } else if (auto* l = dynamic_cast<QLabel*>(w)) {
      Field_View fv = v;
      if (fv.kind == Ctl_Label) l->setText(Q(fv.text));
      else if (fv.kind == Ctl_Group_Box) {
        l->setText("<b>" + Q(fv.text).toHtmlEscaped() + "</b>");
        // a frame without a caption takes no line of its own
        if (Q(fv.text).trimmed().isEmpty()) l->setVisible(false);
      }
    } else if (auto* b = dynamic_cast<QPushButton*>(w)) {
      b->setText(Q(v.text));
    }
    if (auto* pa = dynamic_cast<Picture_Area*>(w)) {
      // shown once the program draws into it; a logo the suite has no picture of takes no room
      const bool drawn = v.state != Field_Hidden && (Is_Drawing_Area(dialog, field) || Drawing_Row(dialog, field));
      const bool file = !drawn && v.state != Field_Hidden && Is_Picture_File(dialog, field);
      // a picture file, even another one of the same control, may have another size
      if (pa->isHidden() == (drawn || file) || pa->Shows_File() != file || file) {
        pa->Show_As_File(file);
        pa->setVisible(drawn || file);
        if (drawn) {
          Let_Grow(pa);
          d->grows = true;
          // a window fitted to its form while the area was not drawn into gets the size its
          // program gave it back
          if (auto* m = dynamic_cast<Main_Window*>(pa->window()); m && m->property("kit_fits").toBool()) {
            m->setProperty("kit_fits", false);
            const Window_Info wi = Window_Query(m->win_);
            if (!Sized_By_User(m)) m->resize(QSize(wi.width, wi.height).boundedTo(Largest_Size(false, m)));
            Keep_On_Screen(m);
          }
        }
        // laid out at once, so that the program measures the area it is given
        if (QWidget* top = pa->window(); top->layout()) top->layout()->activate();
        if (d->layout()) d->layout()->activate();
        if (file && d->isVisible()) Grow_Later(d);   // the dialog shown already makes room for it
      }
      pa->update();
    }
  }
  // A drawing area shown in a dialog's lines takes the free height of the dialog.
  static void Let_Grow(QWidget* w) {
    QWidget* holder = w->parentWidget();
    if (!holder || !holder->layout()) return;
    for (QGridLayout* g : holder->findChildren<QGridLayout*>()) {
      const int at = g->indexOf(w);
      if (at < 0) continue;
      int row = 0, column = 0, rows = 0, columns = 0;
      g->getItemPosition(at, &row, &column, &rows, &columns);
      g->setRowStretch(row, 1);
      // the lines take the room the stretch below them took
      QList<QBoxLayout*> boxes = holder->findChildren<QBoxLayout*>();
      if (auto* top = qobject_cast<QBoxLayout*>(holder->layout())) boxes.push_back(top);
      for (QBoxLayout* box : boxes)
        for (int k = 0; k < box->count(); ++k) {
          if (box->itemAt(k)->layout() == g) box->setStretch(k, 1);
          else if (box->itemAt(k)->spacerItem()) box->setStretch(k, 0);
        }
      return;
    }
  }
  void Sync_Dialog(int dialog, int field) {
    auto it = dialogs.find(dialog);
    if (it == dialogs.end() || !it->second) return;
    Dialog_Window* d = it->second.data();
    bool was = d->syncing;
    d->syncing = true;
    if (field == 0) {
      d->setWindowTitle(Q(Dialog_Title(dialog)));
      for (auto& [id, w] : d->widgets) {
        QSignalBlocker block(w);
        Sync_Field(d, dialog, id);
      }
    } else {
      auto w = d->widgets.find(field);
      if (w != d->widgets.end()) {
        QSignalBlocker block(w->second);
        Sync_Field(d, dialog, field);
      }
    }
    d->syncing = was;
  }

  void Dialog_Loaded(int id) override {
    if (Dialog_Owner(id) != 0) return;   // a tab page: built with its owner
    Drop_Dialog(id);
    Dialog_Widget(id);
  }
  void Dialog_Changed(int dialog, int field) override { Sync_Dialog(dialog, field); }
  // A field the program gave the input focus (WDialogSetField), per dialog: it takes the
  // focus each time the dialog shows, with its text selected.
  std::map<int, int> focus_fields;
  void Field_Focus(int dialog, int field) override {
    focus_fields[dialog] = field;
    auto it = dialogs.find(dialog);
    if (it != dialogs.end() && it->second && it->second->isVisible()) Give_Focus(dialog);
  }
  void Give_Focus(int dialog) {
    auto f = focus_fields.find(dialog);
    auto d = dialogs.find(dialog);
    if (f == focus_fields.end() || d == dialogs.end() || !d->second) return;
    auto field = d->second->widgets.find(f->second);
    QWidget* w = field == d->second->widgets.end() ? nullptr : field->second;
    if (!w || !w->isEnabled()) return;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) spin->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
  }
  void Dialog_Shown(int id, int kind) override {
    Show_Dialog(id, kind);
    Give_Focus(id);
  }
  // The dialog a tab page stands in (the dialog itself when it is none), and the pages of a
  // dialog's tabs (their own pages too).
  static int Top_Dialog_Of(int id) {
    for (int guard = 0; guard < 16 && Dialog_Owner(id) != 0; ++guard) id = Dialog_Owner(id);
    return id;
  }
  static std::vector<int> Tab_Pages_Of(int id) {
    std::vector<int> pages;
    for (int d : Loaded_Dialogs())
      if (d != id && Top_Dialog_Of(d) == id) pages.push_back(d);
    return pages;
  }
  int showing_ = 0;   // the dialog being shown (its fields synchronised as it comes on the screen)
  void Show_Dialog(int id, int kind) {
    Dialog_Window* d = Dialog_Widget(id);
    showing_ = id;
    Sync_Dialog(id, 0);
    for (int page : Tab_Pages_Of(id)) Sync_Dialog(page, 0);
    showing_ = 0;
    for (auto& [h, pane] : panes) {
      const Window_Info pi = Window_Query(h);
      if (!pane || pi.dialog != id || !pane->layout()) continue;
      d->setWindowFlags(Qt::Widget);
      pane->layout()->addWidget(d);   // the pane's content
      d->show();
      return;
    }
    Window_Info root = Window_Query(0);
    if (root.open && root.dialog == id) {
      Main_Window* w = Window_Widget(0);
      d->setWindowFlags(Qt::Widget);
      Children_Out_Of(w);
      w->setCentralWidget(d);   // the main window's content; the canvas goes
      w->canvas = nullptr;
      d->show();
      // A form (no view, no text area that takes the room) makes its window as large as it
      // needs, within the screen, instead of standing in an empty one.
      if (!d->grows) {
        w->setProperty("kit_fits", true);
        Fit_Later(w, true);
      } else {
        w->setProperty("kit_fits", false);
      }
      return;
    }
    d->setWindowModality(kind == Dlg_Modal ? Qt::ApplicationModal : Qt::NonModal);
    // A dialog loaded for a window is that window's: it stands before it, over its middle.
    Main_Window* over = nullptr;
    if (const int parent = Dialog_Parent(id); parent >= 0)
      if (auto it = windows.find(parent); it != windows.end()) over = it->second.get();
    if (over && d->parentWidget() != over && !d->isVisible()) {
      d->setParent(over, d->windowFlags() | Qt::Dialog);
      d->setProperty("kit_over", true);
    }
    if (!d->isVisible()) {
      // As large as its fields (with the texts the program has just put in them) and its
      // title need, within the kit's largest dialog.
      for (QLayout* l : d->findChildren<QLayout*>()) l->invalidate();
      for (QWidget* c : d->findChildren<QWidget*>())
        if (c->layout()) c->layout()->activate();
      if (d->layout()) d->layout()->activate();
      QSize want = d->sizeHint();
      want.setWidth(std::max(want.width(), Title_Room(d)));
      d->resize(With_Scroll_Bar(d, want).boundedTo(Largest_Size(true, d)));
      int px = 0, py = 0;
      const bool placed = Dialog_Placed(id, px, py);
      d->setProperty("kit_placed", placed);
      Frame_Watch::Watch(d);   // kept on the screen once the window manager has framed it
      if (placed) {
        // where the program puts it, its whole frame on the screen
        Place_On_Screen(d, QPoint(px, py));
      } else if (d->property("kit_shown").toBool()) {
        Keep_Clear_Of_Main_Menu(d);   // where it stood before (its user may have moved it)
      } else if (over) {
        const QSize frame = d->size().grownBy(Frame_Margins(d));
        // the window's middle on the screen (a child window inside the main window's area too)
        Place_On_Screen(d, over->mapToGlobal(over->rect().center()) - QPoint(frame.width() / 2, frame.height() / 2));
      } else {
        Place_Dialog(d);
      }
      d->setProperty("kit_shown", true);
    }
    d->show();
    d->raise();
  }
  void Dialog_Hidden(int id) override {
    auto it = dialogs.find(id);
    if (it != dialogs.end() && it->second && !it->second->parent()) it->second->hide();
  }
  void Dialog_Unloaded(int id) override {
    focus_fields.erase(id);
    Drop_Dialog(id);
  }
  void Drop_Dialog(int id) {
    auto it = dialogs.find(id);
    if (it == dialogs.end()) return;
    delete it->second.data();   // a page leaves its tab widget, content leaves its window
    dialogs.erase(it);
  }
  void Drop_All() {
    // a child window inside its root's client area goes with the root
    for (auto& [id, w] : windows)
      if (qobject_cast<QMdiSubWindow*>(w->parentWidget())) (void)w.release();
    for (auto& [id, d] : dialogs) delete d.data();
    dialogs.clear();
    panes.clear();
    windows.clear();
    timers.clear();
  }
};

Qt_Backend* g_qt = nullptr;
QApplication* g_app = nullptr;   // lives until the process ends
int g_argc = 1;
char g_arg0[] = "rivano";
char* g_argv[] = {g_arg0, nullptr};

// The main window of kit window win; null when Qt shows none.
Main_Window* Window_Of(int win) {
  if (!g_qt) return nullptr;
  auto it = g_qt->windows.find(win);
  return it == g_qt->windows.end() ? nullptr : it->second.get();
}

// The menu-bar action of item in kit window win; null when there is none.
QAction* Menu_Action(int win, int item) {
  Main_Window* w = Window_Of(win);
  if (!w) return nullptr;
  for (QAction* a : w->menuBar()->findChildren<QAction*>())
    if (a->property("kit_id").toInt() == item) return a;
  return nullptr;
}

QWidget* Field_Widget(int dialog, int field) {
  if (!g_qt) return nullptr;
  auto it = g_qt->dialogs.find(dialog);
  if (it == g_qt->dialogs.end() || !it->second) return nullptr;
  auto w = it->second->widgets.find(field);
  return w == it->second->widgets.end() ? nullptr : w->second;
}

bool Write_Grabbed(const QImage& grabbed, std::string_view file) {
  QImage img = grabbed.convertToFormat(QImage::Format_RGB888);
  if (img.isNull()) return false;
  Image out;
  out.width = img.width();
  out.height = img.height();
  out.rgb.resize(std::size_t(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(&out.rgb[std::size_t(y) * out.width * 3], img.constScanLine(y), std::size_t(out.width) * 3);
  return Write_PNG(out, file);
}

bool Grab(QWidget* w, std::string_view file) { return w && Write_Grabbed(w->grab().toImage(), file); }

}  // namespace

bool Use(int argc, char** argv) {
  if (!QApplication::instance()) {
    if (argc > 0 && argv) {
      static int keep_argc = argc;
      g_app = new QApplication(keep_argc, argv);
    } else {
      g_app = new QApplication(g_argc, g_argv);
    }
  }
  if (!g_qt) {
    g_qt = new Qt_Backend;
    Frame_Watch::Framed = [](QWidget* w) { g_qt->Placed_With_Frame(w); };
    Main_Window::Moved = [] { g_qt->Main_Window_Moved(); };
    // The focus leaving one field of a dialog for another: the program hears of it as a
    // field change whose focus field differs from the field left.
    QObject::connect(qApp, &QApplication::focusChanged, [](QWidget* old_w, QWidget* now_w) {
      auto field_of = [](QWidget* w, int& dialog, int& field) {
        for (; w; w = w->parentWidget()) {
          const QVariant f = w->property("kit_field");
          if (f.isValid()) {
            dialog = w->property("kit_dialog").toInt();
            field = f.toInt();
            return true;
          }
        }
        return false;
      };
      int d1 = 0, f1 = 0, d2 = 0, f2 = 0;
      if (field_of(old_w, d1, f1) && field_of(now_w, d2, f2) && d1 == d2 && f1 != f2) User_Move_Focus(d1, f1, f2);
    });
  }
  Set_Backend(g_qt);
  const char* script = std::getenv("RVS_KIT_SCRIPT");
  const char* backend = std::getenv("RVS_KIT_BACKEND");
  if (script && *script && backend && std::string(backend) == "qt" && !g_scripted) {
    g_scripted = true;
    if (const char* f = std::getenv("RVS_KIT_CHECK"); f && *f) g_qt->check.open(f, std::ios::trunc);
    if (const char* p = std::getenv("RVS_KIT_PICTURES"); p && *p) g_qt->pictures = p;
    headless::Set_Line_Hook([](const std::string& line) { return g_qt && g_qt->Scripted_Line(line); });
  }
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QSize z = s->size();
    Set_Screen_Size(z.width(), z.height());
    const QRect free = s->availableGeometry();
    Set_Screen_Free_Area({free.x(), free.y(), free.width(), free.height()});
  }
  return true;
}

void Stop() {
  Set_Backend(nullptr);
  if (g_qt) g_qt->Drop_All();
}

void Process_Events() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// The keys of text pressed and released in widget w, one character each.
static void Press_Keys(QWidget* w, std::string_view text) {
  for (QChar ch : Q(text)) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
  Process_Events();
}
bool Type_Keys(std::string_view text) {
  for (char c : text) {
    QWidget* w = QApplication::focusWidget();
    if (!w) return false;
    if (c != '\n') {
      Press_Keys(w, std::string_view(&c, 1));
      continue;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    Process_Events();
  }
  return true;
}
bool Type_Into_Field(int dialog, int field, std::string_view text) {
  QWidget* w = Field_Widget(dialog, field);
  if (!w || !w->isEnabled()) return false;
  w->setFocus();
  // A spin box's value is replaced, as by a user who selects it before typing.
  if (auto* spin = dynamic_cast<QAbstractSpinBox*>(w)) spin->selectAll();
  Press_Keys(w, text);
  return true;
}
bool Click_And_Type(int dialog, int field, std::string_view text) {
  QWidget* w = Field_Widget(dialog, field);
  if (!w || !w->isEnabled() || !w->isVisible()) return false;
  QWidget* edit = qobject_cast<QLineEdit*>(w) ? w : w->findChild<QLineEdit*>();
  if (!edit) return false;
  w->window()->activateWindow();
  // the press and release at the left end of the text, where a click before a shown "0"
  // puts the cursor
  const QPointF at(2, edit->height() / 2);
  const QPointF global = edit->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // a click gives the focus first (a press sent by a program does not)
  if (!w->hasFocus()) w->setFocus(Qt::MouseFocusReason);
  QApplication::sendEvent(edit, &press);
  Process_Events();
  QApplication::sendEvent(edit, &release);
  Process_Events();
  Press_Keys(w, text);
  return true;
}
bool Click(int dialog, int field) {
  auto* b = dynamic_cast<QAbstractButton*>(Field_Widget(dialog, field));
  if (!b || !b->isEnabled()) return false;
  b->click();
  Process_Events();
  return true;
}
bool Choose_Item(int dialog, int field, int item) {
  QWidget* w = Field_Widget(dialog, field);
  if (auto* c = dynamic_cast<QComboBox*>(w)) {
    if (item < 1 || item > c->count()) return false;
    c->setCurrentIndex(item - 1);
    emit c->activated(item - 1);
    Process_Events();
    return true;
  }
  if (auto* l = dynamic_cast<QListWidget*>(w)) {
    if (item < 1 || item > l->count()) return false;
    l->setCurrentRow(item - 1);
    Process_Events();
    return true;
  }
  return false;
}
bool Trigger_Menu(int win, int item) {
  QAction* a = Menu_Action(win, item);
  if (!a || !a->isEnabled()) return false;
  a->trigger();
  Process_Events();
  return true;
}
bool Menu_Shows_Checked(int win, int item) {
  QAction* a = Menu_Action(win, item);
  return a && a->isChecked();
}
std::string Menu_Hint(int win, std::string_view path) {
  Main_Window* w = Window_Of(win);
  if (!w || !w->menuBar()) return {};
  std::vector<QString> names;
  for (const QString& part : Q(path).split('>')) names.push_back(part.trimmed());
  const auto caption = [](const QAction* a) { return a->text().remove('&').trimmed(); };
  QWidget* holder = w->menuBar();
  QAction* found = nullptr;
  std::vector<QMenu*> opened;
  for (std::size_t i = 0; i < names.size(); ++i) {
    found = nullptr;
    for (QAction* a : holder->actions())
      if (!a->isSeparator() && caption(a) == names[i]) found = a;
    if (!found) break;
    if (i + 1 < names.size()) {
      // the popup above the row opens where the user would see it
      QMenu* m = found->menu();
      if (!m) {
        found = nullptr;
        break;
      }
      // the bar (or the popup above) opens it, as the pointer resting on its title does
      if (holder == w->menuBar()) w->menuBar()->setActiveAction(found);
      else static_cast<QMenu*>(holder)->setActiveAction(found);
      Process_Events();
      if (!m->isVisible()) m->popup(QCursor::pos());
      Process_Events();
      opened.push_back(m);
      holder = m;
    }
  }
  std::string hint;
  if (found) {
    if (holder == w->menuBar()) {
      const QRect r = w->menuBar()->actionGeometry(found);
      QMouseEvent move(QEvent::MouseMove, QPointF(r.center()), QPointF(holder->mapToGlobal(r.center())), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(holder, &move);
    } else {
      static_cast<QMenu*>(holder)->setActiveAction(found);   // the row the pointer is on
    }
    Process_Events();
    hint = S(w->statusBar()->currentMessage());
  }
  for (auto it = opened.rbegin(); it != opened.rend(); ++it) (*it)->close();
  Process_Events();
  return hint;
}
bool Edit_Cell(int dialog, int grid, int column, int row, std::string_view text) {
  auto* t = dynamic_cast<QTableWidget*>(Field_Widget(dialog, grid));
  if (!t || !t->isEnabled() || row < 1 || row > t->rowCount() || column < 1 ||
      column > t->columnCount())
    return false;
  QTableWidgetItem* it = t->item(row - 1, column - 1);
  if (!it || !(it->flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
  if (it->data(Qt::CheckStateRole).isValid()) it->setCheckState(text == "1" ? Qt::Checked : Qt::Unchecked);
  else it->setText(Q(text));
  Process_Events();
  return true;
}
std::string Cell_Text(int dialog, int grid, int column, int row) {
  auto* t = dynamic_cast<QTableWidget*>(Field_Widget(dialog, grid));
  if (!t) return {};
  QTableWidgetItem* it = t->item(row - 1, column - 1);
  if (!it) return {};
  if (it->data(Qt::CheckStateRole).isValid()) return it->checkState() == Qt::Checked ? "1" : "0";
  return S(it->text());
}
bool Cell_Shown_Whole(int dialog, int grid, int column, int row) {
  auto* t = dynamic_cast<QTableWidget*>(Field_Widget(dialog, grid));
  if (!t) return false;
  QTableWidgetItem* it = t->item(row - 1, column - 1);
  return it && Cell_Text_Whole(t, it);
}
bool Choose_Tab(int dialog, int tab, int index) {
  auto* t = dynamic_cast<QTabWidget*>(Field_Widget(dialog, tab));
  if (!t || index < 1 || index > t->count()) return false;
  // a click on the tab bar: a greyed tab does not take it
  const QRect r = t->tabBar()->tabRect(index - 1);
  QMouseEvent press(QEvent::MouseButtonPress, r.center(), t->tabBar()->mapToGlobal(r.center()), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, r.center(), t->tabBar()->mapToGlobal(r.center()), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(t->tabBar(), &press);
  QApplication::sendEvent(t->tabBar(), &release);
  Process_Events();
  return t->currentIndex() == index - 1;
}
bool Tab_Shown_Enabled(int dialog, int tab, int index) {
  auto* t = dynamic_cast<QTabWidget*>(Field_Widget(dialog, tab));
  return t && index >= 1 && index <= t->count() && t->isTabEnabled(index - 1);
}
int Tab_Shown(int dialog, int tab) {
  auto* t = dynamic_cast<QTabWidget*>(Field_Widget(dialog, tab));
  return t ? t->currentIndex() + 1 : 0;
}
bool Resize_Window(int win, int width, int height) {
  Main_Window* w = Window_Of(win);
  if (!w || !w->isVisible()) return false;
  w->resize(width, height);
  Process_Events();
  return true;
}
bool Close_Window(int win) {
  Main_Window* w = Window_Of(win);
  if (!w) return false;
  w->close();
  Process_Events();
  return true;
}
std::string Widget_Text(int dialog, int field) {
  QWidget* w = Field_Widget(dialog, field);
  if (auto* e = dynamic_cast<QLineEdit*>(w)) return S(e->text());
  if (auto* sp = dynamic_cast<QAbstractSpinBox*>(w)) return S(sp->text());
  if (auto* t = dynamic_cast<QPlainTextEdit*>(w)) return S(t->toPlainText());
  if (auto* c = dynamic_cast<QComboBox*>(w)) return S(c->currentText());
  if (auto* b = dynamic_cast<QAbstractButton*>(w)) return b->isCheckable() && b->isChecked() ? "1" : S(b->text());
  if (auto* l = dynamic_cast<QLabel*>(w)) return S(l->text());
  return {};
}
bool Widget_Shown(int dialog, int field) {
  QWidget* w = Field_Widget(dialog, field);
  return w && !w->isHidden();
}
bool Field_Size(int dialog, int field, int& width, int& height) {
  QWidget* w = Field_Widget(dialog, field);
  if (!w || w->isHidden()) return false;
  width = w->width();
  height = w->height();
  return true;
}
bool Widget_Enabled(int dialog, int field) {
  QWidget* w = Field_Widget(dialog, field);
  return w && w->isEnabled();
}
bool Message_Box_Shown(std::string& title, std::string& text) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box) return false;
  title = box->windowTitle().toStdString();
  text = box->text().toStdString();
  return true;
}
bool Press_Message_Box_Key(bool escape) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box) return false;
  QWidget* w = QApplication::focusWidget();
  if (!w || w->window() != box) w = box;
  const int key = escape ? Qt::Key_Escape : Qt::Key_Return;
  const QString text = escape ? QStringLiteral("\x1b") : QStringLiteral("\r");
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
  Process_Events();
  return true;
}
bool Message_Box_Frame_Geometry(int& x, int& y, int& width, int& height) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->isVisible()) return false;
  const QRect r = box->frameGeometry();
  x = r.x();
  y = r.y();
  width = r.width();
  height = r.height();
  return true;
}
bool Grab_Screen(std::string_view png_file) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen && Write_Grabbed(screen->grabWindow(0).toImage(), png_file);
}
bool Answer_Message_Box(int exit_code) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box) return false;
  using B = QMessageBox::StandardButton;
  const std::vector<B> order = exit_code == Exit_Ok ? std::vector<B>{QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Retry}
                                                    : std::vector<B>{QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort};
  for (B b : order)
    if (QAbstractButton* button = box->button(b)) {
      button->click();
      return true;
    }
  return false;
}
int Window_Cursor(int win) {
  Main_Window* w = Window_Of(win);
  if (!w) return -1;
  const Qt::CursorShape c = w->cursor().shape();
  return c == Qt::WaitCursor ? Cursor_Wait : c == Qt::CrossCursor ? Cursor_Cross : Cursor_Arrow;
}
int Progress_Value(int dialog, int field) {
  auto* bar = dynamic_cast<QProgressBar*>(Field_Widget(dialog, field));
  return bar ? bar->value() : -1;
}
bool Press_Escape(int dialog) {
  if (!g_qt) return false;
  auto it = g_qt->dialogs.find(dialog);
  if (it == g_qt->dialogs.end() || !it->second || !it->second->isVisible()) return false;
  Press_Escape_In(it->second.data());
  Process_Events();
  return true;
}
int Column_Width(int dialog, int grid, int column) {
  auto* t = dynamic_cast<QTableWidget*>(Field_Widget(dialog, grid));
  if (!t || column < 1 || column > t->columnCount()) return 0;
  return t->columnWidth(column - 1);
}
bool Dialog_Over_Window(int dialog, int win) {
  if (!g_qt) return false;
  auto d = g_qt->dialogs.find(dialog);
  auto w = g_qt->windows.find(win);
  if (d == g_qt->dialogs.end() || !d->second || w == g_qt->windows.end()) return false;
  const QWidget* over = w->second.get();
  return d->second->parentWidget() == over &&
         QRect(over->mapToGlobal(QPoint(0, 0)), over->size()).contains(d->second->frameGeometry().center());
}
bool Dialog_Visible(int dialog) {
  if (!g_qt) return false;
  auto it = g_qt->dialogs.find(dialog);
  return it != g_qt->dialogs.end() && it->second && it->second->isVisible();
}
bool Dialog_Active(int dialog) {
  if (!g_qt) return false;
  auto it = g_qt->dialogs.find(dialog);
  return it != g_qt->dialogs.end() && it->second && it->second->isVisible() && it->second->isActiveWindow();
}
bool Grab_Dialog(int dialog, std::string_view png_file) {
  if (!g_qt) return false;
  auto it = g_qt->dialogs.find(dialog);
  return it != g_qt->dialogs.end() && it->second && Grab(it->second.data(), png_file);
}
bool Move_Pointer(int win, double gx, double gy) {
  Main_Window* w = Window_Of(win);
  if (!w || !w->canvas) return false;
  int px = 0, py = 0;
  Units_To_Pixel(win, gx, gy, px, py);
  const QPointF at(px, py);
  QMouseEvent move(QEvent::MouseMove, at, w->canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w->canvas, &move);
  return true;
}
std::vector<int> Status_Part_Widths(int win) {
  std::vector<int> v;
  if (Main_Window* w = Window_Of(win))
    for (QLabel* l : w->status) v.push_back(l->width());
  return v;
}
std::vector<bool> Status_Part_Sunken(int win) {
  std::vector<bool> v;
  if (Main_Window* w = Window_Of(win))
    for (QLabel* l : w->status) v.push_back(l->frameShadow() == QFrame::Sunken && l->frameShape() == QFrame::Panel);
  return v;
}
std::string Status_Part_Text(int win, int part) {
  Main_Window* w = Window_Of(win);
  if (!w || !w->status_row || part < 1 || part > static_cast<int>(w->status_row->texts.size())) return {};
  return S(w->status_row->texts[static_cast<std::size_t>(part - 1)]);
}
bool Status_Part_Shown_Whole(int win, int part) {
  Main_Window* w = Window_Of(win);
  if (!w || !w->status_row || part < 1) return false;
  return w->status_row->Shown_Whole(static_cast<std::size_t>(part - 1));
}
bool Grab_Window(int win, std::string_view png_file) {
  Main_Window* w = Window_Of(win);
  return w && Grab(w, png_file);
}
std::vector<std::string> Toolbar_Texts(int win, bool tips) {
  std::vector<std::string> out;
  Main_Window* w = Window_Of(win);
  if (!w) return out;
  for (QToolBar* tb : w->findChildren<QToolBar*>())
    for (QAction* a : tb->actions())
      if (!a->isSeparator()) out.push_back(S(tips ? a->toolTip() : a->text()));
  return out;
}
namespace {
bool Rect_Out(const QRect& r, int& x, int& y, int& width, int& height) {
  x = r.x();
  y = r.y();
  width = r.width();
  height = r.height();
  return true;
}
bool Geometry_Of(QWidget* w, int& x, int& y, int& width, int& height) {
  if (!w || !w->isVisible()) return false;
  // a child window inside its root's client area: where it is on the screen
  const bool inside = qobject_cast<QMdiSubWindow*>(w->parentWidget()) != nullptr;
  if (!w->isWindow() && !inside) return false;
  return Rect_Out(inside ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : w->geometry(), x, y, width, height);
}
}  // namespace
bool Window_Geometry(int win, int& x, int& y, int& width, int& height) {
  return Geometry_Of(Window_Of(win), x, y, width, height);
}
bool Window_Stands_Alone(int win) {
  Main_Window* w = Window_Of(win);
  return w && w->isVisible() && w->isWindow();
}
bool Dialog_Geometry(int dialog, int& x, int& y, int& width, int& height) {
  if (!g_qt) return false;
  auto it = g_qt->dialogs.find(dialog);
  return it != g_qt->dialogs.end() && Geometry_Of(it->second.data(), x, y, width, height);
}
bool Dialog_Frame_Origin(int dialog, int& x, int& y) {
  if (!g_qt) return false;
  auto it = g_qt->dialogs.find(dialog);
  if (it == g_qt->dialogs.end() || !it->second || !it->second->isVisible()) return false;
  const QPoint p = it->second->frameGeometry().topLeft();
  x = p.x();
  y = p.y();
  return true;
}
namespace {
bool Frame_Of(QWidget* w, int& x, int& y, int& width, int& height) {
  return w && w->isVisible() && w->isWindow() && Rect_Out(w->frameGeometry(), x, y, width, height);
}
}  // namespace
bool Window_Frame_Geometry(int win, int& x, int& y, int& width, int& height) {
  return Frame_Of(Window_Of(win), x, y, width, height);
}
bool Dialog_Frame_Geometry(int dialog, int& x, int& y, int& width, int& height) {
  if (!g_qt) return false;
  auto it = g_qt->dialogs.find(dialog);
  return it != g_qt->dialogs.end() && Frame_Of(it->second.data(), x, y, width, height);
}
bool Maximise_Window(int win) {
  Main_Window* w = Window_Of(win);
  if (!w || !w->isVisible() || !w->isWindow()) return false;
  w->showMaximized();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return true;
}
bool Window_Maximised(int win) {
  Main_Window* w = Window_Of(win);
  return w && w->isVisible() && (w->windowState() & Qt::WindowMaximized);
}
std::vector<std::string> Screen_Faults() {
  std::vector<std::string> lines, faults;
  if (!g_qt) return faults;
  g_qt->collect = &lines;
  g_qt->Inspect();
  g_qt->collect = nullptr;
  for (const std::string& l : lines)
    if (l.rfind("fault: ", 0) == 0) faults.push_back(l);
  return faults;
}
int Window_In_Front() {
  if (!g_qt) return -1;
  // the child windows inside the root's client area, the last of their stacking order first
  if (auto root = g_qt->windows.find(0); root != g_qt->windows.end())
    if (auto* area = dynamic_cast<QMdiArea*>(root->second->centralWidget())) {
      const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
      for (auto s = order.rbegin(); s != order.rend(); ++s)
        if ((*s)->isVisible() && !(*s)->isMinimized())
          if (auto* w = dynamic_cast<Main_Window*>((*s)->widget())) return w->win_;
    }
  if (auto* w = dynamic_cast<Main_Window*>(QApplication::activeWindow())) return w->win_;
  return -1;
}
bool Field_Shown_Whole(int dialog, int field) {
  QWidget* w = Field_Widget(dialog, field);
  return w && w->isVisible() && w->visibleRegion().boundingRect() == w->rect();
}
bool Fix_Widget_Geometry(int dialog, int field, int x, int y, int width, int height) {
  QWidget* w = Field_Widget(dialog, field);
  if (!w) return false;
  const QRect g = w->geometry();
  // a size given is kept through the layouts that come, as a layout that went wrong keeps
  // giving it; the layout the new bounds ask for is done before the widget is put there
  w->setMinimumSize(0, 0);
  if (width > 0) w->setMaximumWidth(width);
  if (height > 0) w->setMaximumHeight(height);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  w->setGeometry(x >= 0 ? x : g.x(), y >= 0 ? y : g.y(), width > 0 ? width : g.width(), height > 0 ? height : g.height());
  return true;
}
int Main_Menu_Bottom() {
  if (!g_qt) return 0;
  const QRect strip = g_qt->Main_Menu_Strip();
  return strip.isEmpty() ? 0 : strip.bottom();
}
void After(int delay_ms, void (*fn)()) { QTimer::singleShot(delay_ms, [fn]() { fn(); }); }

}  // namespace kit::qt
