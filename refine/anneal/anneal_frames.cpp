#include "refine/anneal/anneal_frames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/symmetry/site_symmetry.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/anneal/anneal_listings.h"
#include "refine/export/structure_viewer_file.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {

namespace {

std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

// The labels of the .snl frames are written in the first frame of the program only.
bool& Snl_Labels_Written() {
  static bool done = false;
  return done;
}

struct Viewer_Colour {
  const char* name;
  float r, g, b;
};
constexpr Viewer_Colour Viewer_Colour_Table[19] = {
    {"BLACK", 0.00f, 0.00f, 0.00f},    {"WHITE", 1.00f, 1.00f, 1.00f},     {"YELLOW", 1.00f, 1.00f, 0.00f},
    {"RED", 1.00f, 0.00f, 0.00f},      {"GREEN", 0.00f, 1.00f, 0.00f},     {"BLUE", 0.00f, 0.00f, 1.00f},
    {"GREY", 0.50f, 0.50f, 0.50f},     {"VIOLET", 0.90f, 0.50f, 0.90f},    {"CYAN", 0.00f, 1.00f, 1.00f},
    {"BROWN", 0.54f, 0.27f, 0.07f},    {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
    {"ORANGE", 1.00f, 0.64f, 0.00f},   {"SALMON", 0.97f, 0.50f, 0.44f},    {"PINK", 1.00f, 0.75f, 0.79f},
    {"DEEPPINK", 1.00f, 0.08f, 0.57f}, {"MAGENTA", 1.00f, 0.00f, 1.00f},   {"PURPLE", 0.63f, 0.12f, 0.94f},
    {"GOLD", 1.00f, 0.84f, 0.00f},
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim_Right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The text of a value alone, without leading blanks.
std::string Value_Text(float v) {
  std::string t;
  gemlat::Format_Value_Sigma(v, 0.0f, t);
  const std::size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : t.substr(b);
}

}  // namespace

std::vector<std::string> Current_Structure_Lines(int phase) {
  std::vector<std::string> out;
  Pcr_Model& m = Pcr_Model_State();
  if (phase < 1 || phase > lim::NPHT) return out;
  const Phase_Record& ph = m.Phases[Z(phase)];
  const int offset = m.Atom_Offset(phase);
  const int nat = std::clamp(ph.Nat, 0, lim::NATS - offset);
  if (nat < 1) return out;
  out.push_back("!Title: Current Structure output by Simulated Annealing");
  out.push_back(ftext::Fixed("SPACEG " + ftext::Fixed(ph.Space_Group.HM_Symbol, 20), 80));
  out.push_back(ftext::Fixed(fortio::Format("(A,3F12.5,3F12.3)", std::string("CELL "), ph.Cell.Lengths[0], ph.Cell.Lengths[1],
                                            ph.Cell.Lengths[2], ph.Cell.Angles[0], ph.Cell.Angles[1], ph.Cell.Angles[2]),
                             80));
  out.push_back("box -0.29 1.29  -0.31 1.31 -0.25 1.25");
  const Phase_Modes& modes = Modes_Of(phase);
  auto& ap = m.Atom_Parameters;
  auto& pp = m.Phase_Pattern_Parameters;
  std::vector<std::string> directives;
  for (int n = 1; n <= nat; ++n) {
    const int g = offset + n;
    const Atom_Record& rec = m.Atoms[Z(g)];
    const std::string comment = ftext::Fixed(rec.Comment, 80), up = Upper(comment);
    std::size_t from = up.find('#');
    from = from == std::string::npos ? 0 : from + 1;
    std::size_t to = 80;
    for (const char* w : {"BOND", "CONN", "POLY"}) {
      const std::size_t at = up.find(w);
      if (at != std::string::npos) {
        to = at;
        break;
      }
    }
    std::string kept = to > from ? comment.substr(from, to - from) : std::string();
    const std::string ku = Upper(kept);
    if (ku.find("COLOR") != std::string::npos)
      for (int c = 18; c >= 0; --c) {
        const std::string word = ftext::Fixed(Viewer_Colour_Table[c].name, 9);
        const std::size_t at = ku.find(word);
        if (at == std::string::npos) continue;
        kept = kept.substr(0, at) + fortio::Format("(4F5.2)", Viewer_Colour_Table[c].r, Viewer_Colour_Table[c].g,
                                                   Viewer_Colour_Table[c].b, 1.0f);
        break;
      }
    std::string line = ftext::Fixed("Atom " + ftext::Fixed(rec.Label, 6) + " ", 12) + ftext::Fixed(rec.Type, 4);
    const std::string label = Trim_Right(ftext::Fixed(rec.Label, 6));
    for (int j = 0; j < 3; ++j) {
      double x = ap.V(g, j + 1);
      for (const Mode_Vector& v : modes.Vectors) {
        if (Trim_Right(ftext::Fixed(v.Atm, 6)) != label) continue;
        const int slot = 97 + v.Nm;
        if (v.Nm < 1 || slot > lim::MPAR) continue;
        x += static_cast<double>(v.Coeff) * v.V[static_cast<std::size_t>(j)] * pp.V(phase, slot, 1);
      }
      const std::string t = Value_Text(static_cast<float>(x));
      line = ftext::Fixed(line, static_cast<std::size_t>(16 + 12 * j)) + t.substr(0, 12);
    }
    out.push_back(Trim_Right(line) + "  " + Trim_Right(kept));
    directives.push_back(comment);
  }
  for (const std::string& comment : directives) {
    if (Trim_Right(comment).empty()) continue;
    const std::string up = Upper(comment);
    for (const char* w : {"BOND", "CONN", "POLY"}) {
      const std::size_t at = up.find(w);
      if (at != std::string::npos) out.push_back(Trim_Right(comment.substr(at)));
    }
  }
  return out;
}

void Write_Snl_Header(int phase) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  const Run_Tail& t = Restraints_Tail().Tail;
  Search_File_Line(Snl_Unit, "   Rivano Simulated Annealing for: " + std::string(ftext::Trim(m.Head.Title)));
  const long frames = std::min<long>(static_cast<long>(std::max(t.NumTemps, 0)) * std::max(t.Nconfg, 0), 9999L);
  Search_File_Line(Snl_Unit, fortio::Format("(A,I4)", "NFRAMES ", static_cast<int>(frames)));
  Search_File_Line(Snl_Unit, fortio::Format("(A,6F12.7)", "CELL ", ph.Cell.Lengths[0], ph.Cell.Lengths[1],
                                            ph.Cell.Lengths[2], ph.Cell.Angles[0], ph.Cell.Angles[1], ph.Cell.Angles[2]));
  const std::string latt = ph.Space_Group.Lattice_Letter.empty() ? std::string("P") : ph.Space_Group.Lattice_Letter;
  Search_File_Line(Snl_Unit, "LATT " + latt.substr(0, 1));
  const int a = std::abs(ph.Jbt);
  if (a == 0 || a == 4) {
    Search_File_Line(Snl_Unit, "Crystal Structure ");
  } else if (a == 1 || a == 5) {
    Search_File_Line(Snl_Unit, "Magnetic Structure ");
    int nk = std::abs(ph.Nvk);
    if (ph.Minus_K == 'Y') nk /= 2;
    nk = std::min(nk, static_cast<int>(ph.Propagation_Vectors.size()));
    Search_File_Line(Snl_Unit, fortio::Format("(A,I3)", "VECK ", nk));
    for (int k = 1; k <= nk; ++k) {
      const auto& v = ph.Propagation_Vectors[Z(k)];
      Search_File_Line(Snl_Unit, fortio::Format("(A,I1,A,3F9.5)", "Vk_", k, " ", v[0], v[1], v[2]));
    }
  }
}

void Write_Structure_Frame(int phase, int atom_offset) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  const int ls2 = pcr::Pat(1).Ls2;
  const int a = std::abs(ph.Jbt);
  if (ls2 == 4 || ls2 == 5) {
    int mode = 0;
    if (a == 0 || a == 4) mode = 0;
    else if (a == 1 || a == 5) mode = -1;
    else if (a == 10) mode = -10;
    else if (a != 6) return;   // the other job codes have no frame of this kind
    const std::string temporary = "simann.lmv.tmp";
    units::Open_Options o;
    o.status = "replace";
    o.action = "write";
    if (units::Open(Viewer_Frame_Unit, temporary, o) != 0) return;
    if (a == 6) {
      units::Write_Records(Viewer_Frame_Unit, Current_Structure_Lines(phase));
    } else {
      int k = phase, before = atom_offset, unit = Viewer_Frame_Unit;
      Write_Structure_Viewer_File(k, before, unit, mode);
    }
    units::Flush(Viewer_Frame_Unit);
    units::Close(Viewer_Frame_Unit);
    std::error_code ec;
    std::filesystem::rename(temporary, "simann.lmv", ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return;
  }
  if (ls2 != 6 || !(a == 0 || a == 4)) return;
  Search_File_Line(Snl_Unit, "   ");
  const bool labels = !Snl_Labels_Written();
  auto& ap = m.Atom_Parameters;
  const int nat = std::clamp(ph.Nat, 0, lim::NATS - atom_offset);
  for (int n = 1; n <= nat; ++n) {
    const int g = atom_offset + n;
    const gemlat::Vec3f x{ap.V(g, 1), ap.V(g, 2), ap.V(g, 3)};
    int mult = 0;
    std::vector<gemlat::Vec3f> orbit;
    gemlat::Get_Orbit(x, ph.Space_Group, mult, orbit);
    const Atom_Record& rec = m.Atoms[Z(g)];
    const std::string label = ftext::Fixed(labels ? ftext::Fixed(rec.Type, 4) + "  " + ftext::Fixed(rec.Label, 6) : std::string(), 16);
    for (int p = 0; p < mult && static_cast<std::size_t>(p) < orbit.size(); ++p) {
      const auto& q = orbit[static_cast<std::size_t>(p)];
      Search_File_Line(Snl_Unit, fortio::Format("(3F14.8,10X,A16)", q[0], q[1], q[2], label));
    }
  }
  Snl_Labels_Written() = true;
}

}  // namespace rivano
