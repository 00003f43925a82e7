#include "refine/pcr/symmetry_constraints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/magnetic/magnetic_sites.h"
#include "lib/magnetic/magnetic_structure_types.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/pcr/laue_cell_constraints.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/pcr/site_constraints.h"

namespace rivano {
namespace {

using namespace pcr;

constexpr int kMaxCommandLabels = 48;
constexpr int kMaxFixTypes = 10;
constexpr int kMaxSameWords = 20;

Phase_Record& Ph(int iph) { return Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)]; }
Atom_Record& Atom(int g) { return Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)]; }
Atom_Parameter_Array& AP() { return Pcr_Model_State().Atom_Parameters; }
std::string Tail(const std::string& s, std::size_t from) { return from < s.size() ? s.substr(from) : std::string(); }

// Parameter numbers beyond this are no parameters (the decoding refuses them beyond the
// run's MaxPARAM): the numbering here stays where a code word 10*n + m holds its multiplier
// in single precision to a sixteenth, so that the codes it gives are written and read back
// as they are, and clear of integer overflow.
constexpr float kLargestNumber = 1.0e5f;

int Number_Of(float c) { return static_cast<int>(std::min(std::fabs(c) / 10.0f, kLargestNumber)); }

// A new parameter for a code that refines with multiplier m.
float Numbered(float m) {
  ++Maximum_Lcode;
  const float a = 10.0f * static_cast<float>(Maximum_Lcode) + std::fabs(m);
  return m < 0.0f ? -a : a;
}

// The multiplier read after a keyword (its next character skipped); 1 when none reads.
float Multiplier_After(const std::string& text, std::size_t at, std::size_t len) {
  float m = 1.0f;
  if (!fortio::Read_List(Tail(text, at + len + 1), m).ok()) m = 1.0f;
  return m;
}

// The first occurrence of key, when it is not followed by "_".
bool Plain_Word(const std::string& text, const char* key, std::size_t& at) {
  at = text.find(key);
  if (at == std::string::npos) return false;
  const std::size_t e = at + std::char_traits<char>::length(key);
  return e >= text.size() || text[e] != '_';
}

// The labels that follow every occurrence of the markers.
void Add_Labels(const std::string& text, std::array<std::vector<std::string>, 5>& lists) {
  static const char* kMarkers[] = {"xyz_", "x_", "y_", " z_", "b_"};
  for (int k = 0; k < 5; ++k) {
    const std::string marker = kMarkers[k];
    for (std::size_t p = text.find(marker); p != std::string::npos; p = text.find(marker, p + marker.size())) {
      std::string label = text.substr(p + marker.size(), 6);
      label = label.substr(0, label.find(' '));
      auto& list = lists[static_cast<std::size_t>(k)];
      if (!label.empty() && static_cast<int>(list.size()) < kMaxCommandLabels) list.push_back(label);
    }
  }
}

bool In(const std::vector<std::string>& list, const std::string& label) {
  for (const auto& l : list)
    if (l == label) return true;
  return false;
}

std::vector<std::string> Words(const std::string& text, std::size_t max_words, std::size_t len) {
  std::vector<std::string> w(max_words + 1);
  int n = 0;
  gemlat::Split_Words_Quoted(text, w, n);
  gemlat::Reset_Strings_Error();
  n = std::min<int>(n, static_cast<int>(max_words));
  std::vector<std::string> out;
  for (int k = 0; k < n; ++k) out.push_back(ftext::Trimmed(w[static_cast<std::size_t>(k)].substr(0, len)));
  return out;
}

// Opposite propagation vectors of a phase whose Nvk was written negative.
bool Add_Opposite_Vectors(int iph, bool aut) {
  Phase_Record& ph = Ph(iph);
  if (ph.Minus_K != 'Y' || ph.Nvk <= 0) return true;
  const int n = ph.Nvk;
  if (2 * n > gemlat::Max_Mag_Kvec) {
    Reject_Count("Propagation vectors of phase " + std::to_string(iph) + " with their opposites:", 2 * n, 0,
                 gemlat::Max_Mag_Kvec);
    return false;
  }
  auto& k = ph.Propagation_Vectors;
  auto& c = ph.Propagation_Vector_Codes;
  k.resize(static_cast<std::size_t>(n));
  c.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    for (float& code : c[static_cast<std::size_t>(i)])
      if (aut && Number_Of(code) == 0 && std::fabs(code) > 0.0001f) code = Numbered(code);
  for (int i = 0; i < n; ++i) {
    std::array<float, 3> kv = k[static_cast<std::size_t>(i)], cv = c[static_cast<std::size_t>(i)];
    for (int x = 0; x < 3; ++x) {
      kv[static_cast<std::size_t>(x)] = -kv[static_cast<std::size_t>(x)];
      cv[static_cast<std::size_t>(x)] = -cv[static_cast<std::size_t>(x)];
    }
    k.push_back(kv);
    c.push_back(cv);
  }
  ph.Propagation_Vector_Numbers.resize(static_cast<std::size_t>(2 * n));
  ph.Nvk = 2 * n;
  return true;
}

// The largest |c| of n codes (0 when none is larger; a NaN is passed over, as std::max
// passes it over). The largest of a set does not depend on the order it is looked for in:
// eight running maxima over the whole table, which the compiler keeps in one register.
float Largest_Magnitude(const float* c, std::size_t n) {
  constexpr std::size_t kLanes = 8;
  std::array<float, kLanes> lane{};
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (std::size_t k = 0; k < kLanes; ++k) {
      const float a = std::fabs(c[i + k]);
      lane[k] = lane[k] < a ? a : lane[k];
    }
  float top = 0.0f;
  for (float x : lane) top = std::max(top, x);
  for (; i < n; ++i) top = std::max(top, std::fabs(c[i]));
  return top;
}

void Starting_Maximum() {
  Pcr_Model& m = Pcr_Model_State();
  float top = 0.0f;
  auto see = [&top](float c) { top = std::max(top, std::fabs(c)); };
  for (int p = 1; p <= H().Nph && p <= lim::NPHT; ++p) {
    const Phase_Record& ph = Ph(p);
    const int off = m.Atom_Offset(p);
    for (int j = 1; j <= ph.Nat; ++j)
      for (int s = 1; s <= lim::NAT_P; ++s) see(AP().C(off + j, s));
    for (const auto& c : ph.Propagation_Vector_Codes)
      for (float x : c) see(x);
    if (ph.Domain_Set_Of_Phase >= 1 && ph.Domain_Set_Of_Phase <= lim::N_DOMAIN_SETS)
      for (const auto& d : m.Domain_Sets[static_cast<std::size_t>(ph.Domain_Set_Of_Phase - 1)].domains)
        for (float x : d.code) see(x);
  }
  top = std::max(top, Largest_Magnitude(m.Phase_Pattern_Parameters.Code.data(), m.Phase_Pattern_Parameters.Code.size()));
  top = std::max(top, Largest_Magnitude(m.Pattern_Global_Parameters.Code.data(), m.Pattern_Global_Parameters.Code.size()));
  Maximum_Lcode = static_cast<int>(std::min(top / 10.0f, kLargestNumber));
}

// Whether a code refines nothing as a site constraint that follows takes it: its multiplier
// (what ten times its parameter number leaves of it, as the constraints split it) below tol.
// Such a code ("80": parameter 8 times 0) is dropped by the constraint; the commands that
// refine what is not refined must take it as unrefined too, or the file written after them
// would hold a zero there that those commands refine when the file is read again.
bool Refines_Nothing(float c, float tol) {
  const float q = std::fabs(c) / 10.0f;
  const int n = q < 2.0e9f ? static_cast<int>(q) : 0;
  return std::fabs(c) - 10.0f * static_cast<float>(n) < tol;
}
// The same for the moments under a magnetic space group, whose constraint takes the
// multiplier as the remainder of the code divided by ten.
bool Moment_Refines_Nothing(float c) { return std::fabs(std::fmod(c, 10.0f)) < 0.01f; }

// The tolerances of the site constraints: coordinates (Get_atompos_ctr), betas
// (get_atombet_ctr).
constexpr float kCoordinateTolerance = 0.001f, kBetaTolerance = 0.01f;

// Thermal switches: vary-b on every atom, then VARY b_ on its label.
void Thermal_Switches(int g, const Phase_Constraint_Commands& pc) {
  const Atom_Record& a = Atom(g);
  auto number = [&](float m) {
    if (a.N_t == 2 || a.N_t == 5) {
      for (int s = atom_slot::Beta; s <= atom_slot::Beta + 5; ++s)
        if (Refines_Nothing(AP().C(g, s), kBetaTolerance)) AP().C(g, s) = Numbered(m);
    } else if (std::fabs(AP().C(g, atom_slot::Biso)) < 0.001f) {
      AP().C(g, atom_slot::Biso) = Numbered(m);
    }
  };
  if (pc.vary_b) number(pc.m_b);
  if (In(pc.vary_labels[4], a.Label)) number(1.0f);
}

void Atom_Commands(int g, const Phase_Constraint_Commands& pc, bool moment_constraints) {
  const Atom_Record& a = Atom(g);
  auto& ap = AP();
  // Coordinates and moments are unrefined as the site constraints that follow take them.
  auto refine = [&](int s, float m) {
    const float c = ap.C(g, s);
    const bool unrefined = s <= atom_slot::Z                          ? Refines_Nothing(c, kCoordinateTolerance)
                           : s >= atom_slot::Moment && moment_constraints ? Moment_Refines_Nothing(c)
                                                                           : std::fabs(c) < 0.001f;
    if (unrefined) ap.C(g, s) = m;
  };
  if (In(pc.vary_labels[0], a.Label))
    for (int s = 1; s <= 3; ++s) refine(s, 1.0f);
  for (int k = 1; k <= 3; ++k)
    if (In(pc.vary_labels[static_cast<std::size_t>(k)], a.Label)) refine(k, 1.0f);
  if (pc.vary_xyz)
    for (int s = 1; s <= 3; ++s) refine(s, pc.m_xyz);
  if (pc.vary_moment && (a.N_t == 1 || a.N_t == 3))
    for (int s = 6; s <= 8; ++s) refine(s, pc.m_moment);
  const std::string typ = ftext::Fixed(a.Type, 4);
  for (const auto& w : pc.fix_types)
    if (ftext::Fixed(w, 4) == typ) {
      for (int s = 1; s <= lim::NAT_P; ++s) ap.C(g, s) = 0.0f;
      break;
    }
  for (std::size_t k = 0; k + 1 < pc.same_words.size(); k += 2) {
    if (ftext::Fixed(pc.same_words[k], 4) != typ) continue;
    float b = 0.0f;
    if (fortio::Read_List(pc.same_words[k + 1], b).ok() && b < 0.0f) ap.V(g, atom_slot::Biso) = std::fabs(b);
    ap.C(g, atom_slot::Biso) = 10.0f * static_cast<float>(pc.same_numbers[k / 2]) + 1.0f;
    break;
  }
  auto fix = [&](int from, int to) {
    for (int s = from; s <= to; ++s) ap.C(g, s) = 0.0f;
  };
  const bool betas = a.N_t == 2 || a.N_t == 5;
  if (In(pc.fix_labels[0], a.Label)) fix(1, 3);
  for (int k = 1; k <= 3; ++k)
    if (In(pc.fix_labels[static_cast<std::size_t>(k)], a.Label)) fix(k, k);
  if (In(pc.fix_labels[4], a.Label)) betas ? fix(13, 18) : fix(4, 4);
  if (pc.fix_xyz) fix(1, 3);
  if (pc.fix_moment) fix(6, 8);
  if (pc.fix_b) {
    fix(4, 4);
    if (betas) fix(13, 18);
  }
}

void Site_Constraints(int iph, const Phase_Constraint_Commands& pc) {
  Phase_Record& ph = Ph(iph);
  const gemlat::Space_Group_Type& spg = ph.Space_Group;
  gemlat::Set_Lattice_From_Symbol(spg.Lattice_Letter);
  gemlat::Reset_Symmetry_Error();
  const int off = Pcr_Model_State().Atom_Offset(iph);
  auto& ap = AP();
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    Atom_Record& a = Atom(g);
    if (a.N_t == -2 || a.N_t == -5) {
      a.N_t = -a.N_t;
      std::array<float, 6> b{}, c{};
      Convert_Biso_To_Betas(iph, ap.V(g, atom_slot::Biso), ap.C(g, atom_slot::Biso), b, c);
      for (int s = atom_slot::Beta; s <= atom_slot::Beta + 5; ++s) {
        ap.V(g, s) = b[static_cast<std::size_t>(s - atom_slot::Beta)];
        ap.C(g, s) = c[static_cast<std::size_t>(s - atom_slot::Beta)];
      }
      ap.V(g, atom_slot::Biso) = ap.C(g, atom_slot::Biso) = 0.0f;
    }
    Thermal_Switches(g, pc);
    const gemlat::Vec3f x{ap.V(g, atom_slot::X), ap.V(g, atom_slot::Y), ap.V(g, atom_slot::Z)};
    // An atom on the site of an earlier one of the same kind takes its codes.
    int same = 0;
    for (int k = j - 1; k >= 1 && same == 0; --k) {
      const int h = off + k;
      const gemlat::Vec3f y{ap.V(h, atom_slot::X), ap.V(h, atom_slot::Y), ap.V(h, atom_slot::Z)};
      if (Atom(h).N_t == a.N_t && gemlat::Equal_Vector_R(x, y, 3)) same = h;
    }
    if (same != 0) {
      for (int s = atom_slot::X; s <= atom_slot::Z; ++s) {
        ap.C(g, s) = ap.C(same, s);
        ap.V(g, s) = ap.V(same, s);
      }
      if (Atom(same).N_t != 0)
        for (int s = atom_slot::Beta; s <= atom_slot::Beta + 5; ++s) ap.C(g, s) = ap.C(same, s);
      else
        ap.C(g, atom_slot::Biso) = ap.C(same, atom_slot::Biso);
      continue;
    }
    Site_Stabilizer st;
    gemlat::Get_Stabilizer(gemlat::Reduce_Modulo_Lattice(x), spg, st.N, st.ptr, st.atr);
    const bool moment_constraints = (a.N_t == 1 || a.N_t == 3) && ph.Magnetic_Group_Given && ph.Jbt != -10;
    Atom_Commands(g, pc, moment_constraints);
    gemlat::Vec3f codes{ap.C(g, atom_slot::X), ap.C(g, atom_slot::Y), ap.C(g, atom_slot::Z)};
    Get_atompos_ctr(x, spg, Maximum_Lcode, codes, &st);
    for (int s = atom_slot::X; s <= atom_slot::Z; ++s) ap.C(g, s) = codes[static_cast<std::size_t>(s - atom_slot::X)];
    if (a.N_t == 2 || a.N_t == 5) {
      std::array<float, 6> b{}, c{};
      for (int s = atom_slot::Beta; s <= atom_slot::Beta + 5; ++s) {
        b[static_cast<std::size_t>(s - atom_slot::Beta)] = ap.V(g, s);
        c[static_cast<std::size_t>(s - atom_slot::Beta)] = ap.C(g, s);
      }
      get_atombet_ctr(x, b, spg, Maximum_Lcode, c, &st);
      for (int s = atom_slot::Beta; s <= atom_slot::Beta + 5; ++s) {
        ap.V(g, s) = b[static_cast<std::size_t>(s - atom_slot::Beta)];
        ap.C(g, s) = c[static_cast<std::size_t>(s - atom_slot::Beta)];
      }
    }
    if (moment_constraints) {
      gemlat::Magnetic_Stabilizer ms;
      ms.order = st.N;
      ms.ops = st.ptr;
      ms.translations = st.atr;
      gemlat::Vec3f mom{ap.V(g, atom_slot::Moment), ap.V(g, atom_slot::Moment + 1), ap.V(g, atom_slot::Moment + 2)},
          mc{ap.C(g, atom_slot::Moment), ap.C(g, atom_slot::Moment + 1), ap.C(g, atom_slot::Moment + 2)};
      gemlat::Get_Magnetic_Site_Codes(x, mom, Symmetry_Of(iph).Magnetic_Group, Maximum_Lcode, mc, &ms);
      for (int s = atom_slot::Moment; s <= atom_slot::Moment + 2; ++s) {
        ap.V(g, s) = mom[static_cast<std::size_t>(s - atom_slot::Moment)];
        ap.C(g, s) = mc[static_cast<std::size_t>(s - atom_slot::Moment)];
      }
    }
  }
}

void Cell_Constraints(int iph, const Phase_Constraint_Commands& pc) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  Phase_Record& ph = Ph(iph);
  for (int q = 1; q <= H().NPATT; ++q) {
    if (pc.vary_cell)
      for (int s = phase_slot::Cell; s <= phase_slot::Cell + 5; ++s)
        if (std::fabs(pp.C(iph, s, q)) < 0.001f) pp.C(iph, s, q) = 1.0f;
    if (pc.fix_cell)
      for (int s = phase_slot::Cell; s <= phase_slot::Cell + 5; ++s) pp.C(iph, s, q) = 0.0f;
    Laue_Working_Cell& w = Working_Cell();
    w.Cell = ph.Constrained_Cell[static_cast<std::size_t>(q - 1)];
    Apply_Laue_Cell_Constraints(iph, q, &Maximum_Lcode);
    ph.Constrained_Cell[static_cast<std::size_t>(q - 1)] = w.Cell;
  }
}

// The parameter of a SAME pair: the one its atoms already share when a file written after
// an earlier run is read again (so that the numbers do not move on from run to run), else
// a new one.
int Same_Number(int iph, const std::string& word) {
  const int off = Pcr_Model_State().Atom_Offset(iph);
  const std::string typ = ftext::Fixed(word, 4);
  int shared = 0;
  for (int j = 1; j <= Ph(iph).Nat; ++j) {
    const int g = off + j;
    if (ftext::Fixed(Atom(g).Type, 4) != typ) continue;
    const float c = AP().C(g, atom_slot::Biso);
    if (std::fabs(c) < 0.001f) continue;   // an atom on the site of another, or with betas
    const int n = Number_Of(c);
    if (n == 0 || std::fabs(std::fabs(c) - 10.0f * static_cast<float>(n) - 1.0f) > 0.001f || (shared != 0 && n != shared))
      return ++Maximum_Lcode;
    shared = n;
  }
  return shared != 0 ? shared : ++Maximum_Lcode;
}

}  // namespace

std::array<std::array<float, lim::NPATT>, lim::NPHT>& Dlim() {
  static std::array<std::array<float, lim::NPATT>, lim::NPHT> d{};
  return d;
}

void Apply_Dlim(int iph, const std::string& text, long long line) {
  const std::string file = Pcr_Context().Code + ".pcr";
  for (std::size_t p = text.find("DLIM"); p != std::string::npos; p = text.find("DLIM", p + 4)) {
    // The pair is read whole or not at all: a null, a slash or a line that ends first
    // applies no d-limit, as a pair that does not read.
    int n = 0;
    float d = 0.0f;
    const std::string pair = Tail(text, p + 5);
    fortio::Targets t(n, d);
    fortio::String_Source src(pair);
    fortio::List_Rest left;
    fortio::List_Given given;
    const fortio::Status st = fortio::Read_List_Records(src, t.view(), left, given);
    const bool whole = st.ok() && given.given[0] && given.given[1];
    Write_Screen_Line(ftext::Trimmed(fortio::Format("(A,I3,F8.3)", " Values of n_pat and dlim: ", n, d)));
    std::string why;
    if (!st.ok())
      why = " cannot be read (" + Read_Failure_Why(st, 2) + ")";
    else if (!whole)
      why = ", " + (given.given[0] ? fortio::No_Value_Why(given, 1, "dlim") : fortio::No_Value_Why(given, 0, "n_pat"));
    else if (n < 1 || n > lim::NPATT)
      why = " gives the pattern " + std::to_string(n) + ", outside 1.." + std::to_string(lim::NPATT);
    if (!why.empty()) {
      Write_Screen_Line(" => W A R N I N G: Dlim not applied!");
      if (line > 0) Note_Value_Taken(file, line, "the pair after DLIM" + why + ": no d-limit is applied");
      continue;
    }
    if (line > 0) Note_Extra_Values(file, line, pair, 2);
    Dlim()[static_cast<std::size_t>(iph - 1)][static_cast<std::size_t>(n - 1)] = d;
  }
}

Phase_Constraint_Commands Read_Constraint_Commands(int iph) {
  Phase_Constraint_Commands pc;
  const std::string& name = Ph(iph).Phase_Name;
  const std::size_t V = name.find("VARY"), F = name.find("FIX");
  std::size_t at = 0;
  if (V != std::string::npos) {
    std::string part;
    if (F == std::string::npos)
      part = name.substr(V);
    else if (F >= V)
      part = name.substr(V, F - V + 1);
    if ((at = part.find("xyz")) != std::string::npos) pc.vary_xyz = true, pc.m_xyz = Multiplier_After(part, at, 3);
    if ((at = part.find("mxmymz")) != std::string::npos)
      pc.vary_moment = true, pc.m_moment = Multiplier_After(part, at, 6);
    if ((at = part.find('b')) != std::string::npos) pc.vary_b = true, pc.m_b = Multiplier_After(part, at, 1);
    if (part.find("cell") != std::string::npos) pc.vary_cell = true;
  }
  if (F != std::string::npos) {
    const std::string part = name.substr(F);
    pc.fix_xyz = part.find("xyz") != std::string::npos;
    pc.fix_moment = part.find("mxmymz") != std::string::npos;
    pc.fix_b = part.find('b') != std::string::npos;
    pc.fix_cell = part.find("cell") != std::string::npos;
  }
  Phase_Commands& commands = Commands_Of(iph);
  for (std::size_t k = 0; k < commands.Command_Lines.size(); ++k) {
    std::string& stored = commands.Command_Lines[k];
    const std::string L = ftext::Fixed(ftext::Adjustl(stored), 132);
    const std::string key = L.substr(0, 4);
    if (key == "DLIM") {
      Apply_Dlim(iph, L, commands.First_Line > 0 ? commands.First_Line + static_cast<long long>(k) : 0);
    } else if (key == "VARY") {
      if (Plain_Word(L, "xyz", at)) pc.vary_xyz = true, pc.m_xyz = Multiplier_After(L, at, 3);
      if (Plain_Word(L, "mxmymz", at)) pc.vary_moment = true, pc.m_moment = Multiplier_After(L, at, 6);
      if (Plain_Word(L, "b", at)) pc.vary_b = true, pc.m_b = Multiplier_After(L, at, 1);
      if (L.find("cell") != std::string::npos) pc.vary_cell = true;
      Add_Labels(L, pc.vary_labels);
    } else if (key == "FIX_") {
      pc.fix_types = Words(Tail(L, 7), kMaxFixTypes, 4);
    } else if (key == "SAME") {
      pc.same_words = Words(Tail(L, 9), kMaxSameWords, 12);
      const std::size_t n = ftext::Len_Trim(stored);
      for (std::size_t k = 0; k < n; ++k)
        if (stored[k] == '-') stored[k] = ' ';
      pc.same_numbers.clear();
      for (std::size_t k = 0; k < pc.same_words.size() / 2; ++k) pc.same_numbers.push_back(Same_Number(iph, pc.same_words[2 * k]));
    } else if (key == "FIX ") {
      if (Plain_Word(L, "xyz", at)) pc.fix_xyz = true;
      if (Plain_Word(L, "b", at)) pc.fix_b = true;
      if (L.find("cell") != std::string::npos) pc.fix_cell = true;
      Add_Labels(L, pc.fix_labels);
    }
  }
  return pc;
}

bool Set_Symmetry_Constraints() {
  Run_Header& h = H();
  Starting_Maximum();
  gemlat::Set_Math_Tolerance(0.001f);
  // A run with a calculated pattern numbers nothing, whatever Aut says: it refines nothing and
  // writes every code back as read.
  const bool aut = h.Aut && !Has_Calculated_Pattern(h);
  bool ok = true;
  for (int iph = 1; iph <= h.Nph && iph <= lim::NPHT && ok; ++iph) {
    if (!Add_Opposite_Vectors(iph, aut)) {
      ok = false;
      break;
    }
    Apply_Dlim(iph, Ph(iph).Phase_Name, Ph(iph).Name_Line);
    if (!aut || h.Cry == 3) continue;
    const Phase_Constraint_Commands pc = Read_Constraint_Commands(iph);
    Cell_Constraints(iph, pc);
    const int jbt = Ph(iph).Jbt;
    if (jbt == 0 || jbt == 6 || jbt == -6 || jbt == 10 || jbt == -10) Site_Constraints(iph, pc);
  }
  gemlat::Set_Math_Tolerance_Default();
  return ok;
}

}  // namespace rivano
