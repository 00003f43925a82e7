// The Windows metafile writer of display lists: a placeable metafile (Aldus header, 96
// units per inch, one unit a pixel) of 16-bit records: pens, brushes and fonts created for
// each primitive, selected, used and deleted again, so that the file needs two object
// slots; exclusive-or primitives (rubber bands) are left out, as in the other vector
// writers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace kit {

namespace {

// Record functions.
enum : std::uint16_t {
  Meta_Eof = 0x0000, Meta_Set_Bk_Mode = 0x0102, Meta_Set_Map_Mode = 0x0103, Meta_Select_Object = 0x012D,
  Meta_Set_Text_Align = 0x012E, Meta_Delete_Object = 0x01F0, Meta_Set_Text_Color = 0x0209,
  Meta_Set_Window_Org = 0x020B, Meta_Set_Window_Ext = 0x020C, Meta_Create_Pen = 0x02FA,
  Meta_Create_Font = 0x02FB, Meta_Create_Brush = 0x02FC, Meta_Polygon = 0x0324, Meta_Polyline = 0x0325,
  Meta_Ellipse = 0x0418, Meta_Rectangle = 0x041B, Meta_Text_Out = 0x0521,
};

// Builds one record at a time: Begin clears rec, W, U and Bytes append its parameters, and End
// copies it to body. The calls must come in that order, since an unfinished record is lost at the
// next Begin. max_words holds the longest record, which the file header has to state.
struct Wmf {
  std::string body;            // the records
  std::uint32_t max_words = 0;
  std::vector<std::uint16_t> rec;
  void Begin(std::uint16_t function) {
    rec.clear();
    // Two words held for the record's size, which End fills in once the parameters are known.
    rec.push_back(0);
    rec.push_back(0);
    rec.push_back(function);
  }
  // Clamped first, so 40000 becomes 32767 instead of wrapping; negatives keep their two's
  // complement bits, so -1 is stored as 0xFFFF.
  void W(int v) { rec.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)))); }
  void U(std::uint32_t v) {
    rec.push_back(static_cast<std::uint16_t>(v & 0xFFFF));
    rec.push_back(static_cast<std::uint16_t>(v >> 16));
  }
  void Bytes(const std::string& s) {   // padded to a whole number of words
    for (std::size_t i = 0; i < s.size(); i += 2) {
      const std::uint16_t lo = static_cast<unsigned char>(s[i]);
      // An odd length is filled up with a zero byte: "abc" gives the words 0x6261 and 0x0063.
      const std::uint16_t hi = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
      rec.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
  }
  void End() {
    // The size counts words and includes the three that Begin puts in, so a record without
    // parameters has size 3.
    const std::uint32_t words = static_cast<std::uint32_t>(rec.size());
    rec[0] = static_cast<std::uint16_t>(words & 0xFFFF);
    rec[1] = static_cast<std::uint16_t>(words >> 16);
    max_words = std::max(max_words, words);
    for (std::uint16_t w : rec) {
      // Low byte first, whatever the byte order of the host.
      body += static_cast<char>(w & 0xFF);
      body += static_cast<char>(w >> 8);
    }
  }
};

// Not-a-number and infinity become 0. The clamp comes before the rounding, so that the result fits
// both int and the 16 bits that W writes.
int Px(double v) { return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, -32768.0, 32767.0))) : 0; }

// 0xRRGGBB as the metafile's COLORREF 0x00BBGGRR.
std::uint32_t Colour_Ref(std::uint32_t rgb) {
  // For example 0x112233 becomes 0x332211.
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

void Put_Word(std::string& s, std::uint16_t w) {
  s += static_cast<char>(w & 0xFF);
  s += static_cast<char>(w >> 8);
}
void Put_Dword(std::string& s, std::uint32_t d) {
  Put_Word(s, static_cast<std::uint16_t>(d & 0xFFFF));
  Put_Word(s, static_cast<std::uint16_t>(d >> 16));
}

// Creates the pen and then the brush, counting on both object slots being free, so that they land
// in slots 0 and 1 and can be selected by those numbers. The caller must call Delete_Objects(w, 2)
// after drawing, or the next primitive's objects would get other slots.
void Pen_And_Brush(Wmf& w, const Primitive& p, bool fill) {
  w.Begin(Meta_Create_Pen);
  const int style = p.line_type == 1 ? 2 : (p.line_type >= 2 ? 1 : 0);   // dot, dash, solid
  w.W(fill && p.kind == Prim_Kind::Fill_Rect ? 5 : style);                 // a filled box: no pen
  // A width that rounds to 0 is raised to 1.
  w.W(std::max(1, Px(p.line_width)));
  // The pen's width is stored as a point; this is its unused y part.
  w.W(0);
  w.U(Colour_Ref(p.colour));
  w.End();
  w.Begin(Meta_Create_Brush);
  // The hollow brush leaves the inside of an outlined figure as it was.
  w.W(fill ? 0 : 1);   // solid, or none
  w.U(Colour_Ref(p.colour));
  w.W(0);
  w.End();
  for (int slot : {0, 1}) {
    w.Begin(Meta_Select_Object);
    w.W(slot);
    w.End();
  }
}
// n must be the number of objects just created: 2 after Pen_And_Brush, 1 after a font.
void Delete_Objects(Wmf& w, int n) {
  for (int slot = 0; slot < n; ++slot) {
    w.Begin(Meta_Delete_Object);
    w.W(slot);
    w.End();
  }
}

}  // namespace

// The records are built first and the two headers after them, because the headers need the total
// size and the longest record. The primitives are written in list order, so later ones cover
// earlier ones.
std::string WMF_Data(const Display_List& list) {
  Wmf w;
  w.Begin(Meta_Set_Map_Mode);
  w.W(1);   // one unit a device pixel
  w.End();
  w.Begin(Meta_Set_Window_Org);
  w.W(0);
  w.W(0);
  w.End();
  w.Begin(Meta_Set_Window_Ext);
  // Metafile parameters are stored in the reverse of the drawing call's order, so y comes before x
  // and height before width here and in the records below.
  w.W(list.height);
  w.W(list.width);
  w.End();
  w.Begin(Meta_Set_Bk_Mode);
  w.W(1);   // transparent text backgrounds
  w.End();
  // The background.
  Primitive back;
  // It needs no points: Pen_And_Brush reads only its kind, colour and line settings, and the
  // rectangle is written from the list's size.
  back.kind = Prim_Kind::Fill_Rect;
  back.colour = list.background;
  back.filled = true;
  Pen_And_Brush(w, back, true);
  w.Begin(Meta_Rectangle);
  w.W(list.height);
  w.W(list.width);
  w.W(0);
  w.W(0);
  w.End();
  Delete_Objects(w, 2);
  for (const Primitive& p : list.items) {
    if (p.exclusive_or) continue;
    switch (p.kind) {
      case Prim_Kind::Polyline:
      case Prim_Kind::Polygon: {
        // Leaving before Pen_And_Brush matters: no objects are created that would then stay
        // undeleted.
        if (p.points.size() < 2) break;
        const bool fill = p.kind == Prim_Kind::Polygon && p.filled;
        Pen_And_Brush(w, p, fill);
        // A polyline of more points than a record holds goes in pieces that share their ends.
        const std::size_t chunk = 8000;
        if (p.kind == Prim_Kind::Polygon) {
          w.Begin(Meta_Polygon);
          const std::size_t n = std::min(p.points.size(), chunk);
          w.W(static_cast<int>(n));
          for (std::size_t i = 0; i < n; ++i) {
            w.W(Px(p.points[i].x));
            w.W(Px(p.points[i].y));
          }
          w.End();
        } else {
          // Each step is one less than chunk, so a piece starts on the last point of the one
          // before. With 16000 points the pieces start at 0, 7999 and 15998 and hold 8000, 8000
          // and 2 points. The condition keeps a lone last point from becoming a piece.
          for (std::size_t s = 0; s + 1 < p.points.size(); s += chunk - 1) {
            const std::size_t n = std::min(chunk, p.points.size() - s);
            w.Begin(Meta_Polyline);
            w.W(static_cast<int>(n));
            for (std::size_t i = s; i < s + n; ++i) {
              w.W(Px(p.points[i].x));
              w.W(Px(p.points[i].y));
            }
            w.End();
          }
        }
        Delete_Objects(w, 2);
        break;
      }
      case Prim_Kind::Ellipse: {
        if (p.points.empty()) break;
        Pen_And_Brush(w, p, p.filled);
        w.Begin(Meta_Ellipse);
        // The box around the centre, as bottom, right, top, left.
        w.W(Px(p.points[0].y + p.ry));
        w.W(Px(p.points[0].x + p.rx));
        w.W(Px(p.points[0].y - p.ry));
        w.W(Px(p.points[0].x - p.rx));
        w.End();
        Delete_Objects(w, 2);
        break;
      }
      case Prim_Kind::Fill_Rect: {
        if (p.points.size() < 2) break;
        Pen_And_Brush(w, p, true);
        w.Begin(Meta_Rectangle);
        // The two points may be any opposite corners; max and min sort them into bottom, right,
        // top, left.
        w.W(Px(std::max(p.points[0].y, p.points[1].y)));
        w.W(Px(std::max(p.points[0].x, p.points[1].x)));
        w.W(Px(std::min(p.points[0].y, p.points[1].y)));
        w.W(Px(std::min(p.points[0].x, p.points[1].x)));
        w.End();
        Delete_Objects(w, 2);
        break;
      }
      case Prim_Kind::Text: {
        if (p.points.empty() || p.text.empty()) break;
        w.Begin(Meta_Create_Font);
        // A negative height asks for the height of the characters themselves, not of the line
        // cell.
        w.W(-std::max(1, Px(p.char_height)));   // character height
        w.W(0);
        w.W(0);
        w.W(0);
        w.W(400);
        w.rec.push_back(0);        // italic, underline
        w.rec.push_back(0);        // strike-out, character set
        w.rec.push_back(0);        // precisions
        w.rec.push_back(0x0000);   // quality, pitch and family
        std::string face = "Arial";
        // The face name must end in a zero byte; with it the name fills exactly three words.
        face.push_back('\0');
        w.Bytes(face);
        w.End();
        w.Begin(Meta_Select_Object);
        // The font is in slot 0 because the primitive before it deleted its objects.
        w.W(0);
        w.End();
        w.Begin(Meta_Set_Text_Color);
        w.U(Colour_Ref(p.colour));
        w.End();
        w.Begin(Meta_Set_Text_Align);
        // 24 is the baseline flag, so left gives 24, right 26 and centre 30.
        w.W(24 | (p.justify == Justify_Centre ? 6 : p.justify == Justify_Right ? 2 : 0));   // on the baseline
        w.End();
        std::string text = p.text.substr(0, 4000);
        // Control characters are replaced one for one, so the length stays the same.
        for (char& c : text)
          if (static_cast<unsigned char>(c) < 32) c = ' ';
        w.Begin(Meta_Text_Out);
        // The length without padding, so a filling zero byte is not drawn.
        w.W(static_cast<int>(text.size()));
        w.Bytes(text);
        w.W(Px(p.points[0].y));
        w.W(Px(p.points[0].x));
        w.End();
        Delete_Objects(w, 1);
        break;
      }
    }
  }
  w.Begin(Meta_Eof);
  w.End();

  std::string out;
  // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
  std::string ph;
  Put_Dword(ph, 0x9AC6CDD7u);
  Put_Word(ph, 0);
  Put_Word(ph, 0);
  Put_Word(ph, 0);
  Put_Word(ph, static_cast<std::uint16_t>(std::clamp(list.width, 0, 32767)));
  Put_Word(ph, static_cast<std::uint16_t>(std::clamp(list.height, 0, 32767)));
  Put_Word(ph, 96);
  Put_Dword(ph, 0);
  std::uint16_t sum = 0;
  // Exclusive or of the ten words written so far; the checksum itself is added afterwards.
  for (std::size_t i = 0; i < ph.size(); i += 2)
    sum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(ph[i]) | (static_cast<unsigned char>(ph[i + 1]) << 8));
  Put_Word(ph, sum);
  out += ph;
  // Metafile header: memory metafile, 9 words, version 3.0, size in words, two objects.
  const std::uint32_t words = 9 + static_cast<std::uint32_t>(w.body.size() / 2);
  Put_Word(out, 1);
  Put_Word(out, 9);
  Put_Word(out, 0x0300);
  Put_Dword(out, words);
  Put_Word(out, 2);
  Put_Dword(out, w.max_words);
  Put_Word(out, 0);
  out += w.body;
  return out;
}

bool Write_WMF(const Display_List& list, std::string_view file) {
  if (!osys::Write_File_Atomically(file, WMF_Data(list))) {
    Kit_Set_Error(Err_File);
    return false;
  }
  return true;
}

}  // namespace kit
