/*
 * Evaluates real spherical harmonics, their cubic combinations, spherical Bessel functions and
 * Slater-type radial integrals, and lists the cubic harmonics a point group allows. The angle form
 * and the vector form of a harmonic both reduce their input to cos(theta) and the cosine or sine
 * of m phi, then meet in Harmonic_Value, which joins the Legendre value to its normalisation.
 * Cubic harmonics are weighted sums of these, read from a table of rows. The Bessel routine first
 * finds a starting order by a secant search on a size estimate, then recurs downward and rescales.
 * The error flag and message are used only by the point-group lookup; the numerical functions
 * leave them alone.
 */
#include "lib/reflections/harmonics.h"

#include <cmath>
#include <cstdio>

#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

// pikout_lj_cubic clears the flag and message on entry, so after it returns they describe that
// call alone. They are plain globals without locking.
bool Harmonics_Error = false;
std::string Harmonics_Error_Message(150, ' ');

void Reset_Harmonics_Error() {
  Harmonics_Error = false;
  Harmonics_Error_Message.assign(150, ' ');
}

namespace {

// Cosine plane: [l][m].
constexpr double kNormCos[11][11] = {
    {0.28209481, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.65147001, 0.65146995, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.65552908, 0.68646836, 0.68646848, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.65613419, 0.70087814, 0.69189525, 0.71929145, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.65620995, 0.70847464, 0.69879586, 0.70616263, 0.74899834, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.65617186, 0.71306634, 0.70407319, 0.70547533, 0.72266084, 0.77591383, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.65610999, 0.71609592, 0.70801049, 0.70703244, 0.71554822, 0.73945147, 0.80047959, 0.0, 0.0, 0.0, 0.0},
    {0.65604913, 0.71822089, 0.71099448, 0.70896578, 0.71344924, 0.72696209, 0.75586903, 0.82308108, 0.0, 0.0, 0.0},
    {0.65599412, 0.71977967, 0.71331161, 0.71081293, 0.71311975, 0.72154731, 0.73882592, 0.77168250, 0.84402764, 0.0, 0.0},
    {0.65595061, 0.72096467, 0.71514851, 0.71247137, 0.71349585, 0.71902430, 0.73046678, 0.75072247, 0.78682709, 0.86356682, 0.0},
    {0.65590489, 0.72189069, 0.71663243, 0.71390414, 0.71415144, 0.71787423, 0.72590035, 0.73974365, 0.76244813, 0.80130792, 0.88188988},
};
// Sine plane: [l][m], m = 0 is 0.
constexpr double kNormSin[11][11] = {
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.65147001, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.68646836, 0.68646848, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.70087820, 0.69189525, 0.71929127, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.70847464, 0.69879586, 0.70616245, 0.74899846, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.71306634, 0.70407319, 0.70547515, 0.72266090, 0.77591366, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.71609598, 0.70801049, 0.70703226, 0.71554828, 0.73945135, 0.80047959, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.71822095, 0.71099448, 0.70896560, 0.71344930, 0.72696197, 0.75586903, 0.82308108, 0.0, 0.0, 0.0},
    {0.0, 0.71977973, 0.71331161, 0.71081281, 0.71311980, 0.72154719, 0.73882592, 0.77168250, 0.84402764, 0.0, 0.0},
    {0.0, 0.72096473, 0.71514851, 0.71247119, 0.71349597, 0.71902418, 0.73046678, 0.75072247, 0.78682709, 0.86356676, 0.0},
    {0.0, 0.72189075, 0.71663243, 0.71390396, 0.71415150, 0.71787411, 0.72590035, 0.73974365, 0.76244813, 0.80130792, 0.88188988},
};

// A function cannot return a bare array, so the table is wrapped in a struct to let a constexpr
// function build it. The last index picks the plane: 0 cosine, 1 sine.
struct Norm_Table {
  double v[11][11][2];
};

constexpr Norm_Table Make_Norm_Table() {
  Norm_Table t{};
  for (int l = 0; l <= 10; ++l)
    for (int m = 0; m <= 10; ++m) {
      t.v[l][m][0] = kNormCos[l][m];
      t.v[l][m][1] = kNormSin[l][m];
    }
  return t;
}

constexpr Norm_Table kNorm = Make_Norm_Table();

// sqrt((2l+1)/(2 pi) (l-m)!/(l+m)!), the ratio formed by successive divisions.
double Norm_Lm(int l, int m) {
  // Dividing one factor at a time avoids forming (l+m)!, which would soon grow huge. For l = 2, m
  // = 1 the start is 5, divided by 2 and then 3 gives 0.8333, and the root of 0.8333 / (2 pi) is
  // 0.364.
  double r = 2.0 * l + 1.0;
  for (int k = l - m + 1; k <= l + m; ++k) r /= k;
  return std::sqrt(r / (2.0 * M_PI));
}

// y from cos(theta) and the cosine or sine of m phi.
float Harmonic_Value(int l, int m, int p, float z, float trig) {
  if (m < 0 || m > l) return 0.0f;
  const float plm = Calc_Assoc_Legendre(l, m, z);
  // For m = 0 the sine type vanishes identically, so p <= 0 gives 0. The cosine type has its own
  // factor with 4 pi in place of 2 pi, because cos(0) = 1 does not average to one half over phi as
  // cos^2(m phi) does. The trig argument is not used on this branch.
  if (m == 0) {
    if (p <= 0) return 0.0f;
    return static_cast<float>(std::sqrt((2.0 * l + 1.0) / (4.0 * M_PI)) * static_cast<double>(plm));
  }
  return static_cast<float>(Norm_Lm(l, m) * static_cast<double>(plm) * static_cast<double>(trig));
}

struct Cubic_Term {
  float coeff;
  int m;
  int p;
};
struct Cubic_Row {
  int l;
  int j;   // 0: any j; 1: j = 1; 2: any other j
  std::vector<Cubic_Term> terms;
};

// Each row is one cubic harmonic as a sum of coeff * y(l,m,p). The squares of the coefficients in
// a row add up to 1, as for l = 4: 0.5833 + 0.4167, which keeps the sum normalised like the y
// themselves; an edited row must hold to this. The table is built on the first call and lives
// until the program ends, so pointers into it stay valid.
const std::vector<Cubic_Row>& Cubic_Rows() {
  static const std::vector<Cubic_Row> rows = {
      {0, 0, {{1.0f, 0, 1}}},
      {3, 0, {{1.0f, 2, -1}}},
      {4, 0, {{0.7637626f, 0, 1}, {0.6454972f, 4, 1}}},
      {6, 1, {{0.35355338f, 0, 1}, {-0.9354144f, 4, 1}}},
      {6, 2, {{0.8291562f, 2, 1}, {-0.559017f, 6, 1}}},
      {7, 0, {{0.7359801f, 2, -1}, {0.6770032f, 6, -1}}},
      {8, 0, {{0.7180703f, 0, 1}, {0.3818813f, 4, 1}, {0.5818433f, 8, 1}}},
      {9, 1, {{0.4330127f, 2, -1}, {-0.9013878f, 6, -1}}},
      {9, 2, {{0.8416254f, 4, -1}, {-0.5400617f, 8, -1}}},
      {10, 1, {{0.41142535f, 0, 1}, {-0.586302f, 4, 1}, {-0.6978389f, 8, 1}}},
      {10, 2, {{0.8020157f, 2, 1}, {0.15728822f, 6, 1}, {-0.5762215f, 10, 1}}},
      {12, 1, {{0.69550264f, 0, 1}, {0.31412554f, 4, 1}, {0.34844953f, 8, 1}, {0.54422796f, 12, 1}}},
      {12, 2, {{0.5589794f, 4, 1}, {-0.8062675f, 8, 1}, {0.193584f, 12, 1}}},
      {14, 0, {{0.44009644f, 0, 1}, {-0.45768183f, 4, 1}, {-0.4911323f, 8, 1}, {-0.59634846f, 12, 1}}},
      {16, 1, {{0.6813617f, 0, 1}, {0.275868f, 4, 1}, {0.29048988f, 8, 1}, {0.32756975f, 12, 1}, {0.5176454f, 16, 1}}},
      {16, 2, {{0.6370482f, 4, 1}, {-0.32999033f, 8, 1}, {-0.64798075f, 12, 1}, {0.25572816f, 16, 1}}},
      {18, 1, {{0.45791513f, 0, 1}, {-0.38645598f, 4, 1}, {-0.40209463f, 8, 1}, {-0.43746594f, 12, 1}, {-0.5365715f, 16, 1}}},
      {18, 2, {{0.1487275f, 4, 1}, {-0.63774604f, 8, 1}, {0.72334164f, 12, 1}, {-0.21894515f, 16, 1}}},
      {20, 1, {{0.671415f, 0, 1}, {0.2498262f, 4, 1}, {0.25782847f, 8, 1}, {0.27469334f, 12, 1}, {0.31248918f, 16, 1}, {0.49719957f, 20, 1}}},
      {20, 2, {{0.6629954f, 4, 1}, {-0.11295259f, 8, 1}, {-0.4273844f, 12, 1}, {-0.5281043f, 16, 1}, {0.29347435f, 20, 1}}},
  };
  return rows;
}

// A degree with a single harmonic has j = 0 in its row and answers to any j. Where there are two,
// j = 1 takes the first and every other value the second, so j = 0 or 5 with l = 6 gives the row
// marked 2. Degrees without a row, such as l = 1, give a null pointer, which callers must test.
const Cubic_Row* Find_Cubic_Row(int l, int j) {
  for (const Cubic_Row& r : Cubic_Rows()) {
    if (r.l != l) continue;
    if (r.j == 0 || (r.j == 1 && j == 1) || (r.j == 2 && j != 1)) return &r;
  }
  return nullptr;
}

}  // namespace

// The initialisers are constant expressions, so the table is filled before any dynamic
// initialisation runs and other static objects may read it. The extern declaration in the header
// gives this const array external linkage; without it the name would be local to this translation
// unit.
const double Density_Norm_Factors[11][11][2] = {
#define ROW(l) {{kNorm.v[l][0][0], kNorm.v[l][0][1]}, {kNorm.v[l][1][0], kNorm.v[l][1][1]}, \
    {kNorm.v[l][2][0], kNorm.v[l][2][1]}, {kNorm.v[l][3][0], kNorm.v[l][3][1]},           \
    {kNorm.v[l][4][0], kNorm.v[l][4][1]}, {kNorm.v[l][5][0], kNorm.v[l][5][1]},           \
    {kNorm.v[l][6][0], kNorm.v[l][6][1]}, {kNorm.v[l][7][0], kNorm.v[l][7][1]},           \
    {kNorm.v[l][8][0], kNorm.v[l][8][1]}, {kNorm.v[l][9][0], kNorm.v[l][9][1]},           \
    {kNorm.v[l][10][0], kNorm.v[l][10][1]}}
    ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6), ROW(7), ROW(8), ROW(9), ROW(10)
#undef ROW
};

// Starts from P(m,m), steps to P(m+1,m), then raises the degree with m held fixed. The result is
// not normalised and carries the sign (-1)^m.
float Calc_Assoc_Legendre(int l, int m, float x) {
  if (m < 0 || m > l || std::fabs(x) > 1.0f) return 0.0f;
  float pmm = 1.0f;
  if (m > 0) {
    const float somx2 = std::sqrt((1.0f - x) * (1.0f + x));
    // Multiplies up P(m,m) = (-1)^m (2m-1)!! (1-x^2)^(m/2); for m = 2 the factors -1 and -3 give 3
    // (1-x^2).
    for (int i = 1; i <= m; ++i) pmm = pmm * (-static_cast<float>(2 * i - 1) * somx2);
  }
  if (l == m) return pmm;
  float pmmp1 = x * static_cast<float>(2 * m + 1) * pmm;
  if (l == m + 1) return pmmp1;
  float pll = 0.0f;
  // On entry to each pass pmm holds degree k-2 and pmmp1 degree k-1. With l = 2, m = 0, x = 0.5
  // they are 1 and 0.5, so pll = (0.5*3*0.5 - 1*1) / 2 = -0.125.
  for (int k = m + 2; k <= l; ++k) {
    pll = (x * static_cast<float>(2 * k - 1) * pmmp1 - static_cast<float>(k + m - 1) * pmm) /
          static_cast<float>(k - m);
    pmm = pmmp1;
    pmmp1 = pll;
  }
  return pll;
}

float Calc_Real_Spher_Harm_Ang(int l, int m, int p, float theta, float phi) {
  const double rad = M_PI / 180.0;
  const float z = static_cast<float>(std::cos(static_cast<double>(theta) * rad));
  // The angle is formed in double and narrowed only after the cosine or sine, so a large m * phi
  // loses little accuracy.
  const double mphi = static_cast<double>(m) * static_cast<double>(phi) * rad;
  const float trig = static_cast<float>(p >= 1 ? std::cos(mphi) : std::sin(mphi));
  return Harmonic_Value(l, m, p, z, trig);
}

float Calc_Real_Spher_Harm(int l, int m, int p, const Vec3f& u) {
  if (l == 0 && m == 0) return 0.28209478f;
  float x = u[0], y = u[1], z = u[2];
  const float r2 = x * x + y * y + z * z;
  if (std::fabs(r2 - 1.0f) > 2e-5f) {
    // A vector this short, about 0.003 or less in length, is taken to have no direction, and the
    // division below is avoided.
    if (r2 <= 1e-5f) return 0.0f;
    const float inv = 1.0f / std::sqrt(r2);
    x *= inv;
    y *= inv;
    z *= inv;
  }
  float phi = 0.0f;
  // At the poles phi is undefined and atan2 would return an angle made of rounding noise, so phi
  // stays 0. Harmonics with m > 0 tend to zero there through the factor sqrt(1-z^2).
  if (!(std::fabs(1.0f - z) < 1e-5f || std::fabs(1.0f + z) < 1e-5f)) phi = std::atan2(y, x);
  const float mphi = static_cast<float>(m) * phi;
  const float trig = p >= 1 ? std::cos(mphi) : std::sin(mphi);
  return Harmonic_Value(l, m, p, z, trig);
}

float Calc_Real_Spher_Harm_Parity(int l, int m, int p, const Vec3f& u) {
  // This test must come before the table lookup, whose indices run only from 0 to 10.
  if (l > 10 || m > 10 || m > l || m < 0 || l < 0) return 0.0f;
  const float y = Calc_Real_Spher_Harm(l, m, p, u);
  return static_cast<float>(static_cast<double>(y) * Density_Norm_Factors[l][m][p >= 1 ? 0 : 1]);
}

float Calc_Cubic_Harmonic(int l, int j, const Vec3f& u) {
  const Cubic_Row* row = Find_Cubic_Row(l, j);
  if (!row) return 0.0f;
  float sum = 0.0f;
  for (const Cubic_Term& t : row->terms) sum += t.coeff * Calc_Real_Spher_Harm(l, t.m, t.p, u);
  return sum;
}

float Calc_Cubic_Harmonic_Ang(int l, int j, float theta, float phi) {
  // Degrees above 10 give 0 here, while the vector form evaluates all tabulated rows, up to l =
  // 20.
  if (l > 10) return 0.0f;
  const Cubic_Row* row = Find_Cubic_Row(l, j);
  if (!row) return 0.0f;
  float sum = 0.0f;
  for (const Cubic_Term& t : row->terms) sum += t.coeff * Calc_Real_Spher_Harm_Ang(l, t.m, t.p, theta, phi);
  return sum;
}

void pikout_lj_cubic(std::string_view group, std::vector<std::array<int, 2>>& lj, int& nc, int unit) {
  Reset_Harmonics_Error();
  struct Group_List {
    const char* name;
    const char* header;
    const char* count;
    std::vector<std::array<int, 2>> pairs;
  };
  // The count is stored as words, separate from the pairs, so a change to a pair list needs the
  // matching change in its text. The returned nc comes from the list itself.
  static const Group_List lists[] = {
      {"23", " => Allowed cubic harmonics for point group < T, 23 >", " => Eleven coefficients",
       {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {6, 2}, {7, 1}, {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2}}},
      {"m3", " => Allowed cubic harmonics for point group < Th, m3 >", " => Seven coefficients",
       {{0, 1}, {4, 1}, {6, 1}, {6, 2}, {8, 1}, {10, 1}, {10, 2}}},
      {"432", " => Allowed cubic harmonics for point group < O, 432 >", " => Six coefficients",
       {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 2}, {10, 1}}},
      {"-43m", " => Allowed cubic harmonics for point group < Td, -43m >", " => Eight coefficients",
       {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"m3m", " => Allowed cubic harmonics for point group < Oh, m3m >", " => Five coefficients",
       {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}}},
  };
  for (const Group_List& g : lists) {
    if (!ftext::Equal(group, g.name)) continue;
    lj = g.pairs;
    nc = static_cast<int>(g.pairs.size());
    if (unit > 0) {
      units::Write_Record(unit, g.header);
      units::Write_Record(unit, g.count);
      std::string line;
      char buf[32];
      for (const auto& p : g.pairs) {
        // Each pair takes 10 columns, so the 11 pairs of "23" make a line of 110 characters.
        std::snprintf(buf, sizeof buf, "  (%3d%3d)", p[0], p[1]);
        line += buf;
      }
      units::Write_Record(unit, line);
    }
    return;
  }
  Harmonics_Error = true;
  ftext::Assign(Harmonics_Error_Message, " Wrong cubic point group passed to subroutine: pikout_lj_cubic ");
}

// Estimates -log10 |J_n(x)| for orders well above x, that is, how many decades the function lies
// below 1. For n = 10, x = 1 it gives 0.90 + 8.67 = 9.56, a size near 3e-10. Both arguments must
// be positive: n divides, and x stands inside a logarithm.
double Calc_Bessel_Envelope(int n, double x) {
  return 0.5 * std::log10(6.28 * n) - n * std::log10(1.36 * x / n);
}

namespace {

// Secant search for the order q at which E(q, a) reaches the target.
int Secant_Start(double a, int qa, double target) {
  double fa = Calc_Bessel_Envelope(qa, a) - target;
  int qb = qa + 5;
  double fb = Calc_Bessel_Envelope(qb, a) - target;
  int q = qb;
  for (int it = 0; it < 20; ++it) {
    if (fb == 0.0) break;
    // This is the secant step qb - fb (qb-qa) / (fb-fa) with fb divided out, which is why fb = 0
    // must leave the loop first.
    const double den = 1.0 - fa / fb;
    const double qd = static_cast<double>(qb) - static_cast<double>(qb - qa) / den;
    // Equal function values give an infinite step, and converting such a double to int is
    // undefined, so the search ends with the last usable order.
    if (!std::isfinite(qd) || std::fabs(qd) > 1e9) break;
    q = static_cast<int>(qd);
    // Orders are whole numbers, so the search has settled once truncation gives the same order
    // twice.
    if (q == qb) break;
    const double f = Calc_Bessel_Envelope(q, a) - target;
    qa = qb;
    fa = fb;
    qb = q;
    fb = f;
  }
  return q;
}

}  // namespace

int Get_Bessel_Start_Magnitude(double x, int mp) {
  const double a = std::fabs(x);
  // The search starts just above |x|, where the function begins to decay; x = 10 gives the orders
  // 12 and 17. The + 1 keeps the order positive when x is near 0.
  const int qa = static_cast<int>(1.1 * a) + 1;
  return Secant_Start(a, qa, static_cast<double>(mp));
}

int Get_Bessel_Start_Digits(double x, int n, int mp) {
  const double a = std::fabs(x);
  const double h = 0.5 * mp;
  const double e = Calc_Bessel_Envelope(n, a);
  double target;
  int qa;
  // If J_n is still fairly large, the target is mp decades below 1; otherwise it is mp/2 decades
  // below J_n itself. With mp = 15, n = 10 and x = 1 the estimate 9.56 exceeds 7.5, so the target
  // becomes 17.06 and the search starts from n.
  if (e <= h) {
    target = mp;
    qa = static_cast<int>(1.1 * a) + 1;
  } else {
    target = h + e;
    qa = n;
  }
  return Secant_Start(a, qa, target) + 10;
}

void Calc_Spher_Bessel(int n, double x, int& nm, std::vector<double>& sj, std::vector<double>& dj) {
  if (n < 0) {
    nm = -1;
    return;
  }
  if (sj.size() < static_cast<std::size_t>(n) + 1) sj.resize(n + 1, 0.0);
  if (dj.size() < static_cast<std::size_t>(n) + 1) dj.resize(n + 1, 0.0);
  // The formulas below divide by x, so the limits at zero are set directly: j_0 = 1, j_1' = 1/3
  // and the rest 0.
  if (std::fabs(x) <= 1e-30) {
    nm = n;
    for (int k = 0; k <= n; ++k) sj[k] = dj[k] = 0.0;
    sj[0] = 1.0;
    if (n >= 1) dj[1] = 1.0 / 3.0;
    return;
  }
  const double sa = std::sin(x) / x, cb = std::cos(x);
  double sb = 0.0;
  sj[0] = sa;
  if (n >= 1) {
    sb = (sa - cb) / x;
    sj[1] = sb;
  }
  if (n < 2) {
    nm = n;
  } else {
    const int m = Get_Bessel_Start_Magnitude(x, 200);
    int start;
    // Orders beyond m would be smaller than about 1e-200, so nm is cut there. For x = 1 the cut
    // falls near order 105, whatever larger n was asked for.
    if (m < n) {
      nm = m;
      start = m;
    } else {
      nm = n;
      start = Get_Bessel_Start_Digits(x, n, 15);
    }
    // Recurring upward loses accuracy once the order exceeds x, so the recurrence runs down from a
    // high order. The seed 1e-100 is arbitrary: the loop yields the right ratios with an unknown
    // common factor, removed below.
    double f0 = 0.0, f1 = 1e-100, f = 0.0;
    for (int k = start; k >= 0; --k) {
      f = (2.0 * k + 3.0) * f1 / x - f0;
      if (k <= nm) sj[k] = f;
      f0 = f1;
      f1 = f;
    }
    // The factor comes from whichever of the exact j_0 and j_1 is larger, since one may vanish. At
    // x = pi, j_0 is 0 and j_1 is 1/pi.
    const double cs = std::fabs(sa) > std::fabs(sb) ? sa / sj[0] : sb / sj[1];
    for (int k = 0; k <= nm; ++k) sj[k] *= cs;
  }
  dj[0] = (cb - sa) / x;
  // Needs the rescaled sj, so it must follow the loop that applies cs.
  for (int k = 1; k <= nm; ++k) dj[k] = sj[k - 1] - (k + 1.0) * sj[k] / x;
}

float Calc_Slater_Bessel_Integral(int n, int l, float z, float s) {
  if (n < -1 || l < 0 || l > n + 1) return 0.0f;
  const float d = s * s + z * z;
  if (!(z > 0.0f) || !(d > 0.0f)) return 0.0f;   // the integral does not converge
  float fp;   // l! (2s/D)^l
  if (l <= 12) {
    int fact = 1;
    for (int k = 2; k <= l; ++k) fact *= k;
    float p = 1.0f;
    const float ratio = 2.0f * s / d;
    for (int k = 0; k < l; ++k) p *= ratio;
    fp = static_cast<float>(fact) * p;
  } else {
    // l! overflows 32-bit integers beyond 12: the product is built term by term.
    double prod = 1.0;
    const double ratio = 2.0 * s / d;
    for (int k = 1; k <= l; ++k) prod *= k * ratio;
    fp = static_cast<float>(prod);
  }
  // I(N) is the integral of r^N exp(-z r) j_l(s r), and the value wanted is I(n+2). The two lowest
  // cases have closed forms, which also seed the recurrence.
  float i1 = fp / d;                                               // I(l+1)
  if (l == n + 1) return i1;
  float i2 = static_cast<float>(2 * l + 2) * fp * z / (d * d);     // I(l+2)
  if (l == n) return i2;
  // Each pass turns I(N-1) and I(N) into I(N+1). With n = 1, l = 0, z = 1, s = 0 the seeds are 1
  // and 2, and the single pass N = 2 gives 2*1*2*2 - 1*2*1 = 6, the integral of r^3 exp(-r).
  for (int N = l + 2; N <= n + 1; ++N) {
    const float i3 = (2.0f * z * static_cast<float>(N) * i2 -
                      static_cast<float>((N - l - 1) * (N + l)) * i1) / d;
    i1 = i2;
    i2 = i3;
  }
  return i2;
}

}  // namespace gemlat
