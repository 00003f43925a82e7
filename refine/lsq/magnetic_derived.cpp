/*
 * Turns refined values into moments, displaced positions and the magnetisation of the cell, with
 * deviations propagated from the covariance of the solution. A moment leaves here as a
 * Magnetisation_Entry that carries its derivatives by parameter number; Calc_Cell_Magnetisation
 * later merges those of all entries, so correlations between atoms survive the sum. The first
 * functions work on their arguments alone, while the later ones collect the same arguments from
 * the model and pass them on. Nothing is kept between calls.
 */
#include "refine/lsq/magnetic_derived.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/units/units.h"
#include "refine/lsq/normal_equations.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {
namespace {

using V3 = std::array<float, 3>;

// diag(a, b, c) . Orth_Cr_cel . u
V3 To_Cell_Axes(const gemlat::Cell_Type& cell, const V3& u) {
  // Orth_Cr_cel gives fractional components; the factor of the cell length turns them into
  // components along a, b, c in the unit of u.
  V3 r{};
  for (std::size_t i = 0; i < 3; ++i) {
    float t = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) t += cell.Orth_Cr_cel[i][k] * u[k];
    r[i] = cell.Lengths[i] * t;
  }
  return r;
}

float Covariance(const Normal_Equations& ne, int k, int kk) {
  // Parameter numbers start at 1, so a fixed quantity (0) or a number beyond the solved system
  // counts as uncorrelated and the matrix is not read outside its range.
  if (k <= 0 || kk <= 0 || k > ne.npar || kk > ne.npar) return 0.0f;
  return ne.A(k, kk);
}

// Padding both sides lets a label with trailing blanks match the same label without them.
bool Same_Label(const std::string& a, const std::string& b) { return Padded(a, 6) == Padded(b, 6); }

using D3 = std::array<double, 3>;
using D33 = std::array<D3, 3>;

// The derivatives of a vector along a, b, c with respect to the refined parameters, by
// parameter number: a parameter that several terms depend on (modes of one amplitude, a
// constraint shared by several amplitudes or sites) adds up into one column.
struct Vector_Jacobian {
  // One entry for each parameter number, in order of first appearance; Covariance relies on
  // numbers not repeating only for economy, as its double sum is bilinear.
  std::vector<std::pair<int, D3>> Columns;
  void Add(int code, const D3& d) {
    // Fixed quantities have code 0 and give no column, so callers may pass them unchecked.
    if (code <= 0) return;
    auto it = std::find_if(Columns.begin(), Columns.end(), [code](const auto& e) { return e.first == code; });
    if (it == Columns.end()) {
      Columns.push_back({code, d});
      return;
    }
    for (std::size_t i = 0; i < 3; ++i) it->second[i] += d[i];
  }
  // The covariance of the vector, J RJAC J^T (0 without a solution).
  D33 Covariance(const Normal_Equations* solution) const {
    D33 cov{};
    if (solution == nullptr) return cov;
    for (const auto& [k, dk] : Columns)
      for (const auto& [l, dl] : Columns) {
        // A parameter beyond the solved system has no covariance and contributes nothing.
        if (k > solution->npar || l > solution->npar) continue;
        const double c = solution->A(k, l);
        for (std::size_t i = 0; i < 3; ++i)
          for (std::size_t j = 0; j < 3; ++j) cov[i][j] += dk[i] * c * dl[j];
      }
    return cov;
  }
};

// The length of a vector given along a, b, c (the Cartesian vector T v, T = Cr_Orth_cel
// diag(1/a, 1/b, 1/c)) and its deviation from the covariance of the components: along the
// direction of the vector, and for a vector of length 0 the root of the trace of the
// Cartesian covariance (what the length is expected to be).
std::pair<double, double> Module_With_Deviation(const gemlat::Cell_Type& cell, const D3& v, const D33& cov) {
  // A cell length of 0 gives a zero column instead of a division by zero.
  D33 t{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k)
      t[i][k] = cell.Lengths[k] != 0.0f ? static_cast<double>(cell.Cr_Orth_cel[i][k]) / cell.Lengths[k] : 0.0;
  D3 mc{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) mc[i] += t[i][k] * v[k];
  // Covariance in Cartesian axes, T cov T^T. The change of axes is needed because the cell axes
  // may be oblique, where squares of components do not add up to the squared length.
  D33 cc{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t l = 0; l < 3; ++l) cc[i][j] += t[i][k] * cov[k][l] * t[j][l];
  const double module = std::sqrt(mc[0] * mc[0] + mc[1] * mc[1] + mc[2] * mc[2]);
  double var = 0.0;
  // The variance along the direction is m^T C m / |m|^2. For a Cartesian vector (3, 0, 4) with
  // variance 0.01 on each axis and no correlation, that is (9 + 16) * 0.01 / 25 = 0.01, a
  // deviation of 0.1. Near length 0 the direction is undefined and the trace takes over.
  if (module > 1.0e-6) {
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) var += mc[i] * cc[i][j] * mc[j];
    var /= module * module;
  } else {
    var = cc[0][0] + cc[1][1] + cc[2][2];
  }
  // Rounding can leave a tiny negative variance, which without fabs would make the root NaN.
  return {module, std::sqrt(std::fabs(var))};
}

}  // namespace

Moment_Components Spherical_Moment_Components(const gemlat::Cell_Type& cell, const std::array<Refined_Slot, 3>& p,
                                              const Normal_Equations& ne) {
  // The angles are refined in degrees; kappa converts them for the trigonometric functions and
  // reappears in the angular derivatives below.
  const float kappa = 3.141592653589793f / 180.0f;
  const float rm = p[0].Value, phi = p[1].Value * kappa, theta = p[2].Value * kappa;
  const float st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
  Moment_Components out;
  out.M = To_Cell_Axes(cell, {rm * st * cp, rm * st * sp, rm * ct});
  std::array<V3, 3> col{};   // columns of the Jacobian: Rm, phi, theta
  // The moment is proportional to Rm, so its derivative is M / Rm. Below 1e-12 the column stays
  // zero and the division is avoided.
  if (std::fabs(rm) >= 1e-12f)
    for (std::size_t i = 0; i < 3; ++i) col[0][i] = out.M[i] / rm;
  // Derivatives per degree, hence kappa. With Rm = 2, phi = 0 and theta = 90, the Cartesian y
  // component changes by 2 * 0.01745 = 0.0349 for one degree of phi.
  col[1] = To_Cell_Axes(cell, {kappa * rm * -st * sp, kappa * rm * st * cp, 0.0f});
  col[2] = To_Cell_Axes(cell, {kappa * rm * ct * cp, kappa * rm * ct * sp, kappa * rm * -st});
  // Covariance of the three slot values themselves: the slot moves by its multiplier times the
  // parameter, so both multipliers enter. A fixed slot gives a zero row and column.
  std::array<std::array<float, 3>, 3> c{};
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b)
      c[a][b] = (p[a].Code == 0 || p[b].Code == 0)
                    ? 0.0f
                    : p[a].Multiplier * p[b].Multiplier * Covariance(ne, p[a].Code, p[b].Code);
  // Only the diagonal of J c J^T is needed for the deviations of the components.
  for (std::size_t i = 0; i < 3; ++i) {
    float v = 0.0f;
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) v += col[a][i] * c[a][b] * col[b][i];
    out.Sigma[i] = std::sqrt(std::fabs(v));
  }
  // Unlike the columns above, these derivatives are with respect to the refined parameter, so they
  // include the multiplier and can be combined with those of other atoms.
  for (std::size_t a = 0; a < 3; ++a)
    if (p[a].Code != 0) {
      Moment_Derivative d{p[a].Code, {}};
      for (std::size_t i = 0; i < 3; ++i) d.D[i] = p[a].Multiplier * col[a][i];
      out.Derivatives.push_back(d);
    }
  return out;
}

std::vector<Magnetisation_Entry> Write_Mode_Moments(const gemlat::Cell_Type& cell,
                                                     const std::vector<Mode_Moment_Atom>& atoms,
                                                     const std::vector<Symmetry_Mode>& modes,
                                                     const std::vector<Refined_Slot>& amplitudes, int offset,
                                                     const Normal_Equations& ne, const Report_Switches& sw) {
  std::vector<Magnetisation_Entry> store;
  const V3 abc{cell.Lengths[0], cell.Lengths[1], cell.Lengths[2]};
  for (const Mode_Moment_Atom& a : atoms) {
    // Skipped atoms leave no entry, so a position in the result counts the atoms with N_t 1 or 3
    // and not the atoms of the phase.
    if (a.N_t != 1 && a.N_t != 3) continue;
    Magnetisation_Entry e;
    e.Occupancy = a.Occupancy;
    e.Occupancy_Code = a.Occupancy_Slot.Code;
    e.Occupancy_Multiplier = a.Occupancy_Slot.Multiplier;
    // The modes add to the starting moment of the slots; an atom that no mode names keeps it with
    // deviation 0.
    e.M = a.Start;
    // The moment is linear in the amplitudes: its covariance is J RJAC J^T over every
    // amplitude it depends on, their correlations included.
    Vector_Jacobian jac;
    for (const Symmetry_Mode& q : modes) {
      if (!Same_Label(q.Label, a.Label)) continue;
      // With an offset of 4 nuclear amplitudes, mode amplitude 2 gives n = 6 and is read from
      // amplitudes[5]. A number outside the list drops the mode.
      const int n = q.Amplitude + offset;
      if (n < 1 || n > static_cast<int>(amplitudes.size())) continue;
      const Refined_Slot& amp = amplitudes[static_cast<std::size_t>(n - 1)];
      // The cell length brings the mode's term to the scale of the moment: vector component 0.1,
      // coefficient 2, amplitude 1.5 and axis 5 add 1.5 to that component.
      for (std::size_t i = 0; i < 3; ++i) e.M[i] += q.Vector[i] * q.Coefficient * amp.Value * abc[i];
      // A fixed amplitude still adds its moment above but has no derivative.
      if (amp.Code != 0) {
        Moment_Derivative d{amp.Code, {}};
        for (std::size_t i = 0; i < 3; ++i) d.D[i] = amp.Multiplier * q.Vector[i] * q.Coefficient * abc[i];
        // The Jacobian merges terms of one parameter for the deviations printed here. The entry
        // keeps them separate, which is harmless because Calc_Cell_Magnetisation merges them again
        // by number.
        jac.Add(d.Code, {d.D[0], d.D[1], d.D[2]});
        e.Derivatives.push_back(d);
      }
    }
    const D33 cov = jac.Covariance(&ne);
    for (std::size_t i = 0; i < 3; ++i) e.Sigma[i] = static_cast<float>(std::sqrt(std::fabs(cov[i][i])));
    // The full covariance goes in, not the three deviations, since correlated components change
    // the deviation of the module.
    const auto [module_d, smodule_d] = Module_With_Deviation(cell, {e.M[0], e.M[1], e.M[2]}, cov);
    const float module = static_cast<float>(module_d), smodule = static_cast<float>(smodule_d);
    const std::string label = Padded(a.Label, 6);
    fortio::Items it(label);
    for (std::size_t i = 0; i < 3; ++i) it.Add(e.M[i]).Add(e.Sigma[i]);
    it.Add(module).Add(smodule);
    if (sw.Listing) Write_Out(Listing_Unit, "(1X,A,2X,3(2F8.4,1X),2(F8.4,1X))", it);
    if (sw.Final) Write_Out(Summary_Unit, "(1X,A,2X,3(2F8.4,1X),2(F8.4,1X))", it);
    store.push_back(e);
  }
  return store;
}

int Find_Mode_Phase(const std::vector<std::string>& names, const std::vector<int>& jbt, int j) {
  // The search stops below j: a mode phase must come before the magnetic phase that uses it, and
  // the first match wins.
  for (int i = 1; i < j; ++i) {
    const auto ii = static_cast<std::size_t>(i - 1);
    if (ii >= names.size() || ii >= jbt.size() || std::abs(jbt[ii]) != 6) continue;
    // For phase 3 the text is "magph3" and a blank, for phase 12 it is "magph12". The blank keeps
    // phase 1 from matching a name that holds "magph12", and padding the name lets a match at its
    // very end find that blank.
    std::string text = "magph" + std::to_string(i);
    if (i < 10) text += ' ';
    text.resize(7, ' ');
    if (Padded(names[ii], 164).find(text) != std::string::npos) return i;
  }
  return 0;
}

std::vector<Displaced_Atom> Displaced_Positions(const std::vector<Displaced_Atom>& atoms,
                                                const std::vector<Symmetry_Mode>& modes,
                                                const std::vector<Refined_Slot>& amplitudes) {
  // The work is done on a copy, so the undisplaced positions of the caller stay as they were.
  std::vector<Displaced_Atom> out = atoms;
  for (Displaced_Atom& t : out)
    for (const Symmetry_Mode& q : modes) {
      if (!Same_Label(q.Label, t.Label)) continue;
      if (q.Amplitude < 1 || q.Amplitude > static_cast<int>(amplitudes.size())) continue;
      const float a = amplitudes[static_cast<std::size_t>(q.Amplitude - 1)].Value;
      // Several modes on one atom add up. A coordinate of 0.25 with amplitude 0.02, coefficient
      // 0.5 and vector component 1 becomes 0.26.
      for (std::size_t i = 0; i < 3; ++i) t.Position[i] += a * q.Coefficient * q.Vector[i];
    }
  return out;
}

bool Displaced_Position_Of(const std::vector<Displaced_Atom>& list, const std::string& label,
                           std::array<float, 3>& position) {
  // When no label matches, position is left untouched, so the caller has to look at the result
  // before using it.
  for (const Displaced_Atom& t : list)
    if (Same_Label(t.Label, label)) {
      position = t.Position;
      return true;
    }
  return false;
}

void Write_Moment_Restraints(const Moment_Restraint_Sums& r, float chi2, float s2, const Report_Switches& sw) {
  // With 3 restraints, chi2 = 2 and Q = 0.5 this is 3. The lines below divide it by s2, which must
  // not be 0 for a finite ratio.
  const float sm = static_cast<float>(r.N) * chi2 * r.Q;
  auto lines = [&](int unit) {
    units::Write(unit, "(/,A,/,A,I2,A,G12.3,4X,A,F12.5,/,A,G12.3,/,A,G12.3)", " => Restraints(mag):",
                 "         Sum{W(Mobs-Mcal)**2}/", r.N, " =", r.Q, " SM/S2 =", sm / s2,
                 "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =", sm, "    S2=     Sum{w(yobs-ycal)**2} =", s2);
    units::Write(unit, "(A,I2,A,F10.4)", "   Rms=Sqrt{Sum[Mobs-Mcal]**2/", r.N, "}=", r.Rms);
  };
  if (sw.Listing) lines(Listing_Unit);
  if (sw.Final) lines(Summary_Unit);
}

Cell_Magnetisation Calc_Cell_Magnetisation(const gemlat::Cell_Type& cell, const std::vector<Magnetisation_Entry>& store,
                                           const std::vector<std::array<std::array<int, 3>, 3>>& moment_matrices,
                                           const Normal_Equations* solution) {
  // Summed over the operators, each atom gives the moments of its whole orbit (an occupancy
  // is the site's share of the general position, its multiplicity over the operators): the
  // sum is the moment of the cell. The operators enter through the sum of their matrices,
  // an integer matrix, so that what the group cancels is exactly 0.
  std::array<std::array<double, 3>, 3> r{};
  // The identity and diag(-1, -1, 1) add up to diag(0, 0, 2): the a and b components vanish
  // whatever the moment, and the c component counts twice.
  for (const auto& op : moment_matrices)
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t k = 0; k < 3; ++k) r[i][k] += static_cast<double>(op[i][k]);
  // The sum is linear, so the same matrix serves the moments and their derivatives.
  auto turned = [&r](const std::array<float, 3>& v) {
    std::array<double, 3> t{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t k = 0; k < 3; ++k) t[i] += r[i][k] * static_cast<double>(v[k]);
    return t;
  };
  std::array<double, 3> sum{};
  // The derivatives of the sum with respect to the refined parameters.
  Vector_Jacobian jac;
  for (const Magnetisation_Entry& e : store) {
    const std::array<double, 3> rm = turned(e.M);
    const double o = e.Occupancy;
    for (std::size_t i = 0; i < 3; ++i) sum[i] += o * rm[i];
    for (const Moment_Derivative& d : e.Derivatives) {
      std::array<double, 3> t = turned(d.D);
      for (double& x : t) x *= o;
      // Atoms tied to one parameter meet in one column here. Two equal sites with opposite
      // multipliers therefore cancel in the deviation as they do in the sum.
      jac.Add(d.Code, t);
    }
    // The occupancy scales the turned moment, so its derivative is that moment times the
    // occupancy's multiplier, without the occupancy itself.
    std::array<double, 3> t = rm;
    for (double& x : t) x *= e.Occupancy_Multiplier;
    jac.Add(e.Occupancy_Code, t);
  }
  // A null solution gives a zero matrix, so the magnetisation is still computed and its deviations
  // are 0.
  const D33 cov = jac.Covariance(solution);
  Cell_Magnetisation out;
  for (std::size_t i = 0; i < 3; ++i) {
    out.M[i] = static_cast<float>(sum[i]);
    out.Sigma[i] = static_cast<float>(std::sqrt(std::fabs(cov[i][i])));
  }
  const auto [module, module_sigma] = Module_With_Deviation(cell, sum, cov);
  out.Module = static_cast<float>(module);
  out.Module_Sigma = static_cast<float>(module_sigma);
  return out;
}

void Write_Cell_Magnetisation(const gemlat::Cell_Type& cell, const std::vector<Magnetisation_Entry>& store,
                              const std::vector<std::array<std::array<int, 3>, 3>>& moment_matrices,
                              const Normal_Equations* solution, const Report_Switches& sw) {
  // Nothing is computed before the final report; after that both units get the same lines,
  // whatever sw.Listing says.
  if (!sw.Final) return;
  const Cell_Magnetisation m = Calc_Cell_Magnetisation(cell, store, moment_matrices, solution);
  for (int unit : {Listing_Unit, Summary_Unit})
    units::Write(unit, "(/,A)", "                                            Ma  (sMa)        Mb  (sMb)        Mc  (sMc)");
  for (int unit : {Listing_Unit, Summary_Unit})
    units::Write(unit, "(A,3(F8.3,'(',F6.3,')',1X))", " => Vector Magnetization per unit cell:", m.M[0], m.Sigma[0],
                 m.M[1], m.Sigma[1], m.M[2], m.Sigma[2]);
  for (int unit : {Listing_Unit, Summary_Unit})
    units::Write(unit, "(A,F8.3,A,F6.3,A)", " => Module of Magnetization per unit cell:", m.Module, "(", m.Module_Sigma,
                 ")");
}

namespace {

std::vector<Refined_Slot> Amplitudes_Of(int phase) {
  Pcr_Model& md = Pcr_Model_State();
  const Phase_Modes& modes = Modes_Of(phase);
  // Clamping keeps the loop inside the slots reserved for amplitudes, even if the two counts
  // together exceed them.
  const int n = std::clamp(modes.N_amplitudes + modes.N_magnetic_amplitudes, 0, kMaxAmplitudes);
  auto& pp = md.Phase_Pattern_Parameters;
  std::vector<Refined_Slot> a;
  // Nuclear amplitudes come first and magnetic ones follow, so amplitude i lands at index i - 1,
  // which is what the offset of Write_Mode_Moments counts on.
  for (int i = 1; i <= n; ++i)
    a.push_back({pp.V(phase, phase_slot::Further_Base + i, 1), pp.C(phase, phase_slot::Further_Base + i, 1),
                 pp.N(phase, phase_slot::Further_Base + i, 1)});
  return a;
}

std::vector<Symmetry_Mode> Modes(const std::vector<Mode_Vector>& list) {
  std::vector<Symmetry_Mode> out;
  // Positional initialisation: the order has to follow the fields of Symmetry_Mode.
  for (const Mode_Vector& v : list) out.push_back({v.Nm, v.Atm, v.Coeff, v.V});
  return out;
}

}  // namespace

std::vector<Magnetisation_Entry> Write_Mode_Moments_Of_Phase(int phase, const Normal_Equations& ne,
                                                              const Report_Switches& sw) {
  Pcr_Model& md = Pcr_Model_State();
  const Phase_Record& ph = md.Phases[static_cast<std::size_t>(phase - 1)];
  const Phase_Modes& modes = Modes_Of(phase);
  std::vector<Mode_Moment_Atom> atoms;
  // Atoms are numbered from 1 through all phases; the offset is the number before the first atom
  // of this phase.
  const int first = md.Atom_Offset(phase) + 1;
  for (int g = first; g < first + ph.Nat && g <= lim::NATS; ++g) {
    const Atom_Record& a = md.Atoms[static_cast<std::size_t>(g - 1)];
    auto& ap = md.Atom_Parameters;
    // The occupancy goes in twice, as a value and as a slot with multiplier and parameter number,
    // because the magnetisation needs its derivative too.
    atoms.push_back({a.Label,
                     a.N_t,
                     ap.V(g, atom_slot::Occ),
                     {ap.V(g, atom_slot::Moment), ap.V(g, atom_slot::Moment + 1), ap.V(g, atom_slot::Moment + 2)},
                     {ap.V(g, atom_slot::Occ), ap.C(g, atom_slot::Occ), ap.N(g, atom_slot::Occ)}});
  }
  // The number of nuclear amplitudes is the offset that leads to the first magnetic one.
  return Write_Mode_Moments(ph.Cell, atoms, Modes(modes.Magnetic_Vectors), Amplitudes_Of(phase), modes.N_amplitudes,
                            ne, sw);
}

std::vector<std::array<std::array<int, 3>, 3>> Phase_Moment_Matrices(int phase) {
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
  const gemlat::Magnetic_Space_Group_Type& mg = Symmetry_Of(phase).Magnetic_Group;
  std::vector<std::array<std::array<int, 3>, 3>> out;
  // The operators of a magnetic group are used as they stand; the determinant rule below is for a
  // plain space group only.
  if (mg.Multip > 0) {
    // The count is limited by the operators actually held, in case the stated multiplicity is
    // larger.
    const std::size_t n = std::min(static_cast<std::size_t>(mg.Multip), mg.Msym_Ops.size());
    for (std::size_t k = 0; k < n; ++k) out.push_back(mg.Msym_Ops[k].Rot);
    return out;
  }
  const gemlat::Space_Group_Type& g = ph.Space_Group;
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(g.Multiplicity, 0)), g.Operators.size());
  for (std::size_t k = 0; k < n; ++k) {
    std::array<std::array<int, 3>, 3> r = g.Operators[k].Rot;
    const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                    r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    // A mirror diag(1, 1, -1) has determinant -1 and becomes diag(-1, -1, 1): the moment component
    // along the mirror normal is kept and the two in the plane are reversed.
    if (det < 0)
      for (auto& row : r)
        for (int& x : row) x = -x;
    out.push_back(r);
  }
  return out;
}

void Write_Cell_Magnetisation_Of_Phase(int phase, const std::vector<Magnetisation_Entry>& store,
                                       const Normal_Equations* solution, const Report_Switches& sw) {
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
  Write_Cell_Magnetisation(ph.Cell, store, Phase_Moment_Matrices(phase), solution, sw);
}

std::vector<Displaced_Atom> Displaced_Positions_For_Phase(int j) {
  Pcr_Model& md = Pcr_Model_State();
  // The first phase has none before it to follow.
  if (!Mode_Blocks().Mode_Phase_Flag || j <= 1) return {};
  std::vector<std::string> names;
  std::vector<int> jbt;
  // Both lists are filled from phase 1 without gaps, so index i - 1 stands for phase i as
  // Find_Mode_Phase expects.
  for (int i = 1; i < j && i <= lim::NPHT; ++i) {
    names.push_back(md.Phases[static_cast<std::size_t>(i - 1)].Phase_Name);
    jbt.push_back(md.Phases[static_cast<std::size_t>(i - 1)].Jbt);
  }
  const int p = Find_Mode_Phase(names, jbt, j);
  if (p == 0) return {};
  const Phase_Record& ph = md.Phases[static_cast<std::size_t>(p - 1)];
  std::vector<Displaced_Atom> atoms;
  const int first = md.Atom_Offset(p) + 1;
  for (int g = first; g < first + ph.Nat && g <= lim::NATS; ++g) {
    auto& ap = md.Atom_Parameters;
    atoms.push_back({md.Atoms[static_cast<std::size_t>(g - 1)].Label,
                     {ap.V(g, atom_slot::X), ap.V(g, atom_slot::Y), ap.V(g, atom_slot::Z)}});
  }
  // Displacive amplitudes are numbered without the magnetic offset.
  return Displaced_Positions(atoms, Modes(Modes_Of(p).Vectors), Amplitudes_Of(p));
}

}  // namespace rivano
