/*
 * Writes the job file of the Fourier-map programs for phase 1 and, where its group is a tabulated
 * setting at another origin, a reflection file moved to that origin. Fourier_Job_Frame_Of decides
 * for both outputs which setting the job names, whether an origin shift applies, which reflection
 * file is named, or why no job can be given. Fourier_Template_Lines shifts the atoms by that
 * origin and Fourier_Lines_At_Origin turns the phases by the same one, so the two must change
 * together or map and atoms no longer agree. The reflections can be moved only after the run's own
 * Fourier file is closed.
 */
#include "refine/export/fourier_template.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "lib/symmetry/site_symmetry.h"
#include "lib/text/text_utilities.h"
#include "refine/base/message_sink.h"
#include "refine/base/record_file.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/output/cif_values.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/run_files.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {

namespace {

constexpr int Template_Unit = 21;

void Listing_Line(const std::string& s) {
  if (units::Inquire_Unit(7).opened) units::Write_Record(7, s);
}

// The name of the reflection file of pattern n without its extension: the code, and the
// pattern number when the run has several.
std::string Run_Reflection_Base(int n) {
  std::string file = ftext::Trimmed(Pcr_Context().Code);
  if (pcr::H().NPATT > 1) file += "_" + std::to_string(n);
  return file;
}

std::string Fraction_Text(const std::array<float, 3>& v) {
  std::string t;
  gemlat::Get_Fraction_Vector_Text(gemlat::Vec3f{v[0], v[1], v[2]}, t);
  return ftext::Trimmed(t);
}

// A number in place of the text of a fixed field of width w with the decimals of the text
// it replaces.
std::string Field_Like(double value, const std::string& old, std::size_t w) {
  // The decimals are counted from the old text: "12.50" in a field of width 8 has 2, so 45.25
  // becomes three blanks and "45.25". The width is a minimum, so a longer number widens the field
  // instead of being cut.
  const std::size_t dot = old.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(old.size() - dot - 1);
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", static_cast<int>(std::min<std::size_t>(w, 40)), decimals, value);
  std::string t = text;
  if (t.find_first_not_of("-0.") == std::string::npos && t.find('-') != std::string::npos)
    t.replace(t.find('-'), 1, " ");   // no -0.0000
  return t;
}

// Takes an optional sign and then at least one digit, nothing else: "-3" passes; "-", "1.0" and an
// empty text do not. Fourier_Lines_At_Origin tells reflection lines from headings by it.
bool Integer_Text(const std::string& t) {
  const std::size_t from = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  return t.size() > from && t.find_first_not_of("0123456789", from) == std::string::npos;
}

// The whole text has to be a finite number, so "12.5x" and "nan" are refused. v is overwritten
// even when the answer is false.
bool Number_Text(const std::string& t, double& v) {
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return end != t.c_str() && *end == '\0' && std::isfinite(v);
}

}  // namespace

// Columns count from 1 over the blank-separated words of the line, h k l being 1 to 3. At most one
// of Phase and Pair is set; both stay 0 for a layout without phases, which Fourier_Job_Frame_Of
// turns into a refusal when the origin has to move.
Fourier_Phase_Columns Fourier_Phase_Columns_Of(int fou, bool integrated, bool flipping) {
  Fourier_Phase_Columns c;
  switch (fou) {
    case 1: case -1: case 5: case -5: c.Phase = 5; break;   // h k l Fc phase Fo ...
    case 3: case -3: c.Pair = 4; break;                     // h k l A B Fo s
    case 4: case -4: c.Phase = 6; break;                    // h k l Fo Fc phase
    // h k l Fo Fc phase of a profile (and of flipping ratios); (Fo - Fc) cos, sin of
    // integrated intensities.
    case -6:
      if (integrated && !flipping) c.Pair = 4;
      else c.Phase = 6;
      break;
    case 6: if (!flipping) c.Pair = 4; break;               // h k l Fo cos, Fo sin, sigma
    default: break;
  }
  return c;
}

// Returns at the first case that settles the job: no group of its own (the run's file as it
// stands), no tabulated setting (refused), the setting at its own origin (named, nothing moved), a
// shifted origin without phases in the file (refused), and last a shifted origin with phases
// (Moved). The file names are set before these tests.
Fourier_Job_Frame Fourier_Job_Frame_Of(int n) {
  Fourier_Job_Frame f;
  n = std::clamp(n, 1, NPATT);
  const int fou = pcr::Pat(n).Fou;
  const bool flipping = fou == 6 && Integrated_Data_Kind(1, n) == 2;
  const std::string base = Run_Reflection_Base(n);
  const std::string ext = flipping ? ".msf" : ".fou";
  f.Source_File = f.Reflection_File = base + ext;
  const Phase_Symmetry& sy = Symmetry_Of(1);
  if (!sy.Own_Group) return f;
  if (sy.Origin_Setting.empty()) {
    f.Refused = true;
    f.Why = "the group of its operators is no tabulated setting at any origin, and the job names its group by a symbol";
    return f;
  }
  const std::array<float, 3> o = {sy.Origin[0], sy.Origin[1], sy.Origin[2]};
  f.Setting = sy.Origin_Setting;
  f.Origin = o;
  // The setting is kept here although nothing moves, since the template then names the group by it
  // rather than by the phase's own symbol.
  if (o[0] == 0.0f && o[1] == 0.0f && o[2] == 0.0f) return f;   // the setting at its own origin
  const auto& pat = pcr::Pat(n);
  const Fourier_Phase_Columns c = Fourier_Phase_Columns_Of(fou, pat.Int || pcr::H().Cry != 0, flipping);
  if (c.Phase == 0 && c.Pair == 0) {
    f.Refused = true;
    f.Why = "its group is " + f.Setting + " with the origin at " + Fraction_Text(o) +
            ", and the reflection file of this layout holds no phase to move to that origin";
    return f;
  }
  f.Moved = true;
  // A separate name leaves the run's own file untouched: "abc.fou" is read and "abc_origin.fou"
  // written.
  f.Reflection_File = base + "_origin" + ext;
  return f;
}

// Works on a copy of each line and replaces only the phase words, so the other columns keep their
// text. A line counts as a reflection when it has enough words and its first three are integers; a
// heading before the first such line passes through.
std::vector<std::string> Fourier_Lines_At_Origin(const std::vector<std::string>& lines, const Fourier_Phase_Columns& c,
                                                 const std::array<float, 3>& origin) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  bool rows = false;
  for (const std::string& line : lines) {
    // The words of the line with where each ends.
    std::vector<std::pair<std::size_t, std::size_t>> words;   // begin, end
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i >= line.size()) break;
      const std::size_t b = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      words.emplace_back(b, i);
    }
    auto word = [&](int k) { return line.substr(words[k].first, words[k].second - words[k].first); };
    const int need = std::max(c.Phase, c.Pair + 1);
    bool reflection = static_cast<int>(words.size()) >= std::max(need, 3);
    for (int k = 0; k < 3 && reflection; ++k) reflection = Integer_Text(word(k));
    if (!reflection) {
      // A heading after the first reflections opens the next phase: the job reads the first.
      if (rows && line.find("Phase") != std::string::npos) break;
      out.push_back(line);
      continue;
    }
    rows = true;
    const double h = std::stod(word(0)), k = std::stod(word(1)), l = std::stod(word(2));
    const double turn = h * origin[0] + k * origin[1] + l * origin[2];   // in cycles
    std::string moved = line;
    // Each field runs from the end of the word before it; fields are replaced from the right
    // so that the spans of the others stay.
    auto field = [&](int k) { return std::pair<std::size_t, std::size_t>{words[k - 1].second, words[k].second}; };
    // Spans and old texts come from line, not from moved, so the second replacement of a pair
    // still sees the original words.
    auto replace = [&](int k, double value) {
      const auto [from, to] = field(k);
      moved.replace(from, to - from, Field_Like(value, word(k), to - from));
    };
    double a = 0, b = 0;
    if (c.Phase > 0 && Number_Text(word(c.Phase - 1), a)) {
      // Whole cycles are dropped first. With h.origin = 0.25 a phase of 30 becomes 30 - 90 = -60;
      // one of -170 becomes -260, which the next line brings back to 100.
      double phi = a - 360.0 * (turn - std::floor(turn));
      phi -= 360.0 * std::floor((phi + 180.0) / 360.0);   // into [-180, 180)
      replace(c.Phase - 1, phi);
    } else if (c.Pair > 0 && Number_Text(word(c.Pair - 1), a) && Number_Text(word(c.Pair), b)) {
      const double d = 2.0 * 3.14159265358979323846 * (turn - std::floor(turn));
      // A quarter turn has cs = 0 and sn = 1, so the pair (a, b) becomes (b, -a).
      const double cs = std::cos(d), sn = std::sin(d);
      // (a + ib) exp(-i d), the right word first.
      replace(c.Pair, b * cs - a * sn);
      replace(c.Pair - 1, a * cs + b * sn);
    }
    out.push_back(moved);
  }
  return out;
}

// Does nothing unless the job is moved. The columns are worked out from the same values as in
// Fourier_Job_Frame_Of, so the layout accepted there is the one rewritten here.
void Write_Fourier_Job_Reflections(int n) {
  const Fourier_Job_Frame f = Fourier_Job_Frame_Of(n);
  if (!f.Moved) return;
  std::ifstream in(f.Source_File, std::ios::binary);
  if (!in) {
    Listing_Line(" => Fourier job: the reflection file " + f.Source_File + " cannot be read: " + f.Reflection_File +
                 " is not written");
    return;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // The file is read in binary, so a carriage return would stay on the last word, and a phase in
    // that column would no longer read as a number.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }
  const int fou = pcr::Pat(std::clamp(n, 1, NPATT)).Fou;
  const bool flipping = fou == 6 && Integrated_Data_Kind(1, n) == 2;
  const Fourier_Phase_Columns c =
      Fourier_Phase_Columns_Of(fou, pcr::Pat(std::clamp(n, 1, NPATT)).Int || pcr::H().Cry != 0, flipping);
  Write_Record_File(f.Reflection_File, Fourier_Lines_At_Origin(lines, c, f.Origin), "reflection file of the Fourier job");
}

// Builds the text without looking at Refused; Write_Fourier_Template checks that before it calls.
std::vector<std::string> Fourier_Template_Lines(int n) {
  std::vector<std::string> o;
  n = std::clamp(n, 1, NPATT);
  const auto& h = pcr::H();
  const Phase_Record& ph = Pcr_Model_State().Phases[0];
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const int nat = std::clamp(ph.Nat, 0, NATS.Value());
  const int fou = pcr::Pat(n).Fou;
  const Fourier_Job_Frame frame = Fourier_Job_Frame_Of(n);
  const std::array<float, 3> shift = frame.Moved ? frame.Origin : std::array<float, 3>{};
  std::string title = h.Title;
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  o.push_back("  ! Template file to be used with the program FOURIER");
  o.push_back("  ! Title of the job");
  if (frame.Moved) {
    // The job reads a group by its symbol: that of the tabulated setting, at its own origin.
    const std::string at = Fraction_Text(frame.Origin);
    o.push_back("Titl  " + ftext::Trimmed(title) + " - at the origin of " + frame.Setting + ": x" + " - " + at);
    o.push_back("  ! The group of phase 1 is " + frame.Setting + " with its origin at " + at +
                " of the phase's axes: the atoms");
    o.push_back("  ! below are x - " + at + " and the phases of " + frame.Reflection_File + " those of " +
                frame.Source_File + " moved to that origin");
  } else {
    o.push_back("Titl  " + ftext::Trimmed(title));
  }
  o.emplace_back();
  o.push_back("  ! Cell parameters");
  const gemlat::Cell_Type cell = Cif_Cell(1, n);
  o.push_back(fortio::Format("(A,6F10.4)", "Cell  ", cell.Lengths[0], cell.Lengths[1], cell.Lengths[2], cell.Angles[0],
                             cell.Angles[1], cell.Angles[2]));
  o.emplace_back();
  if (nat >= 1) {
    // The chemical occupancy of each site, as every file written for other programs gives it.
    const int multip = std::max(ph.Space_Group.Multiplicity, 1);
    o.push_back("  ! Atoms in the asymmetric unit ");
    for (int i = 1; i <= nat; ++i) {
      const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
      const int m = gemlat::Get_Site_Multiplicity({ap.V(i, atom_slot::X), ap.V(i, atom_slot::Y), ap.V(i, atom_slot::Z)},
                                                  ph.Space_Group);
      // Occ carries the site multiplicity over the general one: with Occ 0.5, m 4 and multip 8 the
      // line gives 0.5 / (4/8) = 1. When m is not positive, Occ is written undivided.
      const float occ = m > 0 ? ap.V(i, atom_slot::Occ) / (static_cast<float>(m) / static_cast<float>(multip))
                              : ap.V(i, atom_slot::Occ);
      std::array<float, 3> x = {ap.V(i, atom_slot::X), ap.V(i, atom_slot::Y), ap.V(i, atom_slot::Z)};
      if (frame.Moved)
        for (std::size_t c = 0; c < 3; ++c) {
          x[c] -= shift[c];
          // Brings the shifted coordinate back into the cell: 0.10 with the origin at 0.25 gives
          // -0.15 and is written 0.85000.
          x[c] -= std::floor(x[c]);
        }
      o.push_back(fortio::Format("(A,A6,4F10.5)", "Atom  ", ftext::Fixed(a.Label, 6), x[0], x[1], x[2], occ));
    }
  }
  o.emplace_back();
  o.push_back("  ! Space group symbol");
  o.push_back("Spgr " + ftext::Fixed(frame.Setting.empty() ? ph.Space_Group_Symbol : frame.Setting, 20));
  o.emplace_back();
  o.push_back("  ! Type of Fourier synthesis ");
  const bool flipping = fou == 6 && Integrated_Data_Kind(1, n) == 2;
  const int jbt = std::abs(ph.Jbt);
  // The phase type is asked first, so a Jbt of 2 or 3 gives the Patt line whatever the sign of
  // fou; a negative fou comes before the flipping-ratio case.
  o.push_back(jbt == 2 || jbt == 3 ? "Fourier Patt FOSQ" : fou < 0 ? "Fourier Diff " : flipping ? "Fourier Fobs msf" : "Fourier Fobs ");
  o.emplace_back();
  o.push_back("  ! Name of the Fourier-reflection file");
  o.push_back("File  fou " + frame.Reflection_File);
  o.emplace_back();
  o.push_back("  ! Format of the Fourier-reflection file");
  const int af = std::abs(fou);
  if (af == 3) {
    o.push_back("Form    h k l   A  B  fo ");
    o.emplace_back();
  } else if (af == 4 || fou == -6) {
    o.push_back("Form    h k l fo fc phase");
    o.emplace_back();
  } else if (fou == 6) {
    o.push_back("Form    h k l fo sfo");
    o.emplace_back();
  }
  o.push_back("  ! List distances");
  o.push_back("List   dist  0.6  2.6");
  o.emplace_back();
  o.push_back("  ! Standard output binary file");
  o.push_back("File   bin");
  o.emplace_back();
  o.push_back("  ! Peak search ");
  // The number asked for is at least 5: 3 atoms give 5, 12 atoms give 12.
  o.push_back(fortio::Format("(A,I3)", "Scan ", std::max(nat, 5)));
  o.emplace_back();
  o.push_back("  ! End of file");
  o.push_back("End ");
  return o;
}

void Write_Fourier_Template(int n) {
  const Fourier_Job_Frame frame = Fourier_Job_Frame_Of(n);
  if (frame.Refused) {
    // A job whose map would not be the phase's is not written.
    const std::string line = " => No Fourier job (.inp) is written for phase 1: " + frame.Why;
    Write_Screen_Line(line);
    Listing_Line(line);
    return;
  }
  const std::vector<std::string> lines = Fourier_Template_Lines(n);
  if (!Open_End_Of_Run_File(17, n)) return;
  units::Write_Records(Template_Unit, lines);
  units::Close(Template_Unit);
}

}  // namespace rivano
