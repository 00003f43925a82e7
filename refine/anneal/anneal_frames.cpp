/*
 * Turns the current model of a phase into text that a structure viewer can follow while a search
 * runs. Write_Structure_Frame chooses by Ls2 of pattern 1 and the job code between a whole
 * simann.lmv and records on the .snl unit; the two routines that return lines leave the writing to
 * it. The operator lists of each phase and the flag of the atom labels are static and survive from
 * frame to frame, so Reset_Magnetic_Structure_Lines has to run before a new search writes its
 * first frame.
 */
#include "refine/anneal/anneal_frames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/export/moment_routines.h"
#include "lib/symmetry/standard_rotations.h"

namespace rivano {

namespace {

// Phases, atoms and vectors are numbered from 1, their containers from 0. An argument of 0 would
// wrap to a huge unsigned index, so the number must be at least 1.
std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

// The labels of the .snl frames are written in the first frame of the program only.
bool& Snl_Labels_Written() {
  // Reset_Magnetic_Structure_Lines sets this back to false, so the labels return with the first
  // crystal frame after a reset.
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

// The text of a value alone, without leading blanks.
std::string Value_Text(float v) {
  std::string t;
  gemlat::Format_Value_Sigma(v, 0.0f, t);
  const std::size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : t.substr(b);
}

}  // namespace

namespace {

// The operators a phase's frames were written with, per phase; cleared for each search.
struct Snl_Operators {
  // While this is true, later frames reuse the lists below and leave out the MULT and SYMM lines,
  // so a change of the space group goes unnoticed until a reset.
  bool Written = false;
  // The four lists run in parallel: entry e of each belongs to the same operator, so they must
  // grow together.
  std::vector<gemlat::Mat3i> R;
  std::vector<std::array<float, 3>> T;
  std::vector<int> Source;   // the space-group operator each one comes from
  std::vector<int> Sign;     // -1 for the inverted copies of a centric phase
};
// Indexed by the phase number itself, unlike the model's arrays that go through Z; hence the extra
// element.
std::array<Snl_Operators, NPHT + 1>& Snl_Operator_State() {
  static std::array<Snl_Operators, NPHT + 1> s;
  return s;
}

}  // namespace

void Reset_Magnetic_Structure_Lines() {
  Snl_Operator_State() = {};
  Snl_Labels_Written() = false;
}

void Reduce_Into_Cell(const std::array<float, 3>& x, std::array<float, 3>& p, std::array<int, 3>& shift) {
  for (int c = 0; c < 3; ++c) {
    const float v = x[static_cast<std::size_t>(c)];
    // The bound keeps the conversion of the floor to int within range; NaN and infinity are caught
    // here too.
    if (!std::isfinite(v) || std::fabs(v) > 1.0e9f) {
      p[static_cast<std::size_t>(c)] = v;
      shift[static_cast<std::size_t>(c)] = 0;
      continue;
    }
    // For v = -0.25 the floor is -1, giving r = 0.75 and t = 1; for v = 1.25 it is 1, giving r =
    // 0.25 and t = -1.
    const float f = std::floor(v);
    float r = v - f;
    int t = -static_cast<int>(f);
    // A tiny negative coordinate such as -1e-8 rounds to r = 1 with t = 1, and this step brings it
    // back to 0 with t = 0. Without it, equal positions could end up at both ends of the cell and
    // be taken for different ones.
    if (r >= 0.99999f) {   // the cell's upper face belongs to the next cell
      r -= 1.0f;
      t -= 1;
      if (r < 0.0f) r = 0.0f;
    }
    p[static_cast<std::size_t>(c)] = r;
    shift[static_cast<std::size_t>(c)] = t;
  }
}

// Works in two stages: the first call for a phase fixes the operator list, then every call walks
// the magnetic atoms, brings moments and phase to the reduced position, and applies the operators
// to both. An invalid phase number returns no lines and leaves the stored operators alone.
std::vector<std::string> Magnetic_Structure_Lines(int phase, int atom_offset) {
  std::vector<std::string> out;
  Pcr_Model& m = Pcr_Model_State();
  if (phase < 1 || phase > NPHT) return out;
  const Phase_Record& ph = m.Phases[Z(phase)];
  const Phase_Symmetry& sy = Symmetry_Of(phase);
  const gemlat::Space_Group_Type& sg = ph.Space_Group;
  const int multip = std::min(std::max(sg.Multiplicity, 0), static_cast<int>(sg.Operators.size()));
  Snl_Operators& ops = Snl_Operator_State()[static_cast<std::size_t>(phase)];
  if (!ops.Written) {
    ops = Snl_Operators{};
    for (int e = 0; e < multip; ++e) {
      const gemlat::Sym_Oper_Type& o = sg.Operators[static_cast<std::size_t>(e)];
      ops.R.push_back(o.Rot);
      ops.T.push_back({o.Tr[0], o.Tr[1], o.Tr[2]});
      ops.Source.push_back(e);
      ops.Sign.push_back(1);
    }
    // A centric group stores half of its operators, so the other half is made by negating rotation
    // and translation. With multip = 4 the copy of operator 0 becomes entry 4 and keeps Source 0,
    // through which its magnetic rotation is found later.
    if (sy.Cen == 2)
      for (int e = 0; e < multip; ++e) {
        gemlat::Mat3i r = ops.R[static_cast<std::size_t>(e)];
        for (auto& row : r)
          for (int& v : row) v = -v;
        ops.R.push_back(r);
        const auto& t = ops.T[static_cast<std::size_t>(e)];
        ops.T.push_back({-t[0], -t[1], -t[2]});
        ops.Source.push_back(e);
        ops.Sign.push_back(-1);
      }
    // A single identity replaces the list, which also makes the loop over copies run at least once
    // when the group has no operators.
    if (ph.Jbt == 5 || ops.R.empty()) {
      ops.R = {gemlat::Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
      ops.T = {{0, 0, 0}};
      ops.Source = {0};
      ops.Sign = {1};
    }
    out.push_back(fortio::Format("(A,2I3)", std::string("MULT "), static_cast<int>(ops.R.size()), multip));
    for (int e = 0; e < multip; ++e) {
      const std::string text = static_cast<std::size_t>(e) < sg.Operator_Texts.size() ? sg.Operator_Texts[static_cast<std::size_t>(e)] : "";
      out.push_back("SYMM " + ftext::Fixed(text, 50));
    }
    ops.Written = true;
  }
  const int nop = static_cast<int>(ops.R.size());
  out.push_back(fortio::Format("(3X,I3)", nop));
  auto& ap = m.Atom_Parameters;
  const int nat = std::clamp(ph.Nat, 0, lim::NATS - atom_offset);
  const int nvk = static_cast<int>(ph.Propagation_Vectors.size());
  const bool pairs = ph.Minus_K == 'Y';
  const bool cone = std::abs(ph.Jbt) == 5;
  const int irf = ph.Irf[0];
  const float gamma = ph.Cell.Angles[2];
  const Moment_Matrix cr = Moment_Matrix_From_Rows(ph.Cell.Orth_Cr_cel);
  const Moment_Vector lengths{ph.Cell.Lengths[0], ph.Cell.Lengths[1], ph.Cell.Lengths[2]};
  // A vector number outside the list gives a zero vector, so the phase terms built from it vanish.
  const auto kvec = [&](int v) -> std::array<float, 3> {
    if (v < 1 || v > nvk) return {0, 0, 0};
    const auto& k = ph.Propagation_Vectors[static_cast<std::size_t>(v - 1)];
    return {k[0], k[1], k[2]};
  };
  const auto dot = [](const std::array<float, 3>& a, const std::array<int, 3>& b) {
    return a[0] * static_cast<float>(b[0]) + a[1] * static_cast<float>(b[1]) + a[2] * static_cast<float>(b[2]);
  };
  const auto f5 = [](float v) { return fortio::Format("(F12.5)", v); };
  for (int n = 1; n <= nat; ++n) {
    const int g = atom_offset + n;
    const Atom_Record& rec = m.Atoms[Z(g)];
    if (rec.Mag < 1) continue;
    const int set = rec.Mag;
    std::array<float, 3> x{ap.V(g, atom_slot::X), ap.V(g, atom_slot::Y), ap.V(g, atom_slot::Z)}, p{};
    std::array<int, 3> T{};
    Moment_Vector R{ap.V(g, atom_slot::Moment), ap.V(g, atom_slot::Moment + 1), ap.V(g, atom_slot::Moment + 2)},
        I{ap.V(g, atom_slot::Moment + 3), ap.V(g, atom_slot::Moment + 4), ap.V(g, atom_slot::Moment + 5)}, A{};
    int v = rec.Vek;
    // With pairs, the second half of the list holds the opposite vectors: for nvk = 4, Vek = -1
    // selects vector 3. Without pairs, -1 selects vector 2.
    if (v < 0) v = pairs ? -v + nvk / 2 : -v + 1;
    if (v == 0 || v > 384) v = 1;
    float phi0 = ap.V(g, atom_slot::Mag_Phase);
    if (cone) {
      // The direction of the cone axis is shared by the phase and read from its first atom; the
      // modulus mu belongs to each atom.
      const int first = atom_offset + 1;
      const float phic = ap.V(first, atom_slot::Moment + 3), thc = ap.V(first, atom_slot::Moment + 4),
                  mu = ap.V(g, atom_slot::Moment);
      Spherical_To_Crystal_Moment(mu, phic + 180.0f, 90.0f - thc, gamma, R);
      Spherical_To_Crystal_Moment(mu, phic - 90.0f, 90.0f, gamma, I);
      Moment_Vector u{};
      Spherical_To_Crystal_Moment(1.0f, phic, thc, gamma, u);
      // The component along the axis is mu times the cosine of an angle in degrees; it gets a
      // separate Sk_j line, written under the same condition on irf.
      if (irf == 0)
        for (int c = 0; c < 3; ++c)
          A[static_cast<std::size_t>(c)] =
              std::cos(ap.V(g, atom_slot::Moment + 1) * 0.017453292f) * mu * u[static_cast<std::size_t>(c)];
      p = x;
    } else {
      Reduce_Into_Cell(x, p, T);
      // Moving the atom by the lattice translation T changes its phase by k.T, which must be added
      // for the moment to stay the same. With k = (0.5, 0, 0) and x = -0.25, T is (1, 0, 0) and
      // the phase grows by 0.5, half a turn.
      phi0 = ap.V(g, atom_slot::Mag_Phase) + dot(kvec(v), T);
      // These job codes keep modulus and angles in the moment slots. They must become crystal
      // components before the symmetry matrices are applied below.
      if (ph.Jbt == -1 || ph.Jbt == -10 || ph.Jbt == -15) {
        Moment_Vector r2{}, i2{};
        Get_Moment_From_Spherical(R[0], R[1], R[2], cr, lengths, r2);
        Get_Moment_From_Spherical(I[0], I[1], I[2], cr, lengths, i2);
        R = r2;
        I = i2;
      }
    }
    std::vector<std::array<float, 3>> done;
    const std::string label = ftext::Fixed(rec.Label, 6), type = ftext::Fixed(rec.Type, 4);
    for (int e = 0; e < nop; ++e) {
      std::array<float, 3> q = p;
      // A conical phase applies no operator to the position, so each further pass finds the same
      // point and is dropped as a duplicate: one copy per atom.
      if (!cone) {
        Moment_Vector out_q{};
        Apply_Symmetry_Operator(Moment_Matrix_From_Rows(ops.R[static_cast<std::size_t>(e)]), p, out_q,
                                ops.T[static_cast<std::size_t>(e)], 1);
        q = out_q;
      }
      std::array<float, 3> qc{};
      std::array<int, 3> Tq{};
      Reduce_Into_Cell(q, qc, Tq);
      bool seen = false;
      for (const auto& d : done)
        if (std::fabs(d[0] - qc[0]) + std::fabs(d[1] - qc[1]) + std::fabs(d[2] - qc[2]) < 0.0003f) seen = true;
      if (seen) continue;
      done.push_back(qc);
      float psi = nvk != 0 ? dot(kvec(v), Tq) : 0.0f;
      Moment_Vector Rp = R, Ip = I;
      if (cone) {
        const auto k = kvec(v);
        // Since qc = q + Tq, the two vector terms together give -k.q, the phase of the unreduced
        // position. With k = 0.2 and q = 1.25 along one axis, Tq = -1 and qc = 0.25, so -0.2 -
        // 0.05 = -0.25.
        psi = ap.V(g, atom_slot::Moment + 2) + psi + phi0 - (qc[0] * k[0] + qc[1] * k[1] + qc[2] * k[2]);
      } else {
        psi += phi0;
        // An inverted copy takes the magnetic rotation and phase of its source operator. Where the
        // tables have no entry for this set, code 1 and a zero shift remain.
        const int src = ops.Source[static_cast<std::size_t>(e)];
        int c = 1;
        float shift = 0.0f;
        if (static_cast<std::size_t>(src) < sy.Ops.size()) {
          const Phase_Operator& o = sy.Ops[static_cast<std::size_t>(src)];
          if (static_cast<std::size_t>(set - 1) < o.Magnetic_Rotation.size()) c = o.Magnetic_Rotation[static_cast<std::size_t>(set - 1)];
          if (static_cast<std::size_t>(set - 1) < o.Magnetic_Phase.size()) shift = o.Magnetic_Phase[static_cast<std::size_t>(set - 1)];
        }
        // The sign of the code is separate from the table entry: c = -3 takes the third matrix and
        // negates it. The clamp keeps the index inside the table, and a code of 0 counts as 1.
        const int entry = std::clamp(std::abs(c), 1, 36);
        gemlat::Mat3i M = gemlat::Standard_Rotation_Table[static_cast<std::size_t>(entry - 1)];
        if (c < 0)
          for (auto& row : M)
            for (int& vv : row) vv = -vv;
        const Moment_Matrix mm = Moment_Matrix_From_Rows(M);
        // Moments are vectors, not points, so the rotation is applied with a zero translation.
        Apply_Symmetry_Operator(mm, R, Rp, {0, 0, 0}, 0);
        Apply_Symmetry_Operator(mm, I, Ip, {0, 0, 0}, 0);
        psi += shift;
      }
      const std::string atom = "ATOM " + label + " " + f5(qc[0]) + f5(qc[1]) + f5(qc[2]) + "     " + type;
      const auto sk = [&](const Moment_Vector& a, const Moment_Vector& b, float ph_) {
        return "Sk_j      " + f5(a[0]) + f5(a[1]) + f5(a[2]) + f5(b[0]) + f5(b[1]) + f5(b[2]) + fortio::Format("(F9.5)", ph_);
      };
      if (cone) {
        out.push_back(atom);
        if (irf == 0) out.push_back(sk(A, {0, 0, 0}, 0.0f));
        // For a cone the vectors stay unrotated and the position enters through psi alone.
        out.push_back(sk(R, I, psi));
      } else if (std::abs(rec.Vek) < 2) {
        out.push_back(atom);
        out.push_back(sk(Rp, Ip, psi));
      } else {
        // A record with a Vek of 2 or more, or -2 or less, adds its Fourier coefficient without
        // repeating an ATOM line.
        out.push_back(sk(Rp, Ip, psi));
      }
    }
  }
  return out;
}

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
    const std::string comment = ftext::Fixed(rec.Comment, 80), up = ftext::Upper(comment);
    // The text kept for the atom line starts after the first '#', or at the beginning without one,
    // and stops before the bond, connectivity or polyhedron word. If that word stands before the
    // '#', nothing is kept.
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
    const std::string ku = ftext::Upper(kept);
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
    const std::string label = ftext::Trimmed(ftext::Fixed(rec.Label, 6));
    for (int j = 0; j < 3; ++j) {
      double x = ap.V(g, atom_slot::X + j);
      for (const Mode_Vector& v : modes.Vectors) {
        // Mode vectors are tied to atoms by label, not by number, so atoms with equal labels
        // receive the same displacement.
        if (ftext::Trimmed(ftext::Fixed(v.Atm, 6)) != label) continue;
        // The amplitude of mode 1 is in phase slot 98, mode 2 in 99 and so on; numbers outside the
        // slots are passed over. A coefficient of 1, a vector component of 0.5 and an amplitude of
        // 0.02 move the coordinate by 0.01.
        const int slot = 97 + v.Nm;
        if (v.Nm < 1 || slot > lim::MPAR) continue;
        x += static_cast<double>(v.Coeff) * v.V[static_cast<std::size_t>(j)] * pp.V(phase, slot, 1);
      }
      const std::string t = Value_Text(static_cast<float>(x));
      // The line is brought to 16, 28 and 40 characters before each value, so the coordinates
      // start at fixed columns 17, 29 and 41 whatever their length.
      line = ftext::Fixed(line, static_cast<std::size_t>(16 + 12 * j)) + t.substr(0, 12);
    }
    out.push_back(ftext::Trimmed(line) + "  " + ftext::Trimmed(kept));
    directives.push_back(comment);
  }
  // The directives come in a second pass, so that they follow all the atom lines.
  for (const std::string& comment : directives) {
    if (ftext::Trimmed(comment).empty()) continue;
    const std::string up = ftext::Upper(comment);
    for (const char* w : {"BOND", "CONN", "POLY"}) {
      const std::size_t at = up.find(w);
      if (at != std::string::npos) out.push_back(ftext::Trimmed(comment.substr(at)));
    }
  }
  return out;
}

void Write_Snl_Header(int phase) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  const Run_Tail& t = Restraints_Tail().Tail;
  Search_File_Line(Snl_Unit, "   Rivano Simulated Annealing for: " + std::string(ftext::Trim(m.Head.Title)));
  // The count has four columns, hence the cap: 50 temperatures of 300 cycles would be 15000 frames
  // and are given as 9999.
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
    // With pairs the count includes the opposite vectors, so half of it covers the vectors to
    // list; the next step keeps it within the stored list.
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
    // The frame takes the old one's place when it is written whole.
    if (units::Open_Replacement(Viewer_Frame_Unit, "simann.lmv", {.action = "write"}) != 0) return;
    if (a == 6) {
      units::Write_Records(Viewer_Frame_Unit, Current_Structure_Lines(phase));
    } else {
      int k = phase, before = atom_offset, unit = Viewer_Frame_Unit;
      Write_Structure_Viewer_File(k, before, unit, mode);
    }
    units::Close(Viewer_Frame_Unit);
    return;
  }
  // Magnetic frames leave here before the label flag is touched, so they do not use up the labels
  // of the first crystal frame.
  if (ls2 == 6 && (a == 1 || a == 5 || a == 10)) {
    for (const std::string& l : Magnetic_Structure_Lines(phase, atom_offset)) Search_File_Line(Snl_Unit, l);
    return;
  }
  if (ls2 != 6 || !(a == 0 || a == 4)) return;
  Search_File_Line(Snl_Unit, "   ");
  // Read once before the loop and set after it, so that the whole first frame carries the labels
  // and not just its first atom.
  const bool labels = !Snl_Labels_Written();
  auto& ap = m.Atom_Parameters;
  const int nat = std::clamp(ph.Nat, 0, lim::NATS - atom_offset);
  for (int n = 1; n <= nat; ++n) {
    const int g = atom_offset + n;
    const gemlat::Vec3f x{ap.V(g, atom_slot::X), ap.V(g, atom_slot::Y), ap.V(g, atom_slot::Z)};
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
