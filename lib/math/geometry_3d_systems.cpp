// Geometry_3D: small linear systems with integer coefficients and real right-hand sides,
// solved in general (parametric) form.
//
// The case-by-case reductions drop equations (zero rows beside non-zero ones, multiples,
// the third equation of a rank-deficient 3x3 system) and use truncated integer quotients.
// Every public solver therefore checks its answer against all the equations it was given:
// a system that has no solution is reported with the solver's inconsistency message, and a
// consistent system whose reduced answer does not satisfy it is reported as inexact.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "lib/math/geometry_3d.h"

namespace gemlat {

namespace {

// Outputs of a solver of n variables, 0-based storage of the 1-based quantities.
struct Sol {
  float x[3];
  float ts[3];
  int ip[3];
};

void Start(Sol& s) {
  for (int k = 0; k < 3; ++k) {
    s.x[k] = 0.0f;
    s.ts[k] = 1.0f;
    s.ip[k] = 0;
  }
  Reset_Math3D_Error();
}

// Copies the reduced solution r of the variables cols[0..m-1] into s.
void Map_Back(const Sol& r, const int* cols, int m, Sol& s) {
  for (int q = 0; q < m; ++q) {
    const int c = cols[q];
    s.x[c] = r.x[q];
    s.ts[c] = r.ts[q];
    s.ip[c] = r.ip[q] == 0 ? 0 : cols[r.ip[q] - 1] + 1;
  }
}

float Q(int a, int b) { return static_cast<float>(a) / static_cast<float>(b); }

void S1x2(const int a[2], float t, Sol& s) {
  Start(s);
  const float tol = Math3D_Tolerance;
  if (a[0] == 0 && a[1] == 0) {
    if (std::fabs(t) < tol) {
      s.ip[0] = 1;
      s.ip[1] = 2;
    } else {
      Set_Math3D_Error("Inconsistent solution (1x2)");
    }
  } else if (a[0] == 0) {
    s.x[1] = t / static_cast<float>(a[1]);
    s.ts[1] = 0.0f;
    s.ip[0] = 1;
  } else if (a[1] == 0) {
    s.x[0] = t / static_cast<float>(a[0]);
    s.ts[0] = 0.0f;
    s.ip[1] = 2;
  } else {
    s.x[1] = t / static_cast<float>(a[1]);
    s.ts[1] = -Q(a[0], a[1]);
    s.ip[0] = 1;
    s.ip[1] = 1;
  }
}

void S1x3(const int a[3], float t, Sol& s) {
  Start(s);
  const float tol = Math3D_Tolerance;
  int z = 0;
  for (int k = 0; k < 3; ++k)
    if (a[k] == 0) ++z;
  if (z == 3) {
    if (std::fabs(t) < tol) {
      for (int k = 0; k < 3; ++k) s.ip[k] = k + 1;
    } else {
      Set_Math3D_Error("Inconsistent solution (1 x 3)");
    }
  } else if (z == 2) {
    for (int k = 0; k < 3; ++k) {
      if (a[k] == 0) {
        s.ip[k] = k + 1;
      } else {
        s.x[k] = t / static_cast<float>(a[k]);
        s.ts[k] = 0.0f;
      }
    }
  } else if (z == 1) {
    int cols[2], m = 0;
    for (int k = 0; k < 3; ++k) {
      if (a[k] == 0) s.ip[k] = k + 1;
      else cols[m++] = k;
    }
    const int b[2] = {a[cols[0]], a[cols[1]]};
    Sol r;
    S1x2(b, t, r);
    Map_Back(r, cols, 2, s);
  } else {
    Set_Math3D_Error("Inconsistent case ax+by+cz=t (1x3)");
  }
}

void S2x2(const int a[2][2], const float t[2], Sol& s) {
  Start(s);
  const float tol = Math3D_Tolerance;
  const int det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  if (det != 0) {
    const float d = static_cast<float>(det);
    s.x[0] = (static_cast<float>(a[1][1]) * t[0] - static_cast<float>(a[0][1]) * t[1]) / d;
    s.x[1] = (static_cast<float>(a[0][0]) * t[1] - static_cast<float>(a[1][0]) * t[0]) / d;
    s.ts[0] = s.ts[1] = 0.0f;
    return;
  }
  const bool z1 = a[0][0] == 0 && a[0][1] == 0;
  const bool z2 = a[1][0] == 0 && a[1][1] == 0;
  if (z1 && z2) {
    if (std::fabs(t[0]) <= tol && std::fabs(t[1]) <= tol) {
      s.ip[0] = 1;
      s.ip[1] = 2;
    } else {
      Set_Math3D_Error("Inconsistent solution (2x2)");
    }
    return;
  }
  if (z1 || z2) {
    const int r = z1 ? 1 : 0;
    S1x2(a[r], t[r], s);
    return;
  }
  const bool c1 = a[0][0] == 0 && a[1][0] == 0;
  const bool c2 = a[0][1] == 0 && a[1][1] == 0;
  if (c1 != c2) {
    const int k = c1 ? 1 : 0, f = c1 ? 0 : 1;
    s.x[k] = a[0][k] != 0 ? t[0] / static_cast<float>(a[0][k]) : t[1] / static_cast<float>(a[1][k]);
    s.ts[k] = 0.0f;
    s.ip[f] = f + 1;
    return;
  }
  S1x2(a[0], t[0], s);
}

void S2x3(const int a[2][3], const float t[2], Sol& s) {
  Start(s);
  const float tol = Math3D_Tolerance;
  bool zc[3];
  int z = 0;
  for (int k = 0; k < 3; ++k) {
    zc[k] = a[0][k] == 0 && a[1][k] == 0;
    if (zc[k]) ++z;
  }
  if (z == 3) {
    if (std::fabs(t[0]) <= tol && std::fabs(t[1]) <= tol) {
      for (int k = 0; k < 3; ++k) s.ip[k] = k + 1;
    } else {
      Set_Math3D_Error("Inconsistent solution in (2x3)");
    }
    return;
  }
  if (z == 2) {
    for (int k = 0; k < 3; ++k) {
      if (zc[k]) {
        s.ip[k] = k + 1;
      } else {
        s.x[k] = a[0][k] != 0 ? t[0] / static_cast<float>(a[0][k]) : t[1] / static_cast<float>(a[1][k]);
        s.ts[k] = 0.0f;
      }
    }
    return;
  }
  if (z == 1) {
    int cols[2], m = 0;
    for (int k = 0; k < 3; ++k) {
      if (zc[k]) s.ip[k] = k + 1;
      else cols[m++] = k;
    }
    const int b[2][2] = {{a[0][cols[0]], a[0][cols[1]]}, {a[1][cols[0]], a[1][cols[1]]}};
    Sol r;
    S2x2(b, t, r);
    Map_Back(r, cols, 2, s);
    return;
  }
  // No zero column.
  int nz[2] = {0, 0};
  for (int e = 0; e < 2; ++e)
    for (int k = 0; k < 3; ++k)
      if (a[e][k] == 0) ++nz[e];
  if (nz[0] == 3 || nz[1] == 3) {
    const int e = nz[0] == 3 ? 1 : 0;
    S1x3(a[e], t[e], s);
    return;
  }
  const int pe = nz[1] > nz[0] ? 1 : 0, qe = 1 - pe;
  const int* p = a[pe];
  const int* q = a[qe];
  const float rp = t[pe], rq = t[qe];
  if (nz[pe] == 0) {
    S1x3(p, rp, s);   // ends with "Inconsistent case ax+by+cz=t (1x3)"
    return;
  }
  if (nz[pe] == 2) {
    int k = 0;
    while (p[k] == 0) ++k;
    s.x[k] = rp / static_cast<float>(p[k]);
    s.ts[k] = 0.0f;
    int cols[2], m = 0;
    for (int c = 0; c < 3; ++c)
      if (c != k) cols[m++] = c;
    const int b[2] = {q[cols[0]], q[cols[1]]};
    Sol r;
    S1x2(b, rq - static_cast<float>(q[k]) * s.x[k], r);
    Map_Back(r, cols, 2, s);
    return;
  }
  // P has one zero, in column i (0-based).
  int i = 0;
  while (p[i] != 0) ++i;
  if (nz[qe] == 0) {
    const int e = (i == 2) ? 1 : 2;   // highest non-zero column of P
    const int u = (i == 2) ? 2 : 1;   // the remaining variable other than x1
    const int cu = q[u] - (q[e] * p[u]) / p[e];
    const float rr = rq - static_cast<float>(q[e]) * rp / static_cast<float>(p[e]);
    if (cu != 0) {
      const float d1 = static_cast<float>(q[0]) - static_cast<float>(q[e] * p[0]) / static_cast<float>(p[e]);
      const float du = static_cast<float>(q[u]) - static_cast<float>(q[e] * p[u]) / static_cast<float>(p[e]);
      s.ip[0] = s.ip[1] = s.ip[2] = 1;
      s.x[0] = 0.0f;
      s.ts[0] = 1.0f;
      s.x[u] = rr / du;
      s.ts[u] = -d1 / du;
      const float pue = Q(p[u], p[e]), p1e = Q(p[0], p[e]);
      s.x[e] = rp / static_cast<float>(p[e]) - pue * s.x[u];
      s.ts[e] = -p1e - pue * s.ts[u];
    } else {
      // Only possible with the zero of P in column 1: x1 is fixed and x2 free.
      s.x[0] = rr / static_cast<float>(q[0]);
      s.ts[0] = 0.0f;
      s.ip[0] = 0;
      s.x[1] = 0.0f;
      s.ts[1] = 1.0f;
      s.ip[1] = 2;
      s.x[2] = rp / static_cast<float>(p[2]);
      s.ts[2] = -Q(p[1], p[2]);
      s.ip[2] = 2;
    }
    return;
  }
  // Q has one zero, in column j (different from i); k non-zero in both.
  int j = 0;
  while (q[j] != 0) ++j;
  const int k = 3 - i - j;
  const int ca = p[j] / p[k];        // coefficient of x_a, a = j
  const int cb = -(q[i] / q[k]);     // coefficient of x_b, b = i
  const float rr = rp / static_cast<float>(p[k]) - rq / static_cast<float>(q[k]);
  const int a_col = j, b_col = i;
  const int lo = std::min(a_col, b_col), hi = std::max(a_col, b_col);
  const int coef_lo = lo == a_col ? ca : cb, coef_hi = lo == a_col ? cb : ca;
  if (ca != 0 && cb != 0) {
    s.ip[0] = s.ip[1] = s.ip[2] = 1;
    s.x[0] = 0.0f;
    s.ts[0] = 1.0f;
    if (k == 0) {
      s.x[a_col] = rp / static_cast<float>(p[a_col]);
      s.ts[a_col] = -Q(p[0], p[a_col]);
      s.x[b_col] = rq / static_cast<float>(q[b_col]);
      s.ts[b_col] = -Q(q[0], q[b_col]);
    } else {
      // x1 is one of the two reduced variables; w is the other one.
      const int w = a_col == 0 ? b_col : a_col;
      const float c1 = static_cast<float>(a_col == 0 ? ca : cb);
      const float cw = static_cast<float>(a_col == 0 ? cb : ca);
      s.x[w] = rr / cw;
      s.ts[w] = -c1 / cw;
      const int* m = a_col == 0 ? p : q;
      const float r = a_col == 0 ? rp : rq;
      s.x[k] = r / static_cast<float>(m[k]);
      s.ts[k] = -Q(m[0], m[k]);
    }
    return;
  }
  const int b2[2] = {coef_lo, coef_hi};
  Sol r;
  S1x2(b2, rr, r);
  const int cols[2] = {lo, hi};
  Map_Back(r, cols, 2, s);
  if (Math3D_Error) return;
  if (s.ip[a_col] == 0) {
    s.x[k] = (rp - static_cast<float>(p[a_col]) * s.x[a_col]) / static_cast<float>(p[k]);
    s.ts[k] = 0.0f;
    s.ip[k] = 0;
  } else if (s.ip[b_col] == 0) {
    s.x[k] = (rq - static_cast<float>(q[b_col]) * s.x[b_col]) / static_cast<float>(q[k]);
    s.ts[k] = 0.0f;
    s.ip[k] = 0;
  } else {
    // Both reduced coefficients zero: x_k follows from P with x_a free.
    s.x[k] = rp / static_cast<float>(p[k]);
    s.ts[k] = -Q(p[a_col], p[k]);
    s.ip[k] = a_col + 1;
  }
}

void S3x3(const int a[3][3], const float t[3], Sol& s) {
  Start(s);
  const float tol = Math3D_Tolerance;
  Mat3i ai;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ai[i][j] = a[i][j];
  const int det = Determinant3_I(ai);
  if (det != 0) {
    for (int k = 0; k < 3; ++k) {
      Mat3f m;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = j == k ? t[i] : static_cast<float>(a[i][j]);
      s.x[k] = Determinant3_sp(m) / static_cast<float>(det);
      s.ts[k] = 0.0f;
    }
    return;
  }
  bool ze[3];
  int z = 0;
  for (int i = 0; i < 3; ++i) {
    ze[i] = a[i][0] == 0 && a[i][1] == 0 && a[i][2] == 0;
    if (ze[i]) ++z;
  }
  if (z == 3) {
    if (std::fabs(t[0]) < tol && std::fabs(t[1]) < tol && std::fabs(t[2]) < tol) {
      for (int k = 0; k < 3; ++k) s.ip[k] = k + 1;
    } else {
      Set_Math3D_Error("Inconsistent system (3 x 3)");
    }
    return;
  }
  if (z == 2) {
    int i = 0;
    while (ze[i]) ++i;
    S1x3(a[i], t[i], s);
    return;
  }
  if (z == 1) {
    int rows[2], m = 0;
    for (int i = 0; i < 3; ++i)
      if (!ze[i]) rows[m++] = i;
    const int b[2][3] = {{a[rows[0]][0], a[rows[0]][1], a[rows[0]][2]},
                         {a[rows[1]][0], a[rows[1]][1], a[rows[1]][2]}};
    const float tb[2] = {t[rows[0]], t[rows[1]]};
    S2x3(b, tb, s);
    return;
  }
  // Merge integer multiples.
  int e[3][3];
  float te[3];
  for (int i = 0; i < 3; ++i) {
    te[i] = t[i];
    for (int j = 0; j < 3; ++j) e[i][j] = a[i][j];
  }
  auto multiple = [&](int r1, int r2, int k) {   // equation r1 == k * equation r2
    for (int c = 0; c < 3; ++c)
      if (e[r1][c] != k * e[r2][c]) return false;
    return true;
  };
  auto copy = [&](int to, int from) {
    for (int c = 0; c < 3; ++c) e[to][c] = e[from][c];
    te[to] = te[from];
  };
  static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& pr : pairs) {
    const int r1 = pr[0], r2 = pr[1];
    for (int c = 0; c < 3; ++c) {
      const int x = e[r1][c], y = e[r2][c];
      if (std::abs(x) > std::abs(y) && y != 0) {
        const int k = x / y;
        if (k != 0 && multiple(r1, r2, k)) { copy(r1, r2); break; }
      } else if (std::abs(x) <= std::abs(y) && x != 0) {
        const int k = y / x;
        if (k != 0 && multiple(r2, r1, k)) { copy(r2, r1); break; }
      }
    }
  }
  auto same = [&](int r1, int r2) {
    return e[r1][0] == e[r2][0] && e[r1][1] == e[r2][1] && e[r1][2] == e[r2][2];
  };
  if (same(0, 1) && same(1, 2)) {
    S1x3(e[0], te[0], s);
  } else if (same(0, 1)) {
    const int b[2][3] = {{e[1][0], e[1][1], e[1][2]}, {e[2][0], e[2][1], e[2][2]}};
    const float tb[2] = {te[1], te[2]};
    S2x3(b, tb, s);
  } else {
    const int b[2][3] = {{e[0][0], e[0][1], e[0][2]}, {e[1][0], e[1][1], e[1][2]}};
    const float tb[2] = {te[0], te[1]};
    S2x3(b, tb, s);
  }
}

// Rank of the m x n matrix (m, n <= 3, n <= 4 with an augmented column) by elimination with
// partial pivoting in double precision.
int Rank(double a[3][4], int m, int n) {
  double scale = 0.0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) scale = std::max(scale, std::fabs(a[i][j]));
  const double eps = 1.0E-6 * (scale > 0.0 ? scale : 1.0);
  int rank = 0;
  for (int c = 0; c < n && rank < m; ++c) {
    int piv = rank;
    for (int i = rank + 1; i < m; ++i)
      if (std::fabs(a[i][c]) > std::fabs(a[piv][c])) piv = i;
    if (std::fabs(a[piv][c]) <= eps) continue;
    for (int j = 0; j < n; ++j) std::swap(a[piv][j], a[rank][j]);
    for (int i = rank + 1; i < m; ++i) {
      const double f = a[i][c] / a[rank][c];
      for (int j = c; j < n; ++j) a[i][j] -= f * a[rank][j];
    }
    ++rank;
  }
  return rank;
}

// Does the general solution satisfy every equation of the system (m equations in n
// variables), for every value of its free variables?
bool Satisfies(const int* a, const float* t, int m, int n, const Sol& s) {
  for (int i = 0; i < m; ++i) {
    double res = -static_cast<double>(t[i]), size = std::fabs(static_cast<double>(t[i]));
    for (int j = 0; j < n; ++j) {
      const double v = static_cast<double>(a[i * n + j]) * s.x[j];
      res += v;
      size += std::fabs(v);
    }
    if (!(std::fabs(res) <= 1.0E-4 * (1.0 + size))) return false;
    for (int p = 1; p <= n; ++p) {
      double c = 0.0, cs = 0.0;
      for (int j = 0; j < n; ++j) {
        if (s.ip[j] != p) continue;
        const double v = static_cast<double>(a[i * n + j]) * s.ts[j];
        c += v;
        cs += std::fabs(v);
      }
      if (!(std::fabs(c) <= 1.0E-4 * (1.0 + cs))) return false;
    }
  }
  return true;
}

// The general solution of a consistent system by reduction to row echelon form in double
// precision. False when it cannot be written with one free variable per unknown (a
// variable that depends on two free ones).
bool Exact_Solution(const int* a, const float* t, int m, int n, Sol& s) {
  double r[3][4];
  double scale = 0.0;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      r[i][j] = a[i * n + j];
      scale = std::max(scale, std::fabs(r[i][j]));
    }
    r[i][n] = t[i];
  }
  const double eps = 1.0E-9 * (scale > 0.0 ? scale : 1.0);
  int pivot_col[3] = {-1, -1, -1};
  int row = 0;
  for (int c = 0; c < n && row < m; ++c) {
    int piv = row;
    for (int i = row + 1; i < m; ++i)
      if (std::fabs(r[i][c]) > std::fabs(r[piv][c])) piv = i;
    if (std::fabs(r[piv][c]) <= eps) continue;
    for (int j = 0; j <= n; ++j) std::swap(r[piv][j], r[row][j]);
    const double d = r[row][c];
    for (int j = 0; j <= n; ++j) r[row][j] /= d;
    for (int i = 0; i < m; ++i) {
      if (i == row) continue;
      const double f = r[i][c];
      if (f == 0.0) continue;
      for (int j = 0; j <= n; ++j) r[i][j] -= f * r[row][j];
    }
    pivot_col[row] = c;
    ++row;
  }
  bool is_pivot[3] = {false, false, false};
  for (int q = 0; q < row; ++q) is_pivot[pivot_col[q]] = true;
  for (int k = 0; k < 3; ++k) {
    s.x[k] = 0.0f;
    s.ts[k] = 1.0f;
    s.ip[k] = 0;
  }
  for (int j = 0; j < n; ++j)
    if (!is_pivot[j]) s.ip[j] = j + 1;   // a free variable
  for (int q = 0; q < row; ++q) {
    const int c = pivot_col[q];
    int dep = -1;
    for (int j = 0; j < n; ++j) {
      if (is_pivot[j] || std::fabs(r[q][j]) <= eps) continue;
      if (dep >= 0) return false;
      dep = j;
    }
    s.x[c] = static_cast<float>(r[q][n]);
    if (dep < 0) {
      s.ts[c] = 0.0f;
      s.ip[c] = 0;
    } else {
      s.ts[c] = static_cast<float>(-r[q][dep]);
      s.ip[c] = dep + 1;
    }
  }
  return true;
}

// Checks the general solution against every equation of the system given. A system with
// no solution is reported. A consistent system that the reductions solved wrongly, or
// refused (a truncated reduced equation, a form they do not handle), is solved again by
// elimination; it is reported only when its solution cannot be written in this form (a
// variable that depends on two free ones).
void Verify(const int* a, const float* t, int m, int n, Sol& s, const char* inconsistent, const char* inexact) {
  const bool refused = Math3D_Error;
  if (!refused && Satisfies(a, t, m, n, s)) return;
  double aug[3][4], coef[3][4];
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) aug[i][j] = coef[i][j] = a[i * n + j];
    aug[i][n] = t[i];
    coef[i][n] = 0.0;
  }
  if (Rank(coef, m, n) != Rank(aug, m, n + 1)) {
    if (!refused) Set_Math3D_Error(inconsistent);
    return;
  }
  Sol e;
  if (Exact_Solution(a, t, m, n, e) && Satisfies(a, t, m, n, e)) {
    s = e;
    Reset_Math3D_Error();
    return;
  }
  if (!refused) Set_Math3D_Error(inexact);
}

}  // namespace

void Solve_Int_System_1x2(const Int_Row2& a, float t, Real2& x, Real2& ts, Index2& ip) {
  Sol s;
  S1x2(a.data(), t, s);
  Verify(a.data(), &t, 1, 2, s, "Inconsistent solution (1x2)", "Inexact solution of the system (1x2)");
  for (int k = 0; k < 2; ++k) {
    x[k] = s.x[k];
    ts[k] = s.ts[k];
    ip[k] = s.ip[k];
  }
}

void Solve_Int_System_1x3(const Int_Row3& a, float t, Vec3f& x, Vec3f& ts, Vec3i& ip) {
  Sol s;
  S1x3(a.data(), t, s);
  Verify(a.data(), &t, 1, 3, s, "Inconsistent solution (1 x 3)", "Inexact solution of the system (1 x 3)");
  for (int k = 0; k < 3; ++k) {
    x[k] = s.x[k];
    ts[k] = s.ts[k];
    ip[k] = s.ip[k];
  }
}

void Solve_Int_System_2x2(const Int_Mat2x2& a, const Real2& t, Real2& x, Real2& ts, Index2& ip) {
  const int b[2][2] = {{a[0][0], a[0][1]}, {a[1][0], a[1][1]}};
  Sol s;
  S2x2(b, t.data(), s);
  Verify(&b[0][0], t.data(), 2, 2, s, "Inconsistent solution (2x2)", "Inexact solution of the system (2x2)");
  for (int k = 0; k < 2; ++k) {
    x[k] = s.x[k];
    ts[k] = s.ts[k];
    ip[k] = s.ip[k];
  }
}

void Solve_Int_System_2x3(const Int_Mat2x3& a, const Real2& t, Vec3f& x, Vec3f& ts, Vec3i& ip) {
  int b[2][3];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = a[i][j];
  Sol s;
  S2x3(b, t.data(), s);
  Verify(&b[0][0], t.data(), 2, 3, s, "Inconsistent solution in (2x3)", "Inexact solution of the system (2x3)");
  for (int k = 0; k < 3; ++k) {
    x[k] = s.x[k];
    ts[k] = s.ts[k];
    ip[k] = s.ip[k];
  }
}

void Solve_Int_System_3x3(const Mat3i& a, const Vec3f& t, Vec3f& x, Vec3f& ts, Vec3i& ip) {
  int b[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = a[i][j];
  Sol s;
  S3x3(b, t.data(), s);
  Verify(&b[0][0], t.data(), 3, 3, s, "Inconsistent system (3 x 3)", "Inexact solution of the system (3 x 3)");
  for (int k = 0; k < 3; ++k) {
    x[k] = s.x[k];
    ts[k] = s.ts[k];
    ip[k] = s.ip[k];
  }
}

}  // namespace gemlat
