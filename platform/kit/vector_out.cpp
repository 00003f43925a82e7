// SVG and PostScript writers of display lists, and saving a target by file extension.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

namespace kit {

namespace {

std::string Num(double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}
std::string Hex(std::uint32_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(c & 0xFFFFFF));
  return buf;
}
// Captions are Windows-1252 text: the code points of 128..159, the rest equal to Latin-1.
unsigned Code_Point_1252(unsigned char c) {
  static const unsigned short k80[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c;
}
void Append_Utf8(std::string& s, unsigned cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
std::string Xml(std::string_view t) {
  std::string s;
  for (char c : t) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default:
        if (u >= 0x80) {
          const unsigned cp = Code_Point_1252(u);
          if (cp >= 0xA0) Append_Utf8(s, cp);   // C1 controls are left out
        } else if (u >= 32 || c == '\t') {
          s += c;
        }
    }
  }
  return s;
}
std::string Svg_Font(const Primitive& p) {
  std::string f;
  switch (p.family) {
    case 102: f = "Helvetica, Arial, sans-serif"; break;
    case 103: f = "Times, serif"; break;
    case 104: f = "Symbol"; break;
    default: f = "Courier, monospace"; break;
  }
  std::string s = " font-family=\"" + f + "\"";
  if (p.style & 1) s += " font-weight=\"bold\"";
  if (p.style & 2) s += " font-style=\"italic\"";
  if (p.style & 4) s += " text-decoration=\"underline\"";
  return s;
}
const char* Ps_Font(const Primitive& p) {
  const bool b = p.style & 1, i = p.style & 2;
  switch (p.family) {
    case 102: return b && i ? "/HelveticaBI" : b ? "/HelveticaB" : i ? "/HelveticaI" : "/HelveticaR";
    case 103: return b && i ? "/TimesBI" : b ? "/TimesB" : i ? "/TimesI" : "/TimesR";
    case 104: return "/Symbol";
    default: return b && i ? "/CourierBI" : b ? "/CourierB" : i ? "/CourierI" : "/CourierR";
  }
}
std::string Dash_Svg(int type) {
  switch (type) {
    case 1: return " stroke-dasharray=\"2,2\"";
    case 2: return " stroke-dasharray=\"6,4\"";
    case 3: return " stroke-dasharray=\"6,3,1,3\"";
    case 4: return " stroke-dasharray=\"6,3,1,3,1,3\"";
    default: return "";
  }
}
std::string Dash_Ps(int type) {
  switch (type) {
    case 1: return "[2 2] 0 setdash\n";
    case 2: return "[6 4] 0 setdash\n";
    case 3: return "[6 3 1 3] 0 setdash\n";
    case 4: return "[6 3 1 3 1 3] 0 setdash\n";
    default: return "[] 0 setdash\n";
  }
}
std::string Ps_String(std::string_view t) {
  std::string s = "(";
  for (char c : t) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') s += '\\';
    if (u >= 0x80) {   // Latin-1 through the fonts' re-encoding, as an octal escape
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", u);
      s += buf;
    } else if (u >= 32) {
      s += c;
    }
  }
  return s + ")";
}

std::string Base64(std::string_view in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (unsigned(static_cast<unsigned char>(in[i])) << 16) |
                       (unsigned(static_cast<unsigned char>(in[i + 1])) << 8) | static_cast<unsigned char>(in[i + 2]);
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += t[v & 63];
  }
  if (i < in.size()) {
    unsigned v = unsigned(static_cast<unsigned char>(in[i])) << 16;
    if (i + 1 < in.size()) v |= unsigned(static_cast<unsigned char>(in[i + 1])) << 8;
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

std::string SVG_Text(const Display_List& list) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(list.width) +
       "\" height=\"" + std::to_string(list.height) + "\" viewBox=\"0 0 " +
       std::to_string(list.width) + " " + std::to_string(list.height) + "\">\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(list.width) + "\" height=\"" +
       std::to_string(list.height) + "\" fill=\"" + Hex(list.background) + "\"/>\n";
  if (list.base)
    s += "<image x=\"" + std::to_string(list.base_x) + "\" y=\"" + std::to_string(list.base_y) + "\" width=\"" +
         std::to_string(list.base->width) + "\" height=\"" + std::to_string(list.base->height) +
         "\" href=\"data:image/png;base64," + Base64(Encode_PNG(*list.base)) + "\"/>\n";
  for (const Primitive& p : list.items) {
    if (p.exclusive_or) continue;
    std::string col = Hex(p.colour);
    std::string stroke = " fill=\"none\" stroke=\"" + col + "\" stroke-width=\"" +
                         Num(p.line_width) + "\"" + Dash_Svg(p.line_type);
    std::string fill = " fill=\"" + col + "\" stroke=\"none\"";
    auto points = [&]() {
      std::string v;
      for (auto& q : p.points) v += (v.empty() ? "" : " ") + Num(q.x) + "," + Num(q.y);
      return v;
    };
    switch (p.kind) {
      case Prim_Kind::Polyline:
        s += "<polyline points=\"" + points() + "\"" + stroke + "/>\n";
        break;
      case Prim_Kind::Polygon:
        s += "<polygon points=\"" + points() + "\"" + (p.filled ? fill : stroke) + "/>\n";
        break;
      case Prim_Kind::Ellipse:
        if (p.points.empty()) break;
        s += "<ellipse cx=\"" + Num(p.points[0].x) + "\" cy=\"" + Num(p.points[0].y) + "\" rx=\"" +
             Num(p.rx) + "\" ry=\"" + Num(p.ry) + "\"" + (p.filled ? fill : stroke) + "/>\n";
        break;
      case Prim_Kind::Fill_Rect:
        if (p.points.size() < 2) break;
        s += "<rect x=\"" + Num(std::min(p.points[0].x, p.points[1].x)) + "\" y=\"" +
             Num(std::min(p.points[0].y, p.points[1].y)) + "\" width=\"" +
             Num(std::abs(p.points[1].x - p.points[0].x)) + "\" height=\"" +
             Num(std::abs(p.points[1].y - p.points[0].y)) + "\"" + fill + "/>\n";
        break;
      case Prim_Kind::Text: {
        if (p.points.empty()) break;
        const char* anchor = p.justify == Justify_Centre ? "middle"
                             : p.justify == Justify_Right ? "end"
                                                          : "start";
        std::string turn;
        if (p.angle != 0)
          turn = " transform=\"rotate(" + Num(-p.angle) + " " + Num(p.points[0].x) + " " +
                 Num(p.points[0].y) + ")\"";
        s += "<text x=\"" + Num(p.points[0].x) + "\" y=\"" + Num(p.points[0].y) + "\"" +
             Svg_Font(p) + " font-size=\"" + Num(p.char_height) + "\" text-anchor=\"" + anchor +
             "\" fill=\"" + col + "\"" + turn + ">" + Xml(p.text) + "</text>\n";
        break;
      }
      case Prim_Kind::Segments: {
        if (p.points.size() < 2) break;
        std::string d;
        for (std::size_t i = 0; i + 1 < p.points.size(); i += 2)
          d += "M" + Num(p.points[i].x) + " " + Num(p.points[i].y) + "L" + Num(p.points[i + 1].x) +
               " " + Num(p.points[i + 1].y);
        s += "<path d=\"" + d + "\"" + stroke + "/>\n";
        break;
      }
      case Prim_Kind::Markers: {
        if (p.marker == 0 || p.points.empty()) break;
        const std::vector<Point2> shape = Marker_Shape(p.marker, p.rx);
        const bool lines = p.marker == Marker_Plus || p.marker == Marker_Cross;
        const std::string look = lines || !p.filled
                                     ? " fill=\"none\" stroke=\"" + col + "\" stroke-width=\"1\""
                                     : fill;
        s += "<g" + look + ">\n";
        for (const Point2& q : p.points) {
          if (p.marker == Marker_Circle) {
            s += "<circle cx=\"" + Num(q.x) + "\" cy=\"" + Num(q.y) + "\" r=\"" + Num(p.rx) + "\"/>\n";
            continue;
          }
          std::string d;
          for (std::size_t i = 0; i < shape.size(); ++i) {
            const bool move = lines ? i % 2 == 0 : i == 0;
            d += (move ? "M" : "L") + Num(q.x + shape[i].x) + " " + Num(q.y + shape[i].y);
          }
          if (!lines) d += "Z";
          s += "<path d=\"" + d + "\"/>\n";
        }
        s += "</g>\n";
        break;
      }
    }
  }
  s += "</svg>\n";
  return s;
}

std::string PostScript_Text(const Display_List& list) {
  int W = list.width, H = list.height;
  std::string s = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " + std::to_string(W) + " " +
                  std::to_string(H) + "\n%%Creator: Rivano Suite\n%%EndComments\n";
  // The fonts re-encoded to Latin-1, so that captions keep their accented letters.
  s += "/ReEnc { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse }"
       " forall /Encoding ISOLatin1Encoding def currentdict end definefont pop } bind def\n";
  static const char* const kFonts[][2] = {
      {"CourierR", "Courier"},          {"CourierB", "Courier-Bold"},
      {"CourierI", "Courier-Oblique"},  {"CourierBI", "Courier-BoldOblique"},
      {"HelveticaR", "Helvetica"},      {"HelveticaB", "Helvetica-Bold"},
      {"HelveticaI", "Helvetica-Oblique"}, {"HelveticaBI", "Helvetica-BoldOblique"},
      {"TimesR", "Times-Roman"},        {"TimesB", "Times-Bold"},
      {"TimesI", "Times-Italic"},       {"TimesBI", "Times-BoldItalic"}};
  for (auto& f : kFonts) s += std::string("/") + f[0] + " /" + f[1] + " ReEnc\n";
  s += "/CourierR findfont 12 scalefont setfont\n1 setlinejoin 1 setlinecap\n";
  auto rgb = [](std::uint32_t c) {
    return Num(((c >> 16) & 0xFF) / 255.0) + " " + Num(((c >> 8) & 0xFF) / 255.0) + " " +
           Num((c & 0xFF) / 255.0) + " setrgbcolor\n";
  };
  auto pt = [&](const Point2& q) { return Num(q.x) + " " + Num(H - q.y); };
  s += rgb(list.background) + "0 0 " + std::to_string(W) + " " + std::to_string(H) + " rectfill\n";
  if (list.base && list.base->width > 0 && list.base->height > 0) {
    // the raster of a bitmap put into the picture, as an image of hexadecimal samples
    const Image& b = *list.base;
    const std::string w = std::to_string(b.width), h = std::to_string(b.height);
    s += "gsave " + std::to_string(list.base_x) + " " + std::to_string(H - list.base_y - b.height) + " translate " +
         w + " " + h + " scale\n" + w + " " + h + " 8 [" + w + " 0 0 -" + h + " 0 " + h +
         "] currentfile /ASCIIHexDecode filter false 3 colorimage\n";
    static const char* hex = "0123456789abcdef";
    std::size_t col = 0;
    for (std::uint8_t v : b.rgb) {
      s += hex[v >> 4];
      s += hex[v & 15];
      if (++col == 40) {
        s += '\n';
        col = 0;
      }
    }
    s += ">\ngrestore\n";
  }
  for (const Primitive& p : list.items) {
    if (p.exclusive_or) continue;
    s += rgb(p.colour);
    s += Num(p.line_width) + " setlinewidth\n" + Dash_Ps(p.line_type);
    switch (p.kind) {
      case Prim_Kind::Polyline:
      case Prim_Kind::Polygon: {
        if (p.points.empty()) break;
        s += "newpath " + pt(p.points[0]) + " moveto\n";
        for (std::size_t i = 1; i < p.points.size(); ++i) s += pt(p.points[i]) + " lineto\n";
        if (p.kind == Prim_Kind::Polygon) s += p.filled ? "closepath fill\n" : "closepath stroke\n";
        else s += "stroke\n";
        break;
      }
      case Prim_Kind::Ellipse:
        if (p.points.empty() || p.rx <= 0 || p.ry <= 0) break;
        // The unit circle drawn in a scaled frame; the frame, not the path, is undone before
        // the path is painted (a grestore would take the path with it and paint nothing).
        s += "newpath matrix currentmatrix " + pt(p.points[0]) + " translate " + Num(p.rx) + " " + Num(p.ry) +
             " scale 0 0 1 0 360 arc setmatrix " + (p.filled ? "fill\n" : "stroke\n");
        break;
      case Prim_Kind::Fill_Rect:
        if (p.points.size() < 2) break;
        s += Num(std::min(p.points[0].x, p.points[1].x)) + " " +
             Num(H - std::max(p.points[0].y, p.points[1].y)) + " " +
             Num(std::abs(p.points[1].x - p.points[0].x)) + " " +
             Num(std::abs(p.points[1].y - p.points[0].y)) + " rectfill\n";
        break;
      case Prim_Kind::Text: {
        if (p.points.empty()) break;
        std::string str = Ps_String(p.text);
        s += std::string(Ps_Font(p)) + " findfont " + Num(p.char_height) + " scalefont setfont\n";
        s += "gsave " + pt(p.points[0]) + " translate ";
        if (p.angle != 0) s += Num(p.angle) + " rotate ";
        s += "0 0 moveto ";
        if (p.justify == Justify_Centre) s += str + " stringwidth pop -2 div 0 rmoveto ";
        else if (p.justify == Justify_Right) s += str + " stringwidth pop neg 0 rmoveto ";
        s += str + " show grestore\n";
        break;
      }
      case Prim_Kind::Segments:
        if (p.points.size() < 2) break;
        s += "newpath\n";
        for (std::size_t i = 0; i + 1 < p.points.size(); i += 2)
          s += pt(p.points[i]) + " moveto " + pt(p.points[i + 1]) + " lineto\n";
        s += "stroke\n";
        break;
      case Prim_Kind::Markers: {
        if (p.marker == 0 || p.points.empty()) break;
        const std::vector<Point2> shape = Marker_Shape(p.marker, p.rx);
        const bool lines = p.marker == Marker_Plus || p.marker == Marker_Cross;
        s += "1 setlinewidth [] 0 setdash\n";
        for (const Point2& q : p.points) {
          s += "newpath ";
          for (std::size_t i = 0; i < shape.size(); ++i) {
            const bool move = lines ? i % 2 == 0 : i == 0;
            s += pt({q.x + shape[i].x, q.y + shape[i].y}) + (move ? " moveto " : " lineto ");
          }
          s += lines ? "stroke\n" : p.filled ? "closepath fill\n" : "closepath stroke\n";
        }
        break;
      }
    }
  }
  s += "showpage\n%%EOF\n";
  return s;
}

namespace {

// The AutoCAD colour index nearest to a colour (the seven basic ones, grey 8 and 9); the
// true colour goes into group 420 beside it.
int Aci(std::uint32_t c) {
  static const std::pair<int, std::uint32_t> t[] = {{1, 0xFF0000}, {2, 0xFFFF00}, {3, 0x00FF00}, {4, 0x00FFFF},
                                                    {5, 0x0000FF}, {6, 0xFF00FF}, {7, 0x000000}, {8, 0x808080},
                                                    {9, 0xC0C0C0}};
  int best = 7;
  long bd = 1L << 40;
  for (auto& [i, v] : t) {
    const long dr = long((c >> 16) & 255) - long((v >> 16) & 255), dg = long((c >> 8) & 255) - long((v >> 8) & 255),
               db = long(c & 255) - long(v & 255);
    const long d = dr * dr + dg * dg + db * db;
    if (d < bd) {
      bd = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

std::string DXF_Text(const Display_List& list) {
  const double H = list.height;
  std::string s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n" +
                  std::to_string(list.width) + "\n20\n" + std::to_string(list.height) + "\n0\nENDSEC\n";
  s += "0\nSECTION\n2\nENTITIES\n";
  auto head = [&](const char* kind, std::uint32_t c) {
    s += std::string("0\n") + kind + "\n8\n0\n62\n" + std::to_string(Aci(c)) + "\n420\n" + std::to_string(c & 0xFFFFFF) + "\n";
  };
  auto xy = [&](int code, const Point2& p) {
    s += std::to_string(10 + code) + "\n" + Num(p.x) + "\n" + std::to_string(20 + code) + "\n" + Num(H - p.y) + "\n";
  };
  auto line = [&](const Point2& a, const Point2& b, std::uint32_t c) {
    head("LINE", c);
    xy(0, a);
    xy(1, b);
  };
  auto poly = [&](const std::vector<Point2>& v, bool closed, std::uint32_t c) {
    if (v.size() < 2) return;
    head("POLYLINE", c);
    s += "66\n1\n70\n" + std::string(closed ? "1" : "0") + "\n";
    for (const Point2& p : v) {
      s += "0\nVERTEX\n8\n0\n";
      xy(0, p);
    }
    s += "0\nSEQEND\n8\n0\n";
  };
  auto solid = [&](const std::vector<Point2>& v, std::uint32_t c) {
    // a fan of triangles (a SOLID takes three or four corners)
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
      head("SOLID", c);
      xy(0, v[0]);
      xy(1, v[i]);
      xy(2, v[i + 1]);
      xy(3, v[i + 1]);
    }
  };
  {
    const std::vector<Point2> bg = {{0, 0}, {double(list.width), 0}, {double(list.width), H}, {0, H}};
    solid(bg, list.background);
  }
  for (const Primitive& p : list.items) {
    if (p.exclusive_or) continue;
    switch (p.kind) {
      case Prim_Kind::Polyline: poly(p.points, false, p.colour); break;
      case Prim_Kind::Polygon:
        if (p.filled) solid(p.points, p.colour);
        else poly(p.points, true, p.colour);
        break;
      case Prim_Kind::Fill_Rect:
        if (p.points.size() == 2)
          solid({p.points[0], {p.points[1].x, p.points[0].y}, p.points[1], {p.points[0].x, p.points[1].y}}, p.colour);
        break;
      case Prim_Kind::Ellipse:
        if (p.points.empty()) break;
        if (std::abs(p.rx - p.ry) < 1e-9 && !p.filled) {
          head("CIRCLE", p.colour);
          xy(0, p.points[0]);
          s += "40\n" + Num(p.rx) + "\n";
        } else {
          std::vector<Point2> v;
          for (int i = 0; i < 48; ++i)
            v.push_back({p.points[0].x + p.rx * std::cos(i * M_PI / 24), p.points[0].y + p.ry * std::sin(i * M_PI / 24)});
          if (p.filled) solid(v, p.colour);
          else poly(v, true, p.colour);
        }
        break;
      case Prim_Kind::Segments:
        for (std::size_t i = 0; i + 1 < p.points.size(); i += 2) line(p.points[i], p.points[i + 1], p.colour);
        break;
      case Prim_Kind::Markers: {
        const std::vector<Point2> shape = Marker_Shape(p.marker, p.rx);
        const bool lines = p.marker == Marker_Plus || p.marker == Marker_Cross;
        for (const Point2& q : p.points) {
          std::vector<Point2> v;
          for (const Point2& d : shape) v.push_back({q.x + d.x, q.y + d.y});
          if (lines) {
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) line(v[i], v[i + 1], p.colour);
          } else if (p.marker == Marker_Circle && !p.filled) {
            head("CIRCLE", p.colour);
            xy(0, q);
            s += "40\n" + Num(p.rx) + "\n";
          } else if (p.filled) {
            solid(v, p.colour);
          } else {
            poly(v, true, p.colour);
          }
        }
        break;
      }
      case Prim_Kind::Text: {
        if (p.points.empty() || p.text.empty()) break;
        head("TEXT", p.colour);
        xy(0, p.points[0]);
        s += "40\n" + Num(0.7 * p.char_height) + "\n1\n";
        for (char c : p.text) s += (static_cast<unsigned char>(c) >= 32) ? c : ' ';
        s += "\n";
        if (p.angle != 0) s += "50\n" + Num(p.angle) + "\n";
        if (p.justify != Justify_Left) {
          s += "72\n" + std::to_string(p.justify == Justify_Centre ? 1 : 2) + "\n";
          xy(1, p.points[0]);
        }
        break;
      }
    }
  }
  s += "0\nENDSEC\n0\nEOF\n";
  return s;
}

std::string CGM_Text(const Display_List& list) {
  const double H = list.height;
  auto pt = [&](const Point2& p) { return "(" + Num(p.x) + "," + Num(H - p.y) + ")"; };
  auto col = [](std::uint32_t c) {
    return std::to_string((c >> 16) & 255) + " " + std::to_string((c >> 8) & 255) + " " + std::to_string(c & 255);
  };
  auto str = [](std::string_view t) {
    std::string r = "'";
    for (char c : t) {
      if (c == '\'') r += "''";
      else if (static_cast<unsigned char>(c) >= 32) r += c;
    }
    return r + "'";
  };
  std::string s = "BEGMF 'Rivano Suite graph';\nMFVERSION 1;\nMFDESC 'Written by the Rivano Suite';\n"
                  "MFELEMLIST 'DRAWINGPLUS';\nCOLRPREC 255;\nBEGPIC 'graph';\nCOLRMODE DIRECT;\n"
                  "VDCEXT (0,0) (" + std::to_string(list.width) + "," + std::to_string(list.height) + ");\n"
                  "BACKCOLR " + col(list.background) + ";\nBEGPICBODY;\n";
  s += "INTSTYLE SOLID;\nFILLCOLR " + col(list.background) + ";\nRECT (0,0) (" + std::to_string(list.width) + "," +
       std::to_string(list.height) + ");\n";
  auto polygon = [&](const std::vector<Point2>& v, std::uint32_t c, bool filled) {
    if (v.size() < 2) return;
    if (filled) {
      s += "INTSTYLE SOLID;\nFILLCOLR " + col(c) + ";\nPOLYGON";
    } else {
      s += "LINECOLR " + col(c) + ";\nLINE";
    }
    for (const Point2& p : v) s += " " + pt(p);
    if (!filled) s += " " + pt(v[0]);
    s += ";\n";
  };
  for (const Primitive& p : list.items) {
    if (p.exclusive_or) continue;
    s += "LINEWIDTH " + Num(p.line_width) + ";\n";
    switch (p.kind) {
      case Prim_Kind::Polyline:
        if (p.points.size() < 2) break;
        s += "LINECOLR " + col(p.colour) + ";\nLINE";
        for (const Point2& q : p.points) s += " " + pt(q);
        s += ";\n";
        break;
      case Prim_Kind::Polygon: polygon(p.points, p.colour, p.filled); break;
      case Prim_Kind::Fill_Rect:
        if (p.points.size() == 2)
          s += "INTSTYLE SOLID;\nFILLCOLR " + col(p.colour) + ";\nRECT " + pt(p.points[0]) + " " + pt(p.points[1]) + ";\n";
        break;
      case Prim_Kind::Ellipse:
        if (p.points.empty()) break;
        s += std::string("INTSTYLE ") + (p.filled ? "SOLID" : "HOLLOW") + ";\nFILLCOLR " + col(p.colour) +
             ";\nEDGECOLR " + col(p.colour) + ";\nELLIPSE " + pt(p.points[0]) + " " +
             pt({p.points[0].x + p.rx, p.points[0].y}) + " " + pt({p.points[0].x, p.points[0].y - p.ry}) + ";\n";
        break;
      case Prim_Kind::Segments:
        s += "LINECOLR " + col(p.colour) + ";\n";
        for (std::size_t i = 0; i + 1 < p.points.size(); i += 2) s += "LINE " + pt(p.points[i]) + " " + pt(p.points[i + 1]) + ";\n";
        break;
      case Prim_Kind::Markers: {
        const std::vector<Point2> shape = Marker_Shape(p.marker, p.rx);
        const bool lines = p.marker == Marker_Plus || p.marker == Marker_Cross;
        for (const Point2& q : p.points) {
          std::vector<Point2> v;
          for (const Point2& d : shape) v.push_back({q.x + d.x, q.y + d.y});
          if (lines) {
            s += "LINECOLR " + col(p.colour) + ";\n";
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) s += "LINE " + pt(v[i]) + " " + pt(v[i + 1]) + ";\n";
          } else {
            polygon(v, p.colour, p.filled);
          }
        }
        break;
      }
      case Prim_Kind::Text: {
        if (p.points.empty()) break;
        const double a = p.angle * M_PI / 180;
        s += "TEXTCOLR " + col(p.colour) + ";\nCHARHEIGHT " + Num(0.7 * p.char_height) + ";\nCHARORI " +
             Num(-std::sin(a) * 100) + " " + Num(std::cos(a) * 100) + " " + Num(std::cos(a) * 100) + " " +
             Num(std::sin(a) * 100) + ";\nTEXTALIGN " +
             (p.justify == Justify_Centre ? "CTR" : p.justify == Justify_Right ? "RIGHT" : "LEFT") +
             " BASE 0 0;\nTEXT " + pt(p.points[0]) + " FINAL " + str(p.text) + ";\n";
        break;
      }
    }
  }
  s += "ENDPIC;\nENDMF;\n";
  return s;
}

bool Write_DXF(const Display_List& list, std::string_view file) {
  if (!osys::Write_File_Atomically(file, DXF_Text(list))) {
    Kit_Set_Error(Err_File);
    return false;
  }
  return true;
}
bool Write_CGM(const Display_List& list, std::string_view file) {
  if (!osys::Write_File_Atomically(file, CGM_Text(list))) {
    Kit_Set_Error(Err_File);
    return false;
  }
  return true;
}

bool Write_SVG(const Display_List& list, std::string_view file) {
  if (!osys::Write_File_Atomically(file, SVG_Text(list))) {
    Kit_Set_Error(Err_File);
    return false;
  }
  return true;
}
bool Write_PostScript(const Display_List& list, std::string_view file) {
  if (!osys::Write_File_Atomically(file, PostScript_Text(list))) {
    Kit_Set_Error(Err_File);
    return false;
  }
  return true;
}

bool Save_Target(int kind, int id, std::string_view file) {
  const Display_List* dl = Target_Display_List(kind, id);
  if (!dl) {
    Kit_Set_Error(Err_No_Window);
    return false;
  }
  std::string f(file);
  while (!f.empty() && f.back() == ' ') f.pop_back();
  auto dot = f.find_last_of('.');
  const std::string ext = dot == std::string::npos ? std::string() : ftext::Lower(f.substr(dot + 1));
  if (ext == "png") return Write_PNG(Render(*dl), f);
  if (ext == "jpg" || ext == "jpeg") return Write_JPEG(Render(*dl), f);
  if (ext == "svg") return Write_SVG(*dl, f);
  if (ext == "ps" || ext == "eps") return Write_PostScript(*dl, f);
  if (ext == "emf") return Write_EMF(*dl, f);
  if (ext == "wmf") return Write_WMF(*dl, f);
  if (ext == "bmp") return Write_BMP(Render(*dl), f);
  if (ext == "pcx") return Write_PCX(Render(*dl), f);
  if (ext == "dxf") return Write_DXF(*dl, f);
  if (ext == "cgm") return Write_CGM(*dl, f);
  Kit_Set_Error(Err_File);
  return false;
}

}  // namespace kit
