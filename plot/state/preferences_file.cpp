#include "plot/state/preferences_file.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/text_file.h"
#include "plot/state/plot_state.h"
#include "plot/state/config.h"

namespace grafel {

namespace {

std::string Full(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, std::min(s.size(), n));
  r.resize(n, ' ');
  return r;
}
std::string Rgb_Line(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) s += fortio::Format("(I10)", x);
  return s;
}

}  // namespace

std::string Preferences_Text() {
  const Preferences& p = Prefs();
  const Config& c = Cfg();
  std::vector<std::string> l;
  l.push_back("<<<<< Preferences setting file (do not edit and modify) >>>>>");
  l.push_back(ftext::Trimmed_Both(c.Prog_Name) + " " + ftext::Trimmed_Both(c.Prog_Version) + " " +
              ftext::Trimmed_Both(c.Prog_Date));
  l.push_back("<-- Main window Preferences -->");
  l.push_back(fortio::Format("(i5,i5,2i10,l3)", p.Width, p.Height, c.Title_Background, c.Title_Foreground, c.Spare_Flag));
  l.push_back("<-- Environment Preferences -->");
  l.push_back(fortio::Format("(l3,l3)", p.Always_Save_Context, p.Use_Internal_Editor));
  l.push_back(ftext::Trimmed(c.Suite_Folder));
  for (const std::string* s : {&c.Text_Editor, &c.Web_Navigator, &c.Pdf_Reader, &c.Cif_Viewer, &c.Ps_Viewer, &c.Compressor})
    l.push_back(Full(*s, 200));
  // Kept whole, however long.
  l.push_back(ftext::Trimmed(c.Refinement_Exe));
  l.push_back(ftext::Trimmed(c.Console_Prefix));
  l.push_back("<-- Profile Data Preferences -->");
  for (const Profile_Style& s : p.Profile)
    l.push_back(fortio::Format("(i10,i10,i10,i10,i10,i10,l3)", s.Line_Colour, s.Line_Style, s.Line_Pitch, s.Marker_Colour,
                               s.Marker_Type, s.Marker_Size, s.Match_Colour));
  l.push_back("<-- Graph 2D Preferences -->");
  l.push_back(Full(p.Title_Single, 50));
  l.push_back(Full(p.Title_Multi, 50));
  l.push_back(fortio::Format("(i10,i10,i10,l3)", p.Graph2D_Background, p.Graph2D_Foreground, p.Excluded_Colour, p.Show_Excluded));
  for (const Text_Style* t : {&p.Title_Text, &p.Label_X, &p.Label_Y})
    l.push_back(Rgb_Line({t->colour, t->position, t->font, t->style, t->size}));
  l.push_back(Rgb_Line({p.Legend.position, p.Legend.font, p.Legend.style, p.Legend.size}));
  for (const Text_Style* t : {&p.Scale_X, &p.Scale_Y})
    l.push_back(Rgb_Line({t->colour, t->position, t->font, t->style, t->size}));
  l.push_back("<-- Preferences Profile PRF-->");
  for (const Curve_Style* c2 : {&p.Ycalc, &p.Ydif})
    l.push_back(Rgb_Line({c2->colour, c2->line_style, c2->pitch, c2->marker_type, c2->marker_size}));
  l.push_back(fortio::Format("(i10,i10,l3)", p.Reflections_Colour, p.Reflections_Pitch, p.Live_Reflections));
  l.push_back(fortio::Format("(i10,l3,l3,l3,l3)", p.Excluded_Colour, p.Show_Excluded, p.Excluded_At_Sides_Ignored,
                             p.Excluded_Match_Foreground, p.Hide_Negative));
  l.push_back("<-- Graph 2D Contour Preferences -->");
  l.push_back(Full(p.Contour_Title, 120));
  l.push_back(Rgb_Line({p.Contour_Background, p.Contour_Foreground, p.Contour_Min_Z_Colour, p.Contour_Max_Z_Colour}));
  l.push_back(Rgb_Line({p.Contour_Graph_Type, p.Contour_Granularity, p.Contour_Levels}));
  std::string cc;
  for (int v : p.Contour_Custom_Colours) cc += fortio::Format("(I10)", v);
  l.push_back(cc);
  l.push_back("<-- Graph 3D Preferences -->");
  l.push_back(Full(p.Graph3D_Title, 50));
  l.push_back(Rgb_Line({p.Graph3D_Background}));
  l.push_back("<-- Graph 3D Surface Preferences -->");
  l.push_back(Full(p.Surf3D_Title, 50));
  l.push_back(Rgb_Line({p.Surf3D_Background, p.Surf3D_Lattice_Colour, p.Surf3D_Min_Z_Colour, p.Surf3D_Max_Z_Colour}));
  l.push_back(Rgb_Line({p.Surf3D_Graph_Type}));
  l.push_back("<-- QuickView PRF Preferences -->");
  l.push_back(Rgb_Line({p.QuickView_Background, p.QuickView_Foreground}));
  l.push_back(fortio::Format("(l3)", p.QuickView_Show_Excluded));
  l.push_back(Rgb_Line({p.QuickView_Excluded_Colour}));
  std::string text;
  for (const std::string& s : l) text += s + "\n";
  return text;
}

void Read_Preferences_Text(std::string_view text, bool& failed, std::string& msg) {
  failed = true;
  std::vector<std::string> lines;
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t e = text.find('\n', a);
    if (e == std::string_view::npos) e = text.size();
    std::string line(text.substr(a, e - a));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    a = e + 1;
  }
  std::size_t at = 0;
  auto next = [&](std::string& line) {
    if (at >= lines.size()) return false;
    line = lines[at++];
    return true;
  };
  Preferences& p = Prefs();
  Config& c = Cfg();
  std::string line;
  // A checked read: false stops with the message.
  auto fail = [&](const char* m) {
    msg = m;
    return;
  };
  if (!next(line)) return fail("Error reading line 1 of header");
  if (!next(line)) return fail("Error reading line 2 of header");
  if (!next(line)) return fail("Error reading line 1 of main window preferences values");
  {
    int w = 0, h = 0, bg = 0, fg = 0;
    bool flag = false;
    if (!next(line) || !fortio::Read(line, "(i5,i5,2i10,l3)", w, h, bg, fg, flag).ok())
      return fail("Error reading main window preferences values");
    p.Width = w;
    p.Height = h;
    c.Title_Background = bg;
    c.Title_Foreground = fg;
    c.Spare_Flag = flag;
  }
  if (!next(line)) return fail("Error reading title section environment");
  if (next(line)) {
    bool a1 = false, a2 = false;
    if (fortio::Read(line, "(l3,l3)", a1, a2).ok()) {
      p.Always_Save_Context = a1;
      p.Use_Internal_Editor = a2;
    }
  }
  if (next(line) && !ftext::Trimmed_Both(line).empty()) c.Suite_Folder = ftext::Trimmed_Both(line);
  for (std::string* s : {&c.Text_Editor, &c.Web_Navigator, &c.Pdf_Reader, &c.Cif_Viewer, &c.Ps_Viewer}) {
    if (!next(line)) break;
    *s = ftext::Trimmed(line);
  }
  if (!next(line)) return fail("Error reading environment preferences values");
  c.Compressor = ftext::Trimmed(line);
  // Lines 14 and 15: by position when the line after them is the title of the profile
  // section (files this version writes); by their content only in older files without them.
  const bool positional = at + 2 < lines.size() && ftext::Trimmed_Both(lines[at + 2]).rfind("<--", 0) == 0 &&
                          lines[at + 2].find("Profile Data") != std::string::npos;
  if (positional) {
    next(line);
    c.Refinement_Exe = ftext::Trimmed(line);
    next(line);
    c.Console_Prefix = ftext::Trimmed(line);
  } else {
    if (!next(line)) return fail("Error reading environment preferences values");
    if (line.find("rivanow") != std::string::npos || line.find("rivanoc") != std::string::npos)
      c.Refinement_Exe = ftext::Trimmed(line);
    else --at;
    if (!next(line)) return fail("Error reading environment preferences values");
    if (line.find('<') != std::string::npos) --at;
    else if (!ftext::Trimmed_Both(line).empty()) c.Console_Prefix = ftext::Trimmed(line);
  }
  if (!next(line)) return fail("Error reading title section profiles data");
  for (Profile_Style& s : p.Profile) {
    bool match = false;
    if (!next(line) || !fortio::Read(line, "(i10,i10,i10,i10,i10,i10,l3)", s.Line_Colour, s.Line_Style, s.Line_Pitch,
                                     s.Marker_Colour, s.Marker_Type, s.Marker_Size, match)
                            .ok())
      return fail("Error reading setting of profiles data");
    s.Match_Colour = match;
  }
  if (!next(line)) return fail("Error reading title section graphic 2D");
  if (next(line)) p.Title_Single = ftext::Trimmed(line).empty() ? " " : ftext::Trimmed(line).substr(0, 50);
  if (next(line)) p.Title_Multi = ftext::Trimmed(line).substr(0, 50);
  if (next(line)) {
    bool show = p.Show_Excluded;
    (void)fortio::Read(line, "(i10,i10,i10,l3)", p.Graph2D_Background, p.Graph2D_Foreground, p.Excluded_Colour, show);
    p.Show_Excluded = show;
  }
  for (Text_Style* t : {&p.Title_Text, &p.Label_X, &p.Label_Y})
    if (next(line)) (void)fortio::Read(line, "(5i10)", t->colour, t->position, t->font, t->style, t->size);
  if (next(line)) (void)fortio::Read(line, "(4i10)", p.Legend.position, p.Legend.font, p.Legend.style, p.Legend.size);
  if (next(line)) (void)fortio::Read(line, "(5i10)", p.Scale_X.colour, p.Scale_X.position, p.Scale_X.font, p.Scale_X.style, p.Scale_X.size);
  if (!next(line) || !fortio::Read(line, "(5i10)", p.Scale_Y.colour, p.Scale_Y.position, p.Scale_Y.font, p.Scale_Y.style,
                                   p.Scale_Y.size).ok())
    return fail("Error reading graphic 2D preferences values");
  next(line);
  for (Curve_Style* s : {&p.Ycalc, &p.Ydif})
    if (next(line)) (void)fortio::Read(line, "(5i10)", s->colour, s->line_style, s->pitch, s->marker_type, s->marker_size);
  if (next(line)) {
    bool live = p.Live_Reflections;
    (void)fortio::Read(line, "(i10,i10,l3)", p.Reflections_Colour, p.Reflections_Pitch, live);
    p.Live_Reflections = live;
  }
  {
    bool a1 = false, a2 = false, a3 = false, a4 = false;
    int col = 0;
    if (!next(line) || !fortio::Read(line, "(i10,l3,l3,l3,l3)", col, a1, a2, a3, a4).ok())
      return fail("Error reading PRF preferences values");
    p.Excluded_Colour = col;
    p.Show_Excluded = a1;
    p.Excluded_At_Sides_Ignored = a2;
    p.Excluded_Match_Foreground = a3;
    p.Hide_Negative = a4;
  }
  next(line);
  if (next(line)) p.Contour_Title = ftext::Trimmed(line).substr(0, 120);
  if (next(line))
    (void)fortio::Read(line, "(4i10)", p.Contour_Background, p.Contour_Foreground, p.Contour_Min_Z_Colour, p.Contour_Max_Z_Colour);
  if (next(line)) (void)fortio::Read(line, "(3i10)", p.Contour_Graph_Type, p.Contour_Granularity, p.Contour_Levels);
  {
    std::array<int, 20> cc{};
    fortio::Targets t;
    for (int& v : cc) t.Add(v);
    if (!next(line)) return fail("Error reading graphic 2D contour preferences values");
    fortio::String_Source src(line);
    if (!fortio::Read_Records(src, "(20i10)", t.view()).ok()) return fail("Error reading graphic 2D contour preferences values");
    p.Contour_Custom_Colours = cc;
  }
  next(line);
  if (next(line)) p.Graph3D_Title = ftext::Trimmed(line).substr(0, 50);
  if (!next(line) || !fortio::Read(line, "(i10)", p.Graph3D_Background).ok())
    return fail("Error reading graphic 3D preferences values");
  next(line);
  if (next(line)) p.Surf3D_Title = ftext::Trimmed(line).substr(0, 50);
  if (next(line))
    (void)fortio::Read(line, "(4i10)", p.Surf3D_Background, p.Surf3D_Lattice_Colour, p.Surf3D_Min_Z_Colour, p.Surf3D_Max_Z_Colour);
  if (!next(line) || !fortio::Read(line, "(i10)", p.Surf3D_Graph_Type).ok())
    return fail("Error reading graphic 3D Surface preferences values");
  next(line);
  if (next(line)) (void)fortio::Read(line, "(2i10)", p.QuickView_Background, p.QuickView_Foreground);
  if (next(line)) {
    bool q = p.QuickView_Show_Excluded;
    (void)fortio::Read(line, "(l3)", q);
    p.QuickView_Show_Excluded = q;
  }
  if (!next(line) || !fortio::Read(line, "(i10)", p.QuickView_Excluded_Colour).ok())
    return fail("Error reading QuickView preferences values");
  failed = false;
}

void Read_Preferences_File(const std::string& path, bool& failed, std::string& msg) {
  std::string text;
  if (!units::Read_Whole_Text(ftext::Trimmed_Both(path), text)) {
    failed = true;
    msg = "Unable to read setting file";
    return;
  }
  Read_Preferences_Text(text, failed, msg);
}

QuickView_Link& Preferences_QuickView() {
  static QuickView_Link link;
  return link;
}

std::string Global_Preferences_Path() {
  const Config& c = Cfg();
  return ftext::Trimmed_Both(kit::IOsVariable("HOME")) + c.Path_Sep + ".rvs" + c.Path_Sep + c.setfilename;
}

void Write_Preferences_File(int& error, std::string& msg, std::string_view mode) {
  error = -1;
  const Config& c = Cfg();
  std::string path;
  if (mode == "local") {
    path = ftext::Trimmed_Both(kit::IOsDirName()) + c.Path_Sep + c.setfilename;
  } else {
    const std::string folder = ftext::Trimmed_Both(kit::IOsVariable("HOME")) + c.Path_Sep + ".rvs";
    if (!kit::IOsDirExists(folder)) kit::IOsDirMake(folder);
    path = Global_Preferences_Path();
  }
  // The file is written beside its name and renamed when complete: a failure (a full disk,
  // a folder without write permission) is reported and the old file stays.
  if (!osys::Write_File_Atomically(path, Preferences_Text())) {
    msg = "Unable to write setting file";
    return;
  }
  error = 0;
}

}  // namespace grafel
