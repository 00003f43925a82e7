// The enhanced-metafile writer of display lists: a little-endian record stream of the
// Windows enhanced metafile, in the pixels of the list (one logical unit per pixel, y down),
// with a header, pens and brushes made and freed per primitive, polylines, polygons,
// ellipses, filled rectangles and UTF-16 text, and the closing EOF record.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace kit {

namespace {

// The values are fixed by the metafile format and go into the stream unchanged as the first word
// of a record, so they must not be renumbered.
enum : std::uint32_t {
  EMR_HEADER = 1,
  EMR_EOF = 14,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
};
// Stock objects carry the top bit, so they cannot collide with the slots 1 to 3 used below. They
// always exist and are selected without being created or deleted.
constexpr std::uint32_t Null_Pen = 0x80000008;     // stock object NULL_PEN
constexpr std::uint32_t Null_Brush = 0x80000005;   // stock object NULL_BRUSH
constexpr std::uint32_t System_Font = 0x8000000D;  // stock object SYSTEM_FONT

// Collects the whole metafile in memory. Each record is a Begin, its fields in format order, and
// an End with the offset that Begin returned; the fields carry no tags, so leaving one out shifts
// all that follow.
class Emf_Stream {
 public:
  // Shifting byte by byte gives little-endian output whatever the machine's own order: 0x464D4520
  // goes out as 20 45 4D 46.
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U16(std::uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
  }
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  // A record: type, then the size patched when it ends (always a multiple of 4).
  std::size_t Begin(std::uint32_t type) {
    // The offset of the record's first byte is the handle that End needs to find the size field,
    // four bytes further on.
    std::size_t at = bytes.size();
    U32(type);
    U32(0);
    // Counted on opening, so the header and the closing record are both in the total that
    // EMF_Bytes patches into the header.
    ++records;
    return at;
  }
  // Pads with zero bytes first and measures afterwards, so that the stored size includes the type,
  // the size field and the padding. A record with a single 32-bit field comes to 12 bytes.
  void End(std::size_t at) {
    while ((bytes.size() - at) % 4 != 0) bytes.push_back(0);
    Patch(at + 4, static_cast<std::uint32_t>(bytes.size() - at));
  }
  // Overwrites four bytes that are already in the stream; at + 4 must not pass the end of bytes,
  // since there is no range check.
  void Patch(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  std::string bytes;
  std::uint32_t records = 0;
};

// COLORREF: red in the low byte.
std::uint32_t Colour_Ref(std::uint32_t rgb) {
  // Swaps the outer two bytes and leaves green in place: 0xFF8000 becomes 0x0080FF.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}
// The limits stay inside the 16-bit range, so Poly can narrow the result without wrapping. NaN and
// infinities become 0 before the clamp, because lround has no defined result for them.
std::int32_t Clamp_Coord(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int32_t>(std::lround(std::clamp(v, -32000.0, 32000.0)));
}
// Line types outside 1 to 3 fall back to a solid line.
std::uint32_t Pen_Style(int line_type) {
  switch (line_type) {
    case 1: return 2;   // PS_DOT
    case 2: return 1;   // PS_DASH
    case 3: return 3;   // PS_DASHDOT
    default: return 0;  // PS_SOLID
  }
}

// Makes an object current for the drawing records that follow; object is either a slot number or
// one of the stock constants.
void Select(Emf_Stream& s, std::uint32_t object) {
  std::size_t r = s.Begin(EMR_SELECTOBJECT);
  s.U32(object);
  s.End(r);
}
// The slot must no longer be selected when this record is played, as GDI does not delete an object
// in use. The callers therefore select a stock object first; after that the slot can be filled
// again.
void Delete(Emf_Stream& s, std::uint32_t object) {
  std::size_t r = s.Begin(EMR_DELETEOBJECT);
  s.U32(object);
  s.End(r);
}
// Object slot 1 is the pen, 2 the brush, 3 the font of the primitive being written.
void Make_Pen(Emf_Stream& s, const Primitive& p) {
  // Leaves the new pen selected. The caller owes a Select of Null_Pen and a Delete of slot 1 once
  // the shape is written.
  std::size_t r = s.Begin(EMR_CREATEPEN);
  s.U32(1);
  s.U32(Pen_Style(p.line_type));
  // Rounds to whole pixels with a floor of one: 0.3 rounds to 0 and is raised to 1, 2.5 gives 3.
  s.I32(std::max(1, static_cast<int>(std::lround(p.line_width))));
  // The width is stored as a point, of which GDI uses only x; y still has to take up its four
  // bytes.
  s.I32(0);
  s.U32(Colour_Ref(p.colour));
  s.End(r);
  Select(s, 1);
}
// Leaves the brush selected in slot 2, to be released by the caller in the same way as the pen,
// with Null_Brush in between.
void Make_Brush(Emf_Stream& s, std::uint32_t rgb) {
  std::size_t r = s.Begin(EMR_CREATEBRUSHINDIRECT);
  s.U32(2);
  s.U32(0);   // BS_SOLID
  s.U32(Colour_Ref(rgb));
  s.U32(0);
  s.End(r);
  Select(s, 2);
}
void Bounds(Emf_Stream& s, const std::vector<Point2>& pts) {
  // The start values are inverted so that the first point replaces all four. An empty list would
  // leave them inverted, so the callers pass at least two points.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Point2& q : pts) {
    x0 = std::min(x0, q.x);
    y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x);
    y1 = std::max(y1, q.y);
  }
  s.I32(Clamp_Coord(x0));
  s.I32(Clamp_Coord(y0));
  s.I32(Clamp_Coord(x1));
  s.I32(Clamp_Coord(y1));
}
// Writes either a polyline or a polygon, as both records share this layout: bounds, count, then
// 16-bit x and y pairs. Two points make a record of 8 + 16 + 4 + 8 = 36 bytes.
void Poly(Emf_Stream& s, std::uint32_t type, const std::vector<Point2>& pts) {
  std::size_t r = s.Begin(type);
  Bounds(s, pts);
  s.U32(static_cast<std::uint32_t>(pts.size()));
  for (const Point2& q : pts) {
    s.I16(static_cast<std::int16_t>(Clamp_Coord(q.x)));
    s.I16(static_cast<std::int16_t>(Clamp_Coord(q.y)));
  }
  s.End(r);
}
// UTF-16 code units of a text taken as UTF-8 (bad bytes as they are, Latin-1).
std::vector<std::uint16_t> Utf16(std::string_view t) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < t.size();) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    std::uint32_t cp = c;
    std::size_t n = 1;
    // A lead byte is joined with its followers only when they lie within the text, so a sequence
    // cut off at the end is not read past it. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    if (c >= 0xC0 && c < 0xE0 && i + 1 < t.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(t[i + 1]) & 0x3Fu);
      n = 2;
    } else if (c >= 0xE0 && c < 0xF0 && i + 2 < t.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(t[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(t[i + 2]) & 0x3Fu);
      n = 3;
    }
    // Tabs, line ends and other control codes become one space each, so they still take up a
    // character cell.
    if (cp < 32) cp = ' ';
    out.push_back(static_cast<std::uint16_t>(cp > 0xFFFF ? '?' : cp));
    i += n;
  }
  return out;
}
void Text(Emf_Stream& s, const Primitive& p) {
  // Only the first point is used, as the anchor of the baseline; without it nothing is written.
  if (p.points.empty()) return;
  std::vector<std::uint16_t> u = Utf16(p.text);
  // font: LOGFONTW of 92 bytes
  std::size_t r = s.Begin(EMR_EXTCREATEFONTINDIRECTW);
  s.U32(3);
  // A negative height asks GDI for the height of the characters themselves, without the internal
  // leading of the cell.
  s.I32(-std::max(1, static_cast<int>(std::lround(p.char_height))));   // height
  s.I32(0);                                                            // width
  s.I32(0);
  s.I32(0);
  s.I32(400);                                                          // weight
  s.bytes.append(8, '\0');                                             // italic .. pitch
  s.bytes.back() = 1;                                                  // FIXED_PITCH
  const char* face = "Courier New";
  // The face name field has a fixed length of 32 units; the 11 letters are followed by zeros,
  // which also end the string.
  for (int i = 0; i < 32; ++i) s.U16(i < 11 ? static_cast<std::uint16_t>(face[i]) : 0);
  s.End(r);
  Select(s, 3);
  // Colour and alignment stay in force in the device context, so they are written anew for each
  // text and nothing has to be restored afterwards.
  std::size_t c = s.Begin(EMR_SETTEXTCOLOR);
  s.U32(Colour_Ref(p.colour));
  s.End(c);
  std::size_t a = s.Begin(EMR_SETTEXTALIGN);
  // TA_BASELINE (24) with TA_LEFT 0, TA_CENTER 6, TA_RIGHT 2
  s.U32(24u | (p.justify == Justify_Centre ? 6u : p.justify == Justify_Right ? 2u : 0u));
  s.End(a);
  std::size_t t = s.Begin(EMR_EXTTEXTOUTW);
  const std::int32_t x = Clamp_Coord(p.points[0].x), y = Clamp_Coord(p.points[0].y);
  for (int i = 0; i < 4; ++i) s.I32(0);   // bounds (ignored)
  s.U32(1);                               // graphics mode GM_COMPATIBLE
  s.U32(0);                               // exScale (float 0)
  s.U32(0);                               // eyScale
  // EMRTEXT
  s.I32(x);
  s.I32(y);
  s.U32(static_cast<std::uint32_t>(u.size()));
  // Offsets count from the start of the record: 36 bytes up to the text block and 40 for the block
  // itself make 76. The string is rounded up to a multiple of 4, so 5 units take 12 bytes and the
  // advances start at 88. The padding loop after the string must agree with this sum.
  const std::uint32_t off_string = 76, off_dx = off_string + ((2 * static_cast<std::uint32_t>(u.size()) + 3) & ~3u);
  s.U32(off_string);
  s.U32(0);                               // options
  for (int i = 0; i < 4; ++i) s.I32(0);   // clipping rectangle
  s.U32(off_dx);
  for (std::uint16_t w : u) s.U16(w);
  while ((s.bytes.size() - t) % 4 != 0) s.bytes.push_back(0);
  // The fixed advance is 0.6 of the height, the proportion of Courier, so a height of 12 gives 7
  // pixels. Storing it for each character keeps the width of the text the same even where the
  // player substitutes another font.
  const std::int32_t advance = std::max(1, static_cast<int>(std::lround(0.6 * p.char_height)));
  // One entry for each UTF-16 unit, matching the count written above; the player reads exactly
  // that many.
  for (std::size_t i = 0; i < u.size(); ++i) s.I32(advance);
  s.End(t);
  // The font has to be deselected before slot 3 can be deleted and used by the next text.
  Select(s, System_Font);
  Delete(s, 3);
}

}  // namespace

// Builds the stream in playing order: header, modes, background, base picture, primitives, end
// record. The header's totals are known only at the end and are filled in last.
std::string EMF_Bytes(const Display_List& list) {
  Emf_Stream s;
  // An empty list still gives a picture of at least one pixel, so the bounds below never turn
  // negative.
  const int W = std::max(1, list.width), H = std::max(1, list.height);
  // header (88 bytes with the extension fields of the pixel format and OpenGL flag)
  std::size_t h = s.Begin(EMR_HEADER);
  s.I32(0);
  s.I32(0);
  // The bounds include their last pixel, hence the minus one; the frame below is computed from the
  // full size, 96 pixels giving 2540 units.
  s.I32(W - 1);
  s.I32(H - 1);
  // frame in 0.01 mm at 96 pixels per inch
  s.I32(0);
  s.I32(0);
  s.I32(static_cast<std::int32_t>(std::lround(W * 2540.0 / 96.0)));
  s.I32(static_cast<std::int32_t>(std::lround(H * 2540.0 / 96.0)));
  s.U32(0x464D4520);   // " EMF"
  s.U32(0x00010000);   // version
  // Remembers where the field lies, so that the header can grow or change without a fixed offset
  // going stale.
  const std::size_t size_at = s.bytes.size();
  s.U32(0);            // bytes, patched
  const std::size_t count_at = s.bytes.size();
  s.U32(0);            // records, patched
  // A further object slot would need this count raised, as the player sizes its handle table by
  // it.
  s.U16(4);            // handles: slot 0 and the three object slots
  s.U16(0);
  s.U32(0);            // description
  s.U32(0);
  s.U32(0);            // palette entries
  // reference device: 1920 x 1080 pixels, 508 x 286 mm (96 pixels per inch)
  s.I32(1920);
  s.I32(1080);
  s.I32(508);
  s.I32(286);
  s.U32(0);            // pixel format size
  s.U32(0);            // offset
  s.U32(0);            // OpenGL
  s.End(h);

  std::size_t m = s.Begin(EMR_SETMAPMODE);
  s.U32(1);   // MM_TEXT: one logical unit is one pixel, y down
  s.End(m);
  std::size_t b = s.Begin(EMR_SETBKMODE);
  s.U32(1);   // TRANSPARENT
  s.End(b);

  // background
  Select(s, Null_Pen);
  Make_Brush(s, list.background);
  std::size_t bg = s.Begin(EMR_RECTANGLE);
  s.I32(0);
  s.I32(0);
  s.I32(W);
  s.I32(H);
  s.End(bg);
  Select(s, Null_Brush);
  Delete(s, 2);

  // the picture of a bitmap put into the list, as a 24-bit bottom-up DIB
  if (list.base && list.base->width > 0 && list.base->height > 0) {
    const Image& img = *list.base;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16, a
    // width of 4 takes exactly 12.
    const std::uint32_t row = (3u * static_cast<std::uint32_t>(img.width) + 3u) & ~3u;
    std::size_t r = s.Begin(EMR_STRETCHDIBITS);
    s.I32(list.base_x);
    s.I32(list.base_y);
    s.I32(list.base_x + img.width - 1);
    s.I32(list.base_y + img.height - 1);
    s.I32(list.base_x);
    s.I32(list.base_y);
    s.I32(0);
    s.I32(0);
    s.I32(img.width);
    s.I32(img.height);
    // Offsets and sizes within the record: 80 bytes of fixed fields, then the 40-byte bitmap
    // header, so the pixels begin at 120. Adding a field above would move all of them.
    s.U32(80);
    s.U32(40);
    s.U32(120);
    s.U32(row * static_cast<std::uint32_t>(img.height));
    s.U32(0);            // DIB_RGB_COLORS
    s.U32(0x00CC0020);   // SRCCOPY
    // The destination size equals the source size given earlier, so the picture is copied pixel
    // for pixel without scaling.
    s.I32(img.width);
    s.I32(img.height);
    s.U32(40);           // BITMAPINFOHEADER
    s.I32(img.width);
    s.I32(img.height);
    s.U16(1);
    s.U16(24);
    s.U32(0);
    s.U32(row * static_cast<std::uint32_t>(img.height));
    s.I32(0);
    s.I32(0);
    s.U32(0);
    s.U32(0);
    // A positive bitmap height means that the bottom row comes first, so the image, stored from
    // the top, is walked backwards.
    for (int y = img.height - 1; y >= 0; --y) {
      const std::size_t at = static_cast<std::size_t>(y) * img.width * 3;
      for (int x = 0; x < img.width; ++x) {
        // The image holds red, green, blue; the DIB wants blue, green, red.
        s.bytes.push_back(static_cast<char>(img.rgb[at + 3 * x + 2]));
        s.bytes.push_back(static_cast<char>(img.rgb[at + 3 * x + 1]));
        s.bytes.push_back(static_cast<char>(img.rgb[at + 3 * x]));
      }
      for (std::uint32_t pad = 3u * img.width; pad < row; ++pad) s.bytes.push_back(0);
    }
    s.End(r);
  }

  for (const Primitive& p : list.items) {
    // The stream sets no raster mode, so an exclusive-or primitive would come out as ordinary
    // paint; it is left out instead.
    if (p.exclusive_or) continue;
    switch (p.kind) {
      case Prim_Kind::Polyline:
        if (p.points.size() < 2) break;
        Make_Pen(s, p);
        Select(s, Null_Brush);
        Poly(s, EMR_POLYLINE16, p.points);
        Select(s, Null_Pen);
        Delete(s, 1);
        break;
      case Prim_Kind::Polygon:
        if (p.points.size() < 2) break;
        Make_Pen(s, p);
        // A filled polygon gets brush and outline in the same colour. The cleanup below must test
        // the same flag, as slot 2 exists only in the filled case.
        if (p.filled) Make_Brush(s, p.colour);
        else Select(s, Null_Brush);
        Poly(s, EMR_POLYGON16, p.points);
        Select(s, Null_Pen);
        Delete(s, 1);
        if (p.filled) {
          Select(s, Null_Brush);
          Delete(s, 2);
        }
        break;
      case Prim_Kind::Ellipse: {
        // Written as a negated comparison so that a NaN radius is refused together with zero and
        // negative ones.
        if (p.points.empty() || !(p.rx > 0) || !(p.ry > 0)) break;
        Make_Pen(s, p);
        if (p.filled) Make_Brush(s, p.colour);
        else Select(s, Null_Brush);
        std::size_t e = s.Begin(EMR_ELLIPSE);
        const Point2& c = p.points[0];
        s.I32(Clamp_Coord(c.x - p.rx));
        s.I32(Clamp_Coord(c.y - p.ry));
        s.I32(Clamp_Coord(c.x + p.rx));
        s.I32(Clamp_Coord(c.y + p.ry));
        s.End(e);
        Select(s, Null_Pen);
        Delete(s, 1);
        if (p.filled) {
          Select(s, Null_Brush);
          Delete(s, 2);
        }
        break;
      }
      case Prim_Kind::Fill_Rect: {
        if (p.points.size() < 2) break;
        Select(s, Null_Pen);
        Make_Brush(s, p.colour);
        std::size_t e = s.Begin(EMR_RECTANGLE);
        // The two points may be any opposite corners; they are sorted here into left, top, right
        // and bottom.
        s.I32(Clamp_Coord(std::min(p.points[0].x, p.points[1].x)));
        s.I32(Clamp_Coord(std::min(p.points[0].y, p.points[1].y)));
        s.I32(Clamp_Coord(std::max(p.points[0].x, p.points[1].x)));
        s.I32(Clamp_Coord(std::max(p.points[0].y, p.points[1].y)));
        s.End(e);
        Select(s, Null_Brush);
        Delete(s, 2);
        break;
      }
      case Prim_Kind::Text:
        Text(s, p);
        break;
      case Prim_Kind::Segments:
        Make_Pen(s, p);
        Select(s, Null_Brush);
        // Points are taken in pairs, each a line of its own; an odd last point is dropped, so 5
        // points give 2 lines.
        for (std::size_t i = 0; i + 1 < p.points.size(); i += 2) Poly(s, EMR_POLYLINE16, {p.points[i], p.points[i + 1]});
        Select(s, Null_Pen);
        Delete(s, 1);
        break;
      case Prim_Kind::Markers: {
        if (p.marker == 0 || p.points.empty()) break;
        const std::vector<Point2> shape = Marker_Shape(p.marker, p.rx);
        const bool lines = p.marker == Marker_Plus || p.marker == Marker_Cross;
        // Works on a copy, so that marker outlines are thin and solid whatever line width and type
        // the primitive has.
        Primitive pen = p;
        pen.line_width = 1;
        pen.line_type = 0;
        Make_Pen(s, pen);
        if (p.filled && !lines) Make_Brush(s, p.colour);
        else Select(s, Null_Brush);
        // One pen and one brush serve all the markers of the primitive, so they are released only
        // after this loop.
        for (const Point2& q : p.points) {
          if (p.marker == Marker_Circle) {
            std::size_t e = s.Begin(EMR_ELLIPSE);
            s.I32(Clamp_Coord(q.x - p.rx));
            // The circle takes rx for both axes and bypasses the point list of the shape.
            s.I32(Clamp_Coord(q.y - p.rx));
            s.I32(Clamp_Coord(q.x + p.rx));
            s.I32(Clamp_Coord(q.y + p.rx));
            s.End(e);
            continue;
          }
          std::vector<Point2> pts;
          // The shape is given relative to the marker's centre and is moved to each point in turn.
          for (const Point2& c : shape) pts.push_back({q.x + c.x, q.y + c.y});
          if (lines) {
            for (std::size_t i = 0; i + 1 < pts.size(); i += 2) Poly(s, EMR_POLYLINE16, {pts[i], pts[i + 1]});
          } else if (pts.size() >= 2) {
            Poly(s, EMR_POLYGON16, pts);
          }
        }
        Select(s, Null_Pen);
        Delete(s, 1);
        if (p.filled && !lines) {
          Select(s, Null_Brush);
          Delete(s, 2);
        }
        break;
      }
    }
  }
  std::size_t eof = s.Begin(EMR_EOF);
  s.U32(0);    // palette entries
  s.U32(16);   // offset of the (empty) palette
  s.U32(20);   // size of this record, repeated
  s.End(eof);
  // Both patches must come after the end record is closed, since it counts in the byte size and in
  // the record total.
  s.Patch(size_at, static_cast<std::uint32_t>(s.bytes.size()));
  s.Patch(count_at, s.records);
  return s.bytes;
}

// The stream is complete in memory before the file is touched. A failed write sets Err_File and
// returns false.
bool Write_EMF(const Display_List& list, std::string_view file) {
  if (!osys::Write_File_Atomically(file, EMF_Bytes(list))) {
    Kit_Set_Error(Err_File);
    return false;
  }
  return true;
}

}  // namespace kit
