/*
 * Reads the keyword file named in St.Input_File, and the files it points to, into the shared state
 * St. Read_Input_File clears the old data, lets the structure reader fill cell, space group and
 * atoms, and then searches the same lines once for each keyword. The order counts: the reflections
 * need cell, radiation, d_min and wavelength, and the angle file needs the geometry that DIFGEOM
 * or the plane file has set. A failure goes through Stop_Reading, which sets St.Read_Error, and
 * that flag is how it reaches the steps after it. Unreadable settings of the plane file and the
 * detector block are told on the console and replaced by fallback values instead.
 */
#include "tools/kaleo/kaleo_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/instrument/sxtal_settings.h"
#include "lib/io/structure_files.h"
#include "lib/math/general_maths.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/sfac/single_reflection.h"
#include "lib/sfac/structure_factors.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "tools/kaleo/kaleo_state.h"

namespace kaleo {

namespace {

// A keyword of the input stands first on its line: the same word inside the title or a
// comment (a TITLE "microwave cell") is none. The keyword readers search from first; found,
// first becomes the keyword's line.
void Key_String(const std::vector<std::string>& lines, int& first, int last, std::string_view key, std::string& text) {
  // The reader gets the range from one to at, which is just the keyword's own line. When the
  // keyword is not found, at is not positive, so the range is empty and first stays where it was.
  const int at = gemlat::Keyword_First_Line(lines, first, last, key);
  int one = at > 0 ? at : 1;
  gemlat::Read_Key_String(lines, one, at, key, text);
  if (at > 0) first = at;
}

void Key_Values(const std::vector<std::string>& lines, int& first, int last, std::string_view key,
                std::vector<float>& r, std::vector<int>& g, int& n) {
  const int at = gemlat::Keyword_First_Line(lines, first, last, key);
  int one = at > 0 ? at : 1;
  gemlat::Read_Key_Values(lines, one, at, key, r, g, n);
  // After a number error first does not move, unlike in Key_String.
  if (at > 0 && !gemlat::Strings_Error) first = at;
}

// The lines of a text file, CR stripped; false when it cannot be opened.
bool Read_Lines(const std::string& file, std::vector<std::string>& lines) {
  return units::Read_Whole_Lines(file, lines);
}
// An empty line counts as blank too.
bool Blank(const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; }

// The numbers of a line (GETNUM): count, as reals and as integers; false when a word is not
// a number.
bool Numbers(const std::string& line, std::vector<float>& r, std::vector<int>& g, int& count) {
  // Both buffers are set to zero for each line, so no number of the line before can show through.
  r.assign(16, 0.0f);
  g.assign(16, 0);
  gemlat::GETNUM(line, r, g, count);
  return !gemlat::Strings_Error;
}

// One free-format value of a list-directed read.
// A real by the rule of the suite's readers (a D exponent is an E one; no hexadecimal, NaN
// or infinity), rounded once to the 4-byte real.
bool Real_Token(const std::string& t, float& v) {
  double d = 0.0;
  // v keeps its value on false; the callers rely on this to put in a fallback themselves.
  if (fortio::Read_Real_Token(t, true, d) != fortio::Number_Verdict::Number) return false;
  v = static_cast<float>(d);
  return true;
}
bool Integer_Token(const std::string& t, int& v) {
  if (t.empty()) return false;
  char* end = nullptr;
  const long l = std::strtol(t.c_str(), &end, 10);
  // The whole word has to be used up, so "12a" and "3.0" are refused, as is a number whose size
  // exceeds 2147483647. v is then left alone.
  if (end != t.c_str() + t.size() || l > 2147483647L || l < -2147483647L) return false;
  v = static_cast<int>(l);
  return true;
}

// An empty message sets the flag without a box. Being void, the call can stand in a return
// statement of the void readers.
void Stop_Reading(const std::string& message) {
  if (!message.empty()) Error_Message(message);
  St.Read_Error = true;
}

// ---------------------------------------------------------------- observed reflections

// The reflection file: every line that is not blank holds 5 (h k l I sigma) or 6
// (h k l I Icalc sigma) numbers. Returns false after the message of a bad file.
bool Read_Reflection_File(const std::string& name, int& kind) {
  kind = 0;
  if (!std::filesystem::is_regular_file(name)) {
    Stop_Reading("Reflection file not found. Please check it!");
    return false;
  }
  std::vector<std::string> lines;
  if (!Read_Lines(name, lines) || lines.empty()) {
    Stop_Reading("No lines could be read for " + name);
    return false;
  }
  // The reflections are gathered here and moved to St after the last line, so a bad line leaves
  // the former list in place.
  std::vector<gemlat::Reflection_Type> refs;
  bool all_five = true;
  std::vector<float> r;
  std::vector<int> g;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Blank(lines[i])) continue;
    int c = 0;
    const bool ok = Numbers(lines[i], r, g, c);
    if (!ok || (c != 5 && c != 6)) {
      Stop_Reading("Reflection file " + name + ": line " + std::to_string(i + 1) +
                   " does not hold 5 numbers (h k l I sigma) or 6 (h k l I Icalc sigma)");
      return false;
    }
    gemlat::Reflection_Type e;
    // The indices are taken from the integer values of the line, the intensities from the real
    // ones.
    e.Hkl = {g[0], g[1], g[2]};
    e.Fobs = r[3];
    // Five numbers carry no calculated intensity; Observed_Reflections works it out when the
    // structure has atoms.
    if (c == 5) {
      e.SFobs = r[4];
    } else {
      e.Fc = r[4];
      e.SFobs = r[5];
      all_five = false;
    }
    // Uses St.Cells[0], which therefore has to be read before this file.
    e.SinTh_Lda = gemlat::Calc_SinTh_Lda_Int(e.Hkl, St.Cells[0]);
    refs.push_back(e);
  }
  if (refs.empty()) {
    Stop_Reading("No lines could be read for " + name);
    return false;
  }
  St.Obs_Reflections.Reflections = std::move(refs);
  St.Obs_Reflections.Num_Reflections = static_cast<int>(St.Obs_Reflections.Reflections.size());
  // 5 means that each line with data held five numbers; a single line of six makes it 6.
  kind = all_five ? 5 : 6;
  return true;
}

// True means that the error has been shown and St.Read_Error is set, so the caller just leaves.
bool Structure_Factor_Error() {
  if (!gemlat::SF_Error) return false;
  Stop_Reading(ftext::Trimmed_Line(gemlat::SF_Error_Message));
  return true;
}

void Observed_Reflections(const std::vector<std::string>& lines) {
  const int last = static_cast<int>(lines.size());
  int first = 1;
  std::string text;
  Key_String(lines, first, last, "HKLFIL", text);
  text = ftext::Trimmed_Line(text);
  int kind = 0;
  if (!text.empty()) {
    St.Hkl_File = text;
    if (!Read_Reflection_File(St.Hkl_File, kind)) return;
  }
  // Nothing can be calculated without atoms; what the file gave stays as it was read.
  if (St.Atoms.N_Atoms < 1) return;
  // The radiation text is already in lower case, so "Neutron" is found by "neu". Any other text,
  // an empty one included, counts as X-rays.
  const std::string rad = St.Radiation.find("neu") != std::string::npos    ? "NUC"
                          : St.Radiation.find("elec") != std::string::npos ? "ELE"
                                                                           : "XRA";
  if (kind == 5) {
    // X-rays are the case in which the tables are given the wavelength.
    if (rad == "XRA") gemlat::Setup_Structure_Factor_Tables(St.Atoms, rad, St.Wavelength);
    else gemlat::Setup_Structure_Factor_Tables(St.Atoms, rad);
    if (Structure_Factor_Error()) return;
    const std::string letter(1, rad[0]);
    for (gemlat::Reflection_Type& e : St.Obs_Reflections.Reflections) {
      float f2 = 0;
      gemlat::Calc_Structure_Factor_Hkl("S", letter, e.Hkl, e.SinTh_Lda * e.SinTh_Lda, St.Atoms, St.Space_Group, f2);
      e.Fc = f2;
    }
    Structure_Factor_Error();
    return;
  }
  // the list of the structure: every allowed reflection down to d = D_Min, that is
  // sin(theta)/lambda up to 1/(2 D_Min), in the full sphere
  const float q = 1.0f / (2.0f * St.D_Min);
  // The number of lattice points in the sphere of radius 1/D_Min, the sphere's volume times the
  // cell volume, with 5% added. For 1000 cubic angstroms and d_min = 1, q is 0.5, 8 q^3 is 1 and
  // the estimate is about 4400.
  const double estimate = 4.0 * M_PI / 3.0 * St.Cells[0].Direct_Volume * 8.0 * double(q) * q * q * 1.05;
  // Written as "not below" so that an estimate that is not a number is refused too, before any
  // list is made.
  if (!(estimate < 2.0e6)) {
    return Stop_Reading("Too many reflections within d_min = " + std::to_string(St.D_Min) + " angstrom: raise d_min");
  }
  int m = gemlat::Estimate_Num_Reflections(q, St.Cells[0].Direct_Volume);
  // A tiny cell or a large d_min can bring the estimate down to nothing; the generator is given
  // room for at least one.
  m = std::max(m, 1);
  gemlat::Reset_Reflection_List(St.Obs_Reflections);
  gemlat::Generate_Reflection_List_Full(St.Cells[0], St.Space_Group, 0.0001f, q, m, St.Obs_Reflections);
  // The tables are made for this very list, so it has to be complete first; an error here stops
  // before the calculation uses them.
  gemlat::Setup_Reflection_SF_Tables(St.Obs_Reflections, St.Atoms, St.Space_Group, rad);
  if (Structure_Factor_Error()) return;
  gemlat::Calc_Structure_Factors_Reflist(St.Atoms, St.Space_Group, St.Obs_Reflections, rad);
  if (Structure_Factor_Error()) return;
  // the module leaves |F|; the views show intensities, as for a file
  for (gemlat::Reflection_Type& e : St.Obs_Reflections.Reflections) e.Fc = e.Fc * e.Fc;
}

// ---------------------------------------------------------------- point and angle files

void Reflection_Points(const std::vector<std::string>& lines) {
  int first = 1;
  std::string text;
  Key_String(lines, first, static_cast<int>(lines.size()), "REFFIL", text);
  text = ftext::Trimmed_Line(text);
  // The keyword is optional: without it the function leaves with no error. Plane_File and
  // Angle_File do the same.
  if (text.empty()) return;
  St.Ref_File = text;
  if (!std::filesystem::is_regular_file(text)) return Stop_Reading("Reflection file not found. Please check it!");
  std::vector<std::string> file;
  if (!Read_Lines(text, file) || file.empty()) return Stop_Reading("No lines could be read for " + text);
  kit::WCursorShape(1);
  std::vector<Ref_Point> pts;
  std::vector<float> r;
  std::vector<int> g;
  for (const std::string& l : file) {
    int c = 0;
    // Lines without exactly four numbers, such as headings, are passed over, whereas the HKLFIL
    // reader stops at such a line.
    if (!Numbers(l, r, g, c) || c != 4) continue;
    Ref_Point p;
    p.x = r[0];
    p.y = r[1];
    p.z = r[2];
    p.Intensity = r[3];
    pts.push_back(p);
  }
  // The cursor is set back before the stop below, so an error box does not appear under the
  // changed cursor.
  kit::WCursorShape(0);
  if (pts.empty()) return Stop_Reading("No valid reflections information could be read for " + text);
  St.Ref_Points = std::move(pts);
  St.N_Ref_Points = static_cast<int>(St.Ref_Points.size());
}

void Plane_File(const std::vector<std::string>& lines) {
  int first = 1;
  std::string text;
  Key_String(lines, first, static_cast<int>(lines.size()), "ELDFIL", text);
  text = ftext::Trimmed_Line(text);
  if (text.empty()) return;
  St.Eld_File = text;
  std::string whole;
  if (!std::filesystem::is_regular_file(text) || !units::Read_Whole_Text(text, whole))
    return Stop_Reading("Electron diffraction file not found. Please check it!");
  // The whole text is read first and handed over as a stream; the bare file name goes along for
  // use in the console notes.
  std::istringstream in(std::move(whole));
  Read_ED_Planes(in, std::filesystem::path(text).filename().string());
  List_ED_Planes();
  St.ED_Present = true;
  // Overrides the value of DIFGEOM, which is read earlier. Angle_File accepts geometry 5 without
  // reading angles.
  St.Diff_Geometry = 5;
}

void Angle_File(const std::vector<std::string>& lines) {
  int first = 1;
  std::string text;
  Key_String(lines, first, static_cast<int>(lines.size()), "ANGFIL", text);
  text = ftext::Trimmed_Line(text);
  if (text.empty()) return;
  St.Ang_File = text;
  if (!std::filesystem::is_regular_file(text)) return Stop_Reading("Reflection file not found. Please check it!");
  std::vector<std::string> file;
  if (!Read_Lines(text, file) || file.empty()) return Stop_Reading("No lines could be read for " + text);
  const int n = static_cast<int>(file.size());
  // One set of ten values, all zero, for each line of the file; slots that the geometry does not
  // use stay zero.
  St.Angle_Sets.assign(n, std::array<float, 10>{});
  St.N_Angle_Sets = n;
  // Indexed by the geometry 0 to 4: how many numbers a line must hold, and in slots, counted from
  // 1, where each of them goes. In geometry 1 the line "10 20 30 40" fills slots 1, 3, 4 and 5,
  // that is indices 0, 2, 3 and 4.
  static const int counts[5] = {3, 4, 6, 3, 5};
  static const std::vector<int> slots[5] = {{3, 4, 5}, {1, 3, 4, 5}, {1, 3, 4, 5, 6, 7}, {1, 2, 3}, {1, 2, 3, 6, 7}};
  static const char* names[5] = {"bisecting geometry", "4C+0D", "4C+2D", "NB+0D", "NB+2D"};
  const int geom = St.Diff_Geometry;
  if (geom >= 0 && geom <= 4) {
    std::vector<float> r;
    std::vector<int> g;
    for (int i = 0; i < n; ++i) {
      int c = 0;
      // No line is skipped here; the first one with another count of numbers ends the reading.
      if (!Numbers(file[i], r, g, c) || c != counts[geom])
        return Stop_Reading(std::string("Error reading the angles for (") + names[geom] + ")");
      for (int k = 0; k < c; ++k) St.Angle_Sets[i][slots[geom][k] - 1] = r[k];
    }
  } else if (geom != 5) {
    // Reached for the value -1 of a file without DIFGEOM, among others.
    return Stop_Reading("Diffractometer Geometry not known!");
  }
  // Set once all lines have passed, so a failed file leaves it false.
  St.HKL_Present = true;
}

// ---------------------------------------------------------------- detector block

void Detector_Block(const std::vector<std::string>& lines) {
  // Keywords are compared at fixed places from the start of the line, so lines are brought to
  // lower case, trimmed and cut to 80 characters.
  auto prepared = [](const std::string& raw) {
    std::string l = ftext::Lower(ftext::Trimmed_Line(raw));
    if (l.size() > 80) l.resize(80);
    return l;
  };
  std::size_t i = 0;
  for (; i < lines.size(); ++i) {
    std::string l = prepared(lines[i]);
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    if (ftext::Trimmed_Line(l) == "psd_data") break;
  }
  // Without a psd_data line the detector geometry keeps what it already held.
  if (i >= lines.size()) return;
  gemlat::Detector_Geometry_Type& d = gemlat::Detector_Geometry;
  // The block's presence sets a complete default detector; the lines that follow replace single
  // values of it.
  d.Name = "R49";
  d.Name.resize(12, ' ');
  d.X_Offset = d.Z_Offset = d.Y_Offset = 0;
  d.Distance = 764.0f;
  d.Pixel_Size_X = 2.5f;
  d.Pixel_Size_Z = 1.5625f;
  d.Num_Pixels_X = 640;
  d.Num_Pixels_Z = 256;
  d.Detector_Type = 3;
  // The block has no end line: the rest of the file is searched, and lines that fit none of the
  // keywords are passed over.
  for (++i; i < lines.size(); ++i) {
    std::string l = prepared(lines[i]);
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    // Values begin after the twelfth character, the length of nh_nv_pixels; pixel_mm_hv is
    // compared with its blank to come to the same length.
    const std::string rest = l.size() > 12 ? l.substr(12) : std::string();
    if (l.compare(0, 9, "name_inst") == 0) {
      // Taken from the raw line because the prepared one has lost its capitals. The name is cut or
      // padded to 12 characters, like the default.
      std::string raw = lines[i];
      std::string name = raw.size() > 9 ? ftext::Trimmed_Line(raw.substr(9)) : std::string();
      name.resize(12, ' ');
      d.Name = name;
    } else if (l.compare(0, 12, "nh_nv_pixels") == 0) {
      // Both numbers are read into locals, so a line with one good value does not leave a mixed
      // pair: either both are taken or both defaults are.
      int a = 0, b = 0;
      if (const fortio::Status st = fortio::Read_List_Each(rest, a, b); st.ok()) {
        d.Num_Pixels_X = a;
        d.Num_Pixels_Z = b;
      } else {
        d.Num_Pixels_X = 640;
        d.Num_Pixels_Z = 256;
        Console_Line(" => Line " + std::to_string(i + 1) + " of " + ftext::Trimmed_Line(St.Input_File) + " (" + ftext::Trimmed_Line(lines[i]) +
                     ") does not read (" + fortio::List_Failure_Why(st) + "): the pixel counts 640 256 are taken");
      }
    } else if (l.compare(0, 12, "pixel_mm_hv ") == 0) {
      float a = 0, b = 0;
      const fortio::Status st = fortio::Read_List_Each(rest, a, b);
      // A size can read well and still be infinite or NaN, so each is tested for being finite as
      // well.
      if (st.ok() && std::isfinite(a) && std::isfinite(b)) {
        d.Pixel_Size_X = a;
        d.Pixel_Size_Z = b;
      } else {
        d.Pixel_Size_X = 2.5f;
        d.Pixel_Size_Z = 1.5625f;
        Console_Line(" => Line " + std::to_string(i + 1) + " of " + ftext::Trimmed_Line(St.Input_File) + " (" + ftext::Trimmed_Line(lines[i]) +
                     ") does not read (" + (st.ok() ? std::string("a size is no finite number") : fortio::List_Failure_Why(st)) +
                     "): the pixel sizes 2.5 1.5625 are taken");
      }
    }
  }
}

}  // namespace

void Error_Message(const std::string& text) {
  kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, text, "Error Message");
}

// Clears what an earlier input file left in St. It has to run before the structure reader, which
// fills Cells[0], Space_Group and Atoms. d_min, wavelength, geometry and detector distance are not
// touched here; Read_Input_File gives them their defaults further on.
void Reset_Data_State() {
  St.Title.clear();
  St.Laue_Symbol.clear();
  St.Radiation.clear();
  St.N_Cells = 0;
  St.Cells = {};
  St.Space_Group = gemlat::Space_Group_Type{};
  St.Atoms = gemlat::Atom_List_Type{};
  gemlat::Reset_Reflection_List(St.Obs_Reflections);
  St.Hkl_File.clear();
  St.Ref_File.clear();
  St.Eld_File.clear();
  St.Ang_File.clear();
  St.Ref_Points.clear();
  St.N_Ref_Points = 0;
  St.Angle_Sets.clear();
  St.N_Angle_Sets = 0;
  St.N_ED_Planes = 0;
  St.ED_Planes = {};
  St.ED_Plane_Label = {};
  St.ED_Zone_Axes = {};
  St.Space_Points.clear();
  St.Space_Hkl.clear();
  St.Point_In_Limits.clear();
  St.N_Space_Points = 0;
  St.N_Space_Rows = 0;
  St.HKL_Present = St.ED_Present = false;
}

void Read_Input_File() {
  St.Read_Error = false;
  St.HKL_Present = false;
  St.ED_Present = false;
  const std::string dashes(49, '-');
  Console_Line("");
  Console_Line(dashes);
  Console_Line("-----  Output screen of the program Kaleo  -----");
  Console_Line(dashes);
  Console_Line("");
  const std::string file = ftext::Trimmed_Line(St.Input_File);
  // An empty name sets the flag without a message and before the reset, so the data of the last
  // file stay loaded.
  if (file.empty()) {
    St.Read_Error = true;
    return;
  }
  Reset_Data_State();
  gemlat::File_Line_List_Type list;
  gemlat::Read_Structure_File(file, St.Cells[0], St.Space_Group, St.Atoms, "GMX", std::nullopt, nullptr, &list);
  // The line count and the size of the list are two separate numbers; the smaller one bounds the
  // copy.
  std::vector<std::string> lines(list.Line.begin(), list.Line.begin() + std::min<std::size_t>(list.Nlines, list.Line.size()));
  if (lines.empty()) {
    Stop_Reading("The file " + file + " could not be read");
    return;
  }
  // The space group is the file's when it gives one: operators the reader refuses stop the
  // reading (a file without symmetry takes its Laue class from LAUE).
  if (gemlat::Structure_IO_Error) {
    // A structure error by itself does not end the reading. It does when a line begins with "gen"
    // or "symm" in any case, for then the file gives operators of its own; a bad cell is caught by
    // the test further down.
    bool operators = false;
    for (const std::string& l : lines) {
      const std::string t = ftext::Lower(ftext::Trimmed_Line(l));
      operators = operators || t.rfind("gen", 0) == 0 || t.rfind("symm", 0) == 0;
    }
    if (operators) return Stop_Reading(gemlat::Structure_Read_Failure(file));
  }
  for (const std::string& n : gemlat::Structure_Read_Notes()) Console_Line(" => " + n);
  const int last = static_cast<int>(lines.size());
  // Six places are enough for the longest keyword, CELL, and the keywords below share them.
  std::vector<float> r(6);
  std::vector<int> g(6);
  int n = 0, first = 1;
  std::string text;
  // TITLE
  Key_String(lines, first, last, "TITLE", text);
  St.Title = ftext::Trimmed_Line(text);
  // CELL: the first line is the structure's own cell
  St.N_Cells = 0;
  first = 1;
  // After each hit first is the line of that CELL; moving it on by one lets the next search find
  // the following one. The loop ends at the third cell, at the last line or when no further CELL
  // is found.
  while (true) {
    std::fill(r.begin(), r.end(), 0.0f);
    Key_Values(lines, first, last, "CELL", r, g, n);
    if (n < 1) break;
    if (n != 6) return Stop_Reading("The number of items for defining the Cell Parameters is wrong");
    ++St.N_Cells;
    // The structure reader has already set the first cell, so only the second and third are built
    // from these numbers.
    if (St.N_Cells >= 2) gemlat::Set_Cell_From_Params({r[0], r[1], r[2]}, {r[3], r[4], r[5]}, St.Cells[St.N_Cells - 1]);
    if (first >= last || St.N_Cells >= 3) break;
    ++first;
  }
  // The structure's own cell: a CELL line that gives none is named with what it must hold.
  {
    const gemlat::Cell_Type& c = St.Cells[0];
    bool usable = true;
    for (int q = 0; q < 3; ++q)
      usable = usable && std::isfinite(c.Lengths[q]) && c.Lengths[q] > 0.0f && std::isfinite(c.Angles[q]) &&
               c.Angles[q] > 0.0f && c.Angles[q] < 180.0f;
    if (usable) {
      // This sum is the squared volume of a cell with these angles and edges of length 1. Angles
      // 90, 90, 120 give 1 - 0.25 = 0.75 and pass; 60, 60, 120 give 1 - 0.75 - 0.25 = 0, a flat
      // cell, and are refused although each angle is in range.
      const double ca = std::cos(c.Angles[0] * M_PI / 180), cb = std::cos(c.Angles[1] * M_PI / 180),
                   cg = std::cos(c.Angles[2] * M_PI / 180);
      usable = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1.0e-6;
    }
    if (!usable) {
      std::string cell_line;
      // Searches for the first line beginning with "cell" just to quote it in the message; no
      // value is read from it.
      for (const std::string& l : lines) {
        const std::string t = ftext::Trimmed_Line(l);
        if (t.size() >= 4 && ftext::Lower(t.substr(0, 4)) == "cell") {
          cell_line = t;
          break;
        }
      }
      return Stop_Reading(cell_line.empty()
                              ? "The file " + file + " has no CELL line: CELL a b c alpha beta gamma is needed"
                              : "The CELL line of " + file + " gives no usable cell:\n  " + cell_line +
                                    "\nCELL a b c alpha beta gamma: the lengths in angstroms, above zero, and the "
                                    "angles in degrees, between 0 and 180, of a cell that has a volume");
    }
  }
  // LAUE
  if (ftext::Trimmed_Line(St.Space_Group.Laue_Class).empty()) {
    // The file's own LAUE counts only when the space group brought no Laue class; five characters
    // of it are kept.
    first = 1;
    text.clear();
    Key_String(lines, first, last, "LAUE", text);
    St.Laue_Symbol = ftext::Trimmed_Line(text).substr(0, 5);
  }
  // RADIATION
  first = 1;
  text.clear();
  Key_String(lines, first, last, "RADIATION", text);
  // Brought to lower case because Observed_Reflections looks for "neu" and "elec" in it.
  St.Radiation = ftext::Lower(ftext::Trimmed_Line(text)).substr(0, 10);
  // resolution
  St.D_Min = 1.0f;
  St.D_Max = 50.0f;
  first = 1;
  Key_Values(lines, first, last, "D_MIN", r, g, n);
  if (n >= 1) {
    // D_MIN comes first and DMIN is tried only without it; with neither, the 1.0 set above
    // remains.
    St.D_Min = r[0];
  } else {
    first = 1;
    Key_Values(lines, first, last, "DMIN", r, g, n);
    if (n >= 1) St.D_Min = r[0];
  }
  // The negated comparison catches NaN along with zero and negative values. D_Min goes back to 1
  // before stopping, so that a later division by it stays defined.
  if (!(St.D_Min > 0.0f) || !std::isfinite(St.D_Min)) {
    St.D_Min = 1.0f;
    return Stop_Reading("The resolution limit d_min must be a positive number of angstroms");
  }
  const float q = 1.0f / St.D_Min;
  // The box reaches 1/d_min in each direction: d_min = 0.8 gives -1.25 to 1.25.
  St.Limits_XYZ = {-q, -q, -q, q, q, q};
  // wavelength
  St.Wavelength = 1.54056f;
  first = 1;
  Key_Values(lines, first, last, "WAVE", r, g, n);
  // WAVE must carry exactly one number, while LAMBDA, tried when WAVE gives none, uses its first
  // and ignores the rest.
  if (n == 1) {
    St.Wavelength = r[0];
  } else if (n >= 2) {
    return Stop_Reading("Error reading the Wavelength");
  } else {
    first = 1;
    Key_Values(lines, first, last, "LAMBDA", r, g, n);
    if (n >= 1) St.Wavelength = r[0];
  }
  Detector_Block(lines);
  // Comes after cell, radiation, d_min and wavelength, all of which it uses.
  Observed_Reflections(lines);
  if (St.Read_Error) return;
  Reflection_Points(lines);
  if (St.Read_Error) return;
  // Zero remains when the file has no DETSAMP line.
  St.Det_Sample_Dist = 0;
  first = 1;
  Key_Values(lines, first, last, "DETSAMP", r, g, n);
  if (n == 1) St.Det_Sample_Dist = r[0];
  else if (n >= 2) return Stop_Reading("Error reading the Distance between Detector and Sample");
  // Stands for "no geometry given"; an angle file is then refused.
  St.Diff_Geometry = -1;
  first = 1;
  Key_Values(lines, first, last, "DIFGEOM", r, g, n);
  if (n == 1) St.Diff_Geometry = g[0];
  else if (n >= 2) return Stop_Reading("Error reading the Diffractometer Geometry");
  // Follows DIFGEOM because it replaces the geometry, and precedes the angle file, which works by
  // the result.
  Plane_File(lines);
  if (St.Read_Error) return;
  Angle_File(lines);
}

// ---------------------------------------------------------------- plane file

void Read_ED_Planes(std::istream& in, const std::string& name) {
  // Planes and labels are collected locally and reach St at the very end, sorted; the four
  // settings go into St as soon as their line is read.
  std::string line;
  std::vector<ED_Plane_Type> planes(Max_ED_Planes);
  std::vector<std::string> labels(Max_ED_Planes);
  int n_planes = 0;
  int at = 0;   // the number of the line read last
  const auto where = [&] { return "line " + std::to_string(at) + " of " + name; };
  auto setting = [&](const std::string& l, const std::string& word, auto& value, auto fallback) {
    // The first value of the rest, list-directed; a null, a slash or no value at all gives
    // none, and the setting has nothing of the file to keep: the value after an error.
    const fortio::List_Words_Type t = fortio::List_Words(l.substr(word.size()), 1);
    std::string why;
    if (t.words.empty()) why = t.slash ? "a slash ends the values before value 1" : "it ends before value 1";
    else if (t.words[0].empty()) why = "value 1 is a null";
    bool ok = why.empty();
    // The type of the setting picks the reader: an int setting refuses "3.5", a float one takes
    // it.
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int>) ok = ok && Integer_Token(t.words[0], value);
    else ok = ok && Real_Token(t.words[0], value);
    if (!ok) {
      if (why.empty()) why = "'" + t.words[0] + "' is no number";
      std::string raw = l;
      while (!raw.empty() && raw.back() == ' ') raw.pop_back();
      value = fallback;
      std::ostringstream v;
      v << value;
      Console_Line(" => Error reading " + word + ", line-> " + raw + " (" + where() + ": " + why + "): " + word + " " +
                   v.str() + " is taken");
      return;
    }
    // The rest of the line is passed over: a number more on it is told.
    const std::string rest = l.substr(word.size());
    if (const std::size_t held = fortio::Count_List_Numbers(rest); held > 1)
      Console_Line(" => " + fortio::Extra_Values_Note(name, at, held, 1, fortio::Has_Digit_Comma(rest)));
  };
  bool done = false;
  while (!done && ftext::Get_Line(in, line)) {
    ++at;
    // Characters beyond the 132nd are not read, here and in the plane lines below.
    if (line.size() > 132) line.resize(132);
    std::string l = ftext::Lower(ftext::Trimmed_Line(line));
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    // The keyword ends at the first blank and has to match as a whole.
    const std::string w = l.substr(0, l.find(' '));
    if (w == "max_unindexed") setting(l, w, St.Max_Unindexed, 0);
    else if (w == "camera_constant") setting(l, w, St.Camera_Constant, 1.0f);
    else if (w == "angular_tolerance") setting(l, w, St.Angular_Tolerance, 3.0f);
    else if (w == "reciprocal_length_tolerance") setting(l, w, St.Recip_Length_Tolerance, 0.002f);
    else if (w == "end_reciprocal_bases") done = true;
    else if (w == "reciprocal_bases") {
      // A second reciprocal_bases line starts the list again from the first plane.
      n_planes = 0;
      // A plane without a reference angle takes the previous one plus 10, so starting at -10 gives
      // the first plane 0 and the next one 10. After a plane with its own 25, the next one without
      // gets 35.
      float t = -10.0f;
      std::string pl;
      // Runs until a line does not read as a plane or the list is full. The line that ends it is
      // used up here, and the outer loop goes on with the one after it.
      while (ftext::Get_Line(in, pl)) {
        ++at;
        if (pl.size() > 132) pl.resize(132);
        const int n = n_planes + 1;
        std::string numbers = pl;
        // Text behind an exclamation mark is the plane's label and is kept away from the numbers;
        // without one, a label is made from the plane's number.
        const std::size_t bang = pl.find('!');
        if (bang != std::string::npos) {
          std::string lab = pl.substr(bang + 1);
          while (!lab.empty() && lab.back() == ' ') lab.pop_back();
          labels[n - 1] = lab;
          numbers = pl.substr(0, bang);
        } else {
          char buf[32];
          std::snprintf(buf, sizeof buf, "%3d", n);
          labels[n - 1] = std::string(" Input plane number: ") + buf;
        }
        // The values as a list-directed read finds them: a null is an empty word, which no
        // try reads, and a slash ends them.
        const fortio::List_Words_Type listed = fortio::List_Words(numbers, 5);
        const std::vector<std::string>& tok = listed.words;
        float u1 = 0, u2 = 0, ang = 0, tt = t;
        char letter = 'P';
        // Reads the first k words and hands them out only if all of them are numbers, so a failed
        // try leaves u1, u2, ang and tt for the next one.
        auto reals = [&](int k) {
          float v[4] = {0, 0, 0, 0};
          if (static_cast<int>(tok.size()) < k) return false;
          for (int i = 0; i < k; ++i)
            if (!Real_Token(tok[i], v[i])) return false;
          u1 = v[0];
          u2 = v[1];
          ang = v[2];
          if (k == 4) tt = v[3];
          return true;
        };
        bool ok = false;
        std::size_t read = 4;   // the numbers the plane takes from the line
        // The fullest form is tried first: four numbers and a centring letter, then four numbers,
        // then three. The other way round, three numbers would fit each longer line and its angle
        // and letter would be lost.
        if (tok.size() >= 5 && reals(4)) {
          letter = tok[4][0];
          ok = true;
        } else if (reals(4)) {
          letter = 'P';
          ok = true;
        } else if (reals(3)) {
          // A line whose fourth word is no number also ends up here and is taken with the stepped
          // angle.
          tt = t + 10.0f;
          letter = 'P';
          ok = true;
          read = 3;
        }
        // A number more than the plane takes is told (a decimal comma, "0,25", makes two).
        if (const std::size_t held = fortio::Count_List_Numbers(numbers); ok && held > read)
          Console_Line(" => " + fortio::Extra_Values_Note(name, at, held, read, fortio::Has_Digit_Comma(numbers)));
        if (!ok) {
          // A line that begins with values of a plane and does not read as one ends the list
          // as the Part's read does, but with a word: u1, u2 and the angle have nothing of
          // the file to keep (a null, a slash before them, a line that ends first, or a
          // damaged number after the first). A line whose first word is no number (the end
          // line, a text) ends the list without one.
          const std::size_t given = std::min<std::size_t>(tok.size(), 3);
          std::size_t missing = given;
          for (std::size_t k = 0; k < given; ++k)
            if (tok[k].empty()) {
              missing = k;
              break;
            }
          float dummy = 0;
          std::size_t bad = missing;   // the first value before the missing one that is no number
          // For "0.25 abc 90" all three words are present, so missing is 3 and bad becomes 1: the
          // message names 'abc' as value 2 (u2). For "0.25 0.30" both are 2, and the text says
          // that the line ends before value 3 (angle).
          for (std::size_t k = 0; k < missing && bad == missing; ++k)
            if (!Real_Token(tok[k], dummy)) bad = k;
          // With end_reciprocal_bases the first word is already no number, bad is 0 and the list
          // ends without a message.
          const bool begins_with_values = missing == 0 || bad > 0;   // a null or a number first
          if (!tok.empty() && begins_with_values && (bad < missing || missing < 3 || listed.slash)) {
            static const char* const what[] = {"u1", "u2", "angle"};
            const std::size_t at_value = bad < missing ? bad : missing;
            const std::string value = "value " + std::to_string(at_value + 1) + " (" + what[at_value] + ")";
            const std::string why = bad < missing    ? "'" + ftext::Visible(tok[bad]) + "' is no number for " + value
                                    : missing < given ? value + " is a null"
                                    : listed.slash    ? "a slash ends the values before " + value
                                                      : "it ends before " + value;
            Console_Line(" => Error reading the reciprocal bases, line-> " + ftext::Visible(ftext::Trimmed_Line(pl)) + " (" + where() + ": " +
                         why + ", which has no value to keep): the list of planes ends there");
          }
          break;
        }
        // Kept for the next line, which may have to step on from it.
        t = tt;
        n_planes = n;
        ED_Plane_Type& p = planes[n - 1];
        // C and L are turned into the basis the rest of the program works with, and the letter
        // becomes P to show that this has been done.
        switch (ftext::Upper(letter)) {
          case 'P':
            p.U1_Module = u1;
            p.U2_Module = u2;
            p.Angle_U1_U2 = ang;
            letter = 'P';
            break;
          case 'C':
            // For C the given angle is not used; the second vector is the diagonal of u1 and u2.
            // With 3 and 4 the lengths become 6 and 5 and the angle atan(4/3), about 53.13
            // degrees.
            p.U1_Module = 2 * u1;
            p.U2_Module = std::sqrt(u1 * u1 + u2 * u2);
            p.Angle_U1_U2 = static_cast<float>(std::atan(u2 / u1) * 180.0 / M_PI);
            letter = 'P';
            break;
          case 'L':
            p.U1_Module = 2 * u1;
            p.U2_Module = u2;
            p.Angle_U1_U2 = ang;
            letter = 'P';
            break;
          default:
            break;
        }
        p.Ref_Angle = t;
        p.Cent_Type = letter;
        // The arrays are full. Further plane lines go through the outer loop, where their first
        // word matches no keyword.
        if (n == Max_ED_Planes) break;
      }
    }
  }
  const int n = n_planes;
  if (n > 0)
    for (int i = 0; i < n; ++i) {
      // Scaled after the whole file is read, so camera_constant may stand before or after the
      // planes.
      planes[i].U1_Module *= St.Camera_Constant;
      planes[i].U2_Module *= St.Camera_Constant;
    }
  // sort by the first length, then the leading run of equal first lengths by the second;
  // the labels go with their planes
  std::vector<float> key(std::max(n, 1));
  // Sort_Real returns positions counted from 1, hence the order[i] - 1 below. At least one element
  // is kept so that the buffers are not empty when there are no planes.
  std::vector<int> order(std::max(n, 1));
  for (int i = 0; i < n; ++i) key[i] = planes[i].U1_Module;
  if (n > 0) gemlat::Sort_Real(key, n, order);
  std::vector<ED_Plane_Type> sorted(n);
  std::vector<std::string> sorted_labels(n);
  for (int i = 0; i < n; ++i) {
    sorted[i] = planes[order[i] - 1];
    sorted_labels[i] = labels[order[i] - 1];
  }
  // m becomes the length of the run of equal first lengths at the start: 0.1, 0.1, 0.2 give 2, and
  // those two are ordered by their second length. Neighbours are compared with a tolerance, since
  // the lengths are results of float arithmetic.
  int m = n;
  if (n >= 2) {
    m = 1;
    while (m < n && std::fabs(sorted[m].U1_Module - sorted[m - 1].U1_Module) < 1e-5f) ++m;
  }
  if (m >= 2) {
    for (int i = 0; i < m; ++i) key[i] = sorted[i].U2_Module;
    // The first m keys now hold second lengths, and the positions returned refer to sorted, not to
    // planes.
    gemlat::Sort_Real(key, m, order);
    // The reordered run is built aside and copied back, because writing it straight into sorted
    // would overwrite entries still to be read.
    std::vector<ED_Plane_Type> head(m);
    std::vector<std::string> head_labels(m);
    for (int i = 0; i < m; ++i) {
      head[i] = sorted[order[i] - 1];
      head_labels[i] = sorted_labels[order[i] - 1];
    }
    for (int i = 0; i < m; ++i) {
      sorted[i] = head[i];
      sorted_labels[i] = head_labels[i];
    }
  }
  // N_ED_Planes is what makes entries valid; those from n on are not cleared here.
  St.N_ED_Planes = n;
  for (int i = 0; i < n; ++i) {
    St.ED_Planes[i] = sorted[i];
    // Newly read planes all start out shown, whatever was hidden before.
    St.ED_Planes[i].Visible = true;
    St.ED_Plane_Label[i] = sorted_labels[i];
  }
}

// Meant to run after Read_ED_Planes: the lengths listed are already scaled by the camera constant,
// and C and L planes appear converted, with P as their type.
void List_ED_Planes() {
  Console_Line(" => List of processed Electron Diffraction reciprocal experimental planes");
  Console_Line("   u1-Module    u2-Module (u1^u2)Angle    Ref.Angle    Cent.Type");
  for (int i = 0; i < St.N_ED_Planes; ++i) {
    const ED_Plane_Type& p = St.ED_Planes[i];
    char buf[96];
    std::snprintf(buf, sizeof buf, "%13.4f%13.4f%13.4f%13.4f          %c", p.U1_Module, p.U2_Module, p.Angle_U1_U2,
                  p.Ref_Angle, p.Cent_Type);
    Console_Line(buf);
  }
}

}  // namespace kaleo
