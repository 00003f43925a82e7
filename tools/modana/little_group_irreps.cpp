/*
 * Builds the irreducible representations (irreps) of the little group of a k-vector and leaves
 * them in the shared program state. Space group generators are multiplied out into coset
 * representatives, those that keep k up to a reciprocal lattice vector are selected, and the
 * irreps are climbed through a chain of subgroups of index 2 or 3, starting from the identity.
 * Translations are integers in 24ths of a cell edge and working phases are in 24ths of a turn.
 * Element lists count from 1 with the identity in slot 1. Work arrays, conjugation tables and
 * candidates are shared, so calculations must not overlap.
 */
#include "tools/modana/little_group_irreps.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_elements.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/modana/modana_text.h"

namespace modana {

using gemlat::Mat3i;
using gemlat::Vec3f;
using cplx = std::complex<double>;

bool Irreps_Error = false;
std::string Irreps_Error_Message;

void Clear_Irreps_Error() {
  Irreps_Error = false;
  Irreps_Error_Message.clear();
}

namespace {

// Keeps the first message and ignores later ones until Clear_Irreps_Error is called, so the text
// reported names the earliest cause. The constant false result lets a caller fail and return in
// one statement.
bool Fail(const std::string& message) {
  if (!Irreps_Error) {
    Irreps_Error = true;
    Irreps_Error_Message = message;
  }
  return false;
}

constexpr double Pi = 3.14159265358979323846;

// modulus and phase (1/24 turns) to a complex value, single precision as stored
cplx Polar24(float modulus, float phase) {
  // One 24th of a turn is Pi/12 radians, so phase 6 gives a factor i and phase 12 gives -1.
  const float a = phase * static_cast<float>(Pi / 12.0);
  return cplx(modulus * std::cos(a), modulus * std::sin(a));
}


int Nint(double x) { return static_cast<int>(std::lround(x)); }

std::string I(int v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", w, v);
  return b;
}
// A number too wide for its field becomes a row of asterisks, which keeps the columns aligned:
// 12345.678 with w = 8 and d = 4 needs ten characters and prints as eight asterisks. The integer
// version above lets the field grow instead.
std::string F(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  std::string s = b;
  if (static_cast<int>(s.size()) > w) return std::string(w, '*');
  return s;
}

void Put(int lun, const std::string& s) { units::Write_Record(lun, s); }
void Put_Free(int lun, const std::string& s) { units::Write_Record(lun, " " + s); }

Mat3i Rot_Of(const Seitz& s) {
  Mat3i r{};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) r[a][b] = s.m[a][b];
  return r;
}

// The stored 24ths are divided back to fractions for the text routine, so 8 is passed on as one
// third.
std::string Seitz_Text(const Seitz& s) {
  Vec3f t{static_cast<float>(s.m[0][3]) / 24.0f, static_cast<float>(s.m[1][3]) / 24.0f,
          static_cast<float>(s.m[2][3]) / 24.0f};
  return std::string(ftext::Trim(gemlat::Get_Symop_Text(Rot_Of(s), t)));
}

int Trace(const Seitz& s) { return s.m[0][0] + s.m[1][1] + s.m[2][2]; }
int Det(const Seitz& s) {
  const auto& m = s.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Exact inverse of a crystallographic Seitz matrix (det = +-1), by the program's inversion
// of integer operators.
Seitz Seitz_Inverse(const Seitz& s) {
  // Operators are counted from 1 here, so slot 0 is only padding and the inverse is read back from
  // slot 1.
  std::vector<Int_Seitz_Op> op(2), inv(2);
  for (int a = 1; a <= 3; ++a) {
    for (int c = 1; c <= 3; ++c) op[1].R(a, c) = s.m[a - 1][c - 1];
    op[1].T(a) = s.m[a - 1][3];
  }
  op[1].e[15] = 1;
  Invert_Int_Seitz_Op(op, 1, inv, 1);
  Seitz r = Seitz_Identity();
  for (int a = 1; a <= 3; ++a) {
    for (int c = 1; c <= 3; ++c) r.m[a - 1][c - 1] = inv[1].R(a, c);
    r.m[a - 1][3] = inv[1].T(a);
  }
  return r;
}

// the last element of list[1..n] whose rotation equals that of s; 0 when none
int Find_Rotation(const std::vector<Seitz>& list, int n, const Seitz& s) {
  // Translations are ignored. Callers that also need the shift between s and the element found
  // pass the pair to Translation_Phase, and they treat 0 as a failure.
  int found = 0;
  for (int d = 1; d <= n; ++d)
    if (Seitz_Rotation_Equal(3, s, list[d])) found = d;
  return found;
}

}  // namespace

Seitz Seitz_Identity() {
  Seitz s;
  for (int a = 0; a < 4; ++a) s.m[a][a] = 1;
  return s;
}

// Exact integer product in which b acts first. Translations are not reduced into the cell: two
// shifts of 12 add to 24, a whole cell. That shift must survive, because for k not zero it
// contributes a phase that the irreps depend on.
Seitz Seitz_Mul(const Seitz& a, const Seitz& b) {
  Seitz c;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      int v = 0;
      for (int t = 0; t < 4; ++t) v += a.m[i][t] * b.m[t][j];
      c.m[i][j] = v;
    }
  return c;
}

Modana_State& State() {
  static Modana_State s;
  return s;
}

// Room for 2 levels, 12 irreps per level and 48 elements, with 36 entries for each matrix of up to
// 6 x 6. The limits checked in Construct_Chain_Irreps keep the indices inside this room.
Irreps_Work::Irreps_Work()
    : cm(2 * 12 * 48), cp(2 * 12 * 48), mm(2 * 12 * 48 * 36), mp(2 * 12 * 48 * 36) {}

void Irreps_Work::Clear() {
  for (auto& r : dims) r[0] = r[1] = 0;
  n_irr[0] = n_irr[1] = 0;
  std::fill(cm.begin(), cm.end(), 0.f);
  std::fill(cp.begin(), cp.end(), 0.f);
  std::fill(mm.begin(), mm.end(), 0.f);
  std::fill(mp.begin(), mp.end(), 0.f);
}

Irreps_Work& Work() {
  static Irreps_Work w;
  return w;
}

// ------------------------------------------------------------------ elementary operations

void Complex_To_Mod_Phase(float re, float im, float& modulus, float& phase) {
  modulus = std::sqrt(re * re + im * im);
  // A zero has no direction, so its phase is fixed at 0 rather than left to rounding.
  if (modulus == 0.0f) {
    phase = 0.0f;
    return;
  }
  double a = std::atan2(static_cast<double>(im), static_cast<double>(re)) / (Pi / 12.0);
  // The angle is brought into the range from 0 up to but not including 24: for the value -i it is
  // first -6 and becomes 18.
  if (a < 0) a += 24.0;
  float f = static_cast<float>(a);
  // A phase a hair below a full turn is the same as 0. Without this snap, 23.99999 and 0 would
  // look different when characters are compared.
  if (f >= 24.0f || 24.0f - f < 1e-4f) f = 0.0f;
  phase = f;
}

// Phase k.(ta - tb) in 24ths of a turn, from 0 up to 24. The differences are already in 24ths, so
// no factor is needed: k = (1/2, 0, 0) and a shift of -24 along x give -12, which is moved up to
// 12, half a turn.
float Translation_Phase(const Vec3f& k, const Seitz& a, const Seitz& b) {
  const int d1 = a.m[0][3] - b.m[0][3], d2 = a.m[1][3] - b.m[1][3], d3 = a.m[2][3] - b.m[2][3];
  const double x = static_cast<double>(k[0]) * d1 + static_cast<double>(k[1]) * d2 +
                   static_cast<double>(k[2]) * d3;
  float r = static_cast<float>(std::fmod(x, 24.0));
  if (r < 0) r = r + 24.0f;
  if (24.0f - r < 1e-4f) return 0.0f;
  return r;
}

// With n = 3 the rotation parts alone are compared, which is how this code recognises an element
// of the group whatever its translation. With n = 4 the translations must agree exactly too.
bool Seitz_Rotation_Equal(int n, const Seitz& a, const Seitz& b) {
  for (int i = 0; i < n && i < 4; ++i)
    for (int j = 0; j < n && j < 4; ++j)
      if (a.m[i][j] != b.m[i][j]) return false;
  return true;
}

// Extends the group in slots 1 to next - 1 by cand, one coset at a time. With first equal to next,
// as the callers here pass it, n is the order of the old group and slot c + m*n holds cand to the
// power m times element c. Construct_Chain_Irreps relies on that layout. The vector is grown to 51
// slots when shorter, and next ends on the first slot after the group.
bool Extend_Group_By_Generator(const Seitz& cand, std::vector<Seitz>& list, int& next, int first) {
  if (list.size() < 51) list.resize(51);
  if (next < 2 || next > Max_Gk + 1 || first < 2 || first > next)
    return Fail(" => Group extension out of the 48-element list");
  const int s = next;
  const int n = first - 1;
  list[s] = cand;
  int i = s;
  for (;;) {
    // Slot i + 1 - first starts the previous coset, so this is the next power of the generator.
    // With n = 2 and a generator of order 3, slots 3-4 and 5-6 are filled, and slot 7 receives the
    // cube.
    if (i > s) list[i] = Seitz_Mul(list[s], list[i + 1 - first]);
    bool seen = false;
    for (int q = 1; q < i && !seen; ++q) seen = Seitz_Rotation_Equal(3, list[i], list[q]);
    // A power whose rotation is already listed closes the group. When cand itself is already
    // present the loop ends at once and next stays unchanged, so the group does not grow.
    if (seen) break;
    // Checked before the coset is written, so a group that would pass 48 elements stops here and
    // does not run over the list.
    if (i + n - 1 > Max_Gk) return Fail(" => The group generated has more than 48 elements");
    for (int c = 2; c <= n; ++c) list[i + c - 1] = Seitz_Mul(list[i], list[c]);
    next = i + n;
    i = next;
    if (i > Max_Gk) {
      // the group fills the list: the power in slot 49 must come back into it
      Seitz pw = Seitz_Mul(list[s], list[i + 1 - first]);
      bool back = false;
      for (int q = 1; q < i && !back; ++q) back = Seitz_Rotation_Equal(3, pw, list[q]);
      if (!back) return Fail(" => The group generated has more than 48 elements");
      list[i] = pw;
      break;
    }
  }
  return true;
}

void Find_Char_Positions(std::string_view text, char c, int& n_found, std::vector<int>& positions,
                         int len) {
  // Positions count from 1 and entries after the last hit are 0. The vector grows when there are
  // more hits than slots but does not shrink, so n_found tells how many entries count.
  std::fill(positions.begin(), positions.end(), 0);
  n_found = 0;
  if (len <= 0) return;
  for (int i = 1; i <= len && i <= static_cast<int>(text.size()); ++i)
    if (text[i - 1] == c) {
      ++n_found;
      if (static_cast<int>(positions.size()) < n_found) positions.resize(n_found, 0);
      positions[n_found - 1] = i;
    }
}

// ------------------------------------------------------------------ intertwining matrix

namespace {

// Rounding residue below 1e-6 is set to an exact zero in each part, which lets the elimination
// skip rows by comparing a factor with 0.
cplx Clean(cplx z) {
  double re = std::abs(z.real()) < 1e-6 ? 0.0 : z.real();
  double im = std::abs(z.imag()) < 1e-6 ? 0.0 : z.imag();
  return cplx(re, im);
}

void Mod_Phase_Double(cplx z, float& modulus, float& phase) {
  Complex_To_Mod_Phase(static_cast<float>(z.real()), static_cast<float>(z.imag()), modulus, phase);
}

}  // namespace

// Row echelon form with scaled partial pivoting, then back elimination: every pivot
// unknown left depending on free unknowns only. a: n_rows x n_cols.
void Complex_Row_Echelon(std::vector<std::vector<cplx>>& a, int n_rows, int n_cols, int& n_pivots,
                         std::vector<int>& pivot_cols) {
  std::vector<double> scale(n_rows, 1.0);
  for (int r = 0; r < n_rows; ++r) {
    double big = 0;
    for (int c = 0; c < n_cols; ++c) big = std::max(big, std::abs(a[r][c]));
    // Each row is weighed by its largest entry, so a row of large numbers does not win the pivot
    // by size alone. A row of zeros gets weight 1 to avoid a division by zero.
    scale[r] = big > 0 ? 1.0 / big : 1.0;
  }
  pivot_cols.clear();
  int r = 0;
  for (int col = 0; col < n_cols && r < n_rows; ++col) {
    int best = -1;
    double bv = -1;
    for (int q = r; q < n_rows; ++q) {
      const double v = std::abs(a[q][col]) * scale[q];
      if (v > bv) {
        bv = v;
        best = q;
      }
    }
    // No usable pivot in this column: its unknown stays free and the same row is tried on the next
    // column. The column is therefore missing from pivot_cols, which is how the caller finds the
    // free unknowns.
    if (bv < 1e-6) continue;
    std::swap(a[best], a[r]);
    std::swap(scale[best], scale[r]);
    pivot_cols.push_back(col);
    const cplx piv = a[r][col];
    for (int c = 0; c < n_cols; ++c) a[r][c] = Clean(a[r][c] / piv);
    a[r][col] = 1.0;
    for (int q = r + 1; q < n_rows; ++q) {
      const cplx f = a[q][col];
      if (f == cplx(0, 0)) continue;
      for (int c = 0; c < n_cols; ++c) a[q][c] = Clean(a[q][c] - f * a[r][c]);
      a[q][col] = 0.0;
    }
    ++r;
  }
  n_pivots = r;
  // Works upwards from the last pivot. Row 0 has nothing above it, so the loop stops at 1.
  // Afterwards each pivot unknown equals minus the sum of its row's entries times the free
  // unknowns.
  for (int pr = n_pivots - 1; pr >= 1; --pr) {
    const int col = pivot_cols[pr];
    for (int q = 0; q < pr; ++q) {
      const cplx f = a[q][col];
      if (f == cplx(0, 0)) continue;
      for (int c = 0; c < n_cols; ++c) a[q][c] = Clean(a[q][c] - f * a[pr][c]);
      a[q][col] = 0.0;
    }
  }
}

bool Find_Intertwining_Matrix(int n_gen, int d, int i, const std::vector<int>& gen_pos,
                              const int conj_elem[3][48], int lo, float U_mod[3][3],
                              float U_phase[3][3], int& o1, int& o2, float& psi, int p,
                              const int conj_phase[3][48]) {
  Irreps_Work& w = Work();
  if (d < 1 || d > Max_Ext_Dim || n_gen * d * d > 45 || n_gen < 0)
    return Fail(" => Intertwining matrix outside the limits (dimension 3, 45 equations)");
  // The unknowns are the d*d entries of U, row by row, and each generator h of the subgroup gives
  // d*d equations from U D(g^-1 h g) = D(h) U, where g is the generator of the present step. A
  // solution U can stand for g up to a phase.
  const int nu = d * d;
  const int ne = std::max(n_gen * nu, 1);
  std::vector<std::vector<cplx>> sys(ne, std::vector<cplx>(nu, cplx(0, 0)));
  for (int n = 1; n <= n_gen; ++n) {
    const int h = gen_pos[n];
    const int hc = conj_elem[1][h - 1];
    cplx A[3][3], B[3][3];
    for (int a = 1; a <= d; ++a)
      for (int b = 1; b <= d; ++b) {
        // The conjugated element may differ from the listed one by a lattice translation, so its
        // phase is added to the stored matrix phase. Leaving it out would equate matrices of two
        // different operators.
        const float P = std::fmod(w.mat_phase(a, b, i, hc, lo) + static_cast<float>(conj_phase[1][h - 1]) + 24.0f, 24.0f);
        A[a - 1][b - 1] = Clean(Polar24(w.mat_mod(a, b, i, hc, lo), P));
        B[a - 1][b - 1] = Clean(Polar24(w.mat_mod(a, b, i, h, lo), w.mat_phase(a, b, i, h, lo)));
      }
    for (int a = 1; a <= d; ++a)
      for (int b = 1; b <= d; ++b) {
        // Equation (a, b) of generator n. With d = 2, n = 2, a = 1 and b = 2 the row is 1*4 + 0 +
        // 1 = 5, counted from 0.
        const int eq = (n - 1) * nu + (a - 1) * d + (b - 1);
        for (int t = 1; t <= d; ++t) {
          sys[eq][(a - 1) * d + (t - 1)] += A[t - 1][b - 1];
          sys[eq][(t - 1) * d + (b - 1)] -= B[a - 1][t - 1];
        }
      }
  }
  int n_piv = 0;
  std::vector<int> piv_cols;
  Complex_Row_Echelon(sys, ne, nu, n_piv, piv_cols);
  // first free unknown
  int f = -1;
  for (int c = 0; c < nu && f < 0; ++c)
    if (std::find(piv_cols.begin(), piv_cols.end(), c) == piv_cols.end()) f = c;
  if (f < 0)
    return Fail(" => No intertwining matrix for irrep " + std::to_string(i) +
                ": the conjugation equations have only the zero solution");
  std::vector<cplx> v(nu, cplx(0, 0));
  // With the free unknown at -1 and other free ones at 0, each pivot unknown equals the entry of
  // its row in column f, with no change of sign.
  v[f] = -1.0;
  for (int r = 0; r < n_piv; ++r) v[piv_cols[r]] = sys[r][f];
  cplx U[3][3]{};
  for (int a = 0; a < d; ++a)
    for (int b = 0; b < d; ++b) U[a][b] = v[a * d + b];
  double norm = 0;
  // The equations fix U only up to a factor. Scaling its first row to length 1 makes U unitary,
  // since an intertwiner of two unitary irreps is a multiple of a unitary matrix.
  for (int b = 0; b < d; ++b) norm += std::norm(U[0][b]);
  norm = std::sqrt(norm);
  if (norm < 1e-6) norm = 1.0;
  for (int a = 0; a < d; ++a)
    for (int b = 0; b < d; ++b) U[a][b] /= norm;
  cplx P[3][3], T[3][3];
  for (int a = 0; a < d; ++a)
    for (int b = 0; b < d; ++b) P[a][b] = U[a][b];
  // Raises U to the power p. The caller compares its phase psi at entry (o1, o2) with the matrix
  // of g to the power p, which is already known in the subgroup.
  for (int e = 2; e <= p; ++e) {
    for (int a = 0; a < d; ++a)
      for (int b = 0; b < d; ++b) {
        cplx s(0, 0);
        for (int t = 0; t < d; ++t) s += P[a][t] * U[t][b];
        T[a][b] = s;
      }
    for (int a = 0; a < d; ++a)
      for (int b = 0; b < d; ++b) P[a][b] = T[a][b];
  }
  o1 = o2 = 1;
  psi = 0;
  bool found = false;
  for (int a = 0; a < d && !found; ++a)
    for (int b = 0; b < d && !found; ++b)
      if (std::abs(P[a][b]) != 0.0) {
        o1 = a + 1;
        o2 = b + 1;
        float m;
        Mod_Phase_Double(P[a][b], m, psi);
        found = true;
      }
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) U_mod[a][b] = U_phase[a][b] = 0;
  for (int a = 0; a < d; ++a)
    for (int b = 0; b < d; ++b) Mod_Phase_Double(U[a][b], U_mod[a][b], U_phase[a][b]);
  return true;
}

// ------------------------------------------------------------------ chain construction

namespace {

// complex matrix of irrep r at element e, level l (d x d, 6 x 6 room)
using CMat = std::array<std::array<cplx, 6>, 6>;

CMat Irrep_Matrix(Irreps_Work& w, int r, int e, int l, int d) {
  CMat m{};
  for (int a = 1; a <= d; ++a)
    for (int b = 1; b <= d; ++b) m[a - 1][b - 1] = Polar24(w.mat_mod(a, b, r, e, l), w.mat_phase(a, b, r, e, l));
  return m;
}

// The trace is summed from the complex values before rounding to modulus and phase. Induction
// passes with_char false for the outer cosets, where it has already set the characters to zero.
void Store_Matrix(Irreps_Work& w, const CMat& m, int r, int e, int l, int d, bool with_char) {
  cplx tr(0, 0);
  for (int a = 1; a <= d; ++a)
    for (int b = 1; b <= d; ++b) {
      const cplx z = m[a - 1][b - 1];
      Complex_To_Mod_Phase(static_cast<float>(z.real()), static_cast<float>(z.imag()),
                           w.mat_mod(a, b, r, e, l), w.mat_phase(a, b, r, e, l));
      if (a == b) tr += z;
    }
  if (with_char)
    Complex_To_Mod_Phase(static_cast<float>(tr.real()), static_cast<float>(tr.imag()),
                         w.char_mod(r, e, l), w.char_phase(r, e, l));
}

// the conjugation table of the step: [m-1][c-1]
int conj_elem[3][48];
// Phase, in 24ths of a turn, of the translation between the conjugated element and the listed
// element with the same rotation. The first index is the conjugating power of the generator, the
// second the element, both from 0.
int conj_phase[3][48];

}  // namespace

// Climbs from the trivial group to the little group, one generator per step, and turns the irreps
// of each subgroup into those of the next. The caller must first set the 1 x 1 matrix of the
// identity at level 1 to 1, since just its character and dimension are set here. On return level
// says which half of the work arrays holds the result. Throughout the climb the squared dimensions
// should add up to the group order.
bool Construct_Chain_Irreps(const Vec3f& k, const std::vector<int>& gen_pos, int n_steps,
                            int order_G, int n_gen, const std::vector<Seitz>& elements,
                            int& order_out, int& level, int n_irr[2]) {
  Irreps_Work& w = Work();
  w.dim(1, 1) = 1;
  n_irr[0] = 1;
  w.char_mod(1, 1, 1) = 1;
  w.char_phase(1, 1, 1) = 0;
  level = 1;
  if (n_gen == 0) {
    n_irr[0] = 1;
    order_out = 1;
    return true;
  }
  if (n_steps <= 0) return true;
  if (static_cast<int>(gen_pos.size()) < n_steps + 1 || order_G > Max_Gk)
    return Fail(" => The chain of subgroups is outside the limits of 48 elements");
  for (int j = 1; j <= n_steps; ++j) {
    // The two levels swap roles at each step: lo is read and ln is written, so old irreps stay
    // intact while the new ones are built.
    const int lo = level, ln = 3 - level;
    n_irr[ln - 1] = 0;
    const int gp = gen_pos[j];
    const int n = gp - 1;
    // The generator's slot follows directly after the old subgroup, so slots alone give the
    // orders. For gen_pos 1, 2, 3, 5, 13 and a group of 24 the orders run 1, 2, 4, 12, 24 and the
    // indices are 2, 2, 3, 2.
    order_out = (j < n_steps) ? gen_pos[j + 1] - 1 : order_G;
    if (n < 1 || gp > static_cast<int>(elements.size()) - 1 || order_out > Max_Gk)
      return Fail(" => The chain of subgroups is outside the limits of 48 elements");
    const int p = order_out / n;
    if (p < 2 || p > Max_Index || p * n != order_out)
      return Fail(" => A step of the chain of subgroups has index " + std::to_string(p) +
                  " (" + std::to_string(n) + " to " + std::to_string(order_out) +
                  " elements): only 2 and 3 are handled");
    const Seitz& g = elements[gp];
    const Seitz gi = Seitz_Inverse(g);
    std::vector<bool> pending(13, false);
    for (int i = 1; i <= n_irr[lo - 1]; ++i) pending[i] = true;
    // conjugation table
    const Seitz g2 = Seitz_Mul(g, g), gi2 = Seitz_Mul(gi, gi);
    for (int m = 2; m <= p; ++m)
      for (int c = 1; c <= n; ++c) {
        // Conjugation by g for m = 2 and by its square for m = 3. The square is needed at index 3,
        // where an irrep can have two further partners.
        Seitz cj = (m == 2) ? Seitz_Mul(gi, Seitz_Mul(elements[c], g))
                            : Seitz_Mul(Seitz_Mul(gi2, elements[c]), g2);
        // The search covers just the first n elements. A miss means that the subgroup is not
        // normal in the next group, and neither the extension nor the induction below would hold.
        const int d = Find_Rotation(elements, n, cj);
        if (d == 0) return Fail(" => The subgroup of the chain is not invariant under its next generator");
        conj_elem[m - 1][c - 1] = d;
        conj_phase[m - 1][c - 1] = Nint(Translation_Phase(k, cj, elements[d]));
      }
    // Row 0 is conjugation by the identity, so the induction can treat its first diagonal block
    // like the others.
    for (int c = 1; c <= n; ++c) {
      conj_elem[0][c - 1] = c;
      conj_phase[0][c - 1] = 0;
    }
    // power of the generator
    const Seitz gpow = (p == 3) ? Seitz_Mul(g2, g) : g2;
    // With index p, the generator to the power p must fall back into the subgroup. Its matrix
    // there fixes the phase of the generator when extending, and closes the cycle of blocks when
    // inducing.
    const int e_p = Find_Rotation(elements, n, gpow);
    if (e_p == 0) return Fail(" => The power of a generator of the chain is not in its subgroup");
    const float phi_p = Translation_Phase(k, gpow, elements[e_p]);

    // Each pass takes an irrep not yet used and finds its partners under conjugation. In the
    // rotation group 23 at k = 0 the subgroup of order 4 has four irreps of dimension 1: one maps
    // to itself and gives three, the other three are partners and give one of dimension 3, and 1 +
    // 1 + 1 + 9 = 12.
    for (int i = 1; i <= n_irr[lo - 1]; ++i) {
      if (!pending[i]) continue;
      const int d = w.dim(i, lo);
      int conj_of[4] = {0, i, 0, 0};
      for (int m = 2; m <= p; ++m)
        for (int q = i; q <= n_irr[lo - 1]; ++q) {
          if (w.dim(q, lo) != d) continue;
          bool equal = true;
          auto test = [&](int c) {
            const int ce = conj_elem[m - 1][c - 1];
            const float M1 = w.char_mod(i, ce, lo);
            float P1 = std::fmod(static_cast<float>(conj_phase[m - 1][c - 1]) + 24.0f + w.char_phase(i, ce, lo), 24.0f);
            // Same snap as in the stored phases, so that a sum just below 24 matches a stored 0.
            if (24.0f - P1 < 1e-4f) P1 = 0.0f;
            if (std::abs(M1 - w.char_mod(q, c, lo)) >= 1e-4f) return false;
            // The phase of a vanishing character has no meaning, so it is compared only when the
            // modulus counts.
            if (M1 >= 1e-4f && std::abs(P1 - w.char_phase(q, c, lo)) >= 1e-4f) return false;
            return true;
          };
          // Larger irreps are compared at each element of the subgroup. One of dimension 1 is
          // fixed by its values on the generators, so testing the identity and the generators so
          // far is enough.
          if (d > 1) {
            for (int c = 1; c <= n && equal; ++c) equal = test(c);
          } else {
            for (int t = 0; t <= j - 1 && equal; ++t) equal = test(gen_pos[t]);
          }
          if (equal) {
            // Partners are taken off the list here, otherwise the same induced irrep would be
            // built again from each of them.
            pending[q] = false;
            conj_of[m] = q;
          }
        }
      // The index is a prime, so an irrep either maps to itself and extends in p ways, or has p
      // different partners that merge into one.
      if (conj_of[2] == i) {
        // extension: p irreps of dimension d
        if (n_irr[ln - 1] + p > Max_Irr_Level)
          return Fail(" => More than 12 irreps on a step of the chain");
        if (d > Max_Ext_Dim) return Fail(" => An irrep of dimension above 3 is to be extended");
        float Um[3][3]{}, Up[3][3]{};
        int o1 = 1, o2 = 1;
        float psi = 0;
        if (d == 1) {
          Um[0][0] = 1;
        } else if (!Find_Intertwining_Matrix(j - 1, d, i, gen_pos, conj_elem, lo, Um, Up, o1, o2, psi, p,
                                             conj_phase)) {
          return false;
        }
        for (int s = 1; s <= p; ++s) {
          const int r = ++n_irr[ln - 1];
          w.dim(r, ln) = d;
          // Chooses the phase so that the generator's matrix to the power p equals the known
          // matrix of that power, including its lattice phase. The p roots lie 24/p apart. With p
          // = 2, d = 1, a stored phase of 12 and no other phases, omega is 6 and then 18, the
          // factors i and -i.
          const float omega = (w.mat_phase(o1, o2, i, e_p, lo) + 24.0f * (s - 1) - psi + phi_p) / p;
          CMat OU{};
          for (int a = 0; a < d; ++a)
            for (int b = 0; b < d; ++b) OU[a][b] = Polar24(Um[a][b], Up[a][b] + omega);
          for (int c = 1; c <= n; ++c) {
            w.char_mod(r, c, ln) = w.char_mod(i, c, lo);
            w.char_phase(r, c, ln) = w.char_phase(i, c, lo);
            for (int a = 1; a <= d; ++a)
              for (int b = 1; b <= d; ++b) {
                w.mat_mod(a, b, r, c, ln) = w.mat_mod(a, b, i, c, lo);
                w.mat_phase(a, b, r, c, ln) = w.mat_phase(a, b, i, c, lo);
              }
          }
          for (int m = 1; m <= p - 1; ++m)
            for (int c = 1; c <= n; ++c) {
              const int e = c + m * n;
              // Slot e - n holds the same subgroup element one power of the generator lower,
              // already written at the new level. The loop over m must therefore run upwards.
              const CMat prev = Irrep_Matrix(w, r, e - n, ln, d);
              CMat out{};
              for (int a = 0; a < d; ++a)
                for (int b = 0; b < d; ++b) {
                  cplx z(0, 0);
                  for (int t = 0; t < d; ++t) z += OU[a][t] * prev[t][b];
                  out[a][b] = z;
                }
              Store_Matrix(w, out, r, e, ln, d, true);
            }
        }
      } else {
        // induction: one irrep of dimension p d
        const int D = p * d;
        if (n_irr[ln - 1] + 1 > Max_Irr_Level)
          return Fail(" => More than 12 irreps on a step of the chain");
        if (d > Max_Ext_Dim || D > Max_Irr_Dim)
          return Fail(" => An induced irrep would have dimension " + std::to_string(D) +
                      " (at most 6)");
        // This block is the matrix of the generator to the power p, with the lattice phase of the
        // product added below. It is used when the last block row wraps round to the first.
        CMat gpm = Irrep_Matrix(w, i, e_p, lo, d);
        const cplx ph = Polar24(1.0f, phi_p);
        for (int a = 0; a < d; ++a)
          for (int b = 0; b < d; ++b) gpm[a][b] *= ph;
        const int r = ++n_irr[ln - 1];
        w.dim(r, ln) = D;
        for (int c = 1; c <= n; ++c) {
          cplx tr(0, 0);
          for (int a = 1; a <= D; ++a)
            for (int b = 1; b <= D; ++b) {
              w.mat_mod(a, b, r, c, ln) = 0;
              w.mat_phase(a, b, r, c, ln) = 0;
            }
          for (int m = 1; m <= p; ++m) {
            const int ce = conj_elem[m - 1][c - 1];
            // Block m carries the irrep conjugated by the generator to the power m - 1. Subgroup
            // elements are thus block diagonal and their character is the sum of the block traces.
            const int off = (m - 1) * d;
            for (int a = 1; a <= d; ++a)
              for (int b = 1; b <= d; ++b) {
                const float md = w.mat_mod(a, b, i, ce, lo);
                const float ph2 = std::fmod(w.mat_phase(a, b, i, ce, lo) + conj_phase[m - 1][c - 1] + 24.0f, 24.0f);
                w.mat_mod(off + a, off + b, r, c, ln) = md;
                w.mat_phase(off + a, off + b, r, c, ln) = ph2;
                if (a == b) tr += Polar24(md, ph2);
              }
          }
          Complex_To_Mod_Phase(static_cast<float>(tr.real()), static_cast<float>(tr.imag()),
                               w.char_mod(r, c, ln), w.char_phase(r, c, ln));
        }
        for (int m = 1; m <= p - 1; ++m)
          for (int c = 1; c <= n; ++c) {
            const int e = c + m * n;
            // Elements outside the subgroup move each block to another place, so no diagonal block
            // is left and the character is exactly zero.
            w.char_mod(r, e, ln) = 0;
            w.char_phase(r, e, ln) = 0;
            const CMat prev = Irrep_Matrix(w, r, e - n, ln, D);
            CMat out{};
            // Multiplying by the generator shifts the block rows down by one, and the last one
            // returns to the top through gpm. With p = 2 the generator has the identity in the
            // lower left block and gpm in the upper right.
            for (int b = 1; b <= p - 1; ++b)
              for (int a = 0; a < d; ++a)
                for (int col = 0; col < D; ++col) out[b * d + a][col] = prev[(b - 1) * d + a][col];
            for (int a = 0; a < d; ++a)
              for (int col = 0; col < D; ++col) {
                cplx z(0, 0);
                for (int t = 0; t < d; ++t) z += gpm[a][t] * prev[(p - 1) * d + t][col];
                out[a][col] = z;
              }
            Store_Matrix(w, out, r, e, ln, D, false);
          }
      }
    }
    level = ln;
  }
  return true;
}

// ------------------------------------------------------------------ space group and cosets

namespace {

Seitz From_Operator(const gemlat::Sym_Oper_Type& op) {
  Seitz s = Seitz_Identity();
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) s.m[a][b] = op.Rot[a][b];
    // Fractions become whole 24ths by rounding, which absorbs the single precision error: 1/3
    // becomes 8, 1/4 becomes 6 and 1/6 becomes 4.
    s.m[a][3] = Nint(static_cast<double>(op.Tr[a]) * 24.0);
  }
  return s;
}

std::string Op_Symbol(const gemlat::Space_Group_Type& g, int i) {   // operator i from 1
  if (i < 1 || i > static_cast<int>(g.Operator_Texts.size())) return ftext::Blanks(50);
  return ftext::Fixed(g.Operator_Texts[i - 1], 50);
}

}  // namespace

// Builds the space group in the shared state from a generator list, a symbol or a general text,
// then returns its generators with the inversion last when there is one. gens counts from 0 here,
// unlike the element lists. On failure status is 1, the reason is written to lun, and gens is
// empty with n_sg at 0.
void Get_SpaceGroup_Generators(int lun, std::string_view spg_text, int& n_sg,
                               std::vector<Seitz>& gens, int& status, bool gen_list_given,
                               const std::string* spg_symbol) {
  status = 0;
  n_sg = 0;
  gens.clear();
  gemlat::Space_Group_Type& spg = State().SpG;
  // Cleared first because the flag is read after the library call, and an old failure would
  // otherwise be taken for a new one.
  gemlat::Symmetry_Error = false;
  std::string why;
  if (gen_list_given) {
    const std::string_view text = ftext::Trim(spg_text);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
      const std::size_t semi = text.find(';', start);
      const std::string_view piece =
          semi == std::string_view::npos ? spg_text.substr(std::min(start, spg_text.size())) : text.substr(start, semi - start);
      pieces.push_back(ftext::Fixed(ftext::Adjustl(piece), 30));
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
    if (pieces.size() > 8) {
      why = " => More than 8 generators in the list: " + std::string(text);
    } else {
      gemlat::Init_Space_Group(spg);
      // [operator text: modana-gen] (read by the rule at the GEN line, or the tables' generators)
      gemlat::Set_SpaceGroup(spg_text, spg, pieces, static_cast<int>(pieces.size()), "GEN");
    }
  } else if (spg_symbol) {
    gemlat::Init_Space_Group(spg);
    gemlat::Set_SpaceGroup(*spg_symbol, spg, {}, nullptr, "ITC");
  } else {
    gemlat::Init_Space_Group(spg);
    gemlat::Set_SpaceGroup(spg_text, spg, {}, nullptr, nullptr, true);
  }
  if (why.empty() && gemlat::Symmetry_Error)
    why = " => " + std::string(ftext::Trim(ftext::Adjustl(gemlat::Symmetry_Error_Message)));
  if (why.empty() && (spg.Multiplicity < 1 || static_cast<int>(spg.Operators.size()) < spg.Multiplicity))
    why = " => The space group could not be built from: " + std::string(ftext::Trim(spg_text));
  // the record counts the identity as the generator of P 1
  const int n_lib = std::min(spg.Num_Generators, spg.Multiplicity - 1);
  if (why.empty() && (n_lib < 0 || n_lib > 4))
    why = " => The space group has more than 4 generators besides the inversion";
  if (!why.empty()) {
    status = 1;
    Put(lun, why);
    return;
  }
  gemlat::Write_SpaceGroup_Info(spg, 2, true);
  // The generators follow operator 0 in the library list. Op_Symbol counts from 1, which is why
  // the listing below asks for i + 1.
  for (int i = 1; i <= n_lib; ++i) gens.push_back(From_Operator(spg.Operators[i]));
  n_sg = n_lib;
  const int n_red = spg.Num_Reduced_Ops;
  if (spg.Centred == 2 || spg.Centred == 0) {
    Seitz inv = Seitz_Identity();
    for (int a = 0; a < 3; ++a) inv.m[a][a] = -1;
    // When Centred is 0 the inversion has a translation of its own, taken from the first operator
    // after the reduced ones. When it is 2 the plain inversion is used.
    if (spg.Centred == 0 && n_red < static_cast<int>(spg.Operators.size()))
      for (int a = 0; a < 3; ++a) inv.m[a][3] = Nint(static_cast<double>(spg.Operators[n_red].Tr[a]) * 24.0);
    gens.push_back(inv);
    ++n_sg;
  }
  units::Write_Record(lun, "");
  Put(lun, " => Number of generators of space group: " + I(n_sg, 3));
  units::Write_Record(lun, "");
  for (int i = 1; i <= n_lib; ++i) Put(lun, " GEN(" + I(i, 1) + "): " + Op_Symbol(spg, i + 1));
  if (spg.Centred != 1) Put(lun, " GEN(" + I(n_sg, 1) + "): " + Op_Symbol(spg, n_red + 1));
}

// Multiplies the generators out into one operator per rotation, in slots 1 to n_cos. A failure in
// the generators or the multiplication stops the whole program. The listing is left out when
// coset_quiet is 1, but the results are returned all the same.
void Get_Coset_Representatives(int lun, std::string_view spg_text, int coset_quiet, int& n_sg,
                               int& n_cos, std::vector<Seitz>& coset, bool gen_list_given,
                               const std::string* spg_symbol) {
  std::vector<Seitz> gens;
  int status = 0;
  Get_SpaceGroup_Generators(lun, spg_text, n_sg, gens, status, gen_list_given, spg_symbol);
  if (status == 1) {
    units::Write_Record(6, " => Generators of the Space group: " + std::string(ftext::Trim(spg_text)) +
                               " not determined!");
    units::Write_Record(6, " => Please provide the generators in a XX.in file");
    osys::Stop_Program({}, osys::Stop_Kind::Fatal);
  }
  coset.assign(51, Seitz{});
  coset[1] = Seitz_Identity();
  int next = 2;
  for (int i = 0; i < n_sg; ++i) {
    // Passing the same slot for first and next tells the extension that the complete list so far
    // is the subgroup.
    const int first = next;
    if (!Extend_Group_By_Generator(gens[i], coset, next, first)) {
      units::Write_Record(6, Irreps_Error_Message);
      osys::Stop_Program({}, osys::Stop_Kind::Fatal);
    }
  }
  n_cos = next - 1;
  if (coset_quiet == 1) return;
  const gemlat::Space_Group_Type& spg = State().SpG;
  units::Write_Record(lun, "");
  Put(lun, "  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: " + std::string(spg_text));
  units::Write_Record(lun, "");
  Put(lun, "  Num          Symmetry-Element                  Eqv. Positions ");
  Put(lun, " -------------------------------------------------------------- ");
  for (int i = 1; i <= n_cos; ++i) {
    const std::string elem =
        ftext::Fixed(gemlat::Get_Symmetry_Element_From_Text(ftext::Trim(Op_Symbol(spg, i))), 40);
    Put(lun, " (" + I(i, 3) + ")   " + elem + Seitz_Text(coset[i]));
  }
  Put_Free(lun, "");
}

// ------------------------------------------------------------------ little group

namespace {

struct Candidate {
  Seitz s;
  bool flag[6]{};   // 1 diagonal, 2 trace zero, 3 twofold, 4 free, 5 proper
};

// Filled by Select_Gk and read by Choose_Generators, so these two must run in that order for the
// same k. The flag for free is also changed while generators are being chosen.
std::vector<Candidate> cands;   // 1-based

void Identity_Candidate() {
  cands.assign(2, Candidate{});
  cands[1].s = Seitz_Identity();
  cands[1].flag[1] = true;
  cands[1].flag[5] = true;
}

// steps shared by the little-group calculation and the generator selection: the
// candidates, the chain of generators and the element list.
void Select_Gk(const std::string& lattice, const Vec3f& k, int n_cos, const std::vector<Seitz>& cosets,
               int& n_Gk, int& inv_index) {
  Identity_Candidate();
  n_Gk = 1;
  inv_index = 0;
  // The second letter of the lattice symbol gives the centring. The tests below expect capitals,
  // so the caller must raise the symbol to upper case first.
  const char L = lattice.size() > 1 ? lattice[1] : ' ';
  for (int m = 2; m <= n_cos; ++m) {
    const Seitz& c = cosets[m];
    float V[3];
    int N[3];
    for (int i = 0; i < 3; ++i) {
      // This is kR - k, with k as a row vector. The operator belongs to the little group when the
      // difference is a reciprocal lattice vector, so it must first be whole numbers within 1e-4.
      V[i] = k[0] * static_cast<float>(c.m[0][i]) + k[1] * static_cast<float>(c.m[1][i]) +
             k[2] * static_cast<float>(c.m[2][i]) - k[i];
      N[i] = static_cast<int>(std::lround(V[i]));
    }
    bool in = true;
    for (int i = 0; i < 3; ++i) in = in && std::abs(V[i] - static_cast<float>(N[i])) < 1e-4f;
    if (!in) continue;
    // In a centred lattice not every whole-number triple is a reciprocal lattice vector. For k =
    // (1/2, 0, 0) and a twofold axis along z the difference is (-1, 0, 0): accepted for a
    // primitive lattice, but refused for C, where the sum of the first two must be even.
    if (L == 'A') in = (N[1] + N[2]) % 2 == 0;
    else if (L == 'B') in = (N[0] + N[2]) % 2 == 0;
    else if (L == 'C') in = (N[0] + N[1]) % 2 == 0;
    else if (lattice.substr(0, 2) == "HR") in = (-N[0] + N[1] + N[2]) % 3 == 0;
    else if (L == 'F') in = (N[0] + N[1]) % 2 == 0 && (N[1] + N[2]) % 2 == 0;
    else if (L == 'I') in = (N[0] + N[1] + N[2]) % 2 == 0;
    if (!in || n_Gk >= Max_Gk) continue;
    Candidate cd;
    cd.s = c;
    bool diag = true;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        if (a != b && c.m[a][b] != 0) diag = false;
    const int tr = Trace(c), det = Det(c);
    cd.flag[1] = diag;
    cd.flag[2] = tr == 0;
    cd.flag[3] = tr == -1 && det == 1;
    cd.flag[4] = true;
    cd.flag[5] = det >= 1;
    cands.push_back(cd);
    ++n_Gk;
    // Trace -3 with determinant -1 singles out the inversion. Its candidate number is kept so that
    // it can be preferred as the improper generator.
    if (tr == -3 && det == -1) inv_index = n_Gk;
  }
}

bool Add_Generator(int j, std::vector<Seitz>& elements, int& next, int& first) {
  if (!Extend_Group_By_Generator(cands[j].s, elements, next, first)) return false;
  // Candidates now present in the element list are no longer free. Without this, a later pass
  // would pick an operator that adds nothing and record a step of index 1, which the chain
  // refuses.
  for (int p = std::max(first - 1, 1); p <= next - 1; ++p)
    for (int q = 2; q < static_cast<int>(cands.size()); ++q)
      if (Seitz_Rotation_Equal(3, cands[q].s, elements[p])) cands[q].flag[4] = false;
  return true;
}

bool Choose_Generators(int n_Gk, int inv_index, std::vector<Seitz>& elements, std::vector<int>& gen_pos,
                       int& n_gen, int& n_list) {
  elements.assign(51, Seitz{});
  elements[1] = Seitz_Identity();
  gen_pos.assign(Max_Gk + 2, 0);
  gen_pos[0] = 1;
  int next = 2, first = 2;
  n_gen = 0;
  // Tries diagonal rotations first, then those of trace zero, then twofold axes, then the rest, so
  // that each subgroup can be invariant under the next generator. For the rotation group 432 at k
  // = 0 it takes two diagonal twofold axes, a threefold and another twofold, with orders 2, 4, 12
  // and 24.
  for (int c = 1; c <= 4; ++c)
    for (int j = 2; j <= n_Gk; ++j) {
      const bool has = c == 4 || cands[j].flag[c];
      if (has && cands[j].flag[4] && cands[j].flag[5]) {
        if (!Add_Generator(j, elements, next, first)) return false;
        ++n_gen;
        // The slot must be recorded before first moves on, since it is where the new generator was
        // placed.
        gen_pos[n_gen] = first;
        first = next;
      }
    }
  if (next - 1 != n_Gk) {
    // The passes above took proper rotations only. One improper operator then doubles the group,
    // and the inversion is preferred when the little group has it.
    int j_add = inv_index;
    for (int c = 1; c <= 4 && j_add == 0; ++c)
      for (int j = 2; j <= n_Gk && j_add == 0; ++j)
        if ((c == 4 || cands[j].flag[c]) && cands[j].flag[4]) j_add = j;
    if (j_add != 0) {
      if (!Add_Generator(j_add, elements, next, first)) return false;
      ++n_gen;
      gen_pos[n_gen] = first;
    }
  }
  if (n_gen == 0) {
    // A little group with just the identity still gets one list entry, so the listing shows that
    // element. n_gen stays 0 and lets the chain return the trivial irrep at once.
    gen_pos[1] = 1;
    n_list = 1;
  } else {
    n_list = n_gen;
  }
  if (next - 1 != n_Gk && n_gen > 0)
    return Fail(" => The generators chosen build " + std::to_string(next - 1) +
                " elements of a little group of " + std::to_string(n_Gk));
  // The closing entry is one past the last element, so the order of each subgroup follows from the
  // next entry minus 1.
  gen_pos[n_list + 1] = next;
  return true;
}

void Write_Generator_Lines(int lun, int n_count, int n_list, const std::vector<Seitz>& elements,
                           const std::vector<int>& gen_pos) {
  if (n_count > 1)
    Put(lun, " The little group can be generated from the following " + I(n_count, 1) + " elements:-");
  else
    Put(lun, " The little group can be generated from the following elements: ");
  units::Write_Record(lun, "");
  for (int j = 1; j <= n_list; ++j)
    Put(lun, "  => GENk(" + I(j, 1) + "): " + Seitz_Text(elements[gen_pos[j]]));
}

}  // namespace

void Select_Little_Group_Generators(int lun, const std::string& lattice, std::string_view bz_label,
                                    const Vec3f& k, int n_cos, const std::vector<Seitz>& cosets,
                                    std::vector<int>& gen_pos, int& n_list, int& n_Gk, int& n_gen,
                                    int& inv_index, std::vector<Seitz>& elements,
                                    std::vector<float>& gen_phase) {
  Put(lun, " THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " +
               std::string(ftext::Sub(ftext::Fixed(bz_label, 5), 1, 2)));
  units::Write_Record(lun, "");
  Select_Gk(lattice, k, n_cos, cosets, n_Gk, inv_index);
  Choose_Generators(n_Gk, inv_index, elements, gen_pos, n_gen, n_list);
  // One phase per listed generator, counted from 1. Each is k times the generator's own
  // translation in 24ths of a turn, as the identity has none.
  gen_phase.assign(n_list + 1, 0.f);
  for (int i = 1; i <= n_list; ++i) gen_phase[i] = Translation_Phase(k, elements[gen_pos[i]], elements[1]);
  Write_Generator_Lines(lun, n_list, n_list, elements, gen_pos);
}

// Runs the whole calculation for one k-vector, lists it on lun and copies the result to the shared
// state. It returns false with the reason on lun when the generators or the chain fail, and then
// both counts in the state are 0.
bool Calc_Little_Group_Irreps(int lun, const Vec3f& k, int coset_quiet, std::string_view bz_label,
                              std::string_view spg_text, int full_listing, bool gen_list_given,
                              const std::string* spg_symbol) {
  Clear_Irreps_Error();
  Irreps_Work& w = Work();
  w.Clear();
  // The starting matrix of the chain. It has to follow the clearing above, because
  // Construct_Chain_Irreps copies it in its first step without setting it.
  w.mat_mod(1, 1, 1, 1, 1) = 1;
  const std::string bz2(ftext::Sub(ftext::Fixed(bz_label, 5), 1, 2));
  Put_Free(lun, " ");
  Put(lun, "  ");
  int n_sg = 0, n_cos = 0;
  std::vector<Seitz> cosets;
  Get_Coset_Representatives(lun, spg_text, coset_quiet, n_sg, n_cos, cosets, gen_list_given, spg_symbol);
  Modana_State& st = State();
  const std::string lat_stored = ftext::Fixed(st.SpG.Bravais_Symbol, 2);
  Put_Free(lun, "");
  Put(lun, " => The lattice symbol is " + lat_stored);
  const std::string lattice = ftext::Upper(lat_stored);
  Put_Free(lun, "");
  Put_Free(lun, "");
  Put_Free(lun, "The conventional k-vector is");
  Put(lun, "   " + F(k[0], 9, 5) + "   " + F(k[1], 9, 5) + "   " + F(k[2], 9, 5));
  Put_Free(lun, "");
  Put(lun, " THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + bz2);
  units::Write_Record(lun, "");
  int n_Gk = 0, inv_index = 0, n_gen = 0, n_list = 0;
  Select_Gk(lattice, k, n_cos, cosets, n_Gk, inv_index);
  std::vector<Seitz> elements;
  std::vector<int> gen_pos;
  bool ok = Choose_Generators(n_Gk, inv_index, elements, gen_pos, n_gen, n_list);
  Write_Generator_Lines(lun, n_gen, n_list, elements, gen_pos);
  int order = 1, level = 1, n_irr[2] = {0, 0};
  if (ok) ok = Construct_Chain_Irreps(k, gen_pos, n_list, n_Gk, n_gen, elements, order, level, n_irr);
  const int n = ok ? n_irr[level - 1] : 0;
  if (ok && n > 24) ok = Fail(" => More than 24 irreps of the little group");
  if (!ok) {
    units::Write_Record(lun, "");
    Put(lun, Irreps_Error_Message);
    st.Num_Irreps_k = 0;
    st.Num_Gk = 0;
    w.Clear();
    return false;
  }
  units::Write_Record(lun, "");
  Put(lun, " REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + bz2);
  units::Write_Record(lun, "");
  for (int i = 1; i <= order; ++i)
    Put(lun, "  Operator of Gk Number(" + I(i, 2) + "): " + Seitz_Text(elements[i]));
  if (full_listing == 1) {
    units::Write_Record(lun, "");
    Put(lun, " REPRESENTATIONS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + bz2);
    units::Write_Record(lun, "");
    if (n != 0) {
      Put(lun, " There are " + I(n, 2) + " little-group representations for this k-vector.");
      units::Write_Record(lun, "");
      std::string dl = " The dimensions are, respectively: ";
      for (int r = 1; r <= n; ++r) dl += I(w.dim(r, level), 2);
      Put(lun, dl);
      Put(lun, " The representative matrices are given in pairs  Ir=(M, PH): ");
      Put(lun, " Where M has as components the modul of the components of Ir  ");
      Put(lun, " PH has as components the phase (in fraction of 2PI) of the components of Ir  ");
      units::Write_Record(lun, "");
    }
  }
  st.Num_Irreps_k = n;
  st.Num_Gk = order;
  std::fill(st.Irrep_Dims.begin(), st.Irrep_Dims.end(), 0);
  std::fill(st.Char_Mod.begin(), st.Char_Mod.end(), 0.f);
  std::fill(st.Char_Phase.begin(), st.Char_Phase.end(), 0.f);
  std::fill(st.Irrep_Mod.begin(), st.Irrep_Mod.end(), 0.f);
  std::fill(st.Irrep_Phase.begin(), st.Irrep_Phase.end(), 0.f);
  for (int r = 1; r <= n; ++r) st.Irrep_Dims[r - 1] = w.dim(r, level);
  const std::string rule = "  " + std::string(82, '-');
  for (int i = 1; i <= order; ++i) {
    // The state keeps phases as fractions of a turn, so the 24ths are divided out here and in the
    // copies below: a working phase of 12 is stored as 0.5.
    st.Gk_Trans_Phase[i - 1] = Translation_Phase(k, elements[i], elements[1]) / 24.0f;
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) st.Gk_Rot[i - 1][a][b] = elements[i].m[a][b];
      st.Gk_Trans[i - 1][a] = static_cast<float>(elements[i].m[a][3]) / 24.0f;
    }
    st.Gk_Symb[i - 1] = "SYMM_K(" + I(i, 2) + ")";
    const std::string text = Seitz_Text(elements[i]);
    if (full_listing == 1) {
      units::Write_Record(lun, "");
      Put(lun, rule);
      Put(lun, "  REPRESENTATIVE MATRICES OF OPERATOR of Gk NUMBER(" + I(i, 2) + "): " + text);
      Put(lun, rule);
      units::Write_Record(lun, "");
    }
    for (int r = 1; r <= n; ++r) {
      st.CMod(r, i) = w.char_mod(r, i, level);
      st.CPhase(r, i) = w.char_phase(r, i, level) / 24.0f;
      for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b) {
          st.IMod(a, b, r, i) = w.mat_mod(a, b, r, i, level);
          st.IPhase(a, b, r, i) = w.mat_phase(a, b, r, i, level) / 24.0f;
        }
      if (full_listing == 1) {
        units::Write_Record(lun, "");
        Put(lun, "  IRREP Number(" + I(r, 2) + ") for operator(" + I(i, 2) + "): " + text);
        const int d = w.dim(r, level);
        if (d == 1) {
          Put(lun, std::string(21, ' ') + F(w.mat_mod(1, 1, r, i, level), 8, 4) +
                       F(w.mat_phase(1, 1, r, i, level) / 24.0f, 8, 4));
        } else if (d >= 2 && d <= 6) {
          // Each printed line has a fixed second index, with the moduli over the first index
          // followed by the phases, so the listing runs by columns of the matrix.
          for (int c = 1; c <= d; ++c) {
            std::string line = "    ";
            for (int a = 1; a <= d; ++a) line += F(w.mat_mod(a, c, r, i, level), 10, 6);
            line += "    ";
            for (int a = 1; a <= d; ++a) line += F(w.mat_phase(a, c, r, i, level) / 24.0f, 10, 6);
            Put(lun, line);
          }
        }
      }
    }
  }
  // The results have been copied, so the shared work arrays are emptied for the next k-vector.
  w.Clear();
  return true;
}

// ------------------------------------------------------------------ representations read

void Write_Read_Irreps(int lun, const Vec3f& k, std::string_view bz_label, std::string_view spg_symbol,
                       const std::vector<std::string>& lines, int n_lines) {
  // Echoes the block of representations from the input lines. The number of operators and irreps,
  // and which irreps have a separate phase line, come from the shared state and must be set before
  // the call.
  int n_sg = 0, status = 0;
  std::vector<Seitz> gens;
  Get_SpaceGroup_Generators(lun, ftext::Fixed(spg_symbol, 20), n_sg, gens, status, false);
  const Modana_State& st = State();
  units::Write_Record(lun, "");
  const std::string rule = "  " + std::string(54, '-');
  Put(lun, rule);
  if (st.Full_Group_Irreps) Put(lun, "    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS");
  else if (st.Extended_Little_Group) Put(lun, "  EXTENDED LITTLE GROUP OPERATORS AND PHYSICALLY IRREPS");
  else Put(lun, "    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS");
  Put(lun, rule);
  units::Write_Record(lun, "");
  Put(lun, " => The conventional k-vector is: (" + F(k[0], 9, 5) + F(k[1], 9, 5) + F(k[2], 9, 5) +
               " )  with label: " + std::string(ftext::Trim(bz_label)));
  Put_Free(lun, " ");
  const int nl = std::min<int>(n_lines, static_cast<int>(lines.size()));
  int at = 0;
  for (int l = 1; l <= nl && at == 0; ++l) {
    const std::string& s = lines[l - 1];
    if (s.compare(0, 12, "LITTLE_GROUP") == 0 || s.compare(0, 13, "FULL_GROUP_IR") == 0 ||
        s.compare(0, 21, "EXTENDED_LITTLE_GROUP") == 0)
      at = l;
  }
  // Without one of the three keywords at the very start of a line, there is nothing to echo beyond
  // the heading.
  if (at == 0) return;
  Put(lun, std::string(ftext::Trim(lines[at - 1])));
  int cur = at;
  // Moves to the next input line and prints it. At the end of the input it returns false, and the
  // loops below then stop quietly with what has been printed.
  auto next_line = [&]() {
    ++cur;
    if (cur <= nl) Put(lun, std::string(ftext::Trim(lines[cur - 1])));
    return cur <= nl;
  };
  for (int o = 1; o <= std::min(st.Num_Gk, 48); ++o) {
    if (!next_line()) return;
    for (int r = 1; r <= std::min(st.Num_Irreps_k, 24); ++r) {
      if (!next_line()) return;
      // The phase line is consumed only for irreps marked as having one, so the reading position
      // stays in step with the input.
      if (st.Phase_Line[r - 1] && !next_line()) return;
    }
  }
}

}  // namespace modana
