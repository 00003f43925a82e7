/*
 * Adds the restraints to the normal equations as extra observations of weight chi2/sigma^2.
 * Restraint_Model_From_Pcr takes a snapshot of atoms, cells and parameter values but keeps
 * pointers to the restraint lists, so those must outlive the model. Apply_Linear_Restraints and
 * Apply_Soft_Restraints compute each restrained quantity, its difference (observed less
 * calculated) and its derivatives, and leave the calculated values and sums for the report. The
 * geometry functions give gradients in fractional coordinates, which Derivative_Vector converts to
 * refined parameters.
 */
#include "refine/lsq/restraints.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/fortio/fortio.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/sfac/magnetic_structure_factor.h"

namespace rivano {

namespace {

constexpr double kDeg = 57.295779513082321;

using Metric = std::array<std::array<double, 3>, 3>;

// The matrix holds cosines with a unit diagonal, without the cell lengths; those enter through
// Scaled. Both are needed together: for a scaled difference u, the squared length is u.Mu.
Metric Cell_Metric(const Restraint_Phase& ph) {
  const double ca = std::cos(ph.Cell[3] / kDeg), cb = std::cos(ph.Cell[4] / kDeg),
               cg = std::cos(ph.Cell[5] / kDeg);
  return {{{1.0, cg, cb}, {cg, 1.0, ca}, {cb, ca, 1.0}}};
}

Restraint_Vec Times(const Metric& m, const Restraint_Vec& u) {
  Restraint_Vec r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * u[0] + m[i][1] * u[1] + m[i][2] * u[2];
  return r;
}

double Dot(const Restraint_Vec& a, const Restraint_Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The scaled components (a D1, b D2, c D3) of a fractional difference.
Restraint_Vec Scaled(const Restraint_Phase& ph, const Restraint_Vec& a, const Restraint_Vec& b) {
  return {ph.Cell[0] * (a[0] - b[0]), ph.Cell[1] * (a[1] - b[1]), ph.Cell[2] * (a[2] - b[2])};
}

// (R^T v) for R = sign(s) R(|s|).
Restraint_Vec Transposed_Times(int s, const Restraint_Vec& v) {
  // An image is R x + t, so a gradient taken at the image turns into R^T times that gradient at
  // the atom itself; the translation drops out.
  const M3 r = Proper_Rotation_Matrix(s);
  Restraint_Vec o{};
  for (int j = 0; j < 3; ++j) o[j] = r[0][j] * v[0] + r[1][j] * v[1] + r[2][j] * v[2];
  return o;
}

// The sign of an operator number multiplies the matrix, so 0 cannot name an operator.
bool Valid_Operator(int s) { return s != 0 && std::abs(s) <= 36; }

Restraint_Vec Position(const Restraint_Atom& a) {
  return {a.X[0].value, a.X[1].value, a.X[2].value};
}

// The derivative vector of one restraint, summed per parameter.
class Derivative_Vector {
 public:
  explicit Derivative_Vector(int npar) : npar_(npar) {}
  // Coordinates tied to one parameter must be merged before products are formed, or their cross
  // terms would be lost. If x and y both follow parameter 7 with multipliers 1 and 0.5 and
  // derivatives 0.6 and 0.4, the entry is 0.6 + 0.2 = 0.8. A coordinate that is not refined has a
  // number below 1 and is ignored.
  void Add(const Refined_Term& v, double d) {
    if (v.number < 1 || v.number > npar_) return;
    const float x = static_cast<float>(d) * v.mult;
    for (auto& e : entries_)
      if (e.first == v.number) {
        e.second += x;
        return;
      }
    entries_.emplace_back(v.number, x);
  }
  // Adds w D_p D_q (p <= q) and w diff D_p to the normal equations.
  void Accumulate(Normal_Equations& ne, float w, float diff) {
    // In ascending order, a pair taken from the list has p <= q, the triangle being summed.
    std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> index;
    std::vector<float> value;
    for (const auto& [p, d] : entries_) {
      if (d == 0.0f) continue;
      index.push_back(p);
      value.push_back(d);
    }
    Add_Observation_Sparse(ne, w, index, value, diff);
  }

 private:
  int npar_;
  std::vector<std::pair<int, float>> entries_;
};

bool Atom_Ok(const Restraint_Model& m, int n) {
  return n >= 1 && static_cast<std::size_t>(n) <= m.Atoms.size();
}

// The weights passed to Add contain chi2, so the weighted mean contains it too; the r.m.s. is
// unweighted and stays in the units of the restraint.
struct Sums {
  int n = 0;
  double s = 0.0, sq = 0.0;
  void Add(float w, float diff) {
    ++n;
    s += static_cast<double>(w) * diff * diff;
    sq += static_cast<double>(diff) * diff;
  }
  Restraint_Statistics Stats() const {
    Restraint_Statistics r;
    r.N = n;
    // With nothing counted, the statistics keep their initial values and no division takes place.
    if (n > 0) {
      r.Mean_Weighted = static_cast<float>(s / n);
      r.Rms = static_cast<float>(std::sqrt(sq / n));
    }
    return r;
  }
};

// Cutting and padding both sides makes labels compare equal whatever their trailing blanks, and on
// their first six characters only.
std::string Label6(const std::string& s) {
  std::string r = s.substr(0, std::min<std::size_t>(s.size(), 6));
  r.resize(6, ' ');
  return r;
}

}  // namespace

Restraint_Model Restraint_Model_From_Pcr(int npar) {
  Pcr_Model& md = Pcr_Model_State();
  Restraint_Model m;
  m.npar = std::max(npar, 0);
  const int nph = std::clamp(md.Head.Nph, 0, lim::NPHT);
  // Atoms of all phases share one numbering, so the size needed is the largest offset plus count:
  // offsets 0 and 12 with 12 and 5 atoms give 17.
  int natoms = 0;
  for (int p = 1; p <= nph; ++p)
    natoms = std::max(natoms, md.Atom_Offset(p) + std::max(md.Phases[static_cast<std::size_t>(p - 1)].Nat, 0));
  natoms = std::clamp(natoms, 0, lim::NATS.Value());
  auto& ap = md.Atom_Parameters;
  m.Atoms.resize(static_cast<std::size_t>(natoms));
  for (int g = 1; g <= natoms; ++g) {
    Restraint_Atom& a = m.Atoms[static_cast<std::size_t>(g - 1)];
    for (int c = 0; c < 3; ++c) {
      a.X[static_cast<std::size_t>(c)] = {ap.V(g, atom_slot::X + c), ap.N(g, atom_slot::X + c),
                                          ap.C(g, atom_slot::X + c)};
      a.M[static_cast<std::size_t>(c)] = {ap.V(g, atom_slot::Moment + c), ap.N(g, atom_slot::Moment + c),
                                          ap.C(g, atom_slot::Moment + c)};
    }
    a.Label = md.Atoms[static_cast<std::size_t>(g - 1)].Label;
    a.N_t = md.Atoms[static_cast<std::size_t>(g - 1)].N_t;
  }
  m.Phases.resize(static_cast<std::size_t>(nph));
  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = md.Phases[static_cast<std::size_t>(p - 1)];
    Restraint_Phase& r = m.Phases[static_cast<std::size_t>(p - 1)];
    for (int i = 0; i < 3; ++i) {
      r.Cell[static_cast<std::size_t>(i)] = ph.Cell.Lengths[static_cast<std::size_t>(i)];
      r.Cell[static_cast<std::size_t>(i + 3)] = ph.Cell.Angles[static_cast<std::size_t>(i)];
    }
    r.Jbt = ph.Jbt;
    // The offset is the number of atoms before the phase; adding 1 gives the 1-based number used
    // by the restraints.
    r.First_Atom = md.Atom_Offset(p) + 1;
    r.Atom_Count = std::max(ph.Nat, 0);
    r.Restraints = &Restraints_Of(p);
  }
  // A pointer and not a copy: the calculated values that Apply_Linear_Restraints stores reach the
  // control-file list, where the report reads them.
  m.Linear = &Restraints_Tail().Tail.Linear;
  const Refinable_Parameters par = Start_Values();
  // Parameter k moves from index k in the source to k - 1 here. Those beyond MaxPARAM, or all of
  // them without a source array, stay 0.
  m.VALX.assign(static_cast<std::size_t>(m.npar), 0.0f);
  if (par.VALX)
    for (int k = 1; k <= std::min(m.npar, par.MaxPARAM); ++k) m.VALX[static_cast<std::size_t>(k - 1)] = par.VALX[k];
  return m;
}

// Linear restraints do not count as soft; they have their own pass.
bool Restraint_Model::Has_Soft() const {
  for (const Restraint_Phase& ph : Phases)
    if (ph.Restraints && (!ph.Restraints->Distances.empty() || !ph.Restraints->Angles.empty() ||
                          !ph.Restraints->Moments.empty()))
      return true;
  return false;
}

Restraint_Vec Restraint_Image(int s, const Restraint_Vec& x, const std::array<float, 3>& t) {
  const M3 r = Proper_Rotation_Matrix(s);
  Restraint_Vec o{};
  for (int i = 0; i < 3; ++i) o[i] = r[i][0] * x[0] + r[i][1] * x[1] + r[i][2] * x[2] + t[i];
  return o;
}

void Calc_Restraint_Distance(const Restraint_Phase& ph, int r, const Restraint_Vec& x1,
                             const Restraint_Vec& x2, double& d, Restraint_Vec& g1,
                             Restraint_Vec& g2) {
  // A restraint number out of range leaves the distance and both gradients at 0.
  d = 0.0;
  g1 = g2 = {0.0, 0.0, 0.0};
  if (!ph.Restraints || r < 1 || static_cast<std::size_t>(r) > ph.Restraints->Distances.size()) return;
  const Distance_Restraint& dr = ph.Restraints->Distances[static_cast<std::size_t>(r - 1)];
  const Metric M = Cell_Metric(ph);
  const Restraint_Vec u = Scaled(ph, x1, Restraint_Image(dr.Operator, x2, dr.Translation));
  const Restraint_Vec Mu = Times(M, u);
  d = std::sqrt(std::max(0.0, Dot(u, Mu)));
  // This is d times the derivative of d, and the caller divides by d, which keeps coinciding atoms
  // free of a division by zero here. With a = 10 in an orthogonal cell and x of 0.3 and 0.1, u =
  // 2, d = 2 and g1 = 20; dividing gives 10 length units per unit of x.
  for (int i = 0; i < 3; ++i) g1[i] = ph.Cell[i] * Mu[i];
  const Restraint_Vec t = Transposed_Times(dr.Operator, g1);
  for (int i = 0; i < 3; ++i) g2[i] = -t[i];
}

void Calc_Restraint_Angle(const Restraint_Phase& ph, int r, const Restraint_Vec& x1,
                          const Restraint_Vec& x2, const Restraint_Vec& x3, double& theta,
                          Restraint_Vec& g1, Restraint_Vec& g2, Restraint_Vec& g3) {
  theta = 0.0;
  g1 = g2 = g3 = {0.0, 0.0, 0.0};
  if (!ph.Restraints || r < 1 || static_cast<std::size_t>(r) > ph.Restraints->Angles.size()) return;
  const Angle_Restraint& ar = ph.Restraints->Angles[static_cast<std::size_t>(r - 1)];
  const Metric M = Cell_Metric(ph);
  const Restraint_Vec v2 = Restraint_Image(ar.Operators[0], x2, ar.Translations[0]);
  const Restraint_Vec v3 = Restraint_Image(ar.Operators[1], x3, ar.Translations[1]);
  // The second atom is the vertex: both arms start from its image. The first atom is used where it
  // stands, while the other two are moved by their operators.
  const Restraint_Vec u = Scaled(ph, x1, v2), q = Scaled(ph, v3, v2);
  const Restraint_Vec Gu = Times(M, u), Gq = Times(M, q);
  const double uu = Dot(u, Gu), qq = Dot(q, Gq), uq = Dot(u, Gq);
  // An arm of zero length defines no angle, so theta and the gradients stay 0.
  if (!(uu > 0.0) || !(qq > 0.0)) return;
  const double nu = std::sqrt(uu), nq = std::sqrt(qq);
  // Rounding can carry the cosine slightly beyond 1 or -1, where acos gives NaN.
  const double c = std::clamp(uq / (nu * nq), -1.0, 1.0);
  theta = std::acos(c) * kDeg;
  const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
  // d(theta)/d(cos theta) is infinite on a straight angle: no usable gradient there.
  if (s < 1.0e-12) return;
  const double k = -kDeg / s;
  Restraint_Vec du{}, dq{};
  for (int i = 0; i < 3; ++i) {
    // The bracket is the derivative of the cosine with respect to the arm; k turns it into degrees
    // and the cell length into fractional units. For perpendicular arms of length 2 along a and b
    // in an orthogonal cell with b = 10, du[1] is 10 * -57.3 * 2/4, about -286 degrees per unit of
    // y: moving the first atom toward the third closes the angle.
    du[i] = ph.Cell[i] * k * (Gq[i] / (nu * nq) - c * Gu[i] / uu);
    dq[i] = ph.Cell[i] * k * (Gu[i] / (nu * nq) - c * Gq[i] / qq);
  }
  g1 = du;
  g3 = Transposed_Times(ar.Operators[1], dq);
  Restraint_Vec both{};
  // Moving the vertex changes both arms in the opposite sense, so its gradient is minus the sum of
  // the two. Unlike the distance gradients, these three are complete and need no further division.
  for (int i = 0; i < 3; ++i) both[i] = du[i] + dq[i];
  const Restraint_Vec t2 = Transposed_Times(ar.Operators[0], both);
  for (int i = 0; i < 3; ++i) g2[i] = -t2[i];
}

void Apply_Linear_Restraints(Restraint_Model& m, Normal_Equations& ne, float chi2) {
  // Cleared first, so repeated calls do not add up and a run without linear restraints reports 0.
  m.Linear_Restraint_Sum = 0.0f;
  if (!m.Linear || m.Linear->empty()) return;
  const int npar = std::min(m.npar, ne.npar);
  auto valx = [&m](int p) {
    return p >= 1 && static_cast<std::size_t>(p) <= m.VALX.size() ? m.VALX[static_cast<std::size_t>(p - 1)] : 0.0f;
  };
  int i = 0;
  for (Linear_Restraint& lr : *m.Linear) {
    ++i;
    const std::size_t n = std::min(lr.Coefficients.size(), lr.Parameters.size());
    float value = 0.0f;
    for (std::size_t k = 0; k < n; ++k) value += lr.Coefficients[k] * valx(lr.Parameters[k]);
    // Stored before sigma is tested, so a restraint that is not applied still shows its calculated
    // value in the report.
    lr.Linear_Restraint_Value = value;
    // A zero sigma would make the weight infinite. A NaN passes the first test, since it compares
    // unequal to 0, and is caught by the second.
    if (!(lr.Sigma != 0.0f) || !std::isfinite(lr.Sigma)) {
      Write_Screen_Line(fortio::Format("(A,I3,A)", " => Warning linear restraint: ", i, " not applied! (sigma = 0)"));
      continue;
    }
    const float diff = lr.Value - value;
    const float w = chi2 / (lr.Sigma * lr.Sigma);
    for (std::size_t k = 0; k < n; ++k) {
      const int pk = lr.Parameters[k];
      if (pk < 1 || pk > npar) continue;
      ne.VX[static_cast<std::size_t>(pk - 1)] += lr.Coefficients[k] * w * diff;
      for (std::size_t j = 0; j < n; ++j) {
        const int pj = lr.Parameters[j];
        // Both orders of a pair are visited but only pj >= pk is added, which fills the upper
        // triangle once. Coefficients 1 and -1 on parameters 3 and 5 with w = 4 add 4 to A(3,3),
        // -4 to A(3,5) and 4 to A(5,5).
        if (pj < pk || pj > npar) continue;
        ne.A(pk, pj) += lr.Coefficients[k] * lr.Coefficients[j] * w;
      }
    }
    m.Linear_Restraint_Sum += w * diff * diff;
  }
}

void Apply_Soft_Restraints(Restraint_Model& m, Normal_Equations& ne, float chi2) {
  // Results are rebuilt on each call, one entry per phase; a phase without restraints keeps the
  // default entry.
  m.Results.assign(m.Phases.size(), {});
  const int npar = std::min(m.npar, ne.npar);
  for (std::size_t v = 0; v < m.Phases.size(); ++v) {
    const Restraint_Phase& ph = m.Phases[v];
    Phase_Restraint_Results& res = m.Results[v];
    if (!ph.Restraints) continue;
    const Phase_Restraints& pr = *ph.Restraints;

    Sums sd;
    // Sized before the loop, so a restraint that is skipped keeps 0 and the indices still match
    // the control-file list.
    res.Distance.assign(pr.Distances.size(), 0.0f);
    for (std::size_t j = 0; j < pr.Distances.size(); ++j) {
      const Distance_Restraint& dr = pr.Distances[j];
      const int a1 = dr.Atoms[0], a2 = dr.Atoms[1];
      if (!Atom_Ok(m, a1) || !Atom_Ok(m, a2) || !Valid_Operator(dr.Operator) || !(dr.Sigma != 0.0f)) {
        Write_Screen_Line(fortio::Format("(A,I3,A)", " => Warning distance constraint: ", static_cast<int>(j + 1), " not applied!"));
        continue;
      }
      const Restraint_Atom& A1 = m.Atoms[static_cast<std::size_t>(a1 - 1)];
      const Restraint_Atom& A2 = m.Atoms[static_cast<std::size_t>(a2 - 1)];
      double d = 0.0;
      Restraint_Vec g1{}, g2{};
      Calc_Restraint_Distance(ph, static_cast<int>(j + 1), Position(A1), Position(A2), d, g1, g2);
      const float diff = dr.Distance - static_cast<float>(d);
      const float w = chi2 / (dr.Sigma * dr.Sigma);
      // Counted before the test on d, so coinciding atoms enter N and the r.m.s. although they add
      // nothing to the equations.
      sd.Add(w, diff);
      res.Distance[j] = static_cast<float>(d);
      if (!(d > 0.0)) continue;   // coinciding atoms: no direction to move them apart
      // A new vector for each restraint: the products belong to one observation and must not mix
      // with those of another.
      Derivative_Vector D(npar);
      for (int c = 0; c < 3; ++c) {
        D.Add(A1.X[static_cast<std::size_t>(c)], g1[static_cast<std::size_t>(c)] / d);
        D.Add(A2.X[static_cast<std::size_t>(c)], g2[static_cast<std::size_t>(c)] / d);
      }
      D.Accumulate(ne, w, diff);
    }
    res.Distances = sd.Stats();

    Sums sa;
    res.Angle.assign(pr.Angles.size(), 0.0f);
    for (std::size_t j = 0; j < pr.Angles.size(); ++j) {
      const Angle_Restraint& ar = pr.Angles[j];
      const bool ok = Atom_Ok(m, ar.Atoms[0]) && Atom_Ok(m, ar.Atoms[1]) && Atom_Ok(m, ar.Atoms[2]) &&
                      Valid_Operator(ar.Operators[0]) && Valid_Operator(ar.Operators[1]) && ar.Sigma != 0.0f;
      if (!ok) {
        Write_Screen_Line(fortio::Format("(A,I3,A)", " => Warning angle constraint: ", static_cast<int>(j + 1), " not applied!"));
        continue;
      }
      std::array<const Restraint_Atom*, 3> at{};
      for (int i = 0; i < 3; ++i) at[static_cast<std::size_t>(i)] = &m.Atoms[static_cast<std::size_t>(ar.Atoms[static_cast<std::size_t>(i)] - 1)];
      double theta = 0.0;
      std::array<Restraint_Vec, 3> g{};
      Calc_Restraint_Angle(ph, static_cast<int>(j + 1), Position(*at[0]), Position(*at[1]), Position(*at[2]), theta,
                           g[0], g[1], g[2]);
      const float diff = ar.Angle - static_cast<float>(theta);
      const float w = chi2 / (ar.Sigma * ar.Sigma);
      sa.Add(w, diff);
      res.Angle[j] = static_cast<float>(theta);
      Derivative_Vector D(npar);
      for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
          D.Add(at[static_cast<std::size_t>(i)]->X[static_cast<std::size_t>(c)],
                g[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)]);
      // Where the angle has no usable gradient, all derivatives are zero and Accumulate drops
      // them, while the difference has already been counted in the sums.
      D.Accumulate(ne, w, diff);
    }
    res.Angles = sa.Stats();

    Sums sm;
    if (!pr.Moments.empty()) {
      const float ca = std::cos(ph.Cell[3] / static_cast<float>(kDeg)), cb = std::cos(ph.Cell[4] / static_cast<float>(kDeg)),
                  cg = std::cos(ph.Cell[5] / static_cast<float>(kDeg));
      // For these Jbt values the moment has three components along the cell axes; otherwise the
      // first component is compared directly with the restrained size.
      const bool full = ph.Jbt == 1 || ph.Jbt == 10 || ph.Jbt == 15;
      for (int n = ph.First_Atom; n < ph.First_Atom + ph.Atom_Count; ++n) {
        if (!Atom_Ok(m, n)) continue;
        const Restraint_Atom& a = m.Atoms[static_cast<std::size_t>(n - 1)];
        if (a.N_t == 0 || a.N_t == 2) continue;
        for (const Moment_Restraint& mr : pr.Moments) {
          // One restraint acts on each atom of the phase that carries its label, so N may exceed
          // the number of moment restraints.
          if (Label6(mr.Label) != Label6(a.Label)) continue;
          if (!(mr.Sigma != 0.0f)) {
            Write_Screen_Line(" => Warning moment constraint: " + Label6(mr.Label) + " not applied! (sigma = 0)");
            continue;
          }
          const float w = chi2 / (mr.Sigma * mr.Sigma);
          Derivative_Vector D(npar);
          float diff = 0.0f;
          if (full) {
            const float M1 = a.M[0].value, M2 = a.M[1].value, M3v = a.M[2].value;
            // The squared size needs the cosine terms because the axes may be oblique: components
            // 3, 4, 0 with cg = -0.5 give 9 + 16 - 12 = 13, a size of about 3.61. The derivative
            // for the first component is then (3 - 2)/3.61, about 0.28.
            const float mm = M1 * M1 + M2 * M2 + M3v * M3v + 2.0f * M1 * M2 * cg + 2.0f * M1 * M3v * cb +
                             2.0f * M2 * M3v * ca;
            // Rounding may leave a tiny negative square, whose root would be NaN.
            const float mod = std::sqrt(std::max(0.0f, mm));
            diff = mr.Moment - mod;
            // A zero moment has no direction: the size is restrained without a gradient.
            if (mod > 0.0f) {
              D.Add(a.M[0], (M1 + M2 * cg + M3v * cb) / mod);
              D.Add(a.M[1], (M2 + M1 * cg + M3v * ca) / mod);
              D.Add(a.M[2], (M3v + M1 * cb + M2 * ca) / mod);
            }
          } else {
            diff = mr.Moment - a.M[0].value;
            D.Add(a.M[0], 1.0);
          }
          D.Accumulate(ne, w, diff);
          sm.Add(w, diff);
        }
      }
    }
    res.Moments = sm.Stats();
  }
}

}  // namespace rivano
