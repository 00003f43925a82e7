/*
 * Lists the profile parameters of a phase pattern by pattern and keeps the values derived from its
 * cell: volumes, Cartesian frame copies and local atomic frames. The report walks through the
 * contributing patterns, computes each volume, makes the small parameter changes that must precede
 * printing, and hands the specialised lines to helper functions. Cell metrics and local frames do
 * not depend on the pattern, so they are handled once, at the first contributing one. Derived
 * values sit in one static state that the accessors expose by reference; the refresh functions
 * overwrite parts of it from the current model without listing anything.
 */
#include "refine/model/phase_profile_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_io.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/patterns/absorption_coefficients.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/model/local_axes.h"
#include "refine/model/profile_block_parts.h"
#include "refine/model/shift_models.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}
void Out(const std::string& line) { units::Write_Record(kListing, line); }

// Volume is indexed by phase, then pattern, and is 0 until computed. Frames is indexed by phase,
// but Local by frame record number, so its entries belong to the whole run and not to one phase.
struct Profile_Block_State {
  std::array<std::array<float, lim::NPATT>, lim::NPHT> Volume{};
  std::array<Phase_Frame_Matrices, lim::NPHT> Frames{};
  std::array<gemlat::Mat3f, kMaxLocalFrames> Local{};
};
Profile_Block_State& State() {
  static Profile_Block_State s;
  return s;
}

float Cosd(float deg) { return static_cast<float>(std::cos(static_cast<double>(deg) * 3.14159265358979323846 / 180.0)); }

// Only the first four characters count and case matters: "DIPO2" matches, while "DIP" or "dipo"
// does not.
bool Multipolar(const std::string& type) {
  std::string t = type.substr(0, std::min<std::size_t>(type.size(), 4));
  for (const char* k : {"MULT", "DIPO", "QUAD", "HXAP", "DISP"})
    if (t == k) return true;
  return false;
}

// Before the codes are decoded, a slot counts as refined when its codeword is at least 0.2 in
// size, so 21.0 and -21.0 qualify and 0.1 does not. After decoding, the parameter number in N
// decides instead.
bool Refined(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (Codes_Decoded) return pp.N(p, s, n) != 0;
  return std::fabs(pp.C(p, s, n)) >= 0.2f;
}

// The local frame of the multipolar atom in row k of phase p (off atoms before it), from
// its frame record, the phase's cell and the atoms' positions as they stand; the unit frame
// for an atom without a record.
gemlat::Mat3f Local_Frame_Of(int p, int off, const Atom_Record& at, bool warn) {
  gemlat::Mat3f r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Spc holds the number of the atom's frame record. A number outside 1..kMaxLocalFrames, or one
  // with no record behind it, leaves the unit matrix in r.
  const int fr = at.Spc;
  const Local_Frame_Record* record = fr >= 1 && fr <= kMaxLocalFrames ? Numbered_Local_Frame(fr) : nullptr;
  if (record == nullptr) return r;
  if (record->By_Atoms != 0)
    Set_Local_Axes_From_Atoms(off, p, record->Frame_Line, r, static_cast<int>(record->Frame_Line.size()), warn);
  else
    r = gemlat::Get_Rotation_Matrix_Axis({record->Axis[0], record->Axis[1], record->Axis[2]}, -record->Angle,
                                         &Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)].Cell);
  return r;
}

// Calls f(row, atom) for every multipolar atom of phase p.
template <class F>
void For_Multipolar_Atoms(int p, F&& f) {
  Pcr_Model& m = Pcr_Model_State();
  const int off = m.Atom_Offset(p);
  for (int i = 1; i <= m.Phases[static_cast<std::size_t>(p - 1)].Nat; ++i) {
    // Rows of the atom table run through all phases. With 10 atoms before this phase, its third
    // atom is row 13, stored at index 12; the loop ends once the row passes the table's limit.
    const int k = off + i;
    if (k < 1 || k > lim::NATS) break;
    const Atom_Record& at = m.Atoms[static_cast<std::size_t>(k - 1)];
    if (Multipolar(at.Type)) f(off, at);
  }
}

// The slot belongs to the record, so atoms that share one record write to the same matrix and the
// last in the list stays. An atom without a record stores nothing.
void Store_Local_Frame(const Atom_Record& at, const gemlat::Mat3f& r) {
  if (at.Spc >= 1 && at.Spc <= kMaxLocalFrames && Numbered_Local_Frame(at.Spc) != nullptr)
    State().Local[static_cast<std::size_t>(at.Spc - 1)] = r;
}

void Local_Frames(int p) {
  For_Multipolar_Atoms(p, [p](int off, const Atom_Record& at) {
    const gemlat::Mat3f r = Local_Frame_Of(p, off, at, true);
    Store_Local_Frame(at, r);
    std::string label = at.Label.substr(0, std::min<std::size_t>(at.Label.size(), 6));
    label.resize(6, ' ');
    std::string type = at.Type.substr(0, std::min<std::size_t>(at.Type.size(), 4));
    type.resize(4, ' ');
    Out("");
    Out(" => Rotation matrix to local cartesian axis for atom: " + label + "  " + type);
    for (int row = 0; row < 3; ++row) Out(F("(3F12.4)", r[row][0], r[row][1], r[row][2]));
  });
}

}  // namespace

// Both indices are clamped, so a number out of range returns the nearest valid entry: p = 0 refers
// to phase 1.
float& Phase_Cell_Volume(int p, int n) {
  return State().Volume[static_cast<std::size_t>(std::clamp(p, 1, lim::NPHT) - 1)]
                       [static_cast<std::size_t>(std::clamp(n, 1, lim::NPATT) - 1)];
}
Phase_Frame_Matrices& Phase_Frames(int p) { return State().Frames[static_cast<std::size_t>(std::clamp(p, 1, lim::NPHT) - 1)]; }
gemlat::Mat3f& Local_Frame_Matrix(int k) {
  return State().Local[static_cast<std::size_t>(std::clamp(k, 1, kMaxLocalFrames) - 1)];
}

void Write_Phase_Profile_Block(int p) {
  if (p < 1 || p > lim::NPHT) return;
  Pcr_Model& m = Pcr_Model_State();
  Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  auto& pp = m.Phase_Pattern_Parameters;
  // The tightest limit wins: 5 patterns in the header with room for 3 in the parameter array gives
  // 3, and a negative count gives 0.
  const int npatt = std::clamp(m.Head.NPATT, 0, std::min(lim::NPATT, pp.patterns));
  const int cry = m.Head.Cry;
  bool first_done = false;
  for (int n = 1; n <= npatt; ++n) {
    const std::size_t q = static_cast<std::size_t>(n - 1);
    // A pattern skipped here keeps whatever volume was stored for it before.
    if (ph.Phase_Contribution[q] == 0) continue;
    const Pattern_Header& pat = pcr::Pat(n);
    const Pattern_Instrument& in = pcr::Inst(n);
    const int irf = ph.Irf[q];
    const int npr = ph.Pp[q].Npr;
    if (irf == 4 || cry == 4) {
      Write_Integrated_Phase_Header(p, n);
    } else {
      Out("");
      Out(F("(A,I3)", " =>-------> PROFILE PARAMETERS FOR PATTERN:", n));
    }
    const auto& c = ph.Constrained_Cell[q];
    const float ca = Cosd(c[3]), cb = Cosd(c[4]), cg = Cosd(c[5]);
    // This is the squared volume of a cell with unit edges. For angles 90, 90, 120 it is 1 - 0.25
    // = 0.75, so V = abc * 0.866. Angles that cannot form a cell make it negative, and the max
    // with 0 then gives volume 0 instead of NaN.
    const float root = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    Phase_Cell_Volume(p, n) = c[0] * c[1] * c[2] * std::sqrt(std::max(root, 0.0f));
    if ((npr == 4 || npr >= 8) && pat.Uni == 1 && (in.Iabscor == 2 || in.Iabscor == 4))
      Calc_Absorption_Coefficients(0.5f * pcr::PG().V(global_slot::Bank_Angle, n));
    if (std::abs(ph.Jbt) == 2) Fix_Constant_Scale(p, n);
    // The sign of irf is dropped here but not in the heading test above, so -4 gets the integrated
    // lines under the ordinary heading.
    if (std::abs(irf) == 4 || cry == 4) {
      Write_Integrated_Phase_Lines(p, n);
    } else {
      // [bound: pref1-nudge] A refined G1 of 1 starts from 0.999.
      if (pat.Nor == 1 && Refined(p, 12, n) && std::fabs(pp.V(p, phase_slot::Pref1, n) - 1.0f) < 1.0e-5f)
        pp.V(p, phase_slot::Pref1, n) = 0.999f;
      // The two branches print largely the same slots under different names: slot 17 is an
      // extinction parameter in time of flight and the peak-shape mix otherwise.
      if (pat.Uni == 1) {
        Write_Tof_Profile_Lines(p, n);
      } else {
        auto v = [&](int s) { return pp.V(p, s, n); };
        Out("");
        Out(F("(A,G14.6)", " => Overall scale factor: ", v(1)));
        Out("");
        Out(F("(A,F8.4)", " => ETA (p-Voigt) OR M (Pearson VII): ", v(17)));
        Out("");
        Out(F("(A,F12.5)", " => Overall temperature factor: ", v(2)));
        Out("");
        Out(F("(A,3F12.5)", " => Halfwidth U,V,W: ", v(3), v(4), v(5)));
        Out("");
        Out(F("(A,2F12.4)", " => X and Y parameters: ", v(15), v(16)));
        Out("");
        Out(F("(A,6F9.4)", " => Direct cell parameters: ", c[0], c[1], c[2], c[3], c[4], c[5]));
        Out("");
        Out(F("(A,2F8.4)", " => Preferred orientation parameters: ", v(12), v(13)));
        Out("");
        Out(F("(A,4F12.5)", " => Asymmetry parameters     : ", v(14), v(35), v(36), v(37)));
        Out("");
        Out(F("(A,3F12.5)", " => Strain parameters        : ", v(18), v(19), v(20)));
        Out("");
        Out(F("(A,2F12.5)", " => Size   parameters        : ", v(34), v(51)));
      }
      Write_Further_Profile_Lines(p, n);
    }
    Write_Profile_Codewords(p, n);
    if (ph.Str <= 1) Write_Size_Model_Lines(p, n);
    Write_Shift_Model_Block(p, n);
    Out("");
    Out(" => Cell constraints according to Laue symmetry: " + ph.Space_Group.Laue_Class);
    // A phase that contributes to no pattern never gets here, so its local frames are not built by
    // this function; its frame copies are still refreshed after the loop.
    if (!first_done) {
      first_done = true;
      gemlat::Write_Cell_Metrics(ph.Cell, kListing);
      Local_Frames(p);
    }
  }
  Refresh_Phase_Frames(p);
}

void Refresh_Local_Frames(int p) {
  if (p < 1 || p > lim::NPHT) return;
  For_Multipolar_Atoms(p, [p](int off, const Atom_Record& at) { Store_Local_Frame(at, Local_Frame_Of(p, off, at, false)); });
}

void Refresh_Phase_Frames(int p) {
  if (p < 1 || p > lim::NPHT) return;
  const gemlat::Cell_Type& cell = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)].Cell;
  Phase_Frame_Matrices& fm = Phase_Frames(p);
  fm.Cr_Orth = cell.Cr_Orth_cel;
  fm.Orth_Cr = cell.Orth_Cr_cel;
  // The transpose is stored beside the matrix, so all three copies have to be renewed together
  // when the cell changes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) fm.Orth_Cr_T[i][j] = cell.Orth_Cr_cel[j][i];
}

}  // namespace rivano
