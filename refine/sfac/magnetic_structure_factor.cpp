#include "refine/sfac/magnetic_structure_factor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace rivano {

namespace {

using cd = std::complex<double>;
constexpr cd I_Unit{0.0, 1.0};

// The beta slots 13..18, the index pairs they multiply and the factor of the exponent.
constexpr std::array<std::array<int, 2>, 6> Beta_Pairs{{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
// The mixed pairs count twice because the symmetric form h.beta.h meets them twice: for h = (1, 2,
// 0) the exponent is beta11 + 4 beta22 + 4 beta12.
constexpr std::array<double, 6> Beta_Factor{1, 1, 1, 2, 2, 2};

// The proper rotations as the images of (x, y, z).
constexpr std::array<std::string_view, 36> Proper_Rotation_Text{
    "x,y,z",    "-x,-y,z",  "-x,y,-z",  "x,-y,-z",  "z,x,y",    "z,-x,-y",  "-z,-x,y",
    "-z,x,-y",  "y,z,x",    "-y,z,-x",  "y,-z,-x",  "-y,-z,x",  "y,x,-z",   "-y,-x,-z",
    "y,-x,z",   "-y,x,z",   "x,z,-y",   "-x,z,y",   "-x,-z,-y", "x,-z,y",   "z,y,-x",
    "z,-y,x",   "-z,y,x",   "-z,-y,-x", "x,y,z",    "-y,x-y,z", "-x+y,-x,z", "-x,-y,z",
    "y,-x+y,z", "x-y,x,z",  "y,x,-z",   "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z",
    "x,x-y,-z"};

// Parses each text one character at a time: a comma moves to the next row, a sign waits for the
// letter after it, and the letter's distance from 'x' is the column. "x-y,x,z" gives the rows
// (1,-1,0), (1,0,0), (0,0,1).
std::array<M3, 36> Build_Proper_Rotations() {
  std::array<M3, 36> t{};
  for (std::size_t e = 0; e < 36; ++e) {
    int row = 0;
    double sign = 1;
    for (char ch : Proper_Rotation_Text[e]) {
      if (ch == ',') {
        ++row;
        sign = 1;
      } else if (ch == '-') {
        sign = -1;
      } else if (ch == '+') {
        sign = 1;
      } else {
        t[e][static_cast<std::size_t>(row)][static_cast<std::size_t>(ch - 'x')] = sign;
        sign = 1;
      }
    }
  }
  return t;
}

double Cosd(double deg) { return std::cos(deg * Deg_To_Rad_Strf); }

std::array<double, 3> Mul(const M3& m, const std::array<double, 3>& v) {
  std::array<double, 3> r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

M3 Mul(const M3& a, const M3& b) { return Matrix_Product(a, b); }

// Cartesian vector -> components along the unit vectors of a, b, c.
std::array<double, 3> To_Unit_Axes(const Strf_Mag_Phase& ph, const std::array<double, 3>& cart) {
  // Orth_Cr yields fractions of the cell edges, and the factor of the edge length turns them into
  // lengths along the axes: 0.5 on an edge of 10 becomes 5.
  std::array<double, 3> v = Mul(ph.Orth_Cr, cart);
  for (int i = 0; i < 3; ++i) v[i] *= ph.Cell[i];
  return v;
}

std::array<double, 3> Scaled(const std::array<double, 3>& v, double s) { return {v[0] * s, v[1] * s, v[2] * s}; }

// The domain matrix as a 3x3 (D(r,c) stored in column order).
M3 Domain_M3(const Mag_Domain& d) {
  // Row 0, column 1 comes from Matrix[3], and row 1, column 0 from Matrix[1].
  M3 m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = d.Matrix[static_cast<std::size_t>(r + 3 * c)];
  return m;
}

// nu counts from 1. A number outside the list, 0 included, gives 0, which the callers read as a
// vector not equivalent to its negative.
int K_Equiv_Of(const Strf_Mag_Phase& ph, int nu) {
  if (nu < 1 || static_cast<std::size_t>(nu) > ph.K_Equiv.size()) return 0;
  return ph.K_Equiv[static_cast<std::size_t>(nu - 1)];
}

// Sign of the vector: -1 for the first half of the list and for vectors equivalent to
// their negative, +1 for the appended negatives.
double Sigma_K(const Strf_Mag_Phase& ph, int nu) {
  // With Nvk = 4 the vectors 1 and 2 get -1, while 3 and 4 get +1 unless K_Equiv marks them. nu =
  // 0 falls in the first branch as well.
  if (nu <= ph.Nvk / 2) return -1.0;
  return K_Equiv_Of(ph, nu) != 0 ? -1.0 : 1.0;
}

// Tells whether an atom assigned to vek contributes to vector nu: 0 means every vector, a positive
// number that vector alone, a negative one a pair. With vek = -1 and Nvk = 4 the pair is 1 and 3
// when the negatives were appended, otherwise 1 and 2.
bool Vector_Matches(const Strf_Mag_Phase& ph, int vek, int nu) {
  if (vek == 0) return true;
  if (vek > 0) return nu == vek;
  const int v = -vek;
  const int partner = ph.Minus_K_Added ? v + ph.Nvk / 2 : v + 1;
  return nu == v || nu == partner;
}

// Any N_t other than 0 and 2 counts as magnetic here; Calc_Strf_Nuclear_Magnetic has its own test
// and takes 1 and 3.
bool Has_Moment(const Mag_Atom& at) { return at.N_t != 0 && at.N_t != 2; }

bool Fifteen_Or_Ten(int jbt) { return std::abs(jbt) == 10 || std::abs(jbt) == 15; }

// The reflection as the routines see it: indices after a twin transform, the metric and
// the moment matrix of the domain.
struct Mag_Geometry {
  std::array<double, 3> H{};
  double cosa = 0, cosb = 0, cosg = 0;
  bool moment_matrix = false;   // D acts on the moments
  // Starts as the identity, so a reflection without a domain matrix sees unchanged moments and
  // positions.
  M3 D{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  bool shift = false;
  std::array<double, 3> t{};
};

// Mode 'T' moves the reflection as a row vector, h' = h D, so (1,0,0) becomes the first row of D;
// any other mode leaves the indices alone and has D act on the moments. The two are exclusive. A
// shift is read only when the domain also has a matrix.
Mag_Geometry Geometry(const Strf_Mag_Phase& ph, const std::array<double, 3>& hkl, const Mag_Domain* dom) {
  Mag_Geometry g;
  g.H = hkl;
  g.cosa = Cosd(ph.Cell[3]);
  g.cosb = Cosd(ph.Cell[4]);
  g.cosg = Cosd(ph.Cell[5]);
  if (dom != nullptr && dom->Has_Matrix) {
    g.D = Domain_M3(*dom);
    if (dom->Mode == 'T') {
      for (int c = 0; c < 3; ++c) g.H[c] = hkl[0] * g.D[0][c] + hkl[1] * g.D[1][c] + hkl[2] * g.D[2][c];
    } else {
      g.moment_matrix = true;
    }
    if (dom->Has_Shift) {
      g.shift = true;
      g.t = dom->Shift;
    }
  }
  return g;
}

std::array<double, 3> Position(const Mag_Geometry& g, const std::array<double, Atom_Slots>& slot) {
  std::array<double, 3> r{slot[0], slot[1], slot[2]};
  // Without a shift the coordinates are used as they stand, even if the domain has a matrix;
  // Back_Through_Domain tests the same flag, so the value and its derivatives stay consistent.
  if (!g.shift) return r;
  std::array<double, 3> o = Mul(g.D, r);
  for (int i = 0; i < 3; ++i) o[i] += g.t[i];
  return o;
}

// d/dx_k of the atom's own coordinates from d/dr'_i of the shifted ones (r' = D r + t).
void Back_Through_Domain(const Mag_Geometry& g, std::array<C3, 3>& dpos) {
  if (!g.shift) return;
  // A separate array is needed because each new derivative mixes all three old ones, through the
  // transpose of D.
  std::array<C3, 3> o{};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 3; ++c) o[k][c] += g.D[i][k] * dpos[i][c];
  dpos = o;
}

// |M_perp|^2 of a complex vector along the unit axes, and its gradient with respect to
// the real and imaginary parts (as g_R + i g_I). The projection needs s^2 > 0; at s = 0
// there is no scattering direction and the full |M|^2 is returned.
double Perp_Intensity(const Mag_Geometry& g, const Strf_Mag_Phase& ph, const C3& M, double ss, C3* grad) {
  // M is given along unit vectors while the indices belong to the full edges, so each index is
  // divided by its edge before the scalar product with M.
  const double a = ph.Cell[0], b = ph.Cell[1], c = ph.Cell[2];
  const std::array<double, 3> h{g.H[0] / a, g.H[1] / b, g.H[2] / c};
  // ss is (sin theta / lambda)^2 = 1/(4 d^2), so w is d^2, the inverse square of the scattering
  // vector: d = 2 gives ss = 0.0625 and w = 4.
  const double w = ss > 0 ? 0.25 / ss : 0.0;
  double total = 0;
  for (int part = 0; part < 2; ++part) {
    std::array<double, 3> v{};
    for (int i = 0; i < 3; ++i) v[i] = part == 0 ? M[i].real() : M[i].imag();
    // Squared length on oblique axes; the cosines supply the cross terms that vanish in an
    // orthogonal cell.
    const double G = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + 2 * v[0] * v[1] * g.cosg +
                     2 * v[0] * v[2] * g.cosb + 2 * v[1] * v[2] * g.cosa;
    const double Q = h[0] * v[0] + h[1] * v[1] + h[2] * v[2];
    // A moment along the scattering vector cancels. In a cubic cell of edge 4 with H = (1,0,0) and
    // v = (3,0,0), Q = 0.75 and w = 16, so Q * Q * w = 9 equals G and nothing is left.
    total += G - Q * Q * w;
    if (grad == nullptr) continue;
    const std::array<double, 3> gv{2 * (v[0] + v[1] * g.cosg + v[2] * g.cosb - Q * h[0] * w),
                                   2 * (v[1] + v[0] * g.cosg + v[2] * g.cosa - Q * h[1] * w),
                                   2 * (v[2] + v[0] * g.cosb + v[1] * g.cosa - Q * h[2] * w)};
    // The gradient is added to what the caller passes, so it must start at zero. Its real part is
    // the derivative by Re M and its imaginary part the one by Im M, which is the form
    // Gradient_Dot expects.
    for (int i = 0; i < 3; ++i) (*grad)[i] += part == 0 ? cd(gv[i], 0) : cd(0, gv[i]);
  }
  return total;
}

// g_R . Re dM + g_I . Im dM
double Gradient_Dot(const C3& grad, const C3& dM) {
  double s = 0;
  for (int i = 0; i < 3; ++i) s += grad[i].real() * dM[i].real() + grad[i].imag() * dM[i].imag();
  return s;
}

C3 Scale(const C3& v, cd s) { return {v[0] * s, v[1] * s, v[2] * s}; }

void Add(C3& a, const C3& b) {
  for (int i = 0; i < 3; ++i) a[i] += b[i];
}

// Per-atom work of one reflection, kept for the derivatives.
struct Mag_Atom_Work {
  // Stays false for atoms left out of the sum, and the derivative loops skip those.
  bool on = false;
  // The unit-occupancy amplitude is kept apart so that the occupancy derivative needs no division
  // by an occupancy that may be zero.
  double p = 0, p_unit = 0;     // amplitude, and at unit occupancy
  C3 V{};                       // sum over operators of e * (moment matrix) * S
  std::array<C3, 3> P{};        // d V / d r'_i
  std::array<C3, 6> Bt{};       // d V / d beta
  // Lets each moment derivative be formed as Z times dS, without a second loop over the operators.
  std::array<std::array<cd, 3>, 3> Z{};   // sum over operators of e * (moment matrix)
  // Filled by Calc_Strf_Magnetic_Basis; the other routines leave it at zero.
  std::array<C3, 9> Vu{};       // basis functions: one V per coefficient
};

// One buffer per thread, which lets Magnetic_Strf_List work on several reflections at once and
// reuses the storage between them. Each routine assigns it afresh, so its contents last until the
// next such call on the same thread.
std::vector<Mag_Atom_Work>& Work() {
  thread_local std::vector<Mag_Atom_Work> w;
  return w;
}

// One operator's term e M S of an atom, and (for derivatives) its share of the position,
// beta and matrix sums. h is the rotated reflection.
void Add_Operator_Term(Mag_Atom_Work& w, cd e, const M3& M, const C3& S, const std::array<double, 3>& h,
                       bool deriv) {
  // The finished term e M S is kept because the position and beta derivatives are that same term
  // times a factor.
  C3 ew{};
  for (int i = 0; i < 3; ++i) ew[i] = e * (M[i][0] * S[0] + M[i][1] * S[1] + M[i][2] * S[2]);
  Add(w.V, ew);
  if (!deriv) return;
  // The angle of e contains 2 pi h.r, so a derivative by r_i brings down 2 pi i h_i.
  for (int i = 0; i < 3; ++i) Add(w.P[i], Scale(ew, Two_Pi_Strf * h[i] * I_Unit));
  // The betas sit in exp(-q), hence the minus sign; the index products are those that build q in
  // the callers.
  for (int b = 0; b < 6; ++b) Add(w.Bt[b], Scale(ew, -Beta_Factor[b] * h[Beta_Pairs[b][0]] * h[Beta_Pairs[b][1]]));
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) w.Z[i][c] += e * M[i][c];
}

// The derivatives of an atom's contribution k * cut(V) (k = amplitude times Fourier
// factor, k_unit the same at unit occupancy) with respect to its slots 1..5, the moment
// slots 6..5+n_moment (dS from the prepared coefficient derivatives) and the betas,
// handed to put(slot index, dM).
template <class Cut, class Put, class Moment_Change>
void Atom_Slot_Changes(const Mag_Atom_Work& w, const Mag_Geometry& g, double k, double k_unit, double ss,
                       int n_moment, const Cut& cut, const Moment_Change& dS_of, const Put& put) {
  // The indices passed to put start at 0 while the slots are counted from 1: put(3) is slot 4 and
  // the betas go to put(12) up to put(17). The positions go back through the domain before they
  // are handed out, since the sums were differentiated by the shifted coordinates.
  std::array<C3, 3> dpos{};
  for (int i = 0; i < 3; ++i) dpos[i] = Scale(cut(w.P[i]), k);
  Back_Through_Domain(g, dpos);
  for (int i = 0; i < 3; ++i) put(i, dpos[i]);
  // Slot 4 enters as exp(-ss * slot), so its derivative is the value times -ss.
  put(3, Scale(cut(w.V), -ss * k));
  put(4, Scale(cut(w.V), k_unit));
  for (int m = 0; m < n_moment; ++m) {
    const C3 dS = dS_of(m);
    C3 zd{};
    // The moment enters linearly, so replacing S by its derivative in the operator sum gives the
    // exact change.
    for (int i = 0; i < 3; ++i) zd[i] = w.Z[i][0] * dS[0] + w.Z[i][1] * dS[1] + w.Z[i][2] * dS[2];
    put(5 + m, Scale(cut(zd), k));
  }
  for (int b = 0; b < 6; ++b) put(12 + b, Scale(cut(w.Bt[b]), k));
}

// The form factor of atom j: the given table when there is one, else <j0> of its species.
double Form_Factor_Of(const Strf_Mag_Phase& ph, std::size_t j, int species, double ss,
                      std::span<const double> table) {
  // A given table is indexed by atom, not by species, and replaces the computed factors
  // completely: an atom beyond its end gets 0 rather than the value of its species.
  if (!table.empty()) return j < table.size() ? table[j] : 0.0;
  return Magnetic_Form_Factor(ph, species, ss);
}

// The rules of the moment descriptions: operators used, centrosymmetry, Fourier factor.
struct Moment_Setup {
  int nop = 0;
  // 1 leaves the operator sum complex; 2 makes the routines keep its real part doubled.
  int cenp = 1;
  double hk = 1;
  // sk is the sign of the propagation vector, sF turns to -1 under the chirality switch, and their
  // product sp sets the sign of the imaginary part of the coefficient.
  double sk = -1, sF = 1, sp = -1;
  double c0 = Magnetic_Scattering_Constant;
};

// Collects the choices that hold for the whole reflection, so that the sums need no further tests
// on the phase type.
Moment_Setup Setup_Moments(const Strf_Mag_Phase& ph, Moment_Kind kind, int nu, const Mag_Domain* dom) {
  Moment_Setup s;
  s.nop = ph.Nsym;
  s.cenp = ph.Cen;
  const bool centre_reversed = Fifteen_Or_Ten(ph.Jbt) && ph.Centre_Time_Reversal == -1;
  if (kind == Moment_Kind::Helix) {
    s.hk = 0.5;
    if (centre_reversed) s.cenp = 1;
  } else {
    if (centre_reversed) {
      // A centre combined with time reversal cannot be folded into a doubled real part. The sum
      // therefore runs over twice the operators as an acentric one, and the factor 0.5 makes up
      // for the longer sum.
      s.nop = 2 * ph.Nsym;
      s.cenp = 1;
      s.hk = 0.5;
    }
    // The factor is set, not multiplied, so a phase that meets both conditions still gets 0.5 and
    // not 0.25. It stays 1 without propagation vectors, or for a vector equivalent to its negative
    // when Hel is not 1.
    if (ph.Nvk != 0 && (ph.Hel == 1 || K_Equiv_Of(ph, nu) == 0)) s.hk = 0.5;
  }
  // The doubled count may exceed the list of operators; the clamp keeps every later index inside
  // it.
  s.nop = std::clamp(s.nop, 0, static_cast<int>(ph.Ops.size()));
  s.sk = Sigma_K(ph, nu);
  s.sF = dom != nullptr && dom->Chirality_Switch ? -1.0 : 1.0;
  // With sk = -1 and no switch sp is -1 and the coefficient becomes R + i I; with the switch sp is
  // +1 and it becomes R - i I.
  s.sp = s.sF * s.sk;
  // The halved constant offsets the doubling of the real part in centric phases: 0.5 * 2 = 1.
  if (Fifteen_Or_Ten(ph.Jbt) && s.cenp == 2) s.c0 = 0.5 * Magnetic_Scattering_Constant;
  return s;
}

// The nuclear part of a magnetic-space-group phase as a phase of independent atoms over
// the group's operators: no symmetry factor, no fixed contribution, no electron or
// form-factor amplitudes.
void Build_Nuclear_View(Strf_Mag_Phase& ph) {
  Strf_Phase& n = ph.Nuclear;
  // Starting from an empty phase makes repeated preparation harmless, as nothing of an earlier
  // view survives.
  n = Strf_Phase{};
  n.Ops = ph.Ops;
  n.Cen = ph.Cen == 1 ? 1 : 2;
  n.K = 1;
  n.K2 = 1;
  n.Irf = std::abs(ph.Irf) == 4 ? 4 : 0;
  n.Int_Data_Type = ph.Int_Data_Type;
  n.Nsc = ph.Nsc;
  n.Species = ph.Nuclear_Species;
  // Copied at preparation: switching derivatives on later does not reach the nuclear part until
  // the phase is prepared again.
  n.Derivatives = ph.Derivatives;
  n.Want_Phase = ph.Want_Phase;
  n.Atoms.resize(ph.Atoms.size());
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const Mag_Atom& m = ph.Atoms[j];
    Strf_Atom& a = n.Atoms[j];
    // The view owns a copy of the slots. The magnetic sums read positions and occupancies from the
    // phase itself, so after a change of parameters the phase must be prepared again to keep both
    // parts in step.
    a.Slot = m.Slot;
    a.Number = m.Number;
    a.Multiplier = m.Multiplier;
    a.Species = m.Nuclear_Species;
    // The betas of every atom of a magnetic group enter its factors (whatever N_t says
    // about the moment), so every atom takes their derivatives too.
    a.N_t = 2;
  }
  // An atom whose nuclear species is not in the list scatters nothing in the nuclear part,
  // as an atom outside the magnetic species list carries no moment (the nuclear view's own
  // rule, a unit amplitude for species 0, does not belong to these phases). Such atoms get
  // an appended species of zero amplitude, so that their derivatives vanish as well, and
  // are counted for the caller's report.
  const int ns = static_cast<int>(n.Species.size());
  // Reset for each preparation, so the count does not add up over cycles.
  ph.Unknown_Nuclear_Species = 0;
  for (Strf_Atom& a : n.Atoms)
    if (a.Species < 1 || a.Species > ns) {
      // Species count from 1, so ns + 1 names the entry appended below. With three species in the
      // list, atoms with species 0 or 7 are both sent to number 4, and one appended entry serves
      // them all.
      a.Species = ns + 1;
      ++ph.Unknown_Nuclear_Species;
    }
  if (ph.Unknown_Nuclear_Species > 0) n.Species.push_back(Strf_Species{});
}

// R (part 0, slots 6..8) or I (part 1, slots 9..11) from modulus and angles.
void Spherical_Part(const Strf_Mag_Phase& ph, Mag_Atom& at, int part) {
  const auto& s = at.Slot;
  // Part 0 reads the indices 5, 6, 7 and part 1 the indices 8, 9, 10: the modulus, the angle
  // around Cartesian z and the angle from it, the angles in degrees.
  const double mod = s[static_cast<std::size_t>(5 + 3 * part)];
  const double phi = s[static_cast<std::size_t>(6 + 3 * part)] * Deg_To_Rad_Strf;
  const double th = s[static_cast<std::size_t>(7 + 3 * part)] * Deg_To_Rad_Strf;
  const std::array<double, 3> u{std::sin(th) * std::cos(phi), std::sin(th) * std::sin(phi), std::cos(th)};
  const std::array<double, 3> du_phi{-std::sin(th) * std::sin(phi), std::sin(th) * std::cos(phi), 0};
  const std::array<double, 3> du_th{std::cos(th) * std::cos(phi), std::cos(th) * std::sin(phi), -std::sin(th)};
  auto& d = part == 0 ? at.dR : at.dI;
  // Index m of dR and dI stands for slot 6 + m in both arrays, so the imaginary part fills entries
  // 3 to 5 and leaves 0 to 2 at zero.
  const std::size_t k = static_cast<std::size_t>(3 * part);
  // The modulus derivative is the unit-modulus coefficient (no division by the modulus,
  // so a zero moment still has its derivative).
  d[k] = To_Unit_Axes(ph, u);
  // The factor of degrees to radians makes this a derivative per degree, the unit in which the
  // slot is stored.
  d[k + 1] = To_Unit_Axes(ph, Scaled(du_phi, mod * Deg_To_Rad_Strf));
  d[k + 2] = To_Unit_Axes(ph, Scaled(du_th, mod * Deg_To_Rad_Strf));
  (part == 0 ? at.R : at.I) = Scaled(d[k], mod);
}

}  // namespace

void Spherical_Moment(const Strf_Mag_Phase& ph, Mag_Atom& at) {
  at.R = {};
  for (int k = 0; k < 3; ++k) at.dR[static_cast<std::size_t>(k)] = {};
  Spherical_Part(ph, at, 0);
}

// The order matters: applied to a vector, a * b lets b act first. The domain matrix is passed
// second so that it turns the moment before the operator's rotation does.
M3 Matrix_Product(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

// Codes count from 1 and a negative code is the rotation times -1: code -2 takes "-x,-y,z" and
// gives diag(1, 1, -1). Code 0 or one beyond 36 gives the zero matrix, so such an operator adds
// nothing to the sum.
M3 Proper_Rotation_Matrix(int code) {
  // Built on the first call; the language guarantees that a function-local static is initialised
  // once even if several threads arrive together.
  static const std::array<M3, 36> table = Build_Proper_Rotations();
  const int e = std::abs(code);
  if (e < 1 || e > 36) return M3{};
  M3 m = table[static_cast<std::size_t>(e - 1)];
  if (code < 0)
    for (auto& row : m)
      for (auto& x : row) x = -x;
  return m;
}

double Magnetic_Form_Factor(const Strf_Mag_Phase& ph, int e, double ss) {
  // A species number outside the list scatters nothing, which also silences its moment.
  if (e < 1 || static_cast<std::size_t>(e) > ph.Species.size()) return 0.0;
  const Strf_Species& sp = ph.Species[static_cast<std::size_t>(e - 1)];
  // A negative Nsc marks the first -Nsc species as tabulated: with Nsc = -2, species 1 and 2 are
  // interpolated and species 3 uses its coefficients. A tabulated species with an empty table
  // falls back to the coefficients too.
  if (ph.Nsc < 0 && e <= -ph.Nsc && !sp.Table.empty())
    return Interpolate_Scattering_Table(sp, 2000.0 * std::sqrt(std::max(ss, 0.0)));
  const auto& c = sp.Coeff;
  return c[0] * std::exp(-c[1] * ss) + c[2] * std::exp(-c[3] * ss) + c[4] * std::exp(-c[5] * ss) + c[6];
}

void Prepare_Magnetic_Phase(Strf_Mag_Phase& ph, Moment_Kind kind) {
  for (Mag_Atom& at : ph.Atoms) {
    // A refined magnetic phase keeps only its fractional part (sign kept); the cone keeps
    // its phase in slot 8.
    const std::size_t ph_slot = ph.Jbt == 5 || ph.Jbt == -5 ? 7 : 11;
    // Dropping whole turns does not change the angle: 1.75 becomes 0.75 and -1.25 becomes -0.25. A
    // phase with parameter number 0 is left as given.
    if (at.Number[ph_slot] != 0) at.Slot[ph_slot] -= std::trunc(at.Slot[ph_slot]);
    at.R = at.I = {};
    for (auto& v : at.dR) v = {};
    for (auto& v : at.dI) v = {};
    const auto& s = at.Slot;
    if (ph.Jbt == 5 || ph.Jbt == -5) continue;
    if (kind == Moment_Kind::Components) {
      at.R = {s[5], s[6], s[7]};
      at.I = {s[8], s[9], s[10]};
      for (int k = 0; k < 3; ++k) {
        // The slots are the components themselves, so each derivative is a unit vector: slot 6 + k
        // for the real part and slot 9 + k for the imaginary one.
        at.dR[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)] = 1;
        at.dI[static_cast<std::size_t>(k + 3)][static_cast<std::size_t>(k)] = 1;
      }
    } else if (kind == Moment_Kind::Spherical) {
      for (int part = 0; part < 2; ++part) Spherical_Part(ph, at, part);
    } else {
      const double mr = s[5], mi = s[6];
      const double chi = s[7] * Deg_To_Rad_Strf, phi = s[8] * Deg_To_Rad_Strf, th = s[9] * Deg_To_Rad_Strf;
      const double cf = std::cos(phi), sf = std::sin(phi), ct = std::cos(th), st = std::sin(th);
      const double cc = std::cos(chi), sc = std::sin(chi);
      // u and v are perpendicular unit vectors in the plane normal to the axis given by phi and
      // th, and chi turns them within that plane. With all angles zero u = (1,0,0), v = (0,1,0)
      // and the axis is z.
      const std::array<double, 3> u{cf * ct * cc - sf * sc, sf * ct * cc + cf * sc, -st * cc};
      const std::array<double, 3> v{-cf * ct * sc - sf * cc, -sf * ct * sc + cf * cc, st * sc};
      const std::array<double, 3> du_phi{-sf * ct * cc - cf * sc, cf * ct * cc - sf * sc, 0};
      const std::array<double, 3> dv_phi{sf * ct * sc - cf * cc, -cf * ct * sc - sf * cc, 0};
      const std::array<double, 3> du_th{-cf * st * cc, -sf * st * cc, -ct * cc};
      const std::array<double, 3> dv_th{cf * st * sc, sf * st * sc, ct * sc};
      const std::array<double, 3> mu{-u[0], -u[1], -u[2]};   // dv/dchi = -u, du/dchi = v
      at.dR[0] = To_Unit_Axes(ph, u);
      at.dI[1] = To_Unit_Axes(ph, v);
      at.R = Scaled(at.dR[0], mr);
      at.I = Scaled(at.dI[1], mi);
      // The angle derivatives carry the modulus and the change from degrees to radians.
      const double kr = mr * Deg_To_Rad_Strf, ki = mi * Deg_To_Rad_Strf;
      at.dR[2] = To_Unit_Axes(ph, Scaled(v, kr));
      at.dI[2] = To_Unit_Axes(ph, Scaled(mu, ki));
      at.dR[3] = To_Unit_Axes(ph, Scaled(du_phi, kr));
      at.dI[3] = To_Unit_Axes(ph, Scaled(dv_phi, ki));
      at.dR[4] = To_Unit_Axes(ph, Scaled(du_th, kr));
      at.dI[4] = To_Unit_Axes(ph, Scaled(dv_th, ki));
    }
  }
  // The whole phase has one cone axis, taken from slots 9 and 10 of the first atom; the same slots
  // of other atoms are not read.
  if ((ph.Jbt == 5 || ph.Jbt == -5) && !ph.Atoms.empty()) {
    const auto& s = ph.Atoms[0].Slot;
    const double phi = s[8] * Deg_To_Rad_Strf, th = s[9] * Deg_To_Rad_Strf;
    const double cf = std::cos(phi), sf = std::sin(phi), ct = std::cos(th), st = std::sin(th);
    // The axis stays in fractions of the cell edges, without the factor of the edge length,
    // because the cone routine multiplies it directly by hkl.
    ph.Cone_Axis = Mul(ph.Orth_Cr, std::array<double, 3>{st * cf, st * sf, ct});
    ph.dCone_Phi = Mul(ph.Orth_Cr, Scaled({-st * sf, st * cf, 0}, Deg_To_Rad_Strf));
    ph.dCone_Theta = Mul(ph.Orth_Cr, Scaled({ct * cf, ct * sf, -st}, Deg_To_Rad_Strf));
  }
  // Needed only where moment rotations are given, since Calc_Strf_Nuclear_Magnetic is what reads
  // the nuclear view.
  if (!ph.Moment_Rot.empty()) Build_Nuclear_View(ph);
  ph.Moments_Prepared = true;
}

Mag_Result Magnetic_Strf_Prepared(const Strf_Mag_Phase& ph, Moment_Kind kind,
                                  const std::array<double, 3>& hkl, double ss, int nu,
                                  const Mag_Domain* dom, std::span<double> dslot,
                                  std::span<const double> form_factors) {
  Mag_Result res;
  const Mag_Geometry g = Geometry(ph, hkl, dom);
  const Moment_Setup st = Setup_Moments(ph, kind, nu, dom);
  // Derivatives need both the switch of the phase and a span of exactly one row per atom; with any
  // other size dslot is left untouched.
  const bool deriv = ph.Derivatives && dslot.size() == ph.Atoms.size() * Atom_Slots;
  const bool acentric = st.cenp == 1;
  // Centric phases: the doubled cosine part alone.
  auto cut = [&](const C3& x) {
    if (acentric) return x;
    return C3{cd(st.cenp * x[0].real(), 0), cd(st.cenp * x[1].real(), 0), cd(st.cenp * x[2].real(), 0)};
  };
  std::vector<Mag_Atom_Work>& work = Work();
  work.assign(ph.Atoms.size(), Mag_Atom_Work{});
  C3 M{};
  // The rotated reflections and translation terms are the same for all atoms, so they are formed
  // once per reflection.
  std::vector<std::array<double, 3>> Hs(static_cast<std::size_t>(st.nop));
  std::vector<double> tau(static_cast<std::size_t>(st.nop));
  for (int s = 0; s < st.nop; ++s) {
    const Strf_Operator& o = ph.Ops[static_cast<std::size_t>(s)];
    auto& h = Hs[static_cast<std::size_t>(s)];
    // The first operator is taken as the identity and its matrix is not read; its translation term
    // keeps the initial zero.
    if (s == 0) {
      h = g.H;
      continue;
    }
    // The indices transform as a row vector, h R, which moves the rotation from the atom to the
    // reflection.
    for (int c = 0; c < 3; ++c) h[c] = g.H[0] * o.R[0][c] + g.H[1] * o.R[1][c] + g.H[2] * o.R[2][c];
    tau[static_cast<std::size_t>(s)] = g.H[0] * o.t[0] + g.H[1] * o.t[1] + g.H[2] * o.t[2];
  }
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const Mag_Atom& at = ph.Atoms[j];
    if (!Has_Moment(at) || !Vector_Matches(ph, at.Vek, nu)) continue;
    // Mag counts from 1. An atom without a valid set of matrices is passed over and keeps zero
    // derivatives.
    if (at.Mag < 1 || at.Mag > ph.MagMat || static_cast<std::size_t>(at.Mag) > ph.Matrix_Code.size()) continue;
    const auto& codes = ph.Matrix_Code[static_cast<std::size_t>(at.Mag - 1)];
    const std::vector<double>* phases =
        static_cast<std::size_t>(at.Mag) <= ph.Matrix_Phase.size() ? &ph.Matrix_Phase[static_cast<std::size_t>(at.Mag - 1)] : nullptr;
    Mag_Atom_Work& w = work[j];
    w.on = true;
    const auto& sl = at.Slot;
    const std::array<double, 3> r = Position(g, sl);
    const double W = std::exp(-ss * sl[3]);
    w.p_unit = st.c0 * W * Form_Factor_Of(ph, j, at.Species, ss, form_factors);
    w.p = w.p_unit * sl[4];
    C3 S{};
    // Centric phases use R alone, as the centre removes the imaginary part; the derivative dS
    // below must follow the same choice.
    for (int i = 0; i < 3; ++i) S[i] = acentric ? cd(at.R[i], -st.sp * at.I[i]) : cd(at.R[i], 0);
    for (int s = 0; s < st.nop; ++s) {
      const std::size_t us = static_cast<std::size_t>(s);
      // An operator without a code gets code 0, hence a zero matrix and no contribution.
      M3 Mm = Proper_Rotation_Matrix(us < codes.size() ? codes[us] : 0);
      if (g.moment_matrix) Mm = Mul(Mm, g.D);
      const double Ph = phases != nullptr && us < phases->size() ? (*phases)[us] : 0.0;
      const auto& h = Hs[us];
      double q = 0;
      for (int b = 0; b < 6; ++b) q += Beta_Factor[b] * sl[12 + b] * h[Beta_Pairs[b][0]] * h[Beta_Pairs[b][1]];
      const double T = std::exp(-q);
      // The bracket is counted in turns: with sk = -1, a magnetic phase of 0.25, a translation
      // term of 0.5 and h.r = 0.25 it is 0.5, so the exponential is -1.
      const double th = Two_Pi_Strf * (st.sk * (Ph + sl[11]) + tau[us] + h[0] * r[0] + h[1] * r[1] + h[2] * r[2]);
      Add_Operator_Term(w, T * cd(std::cos(th), std::sin(th)), Mm, S, h, deriv);
    }
    Add(M, Scale(cut(w.V), w.p * st.hk));
  }
  C3 grad{};
  // The atoms must be summed before squaring, and the gradient taken here at the total M serves
  // all atoms below.
  res.fc2 = ph.K2 * Perp_Intensity(g, ph, M, ss, deriv ? &grad : nullptr);
  res.Mhv = Scale(M, ph.K);
  if (!deriv) return res;

  // Clearing the whole span gives the atoms skipped above zero derivatives instead of values from
  // an earlier reflection.
  std::fill(dslot.begin(), dslot.end(), 0.0);
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const Mag_Atom_Work& w = work[j];
    if (!w.on) continue;
    const Mag_Atom& at = ph.Atoms[j];
    double* out = dslot.data() + j * Atom_Slots;
    const double k = w.p * st.hk;
    auto put = [&](int p, const C3& dM) { out[p] = ph.K2 * Gradient_Dot(grad, dM); };
    Atom_Slot_Changes(w, g, k, w.p_unit * st.hk, ss, 6, cut, [&](int m) {
      C3 dS{};
      for (int i = 0; i < 3; ++i)
        dS[i] = acentric ? cd(at.dR[m][i], -st.sp * at.dI[m][i]) : cd(at.dR[m][i], 0);
      return dS;
    }, put);
    // The magnetic phase enters the angle with sigma_k alone (the chirality switch only
    // turns the sign of the imaginary part of the coefficient).
    put(11, Scale(cut(Scale(w.V, Two_Pi_Strf * st.sk * I_Unit)), k));
  }
  return res;
}

// Class 0 forms the nuclear part alone, class 2 both, and any other class the magnetic part alone;
// Mag_Only suppresses the nuclear part in every class. The two intensities are returned
// separately, but their derivatives are added in the same slots.
Nuc_Mag_Result Calc_Strf_Nuclear_Magnetic(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl,
                                          double ss, int class_code, const Mag_Domain* dom,
                                          std::span<double> dslot) {
  const Moment_Kind kind = ph.Jbt >= 1 ? Moment_Kind::Components : Moment_Kind::Spherical;
  if (!ph.Moments_Prepared) Prepare_Magnetic_Phase(ph, kind);
  Nuc_Mag_Result res;
  const Mag_Geometry g = Geometry(ph, hkl, dom);
  const std::size_t nat = ph.Atoms.size();
  const bool deriv = ph.Derivatives && dslot.size() == nat * Atom_Slots;
  // Both parts add to the slots, so they are cleared here once and not again before the magnetic
  // part.
  if (deriv) std::fill(dslot.begin(), dslot.end(), 0.0);
  const bool nuclear = (class_code == 0 || class_code == 2) && !ph.Mag_Only;
  const bool magnetic = class_code != 0;
  if (nuclear) {
    thread_local std::vector<double> dn;
    // Left empty without derivatives, so the nuclear routine receives an empty span.
    dn.assign(deriv ? nat * Atom_Slots : 0, 0.0);
    if (g.shift) {
      // The domain's positions D r + t; the position derivatives go back through D.
      Strf_Phase shifted = ph.Nuclear;
      for (Strf_Atom& a : shifted.Atoms) {
        std::array<double, Atom_Slots> sl = a.Slot;
        const std::array<double, 3> r = Position(g, sl);
        for (int i = 0; i < 3; ++i) a.Slot[static_cast<std::size_t>(i)] = r[i];
      }
      res.Nuc = Calc_Strf_Nuclear_Slots(shifted, g.H, ss, 0, 0, dn);
      if (deriv)
        for (std::size_t j = 0; j < nat; ++j) {
          // The transpose of D again, as in Back_Through_Domain, on real numbers; the temporary
          // holds the result until all three old values have been read.
          std::array<double, 3> d{};
          for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) d[k] += g.D[i][k] * dn[j * Atom_Slots + static_cast<std::size_t>(i)];
          for (int k = 0; k < 3; ++k) dn[j * Atom_Slots + static_cast<std::size_t>(k)] = d[k];
        }
    } else {
      res.Nuc = Calc_Strf_Nuclear_Slots(ph.Nuclear, g.H, ss, 0, 0, dn);
    }
    res.Nuclear_Formed = true;
    res.fc2_nuc = res.Nuc.fc2;
    if (deriv)
      for (std::size_t i = 0; i < dslot.size(); ++i) dslot[i] += dn[i];
  }
  if (!magnetic) return res;

  // The magnetic part: each moment turned by the group's moment rotations, written for
  // components along the unit axes (Lambda S Lambda^-1).
  const bool acentric = ph.Cen == 1;
  const std::size_t nop = ph.Ops.size();
  std::vector<Mag_Atom_Work>& work = Work();
  work.assign(nat, Mag_Atom_Work{});
  C3 F{};
  for (std::size_t j = 0; j < nat; ++j) {
    const Mag_Atom& at = ph.Atoms[j];
    // Atoms with other N_t values still count in the nuclear part.
    if (at.N_t != 1 && at.N_t != 3) continue;
    Mag_Atom_Work& w = work[j];
    w.on = true;
    const auto& sl = at.Slot;
    const std::array<double, 3> r = Position(g, sl);
    w.p_unit = Magnetic_Scattering_Constant * std::exp(-ss * sl[3]) * Magnetic_Form_Factor(ph, at.Species, ss);
    w.p = w.p_unit * sl[4];
    for (std::size_t m = 0; m < nop; ++m) {
      const Strf_Operator& o = ph.Ops[m];
      std::array<double, 3> h{};
      for (int c = 0; c < 3; ++c) h[c] = g.H[0] * o.R[0][c] + g.H[1] * o.R[1][c] + g.H[2] * o.R[2][c];
      double q = 0;
      for (int b = 0; b < 6; ++b) q += Beta_Factor[b] * sl[12 + b] * h[Beta_Pairs[b][0]] * h[Beta_Pairs[b][1]];
      const double T = std::exp(-q);
      const double phi = Two_Pi_Strf * (h[0] * r[0] + h[1] * r[1] + h[2] * r[2] + g.H[0] * o.t[0] +
                                        g.H[1] * o.t[1] + g.H[2] * o.t[2]);
      const cd e = T * cd(std::cos(phi), std::sin(phi));
      // An operator without a moment rotation gets the zero matrix and leaves the magnetic sum
      // unchanged.
      M3 S = m < ph.Moment_Rot.size() ? ph.Moment_Rot[m] : M3{};
      if (g.moment_matrix) S = Mul(S, g.D);
      // The rotation is meant for components in units of the cell edges, while the moments are
      // lengths along them. With a = 4 and b = 8 an element S[0][1] = 1 becomes 4 / 8 = 0.5.
      M3 Sl{};
      for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) Sl[i][c] = ph.Cell[i] * S[i][c] / ph.Cell[c];
      Add_Operator_Term(w, e, Sl, C3{at.R[0], at.R[1], at.R[2]}, h, deriv);
    }
    Add(F, Scale(w.V, w.p));
  }
  // Centric phases: the imaginary part is kept in Mhv but does not enter the intensity.
  auto cut = [&](const C3& x) {
    if (acentric) return x;
    return C3{cd(x[0].real(), 0), cd(x[1].real(), 0), cd(x[2].real(), 0)};
  };
  C3 grad{};
  // The real part is taken from the total, once, and without doubling.
  res.fc2_mag = Perp_Intensity(g, ph, cut(F), ss, deriv ? &grad : nullptr);
  res.Mhv = Scale(F, ph.K);
  if (!deriv) return res;
  for (std::size_t j = 0; j < nat; ++j) {
    const Mag_Atom_Work& w = work[j];
    if (!w.on) continue;
    const Mag_Atom& at = ph.Atoms[j];
    double* out = dslot.data() + j * Atom_Slots;
    // Every slot the magnetic sums depend on, the betas included (they scale the magnetic
    // sums as they scale the nuclear ones).
    auto add = [&](int p, const C3& dF) { out[p] += Gradient_Dot(grad, dF); };
    // Three moment slots, 6 to 8, because only the real components enter this sum.
    Atom_Slot_Changes(w, g, w.p, w.p_unit, ss, 3, cut, [&](int m) {
      return C3{at.dR[m][0], at.dR[m][1], at.dR[m][2]};
    }, add);
  }
  return res;
}

// Evaluates a list of reflections without domains. The phase must be prepared beforehand, since
// the ranges share it and may only read it.
void Magnetic_Strf_List(const Strf_Mag_Phase& ph, Moment_Kind kind,
                        std::span<const std::array<double, 3>> hkl, std::span<const double> ss,
                        std::span<const int> nu, std::span<Mag_Result> out, std::span<double> dslot,
                        int threads) {
  // The shortest of the four spans sets the number of reflections.
  const std::size_t n = std::min({hkl.size(), ss.size(), nu.size(), out.size()});
  const std::size_t row = ph.Atoms.size() * Atom_Slots;
  // Row i holds the derivatives of reflection i. If the span cannot hold every row, no derivatives
  // are formed at all.
  const bool want = !dslot.empty() && dslot.size() >= n * row;
  // Each index writes its own result and its own row, so the ranges never touch the same output.
  auto run = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      std::span<double> d;
      if (want) d = dslot.subspan(i * row, row);
      out[i] = Magnetic_Strf_Prepared(ph, kind, hkl[i], ss[i], nu[i], nullptr, d);
    }
  };
  Run_In_Ranges(n, threads, run);
}

// Passes an empty span for the derivatives, so the intensity alone is formed, with form factors
// per atom if the caller supplies them.
Mag_Result Calc_Strf_Magnetic_Anneal(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl, double ss,
                                     int nu, const Mag_Domain* dom, std::span<const double> form_factors) {
  const Moment_Kind kind = ph.Jbt >= 1 ? Moment_Kind::Components : Moment_Kind::Spherical;
  if (!ph.Moments_Prepared) Prepare_Magnetic_Phase(ph, kind);
  return Magnetic_Strf_Prepared(ph, kind, hkl, ss, nu, dom, {}, form_factors);
}

Mag_Result Calc_Strf_Magnetic_Basis_Anneal(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl,
                                           double ss, int nu, const Mag_Domain* dom,
                                           std::span<const double> form_factors) {
  return Calc_Strf_Magnetic_Basis(ph, hkl, ss, nu, dom, {}, form_factors);
}

Mag_Result Calc_Strf_Magnetic(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl, double ss,
                              int nu, const Mag_Domain* dom, std::span<double> dslot) {
  const Moment_Kind kind = ph.Jbt >= 1 ? Moment_Kind::Components : Moment_Kind::Spherical;
  if (!ph.Moments_Prepared) Prepare_Magnetic_Phase(ph, kind);
  return Magnetic_Strf_Prepared(ph, kind, hkl, ss, nu, dom, dslot);
}

Mag_Result Calc_Strf_Magnetic_Helix(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl,
                                    double ss, int nu, const Mag_Domain* dom,
                                    std::span<double> dslot) {
  // The flag does not record the kind, so a phase that arrives prepared must have been prepared as
  // a helix.
  if (!ph.Moments_Prepared) Prepare_Magnetic_Phase(ph, Moment_Kind::Helix);
  Mag_Result r = Magnetic_Strf_Prepared(ph, Moment_Kind::Helix, hkl, ss, nu, dom, dslot);
  // Slot 11 is not a helix parameter.
  if (dslot.size() == ph.Atoms.size() * Atom_Slots)
    for (std::size_t j = 0; j < ph.Atoms.size(); ++j) dslot[j * Atom_Slots + 10] = 0.0;
  return r;
}

Mag_Result Calc_Strf_Magnetic_Basis(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl,
                                    double ss, int nu, const Mag_Domain* dom,
                                    std::span<double> dslot, std::span<const double> form_factors) {
  if (!ph.Moments_Prepared) Prepare_Magnetic_Phase(ph, Moment_Kind::Components);
  Mag_Result res;
  const Mag_Geometry g = Geometry(ph, hkl, dom);
  const bool deriv = ph.Derivatives && dslot.size() == ph.Atoms.size() * Atom_Slots;
  const double sk = Sigma_K(ph, nu);
  // Follows the rule of Setup_Moments: with Nvk = 2, Hel = 0 and no equivalence the factor is 0.5;
  // without vectors it is 1.
  const double hk = ph.Nvk == 0 || (ph.Hel != 1 && K_Equiv_Of(ph, nu) != 0) ? 1.0 : 0.5;
  const int cenp = Fifteen_Or_Ten(ph.Jbt) && ph.Centre_Time_Reversal == -1 ? 1 : ph.Cen;
  const bool acentric = cenp == 1;
  const double c0 = Fifteen_Or_Ten(ph.Jbt) && cenp == 2 ? 0.5 * Magnetic_Scattering_Constant
                                                        : Magnetic_Scattering_Constant;
  // The chirality switch turns the sign of the imaginary basis parts, while the phase term below
  // keeps sk.
  const double eps = dom != nullptr && dom->Chirality_Switch ? -sk : sk;
  const int nop = std::clamp(ph.Nsym, 0, static_cast<int>(ph.Ops.size()));
  // Nine is the number of basis sums an atom's work holds.
  const int nbas = std::clamp(ph.N_Bas, 0, 9);
  // Centric phases: the real parts alone (no doubling here).
  auto cut = [&](const C3& x) {
    if (acentric) return x;
    return C3{cd(x[0].real(), 0), cd(x[1].real(), 0), cd(x[2].real(), 0)};
  };
  // Index 11 holds the magnetic phase, so the seventh coefficient jumps to index 12. The slots
  // used elsewhere for betas are coefficients in this model, which is why no beta factor enters
  // its sums.
  auto coef_slot = [](int u) { return u < 6 ? 5 + u : 6 + u; };   // C1..C6: 6..11, C7..C9: 13..15
  std::vector<Mag_Atom_Work>& work = Work();
  work.assign(ph.Atoms.size(), Mag_Atom_Work{});
  C3 F{};
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const Mag_Atom& at = ph.Atoms[j];
    if (!Has_Moment(at) || !Vector_Matches(ph, at.Vek, nu)) continue;
    if (at.Mag < 1 || static_cast<std::size_t>(at.Mag) > ph.BASR.size()) continue;
    const auto& basr = ph.BASR[static_cast<std::size_t>(at.Mag - 1)];
    const auto* basi = static_cast<std::size_t>(at.Mag) <= ph.BASI.size() ? &ph.BASI[static_cast<std::size_t>(at.Mag - 1)] : nullptr;
    Mag_Atom_Work& w = work[j];
    w.on = true;
    const auto& sl = at.Slot;
    const std::array<double, 3> r = Position(g, sl);
    w.p_unit = c0 * std::exp(-ss * sl[3]) * Form_Factor_Of(ph, j, at.Species, ss, form_factors);
    w.p = w.p_unit * sl[4];
    for (int s = 0; s < nop; ++s) {
      const std::size_t us = static_cast<std::size_t>(s);
      std::array<double, 3> h = g.H;
      double tau = 0;
      if (s > 0) {
        const Strf_Operator& o = ph.Ops[us];
        for (int c = 0; c < 3; ++c) h[c] = g.H[0] * o.R[0][c] + g.H[1] * o.R[1][c] + g.H[2] * o.R[2][c];
        tau = g.H[0] * o.t[0] + g.H[1] * o.t[1] + g.H[2] * o.t[2];
      }
      const double th = Two_Pi_Strf * (h[0] * r[0] + h[1] * r[1] + h[2] * r[2] + tau + sk * sl[11]);
      const cd e(std::cos(th), std::sin(th));
      C3 Ms{};
      for (int u = 0; u < nbas; ++u) {
        const std::size_t uu = static_cast<std::size_t>(u);
        // Functions missing for this operator end the loop, and the ones already added remain.
        if (us >= basr.size() || uu >= basr[us].size()) break;
        // A flagged coefficient is imaginary: its function is multiplied by -i sk, so the sign
        // follows the propagation vector.
        const cd kappa = uu < ph.Coef_Imag_Flag.size() && ph.Coef_Imag_Flag[uu] == 1 ? cd(0, -sk) : cd(1, 0);
        C3 Su{};
        for (int i = 0; i < 3; ++i) {
          const double bi = basi != nullptr && us < basi->size() && uu < (*basi)[us].size() ? (*basi)[us][uu][i] : 0.0;
          Su[i] = kappa * cd(basr[us][uu][i], -eps * bi);
        }
        if (g.moment_matrix) {
          C3 t{};
          for (int i = 0; i < 3; ++i) t[i] = g.D[i][0] * Su[0] + g.D[i][1] * Su[1] + g.D[i][2] * Su[2];
          Su = t;
        }
        // hk is part of the weight and so already inside V and P, but not inside Vu; that is why
        // the coefficient derivatives below multiply by hk again.
        const double cu = hk * sl[static_cast<std::size_t>(coef_slot(u))];
        Add(Ms, Scale(Su, cu));
        // Stored without its coefficient, so a coefficient of zero still has a derivative.
        if (deriv) Add(w.Vu[uu], Scale(Su, e));
      }
      const C3 eM = Scale(Ms, e);
      Add(w.V, eM);
      if (deriv)
        for (int i = 0; i < 3; ++i) Add(w.P[i], Scale(eM, Two_Pi_Strf * h[i] * I_Unit));
    }
    Add(F, Scale(w.V, w.p));
  }
  C3 grad{};
  res.fc2 = ph.K2 * Perp_Intensity(g, ph, cut(F), ss, deriv ? &grad : nullptr);
  // Mhv keeps the full complex sum, also for centric phases, where the intensity uses the real
  // part.
  res.Mhv = Scale(F, ph.K);
  if (!deriv) return res;
  std::fill(dslot.begin(), dslot.end(), 0.0);
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const Mag_Atom_Work& w = work[j];
    if (!w.on) continue;
    double* out = dslot.data() + j * Atom_Slots;
    // Applies cut itself, so the uncut sums are passed to it.
    auto put = [&](int p, const C3& dF) { out[p] = ph.K2 * Gradient_Dot(grad, cut(dF)); };
    // Every slot takes the derivative of the same expression: the positions are not
    // doubled for centric phases, since the value is not.
    std::array<C3, 3> dpos{};
    for (int i = 0; i < 3; ++i) dpos[i] = Scale(w.P[i], w.p);
    Back_Through_Domain(g, dpos);
    for (int i = 0; i < 3; ++i) put(i, dpos[i]);
    put(3, Scale(w.V, -ss * w.p));
    put(4, Scale(w.V, w.p_unit));
    for (int u = 0; u < nbas; ++u) put(coef_slot(u), Scale(w.Vu[static_cast<std::size_t>(u)], hk * w.p));
    put(11, Scale(w.V, Two_Pi_Strf * sk * w.p * I_Unit));
  }
  return res;
}

// Sums over the listed atoms without applying operators. The integer indices enter the phase
// angles, while hkl gives the direction of the scattering vector. Mhv is not set.
Mag_Result Calc_Strf_Magnetic_Cone(Strf_Mag_Phase& ph, const std::array<int, 3>& hkl_int,
                                   const std::array<double, 3>& hkl, double ss, int nu,
                                   std::span<double> dslot) {
  if (!ph.Moments_Prepared) Prepare_Magnetic_Phase(ph, Moment_Kind::Components);
  Mag_Result res;
  const bool deriv = ph.Derivatives && !ph.Atoms.empty() && dslot.size() == ph.Atoms.size() * Atom_Slots;
  const double sk = Sigma_K(ph, nu);
  const double inv_d = 2.0 * std::sqrt(std::max(ss, 0.0));
  const auto& C = ph.Cone_Axis;
  // The cosine between the cone axis and the scattering vector; 1/d is the length of that vector,
  // and at zero length the cosine is set to 0.
  const double v = inv_d > 0 ? (C[0] * hkl[0] + C[1] * hkl[1] + C[2] * hkl[2]) / inv_d : 0.0;
  const bool fundamental = nu == 0;
  // Geometric factor: with the axis along the scattering vector (v = 1) it is 0 for nu = 0 and 0.5
  // for a satellite; with the axis across it (v = 0) it is 1 and 0.25.
  const double q2 = fundamental ? std::abs(1 - v * v) : (1 + v * v) / 4;
  struct Cone_Term {
    double a = 0, cw = 0, sw = 0, G_unit = 0, G = 0, psi = 0;
  };
  std::vector<Cone_Term> t(ph.Atoms.size());
  double Fc = 0, Fs = 0;
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const auto& s = ph.Atoms[j].Slot;
    Cone_Term& c = t[j];
    c.psi = s[6] * Deg_To_Rad_Strf;
    // The component along the axis feeds the reflections with nu = 0, the component across it the
    // satellites.
    c.a = fundamental ? std::cos(c.psi) : std::sin(c.psi);
    // The magnetic phase shifts the satellites alone, so its derivative below is zero for nu = 0.
    const double tj = fundamental ? 0.0 : sk * s[7];
    const double w = Two_Pi_Strf * (hkl_int[0] * s[0] + hkl_int[1] * s[1] + hkl_int[2] * s[2] + tj);
    c.cw = std::cos(w);
    c.sw = std::sin(w);
    c.G_unit = Magnetic_Scattering_Constant * Magnetic_Form_Factor(ph, ph.Atoms[j].Species, ss) * std::exp(-s[3] * ss);
    c.G = c.G_unit * s[4];
    Fc += c.cw * c.a * s[5] * c.G;
    Fs += c.sw * c.a * s[5] * c.G;
  }
  res.fc2 = q2 * (Fc * Fc + Fs * Fs);
  if (!deriv) return res;
  std::fill(dslot.begin(), dslot.end(), 0.0);
  // The 2 comes from differentiating Fc^2 + Fs^2.
  const double Q = 2 * q2;
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const auto& s = ph.Atoms[j].Slot;
    const Cone_Term& c = t[j];
    double* out = dslot.data() + j * Atom_Slots;
    const double cj = c.cw * c.a * s[5] * c.G, sj = c.sw * c.a * s[5] * c.G;
    const double turn = -Fc * sj + Fs * cj;   // d(Fc, Fs) / d(angle) projected
    const double along = Fc * c.cw + Fs * c.sw;
    for (int p = 0; p < 3; ++p) out[p] = Q * Two_Pi_Strf * hkl_int[static_cast<std::size_t>(p)] * turn;
    out[3] = -ss * Q * (Fc * cj + Fs * sj);
    // Occupancy and moment: the undivided products, defined at zero as well.
    out[4] = Q * along * c.a * s[5] * c.G_unit;
    out[5] = Q * along * c.a * c.G;
    // Derivative of the cosine or sine chosen above, per degree.
    const double da = fundamental ? -Deg_To_Rad_Strf * std::sin(c.psi) : Deg_To_Rad_Strf * std::cos(c.psi);
    out[6] = Q * along * c.G * s[5] * da;
    out[7] = fundamental ? 0.0 : Q * Two_Pi_Strf * sk * turn;
  }
  if (inv_d > 0) {
    // Derivative of the geometric factor by v; the sign in the first case comes from the absolute
    // value. v = 0.6 gives -1.2 for nu = 0 and 0.3 for a satellite.
    const double dq = fundamental ? -2 * v * (1 - v * v >= 0 ? 1.0 : -1.0) : v / 2;
    const double F2 = Fc * Fc + Fs * Fs;
    const auto dot = [&](const std::array<double, 3>& d) { return d[0] * hkl[0] + d[1] * hkl[1] + d[2] * hkl[2]; };
    // The axis belongs to the first atom's slots 9 and 10, so its derivatives go to that row alone
    // and the other rows keep zero there.
    dslot[8] = F2 * dq * dot(ph.dCone_Phi) / inv_d;
    dslot[9] = F2 * dq * dot(ph.dCone_Theta) / inv_d;
  }
  return res;
}

}  // namespace rivano
