#include "refine/rules/bounds.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>

#include "platform/fortio/fortio.h"

namespace rivano {

namespace {

constexpr int Passes_Within_Bounds = 8;
// The rounds of a pass that gather the edges a step kept within the edges known still crosses.
constexpr int Edge_Rounds = 8;

using Matrix = std::vector<std::vector<double>>;

}  // namespace

bool Solve_Definite(const std::vector<std::vector<double>>& m, std::vector<std::vector<double>>& rhs, bool ridged) {
  const std::size_t n = m.size();
  double trace = 0.0;
  for (std::size_t i = 0; i < n; ++i) trace += std::abs(m[i][i]);
  if (!(trace > 0.0)) return n == 0;
  Matrix l;
  bool ok = false;
  for (double ridge = 0.0; !ok && ridge <= (ridged ? 1.0e-6 * trace : 0.0); ridge = ridge == 0.0 ? 1.0e-14 * trace : ridge * 100.0) {
    l = m;
    ok = true;
    for (std::size_t j = 0; j < n && ok; ++j) {
      double d = l[j][j] + ridge;
      for (std::size_t k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
      if (!(d > 0.0)) {
        ok = false;
        break;
      }
      l[j][j] = std::sqrt(d);
      for (std::size_t i = j + 1; i < n; ++i) {
        double v = l[i][j];
        for (std::size_t k = 0; k < j; ++k) v -= l[i][k] * l[j][k];
        l[i][j] = v / l[j][j];
      }
    }
  }
  if (!ok) return false;
  for (std::vector<double>& b : rhs) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = 0; k < i; ++k) b[i] -= l[i][k] * b[k];
      b[i] /= l[i][i];
    }
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t k = i + 1; k < n; ++k) b[i] -= l[k][i] * b[k];
      b[i] /= l[i][i];
    }
  }
  return true;
}

namespace {

using rivano::Solve_Definite;

// The same for one right-hand side.
bool Solve_Definite(const Matrix& m, std::vector<double>& b) {
  std::vector<std::vector<double>> rhs{std::move(b)};
  const bool ok = Solve_Definite(m, rhs);
  b = std::move(rhs[0]);
  return ok;
}

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// Adds to `to` the part of v orthogonal to every vector of the orthonormal sets given, made of
// unit length, where that part is longer than `least` (v is a combination of them otherwise).
void Add_Orthonormal(std::vector<double> v, std::initializer_list<const std::vector<std::vector<double>>*> sets, double least,
                     std::vector<std::vector<double>>& to) {
  for (const auto* set : sets)
    for (const auto& q : *set) {
      const double c = Dot(v, q);
      for (std::size_t i = 0; i < v.size(); ++i) v[i] -= c * q[i];
    }
  const double n = std::sqrt(Dot(v, v));
  if (!(n > least)) return;
  for (double& x : v) x /= n;
  to.push_back(std::move(v));
}

// The eigenvalues and eigenvectors (columns of v) of a small symmetric matrix, by Jacobi
// rotations.
void Symmetric_Eigen(Matrix s, std::vector<double>& values, Matrix& v) {
  const std::size_t n = s.size();
  v.assign(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) v[i][i] = 1.0;
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0.0, all = 0.0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        all += s[i][j] * s[i][j];
        if (i != j) off += s[i][j] * s[i][j];
      }
    if (!(off > 1.0e-30 * all)) break;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) {
        if (s[p][q] == 0.0) continue;
        const double theta = 0.5 * (s[q][q] - s[p][p]) / s[p][q];
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
        for (std::size_t k = 0; k < n; ++k) {
          const double kp = s[k][p], kq = s[k][q];
          s[k][p] = c * kp - sn * kq;
          s[k][q] = sn * kp + c * kq;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double pk = s[p][k], qk = s[q][k];
          s[p][k] = c * pk - sn * qk;
          s[q][k] = sn * pk + c * qk;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double kp = v[k][p], kq = v[k][q];
          v[k][p] = c * kp - sn * kq;
          v[k][q] = sn * kp + c * kq;
        }
      }
  }
  values.resize(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = s[i][i];
}

// The part of the largest curvature below which a direction of the widths' terms counts as one
// the equations do not see: none within the rounding of the elimination. A combination the data
// fix weakly (U, V and W where few reflections are free) still moves as the equations ask; held
// still, a profile matching of silicon from a cell 0.6 % long stopped at Chi2 23.7.
constexpr double Hidden_Curvature = 1.0e-12;

// Keeps the step of a cycle within the edges of the widths: of the steps that take no square
// beyond where its edge holds it (a free square not below its hold, a clamped one not above its
// cap), the one the equations (unsolved, with the parameters of `hold` held) find least, and
// puts it in ne.VX (ne keeps the inverse matrix of their free solution). Only the terms of the
// widths (the parameters the edges name, but those held) enter the inequalities: the others
// are eliminated from the equations (in double precision), which leaves a quadratic of the terms
// alone, minimised under one inequality per edge by a primal active set from the base values
// (which every edge allows); every other parameter then takes the solution of the equations with
// the terms at that step. An edge binds only where the least squares need it to: the terms stay
// free to move the other reflections, and the edges they leave alone have no say. A direction of
// the terms along which the quadratic has no curvature the equations can tell (the widths'
// terms where too few reflections are free to fix them all) does not move: the free solution
// would take it anywhere. Returns the number of edges that bind, -1 where the equations of the
// other parameters are not definite (ne.VX is then left as it was): where they hold a direction
// the data do not fix at all (a scale and the occupancies that multiply it), no ridge chooses
// where it goes, and the cycle takes the free step, which the step control judges as any other.
int Keep_Within_Edges(Normal_Equations& ne, const Normal_Equations& unsolved, const std::vector<char>& hold,
                      const std::vector<Width_Edge>& edges, std::vector<Width_Edge>& bound) {
  bound.clear();
  const int npar = unsolved.npar;
  std::vector<int> terms, others;
  for (const Width_Edge& e : edges)
    for (const auto& [k, f] : e.Terms)
      if (k >= 1 && k <= npar && !hold[static_cast<std::size_t>(k - 1)] && f != 0.0f &&
          std::find(terms.begin(), terms.end(), k) == terms.end())
        terms.push_back(k);
  const std::size_t m = terms.size();
  if (m == 0) return 0;
  for (int k = 1; k <= npar; ++k)
    if (!hold[static_cast<std::size_t>(k - 1)] && std::find(terms.begin(), terms.end(), k) == terms.end()) others.push_back(k);
  const std::size_t n = others.size();
  auto at = [&unsolved](int i, int j) {
    return 0.5 * (static_cast<double>(unsolved.A(i, j)) + static_cast<double>(unsolved.A(j, i)));
  };
  // x = A_oo^-1 [b_o | A_oT]: the others' solution with the terms at their base values, and how
  // it moves with each term.
  Matrix aoo(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) aoo[i][j] = at(others[i], others[j]);
  std::vector<std::vector<double>> x(m + 1, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) x[0][i] = unsolved.VX[static_cast<std::size_t>(others[i] - 1)];
  for (std::size_t t = 0; t < m; ++t)
    for (std::size_t i = 0; i < n; ++i) x[t + 1][i] = at(others[i], terms[t]);
  if (n > 0 && !Solve_Definite(aoo, x, false)) return -1;
  // The quadratic of the terms: s d = c at its least, s = A_TT - A_To x_T, c = b_T - A_To x_b.
  Matrix s(m, std::vector<double>(m, 0.0));
  std::vector<double> c(m, 0.0);
  for (std::size_t i = 0; i < m; ++i) {
    c[i] = unsolved.VX[static_cast<std::size_t>(terms[i] - 1)];
    for (std::size_t k = 0; k < n; ++k) c[i] -= at(terms[i], others[k]) * x[0][k];
    for (std::size_t j = 0; j < m; ++j) {
      s[i][j] = at(terms[i], terms[j]);
      for (std::size_t k = 0; k < n; ++k) s[i][j] -= at(terms[i], others[k]) * x[j + 1][k];
    }
  }
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < i; ++j) s[i][j] = s[j][i] = 0.5 * (s[i][j] + s[j][i]);
  // Its hidden directions are given the largest curvature and no pull: they stay.
  std::vector<double> curvature;
  Matrix v;
  Symmetric_Eigen(s, curvature, v);
  const double largest = *std::max_element(curvature.begin(), curvature.end());
  if (!(largest > 0.0)) return -1;
  Matrix inverse(m, std::vector<double>(m, 0.0));
  std::vector<double> free_t(m, 0.0);
  for (std::size_t e = 0; e < m; ++e) {
    const bool hidden = !(curvature[e] > Hidden_Curvature * largest);
    const double ce = hidden ? largest : curvature[e];
    double pull = 0.0;
    for (std::size_t i = 0; i < m; ++i) pull += v[i][e] * c[i];
    for (std::size_t i = 0; i < m; ++i) {
      if (!hidden) free_t[i] += v[i][e] * pull / ce;
      for (std::size_t j = 0; j < m; ++j) inverse[i][j] += v[i][e] * ce * v[j][e];
    }
  }
  // The inequalities a.d >= b, each row scaled to unit length.
  std::vector<std::vector<double>> a;
  std::vector<double> b;
  // The edge of each row.
  std::vector<const Width_Edge*> of_row;
  for (const Width_Edge& e : edges) {
    std::vector<double> row(m, 0.0);
    for (const auto& [k, f] : e.Terms)
      for (std::size_t i = 0; i < m; ++i)
        if (terms[i] == k) row[i] += e.Upper ? -static_cast<double>(f) : static_cast<double>(f);
    const double norm = std::sqrt(Dot(row, row));
    if (!(norm > 0.0)) continue;
    for (double& v : row) v /= norm;
    a.push_back(std::move(row));
    of_row.push_back(&e);
    b.push_back(std::min(0.0, (e.Upper ? -static_cast<double>(e.Target) : static_cast<double>(e.Target)) / norm));
  }
  // The metric of the quadratic (named inverse: the free step is d* = inverse^-1 c).
  auto metric = [&inverse, m](const std::vector<double>& v) {
    std::vector<double> out(m, 0.0);
    for (std::size_t i = 0; i < m; ++i) out[i] = Dot(inverse[i], v);
    return out;
  };
  std::vector<double> d(m, 0.0);
  std::vector<std::size_t> working;
  const double size = std::sqrt(Dot(free_t, free_t)) + 1.0e-300;
  const int limit = 20 + 4 * static_cast<int>(m + a.size());
  for (int it = 0; it < limit; ++it) {
    std::vector<double> diff(m);
    for (std::size_t i = 0; i < m; ++i) diff[i] = d[i] - free_t[i];
    const std::vector<double> g = metric(diff);
    // An orthonormal basis of the rows of the working set, and of the directions along them.
    std::vector<std::vector<double>> basis, along;
    for (std::size_t w : working) Add_Orthonormal(a[w], {&basis}, 1.0e-9, basis);
    for (std::size_t e = 0; e < m && basis.size() + along.size() < m; ++e) {
      std::vector<double> v(m, 0.0);
      v[e] = 1.0;
      Add_Orthonormal(std::move(v), {&basis, &along}, 1.0e-6, along);
    }
    // The step of the quadratic along the working set's edges: p = Z y, (Z' M Z) y = -Z' g.
    std::vector<double> p(m, 0.0);
    if (!along.empty()) {
      const std::size_t r = along.size();
      std::vector<std::vector<double>> mz;
      for (const auto& z : along) mz.push_back(metric(z));
      Matrix reduced(r, std::vector<double>(r, 0.0));
      std::vector<double> y(r);
      for (std::size_t i = 0; i < r; ++i) {
        y[i] = -Dot(along[i], g);
        for (std::size_t j = 0; j < r; ++j) reduced[i][j] = Dot(along[i], mz[j]);
      }
      if (Solve_Definite(reduced, y))
        for (std::size_t i = 0; i < r; ++i)
          for (std::size_t k = 0; k < m; ++k) p[k] += y[i] * along[i][k];
    }
    const double pn = std::sqrt(Dot(p, p));
    if (pn <= 1.0e-12 * size) {
      // At the least of the working set's edges: an edge whose multiplier is negative pulls the
      // step back inside, and is let go (the most negative first); none: the step is found.
      if (working.empty()) break;
      const std::size_t n = working.size();
      Matrix gram(n, std::vector<double>(n, 0.0));
      std::vector<double> lambda(n);
      for (std::size_t i = 0; i < n; ++i) {
        lambda[i] = Dot(a[working[i]], g);
        for (std::size_t j = 0; j < n; ++j) gram[i][j] = Dot(a[working[i]], a[working[j]]);
      }
      if (!Solve_Definite(gram, lambda)) break;
      std::size_t worst = n;
      double lowest = -1.0e-12 * std::sqrt(Dot(g, g));
      for (std::size_t i = 0; i < n; ++i)
        if (lambda[i] < lowest) {
          lowest = lambda[i];
          worst = i;
        }
      if (worst == n) break;
      working.erase(working.begin() + static_cast<std::ptrdiff_t>(worst));
      continue;
    }
    // As far along p as the edges not in the working set allow.
    double step = 1.0;
    std::size_t blocking = a.size();
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (std::find(working.begin(), working.end(), k) != working.end()) continue;
      const double ap = Dot(a[k], p);
      if (!(ap < -1.0e-12 * pn)) continue;
      const double t = std::max(0.0, Dot(a[k], d) - b[k]) / -ap;
      if (t < step) {
        step = t;
        blocking = k;
      }
    }
    for (std::size_t i = 0; i < m; ++i) d[i] += step * p[i];
    if (blocking < a.size()) working.push_back(blocking);
  }
  // The whole step: the terms at d, the others as the equations ask with them there.
  for (int k = 1; k <= npar; ++k) ne.VX[static_cast<std::size_t>(k - 1)] = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    double vo = x[0][i];
    for (std::size_t t = 0; t < m; ++t) vo -= x[t + 1][i] * d[t];
    ne.VX[static_cast<std::size_t>(others[i] - 1)] = static_cast<float>(vo);
  }
  for (std::size_t i = 0; i < m; ++i) ne.VX[static_cast<std::size_t>(terms[i] - 1)] = static_cast<float>(d[i]);
  for (std::size_t w : working) bound.push_back(*of_row[w]);
  return static_cast<int>(working.size());
}

}  // namespace

bool Hold_Parameters(Normal_Equations& ne, const std::vector<char>& hold) {
  bool any = false;
  for (int k = 1; k <= ne.npar && static_cast<std::size_t>(k) <= hold.size(); ++k) {
    if (!hold[static_cast<std::size_t>(k - 1)]) continue;
    any = true;
    for (int j = 1; j <= ne.npar; ++j)
      if (j != k) ne.A(k, j) = ne.A(j, k) = 0.0f;
    ne.VX[static_cast<std::size_t>(k - 1)] = 0.0f;
  }
  return any;
}

std::vector<Value_At_Bound> Hold_Empty_At_Bounds(Normal_Equations& ne, const std::vector<Value_At_Bound>& bounds,
                                                 std::vector<char>& hold) {
  std::vector<Value_At_Bound> held;
  hold.resize(static_cast<std::size_t>(std::max(ne.npar, 0)), 0);
  for (const Value_At_Bound& b : bounds) {
    const int k = b.Parameter;
    if (k < 1 || k > ne.npar || !(ne.A(k, k) < 1.0e-30f)) continue;
    // One the step control holds already keeps its place among those it holds.
    const bool was = hold[static_cast<std::size_t>(k - 1)] != 0;
    hold[static_cast<std::size_t>(k - 1)] = 1;
    for (int j = 1; j <= ne.npar; ++j) ne.A(k, j) = ne.A(j, k) = 0.0f;
    ne.A(k, k) = 1.0f;
    ne.VX[static_cast<std::size_t>(k - 1)] = 0.0f;
    if (!was) held.push_back(b);
  }
  return held;
}

bool Solve_Within_Bounds(Normal_Equations& ne, const Normal_Equations& unsolved, std::vector<char> hold,
                         const std::vector<Value_At_Bound>& bounds,
                         const std::function<std::vector<Width_Edge>(const Normal_Equations&)>& edges_crossed,
                         std::vector<Value_At_Bound>& held, int& edges_held, float& cond,
                         std::vector<float>* free_step, std::vector<Width_Edge>* edges_bound) {
  held.clear();
  edges_held = 0;
  std::vector<Width_Edge> bound;
  if (edges_bound) edges_bound->clear();
  auto keep = [&](const std::vector<Width_Edge>& edges) {
    edges_held = std::max(0, Keep_Within_Edges(ne, unsolved, hold, edges, bound));
    if (edges_bound) *edges_bound = bound;
  };
  hold.resize(static_cast<std::size_t>(std::max(unsolved.npar, 0)), 0);
  std::vector<Width_Edge> edges;
  std::set<long> known;
  if (free_step) *free_step = ne.VX;
  // Each pass keeps the free step of the equations within the edges gathered (gathering those
  // that the step kept so still crosses), then holds the parameters whose step crosses their
  // bound and solves the equations again without them; a few passes hold what the step
  // crosses, and the step control judges the rest.
  for (int pass = 0; pass < Passes_Within_Bounds; ++pass) {
    if (!edges.empty()) keep(edges);
    for (int round = 0; edges_crossed && round < Edge_Rounds; ++round) {
      bool added = false;
      for (Width_Edge& e : edges_crossed(ne)) {
        // A square may meet its cap in one round and its floor in another: each is a bound.
        if (!known.insert(2 * e.Key + (e.Upper ? 1 : 0)).second) continue;
        edges.push_back(std::move(e));
        added = true;
      }
      if (!added) break;
      keep(edges);
    }
    bool more = false;
    for (const Value_At_Bound& b : bounds) {
      const int k = b.Parameter;
      if (k < 1 || k > ne.npar || hold[static_cast<std::size_t>(k - 1)]) continue;
      const float step = ne.VX[static_cast<std::size_t>(k - 1)];
      if (b.Crossing == 0 ? step == 0.0f : !(static_cast<float>(b.Crossing) * step > 0.0f)) continue;
      hold[static_cast<std::size_t>(k - 1)] = 1;
      held.push_back(b);
      more = true;
    }
    if (!more) break;
    ne = unsolved;
    Hold_Parameters(ne, hold);
    if (!Solve_Normal_Equations(ne, cond)) return false;
    if (free_step) *free_step = ne.VX;
    if (pass + 1 == Passes_Within_Bounds && !edges.empty()) keep(edges);
  }
  return true;
}

void Say_Held_At_Bounds(const Cycle_Model& m, int c, const std::vector<Value_At_Bound>& now,
                        const std::vector<Value_At_Bound>& before) {
  auto same = [](const std::vector<Value_At_Bound>& a, const std::vector<Value_At_Bound>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].Parameter != b[i].Parameter) return false;
    return true;
  };
  if (same(now, before)) return;
  // [bound: held-report]
  for (const Value_At_Bound& b : now)
    Say(m, fortio::Format("(A,I4,A,A,A,G12.5,A)", " => Cycle", c, ": ", Parameter_Name(m, b.Parameter), " is held at its bound",
                          b.Bound, " (its step would take it across): the others are fitted with it there"));
}

}  // namespace rivano
