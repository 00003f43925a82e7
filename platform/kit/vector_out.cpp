// SVG and PostScript writers of display lists, and saving a target by file extension.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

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
        s += "gsave newpath " + pt(p.points[0]) + " translate " + Num(p.rx) + " " + Num(p.ry) +
             " scale 0 0 1 0 360 arc grestore " + (p.filled ? "fill\n" : "stroke\n");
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
  std::string ext;
  if (dot != std::string::npos)
    for (char c : f.substr(dot + 1)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return Write_PNG(Render(*dl), f);
  if (ext == "jpg" || ext == "jpeg") return Write_JPEG(Render(*dl), f);
  if (ext == "svg") return Write_SVG(*dl, f);
  if (ext == "ps" || ext == "eps") return Write_PostScript(*dl, f);
  Kit_Set_Error(Err_File);
  return false;
}

}  // namespace kit
