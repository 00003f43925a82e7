/*
 * Scores one trial configuration of a phase: the current model parameters go in, and a percent
 * disagreement or a reduced chi-square comes out. Each evaluation recomputes the reflection
 * intensities into the shared reflection arrays, optionally rescales the phase to the observed
 * total, then compares observed and calculated values by overlapping reflections or by profile
 * groups. One setup object, shared through a function-local static, carries the phase views, flags
 * and scratch storage between calls. It is rebuilt when the pattern, phase or atom offset changes,
 * and its variable parts are refreshed at every evaluation. The steps depend on this order,
 * because both comparisons read the intensities stored just before them.
 */
#include "refine/anneal/anneal_cost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "refine/anneal/anneal_parameters.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/profile_points.h"
#include "refine/anneal/search_common.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/sfac/model_strf.h"
#include "refine/sfac/structure_factor_store.h"
#include "refine/spin/multipole_flipping.h"
#include "refine/model/phase_profile_report.h"

namespace rivano {

namespace {

// Turns a 1-based number into a container index. An argument of 0 would wrap to a huge unsigned
// value, so numbers start at 1.
std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

}  // namespace

// The sign of icod is dropped and its size is capped at 24, so -3 reads entry 3 of the slot table
// and 30 reads entry 24. Code 0 would read entry 0; the cost loops skip reflections with that code
// before asking for a scale.
float Anneal_Scale_Of(int pattern, int phase, int icod) {
  const int c = std::min(std::abs(icod), 24);
  return Pcr_Model_State().Phase_Pattern_Parameters.V(phase, Scale_Set_Slot[static_cast<std::size_t>(c)], pattern);
}

// There is a single setup for the whole program, so preparing another phase overwrites the
// previous one and references taken from it then describe the new phase.
Anneal_Phase_Setup& Anneal_Setup() {
  static Anneal_Phase_Setup s;
  return s;
}

// An empty result means the phase is accepted. The group check comes first and applies when Ipr is
// -1 or -2.
std::string Anneal_Cost_Refusal(int pattern, int phase) {
  const Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  const int ipr = pcr::Pat(pattern).Ipr;
  if ((ipr == -1 || ipr == -2) && Profile_Points().Profiles.empty())
    return " No profile group was read from the .spr file: nothing to score the phase against";
  // The sign matters for code 4 alone among the nonzero accepted codes: 4 passes, while -4 has a
  // == 4, matches none of the tests and is refused.
  const int a = std::abs(ph.Jbt);
  if (!(ph.Jbt == 0 || ph.Jbt == 4 || a == 6 || a == 1 || a == 5 || a == 10))
    return " The searches take phases of job code 0, 4, +-6, +-1, +-5 or +-10 only: phase refused";
  return {};
}

// Gathers what stays constant while a search varies the configuration. Calc_Anneal_Cost calls this
// by itself only when pattern, phase or offset differ from the stored ones, so a change of cell,
// wavelength, parameter numbering or cost type for the same phase needs an explicit call.
void Prepare_Anneal_Phase(int pattern, int phase, int atom_offset) {
  Anneal_Phase_Setup& s = Anneal_Setup();
  s.Pattern = pattern;
  s.Phase = phase;
  s.Atom_Offset = atom_offset;
  Strf_Phase_From_Model(phase, pattern, s.View);
  s.Rigid = Strf_Rigid_Phase{};
  if (Pcr_Model_State().Phases[Z(phase)].Jbt == 4) {
    s.Rigid.Base = s.View;
    // The form-factor pointer is cleared in the rigid-body copy alone; s.View keeps its own.
    s.Rigid.Base.Form_Factor = nullptr;
  }
  const int a = std::abs(Pcr_Model_State().Phases[Z(phase)].Jbt);
  // For other job codes the magnetic view is emptied. Its atom count decides later whether form
  // factors are gathered and moments refreshed, so atoms left from an earlier phase would be used
  // for this one.
  if (a == 1 || a == 5 || a == 10) Strf_Mag_Phase_From_Model(phase, pattern, s.Magnetic);
  else s.Magnetic = Strf_Mag_Phase{};
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  // The six consecutive cell slots go to the diagonal first and then to (2,3), (1,3) and (1,2),
  // counted from 1. The elements below the diagonal stay 0.
  s.G = {};
  s.G[0][0] = pp.V(phase, phase_slot::Cell, pattern);
  s.G[1][1] = pp.V(phase, phase_slot::Cell + 1, pattern);
  s.G[2][2] = pp.V(phase, phase_slot::Cell + 2, pattern);
  s.G[1][2] = pp.V(phase, phase_slot::Cell + 3, pattern);
  s.G[0][2] = pp.V(phase, phase_slot::Cell + 4, pattern);
  s.G[0][1] = pp.V(phase, phase_slot::Cell + 5, pattern);
  s.Lambda = Integrated_Intensities()(phase, pattern).Lambda;
  // A set counts each parameter number once, however many model locations share it: locations
  // numbered 1, 1, 2 and 0 give N_Par = 2, as 0 is not a refined parameter.
  std::set<int> numbers;
  For_Each_Model_Location(pattern, phase, atom_offset, [&](const Model_Location& l) {
    if (l.Number > 0) numbers.insert(l.Number);
  });
  s.N_Par = static_cast<int>(numbers.size());
  // This flag selects the form of the cost: true gives the chi-square, false the percent
  // disagreement.
  s.Chi_Square = Restraints_Tail().Tail.Accept_Negative;
  s.Plot_Points = 0;
}

namespace {

// The magnetic view takes the current slots and real/imaginary indicators of the model;
// its moments are then rebuilt at the first magnetic structure factor.
void Refresh_Magnetic_View(Anneal_Phase_Setup& s) {
  // The view's atoms are matched to the model by position: entry n of the view is atom Atom_Offset
  // + n + 1, so both must keep the same order.
  auto& ap = Pcr_Model_State().Atom_Parameters;
  for (std::size_t n = 0; n < s.Magnetic.Atoms.size(); ++n)
    for (int k = 1; k <= Atom_Slots; ++k)
      s.Magnetic.Atoms[n].Slot[static_cast<std::size_t>(k - 1)] = ap.V(s.Atom_Offset + static_cast<int>(n) + 1, k);
  const Phase_Symmetry& sy = Symmetry_Of(s.Phase);
  // Bounded by both lengths, so flags without a matching indicator keep their value.
  for (std::size_t u = 0; u < s.Magnetic.Coef_Imag_Flag.size() && u < sy.Ci_Indicators.size(); ++u)
    s.Magnetic.Coef_Imag_Flag[u] = sy.Ci_Indicators[u];
  // Without this the structure-factor routines would go on with the moments of the previous
  // configuration.
  s.Magnetic.Moments_Prepared = false;
}

// One magnetic structure factor of the phase's routine (helix, basis functions or moments).
double Magnetic_Term(Anneal_Phase_Setup& s, const std::array<double, 3>& H, double ss, int nu, const Mag_Domain* dom,
                     std::span<const double> ff) {
  Strf_Mag_Phase& m = s.Magnetic;
  // The helix test comes first and so wins over Isy == -2. This routine is given no form factors,
  // unlike the other two.
  if (m.Hel == 2) return Calc_Strf_Magnetic_Helix(m, H, ss, nu, dom, {}).fc2;
  if (m.Isy == -2) return Calc_Strf_Magnetic_Basis_Anneal(m, H, ss, nu, dom, ff).fc2;
  return Calc_Strf_Magnetic_Anneal(m, H, ss, nu, dom, ff).fc2;
}

// The magnetic sum over the phase's domains, or the two chiralities mixed by slot 39, or
// a single term. single: one call per domain and no chirality pass.
double Magnetic_Sum(Anneal_Phase_Setup& s, const std::array<double, 3>& H, double ss, int nu,
                    std::span<const double> ff, bool single) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(s.Phase)];
  const int set = ph.Domain_Set_Of_Phase;
  // A set number outside 1 to N_DOMAIN_SETS means the phase has no domains, and the chirality
  // mixing below applies instead.
  if (set >= 1 && set <= lim::N_DOMAIN_SETS) {
    const Magnetic_Domain_Set& ds = m.Domain_Sets[Z(set)];
    double sum = 0;
    for (const Magnetic_Domain& d : ds.domains) {
      Mag_Domain dom;
      dom.Has_Matrix = true;
      // The matrix is stored column by column: rotation[1][2] lands at index 1 + 3 * 2 = 7.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          dom.Matrix[static_cast<std::size_t>(r + 3 * c)] = d.rotation[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      dom.Has_Shift = ds.translations;
      for (std::size_t c = 0; c < 3; ++c) dom.Shift[c] = d.translation[c];
      // A twin set turns the indices, any other the moments; it stays so for the rest
      // of the evaluation.
      if (ds.twin) s.Twin_Mode = 'T';
      dom.Mode = s.Twin_Mode;
      // Each domain adds its term times its population, and the sum is not divided by the total
      // population. With populations 0.7 and 0.3, terms of 100 and 60 add 70 + 18 = 88. As dom is
      // created afresh for every domain, the chirality switch set for the second term does not
      // reach the next one.
      sum += d.population[0] * Magnetic_Term(s, H, ss, nu, &dom, ff);
      if (ds.chirality && !single) {
        dom.Chirality_Switch = true;
        sum += d.population[1] * Magnetic_Term(s, H, ss, nu, &dom, ff);
      }
    }
    return sum;
  }
  const double m1 = Magnetic_Term(s, H, ss, nu, nullptr, ff);
  if (single || !Profile_Of(s.Phase).Chirality_Flag) return m1;
  Mag_Domain opposite;
  opposite.Chirality_Switch = true;
  const double m2 = Magnetic_Term(s, H, ss, nu, &opposite, ff);
  // Slot Chiral_Fraction is the share of the opposite chirality: with f = 0.25, m1 = 100 and m2 =
  // 60 the result is 75 + 15 = 90.
  const double f = m.Phase_Pattern_Parameters.V(s.Phase, phase_slot::Chiral_Fraction, s.Pattern);
  return (1 - f) * m1 + f * m2;
}

Strf_Reflection Group_Reflection(int pattern, int i, const std::array<double, 3>& H, const std::array<int, 3>& hkl,
                                 double ss, int ik) {
  Strf_Reflection r;
  r.Ipat = pattern;
  r.Iref = i;
  r.Hkl = H;
  r.Hkl_Int = hkl;
  r.Ss = ss;
  r.Ihkl = ik;
  return r;
}

// These phases are computed from s.Model, which Calc_Anneal_Cost fills only when this test holds.
// The test must therefore agree with the branches of Anneal_Intensity that read s.Model.
bool Group_Phase(const Phase_Record& ph) { return (std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6; }

}  // namespace

// The routine returns the total and its magnetic part, so the nuclear part is their difference. A
// reflection that was not computed gives 0 for both.
void Calc_Strf_Nuclear_Magnetic_Anneal(Strf_Phase_Model& m, const Strf_Reflection& r, double& nuclear, double& magnetic) {
  const Reflection_Strf_Result res = Calc_Reflection_Strf(m, r, Strf_Road::Refinement, {}, false);
  magnetic = res.Computed ? res.Magnetic_Part : 0.0;
  nuclear = res.Computed ? res.fc2 - res.Magnetic_Part : 0.0;
}

void Calc_Strf_Modes_Magnetic_Anneal(Strf_Phase_Model& m, const Strf_Reflection& r, double& nuclear, double& magnetic) {
  Calc_Strf_Nuclear_Magnetic_Anneal(m, r, nuclear, magnetic);
}

// Returns the total intensity of reflection i without scale or extinction. When has_magnetic is
// set, magnetic holds the share already included in the total, so the caller must subtract it, not
// add it. The setup must already be prepared and refreshed for this phase.
double Anneal_Intensity(int pattern, int phase, int atom_offset, int last, int i, double& magnetic, bool& has_magnetic) {
  Anneal_Phase_Setup& s = Anneal_Setup();
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const Phase_Record& ph = Pcr_Model_State().Phases[Z(phase)];
  std::array<int, 3> hkl{};
  const std::array<double, 3> H = Search_Scattering_Vector(pattern, i, phase, &hkl);
  const double ss = static_cast<double>(a.REFS(i, 4, pattern)) * a.REFS(i, 4, pattern);
  const int ik = a.IHKL(i, pattern);
  magnetic = 0;
  has_magnetic = false;
  const int nat = static_cast<int>(s.Magnetic.Atoms.size());
  const Real_Array& VAR = Dims().Arrays.Pattern_Arrays.VAR;
  std::span<const double> ff;
  std::vector<double>& ff_store = s.Form_Factors;
  if (nat > 0) {
    // The buffer lives in the setup so that its storage is reused from one reflection to the next;
    // ff is a view of it and holds until the next resize.
    ff_store.resize(static_cast<std::size_t>(nat));
    for (int n = 1; n <= nat; ++n) ff_store[Z(n)] = VAR(Form_Factor_Entry(last, i, nat, n), 2);
    ff = ff_store;
  }
  // Flipping ratios: the value is the ratio itself, from the phase's nuclear and magnetic
  // structure factors (the scale factors are inside the magnetic one).
  if (Integrated_Intensities()(phase, pattern).Itypdata == 2) {
    // This returns before the job code is looked at and leaves has_magnetic false, so the caller
    // stores the ratio directly as the reflection's value.
    const Multipole_Flipping_Reflection fr = Multipole_Flipping_Reflection_Of(
        pattern, i, phase, {static_cast<float>(H[0]), static_cast<float>(H[1]), static_cast<float>(H[2])},
        static_cast<float>(ss));
    return Calc_Multipole_Form_Factor(fr, {}).R;
  }
  switch (ph.Jbt) {
    case 0: return Calc_Strf_Nuclear_Anneal(s.View, pattern, last, i, atom_offset, H, ss);
    case 6: return Calc_Strf_Modes_Anneal(s.View, pattern, last, i, phase, atom_offset, H, ss);
    case -6: {
      double nuclear = 0;
      Calc_Strf_Modes_Magnetic_Anneal(s.Model, Group_Reflection(pattern, i, H, hkl, ss, ik), nuclear, magnetic);
      has_magnetic = true;
      return nuclear + magnetic;
    }
    case 4: {
      // With Irf 3 or -4 the two stored amplitudes are input and are left untouched. Otherwise 0
      // is passed in and the computed amplitudes are written back.
      const bool fixed = s.Rigid.Base.Irf == 3 || s.Rigid.Base.Irf == -4;
      const Strf_Result r = Calc_Strf_Rigid_Body_Anneal(s.Rigid, H, ss, fixed ? a.ASFA(i, pattern) : 0.0,
                                                        fixed ? a.BSFA(i, pattern) : 0.0);
      if (!fixed) {
        a.ASFA(i, pattern) = static_cast<float>(r.ASFA);
        a.BSFA(i, pattern) = static_cast<float>(r.BSFA);
      }
      return r.fc2;
    }
    case 1:
    case -1:
      has_magnetic = true;
      magnetic = Magnetic_Sum(s, H, ss, ik, ff, false);
      return magnetic;
    case 5:
    case -5:
      has_magnetic = true;
      magnetic = Calc_Strf_Magnetic_Cone(s.Magnetic, hkl, H, ss, ik, {}).fc2;
      return magnetic;
    case 10:
    case -10: {
      if (ph.Isy == 2) {
        double nuclear = 0;
        Calc_Strf_Nuclear_Magnetic_Anneal(s.Model, Group_Reflection(pattern, i, H, hkl, ss, ik), nuclear, magnetic);
        has_magnetic = true;
        return nuclear + magnetic;
      }
      // A nonzero ik makes the reflection purely magnetic. With ik == 0 the nuclear part is
      // computed, and a magnetic part is added only if the phase has magnetic matrices and no
      // propagation vectors.
      if (ik != 0) {
        has_magnetic = true;
        magnetic = Magnetic_Sum(s, H, ss, ik, ff, false);
        return magnetic;
      }
      const double n = Calc_Strf_Nuclear_Anneal(s.View, pattern, last, i, atom_offset, H, ss);
      const Phase_Symmetry& sy = Symmetry_Of(phase);
      if (sy.MagMat > 0 && ph.Propagation_Vectors.empty()) {
        has_magnetic = true;
        magnetic = Magnetic_Sum(s, H, ss, 0, ff, true);
      }
      return n + magnetic;
    }
    // Other job codes keep the value already in the array, so storing the result changes nothing.
    default: return a.FF(i, pattern);
  }
}

// Expects the calculated intensities already in FF. It scores the groups of the profile points,
// stores each calculated total in the group's Value3 and may change the phase's scale.
float Profile_Groups_Cost(int pattern, int phase, bool plot) {
  Anneal_Phase_Setup& s = Anneal_Setup();
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  Profile_Points_State& groups = Profile_Points();
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  // Reflection r of the file stands at index top - r + 1 of the reflection arrays.
  const int top = Phase_Reflection_Block(pattern, 1).Top;
  // An unallocated array gives extent 0, so every group total becomes 0 instead of reading outside
  // it.
  const int extent = a.FF.Allocated() ? static_cast<int>(a.FF.Extent(0)) : 0;
  auto weighted = [&](const Profile_Point_Record& g) {
    double t = 0;
    for (int k = 1; k <= g.N && k <= static_cast<int>(g.Intensity.size()); ++k) {
      // Reflections are numbered from the top down: with top = 100 and First = 3, the first two
      // members are at indices 98 and 97.
      const int i = top - (g.First + k - 1) + 1;
      if (i < 1 || i > extent) continue;   // a group reaching past the reflections read
      t += static_cast<double>(g.Intensity[Z(k)]) * a.FF(i, pattern);
    }
    return t;
  };
  // 1. The analytic scale: slot 1 follows the observed total.
  if (Restraints_Tail().Tail.Nscalef != 0) {
    const float u = pp.V(phase, phase_slot::Scale, pattern);
    double sc = 0;
    for (const Profile_Point_Record& g : groups.Profiles) sc += u * weighted(g);
    // The factor u is already inside sc, so it cancels: u = 2 and a weighted sum of 50 give sc =
    // 100, and a total of 150 sets the scale to 3. A sum of zero or less leaves the scale as it
    // was.
    if (sc > 0) pp.V(phase, phase_slot::Scale, pattern) = static_cast<float>(u * groups.Total / sc);
  }
  // 2.-4. The calculated intensity of every group, and the agreement or the chi-square.
  const float u = pp.V(phase, phase_slot::Scale, pattern);
  const int iwg = pcr::Pat(pattern).Iwg;
  const auto& w = pcr::Files(pattern).Wght.coeff;   // a, b, c, d, e, f of the WGHT line
  const double c1 = w[0], c2 = w[1], c4 = w[3], c6 = w[5];
  double sum = 0;
  for (Profile_Point_Record& g : groups.Profiles) {
    const double Io = g.Value1, Ic = u * weighted(g), v = g.Value2;
    g.Value3 = static_cast<float>(Ic);
    if (!s.Chi_Square) {
      sum += std::fabs(Io - Ic);
      continue;
    }
    double V = v;
    switch (iwg) {
      case 1: V = groups.Mean; break;
      // The variance grows with a mean that counts the calculated value twice: Io = 90 and Ic =
      // 120 give 110, which adds 0.04 * 12100 = 484 to v.
      case 2: V = v + 0.04 * ((Io + 2 * Ic) / 3) * ((Io + 2 * Ic) / 3); break;
      case 3: {
        const double Ip = c6 * Io + (1 - c6) * Ic;
        V = (c1 * Ip) * (c1 * Ip) + v + c4 + c2 * Ip;
        break;
      }
      default: break;
    }
    // A group without a variance carries no weight (nothing to divide by).
    if (V > 0) sum += (Io - Ic) * (Io - Ic) / V;
  }
  // 5. The plot: the groups at their abscissae.
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  if (plot && !groups.Profiles.empty() && pa.Y.Allocated() && pa.YC.Allocated() && pa.TXV.Allocated() &&
      pattern <= pa.Y.Extent(1) && pattern <= pa.YC.Extent(1) && pattern <= pa.TXV.Extent(1)) {
    int points = 0;
    for (const Profile_Point_Record& g : groups.Profiles) {
      // Points beyond the array's length are left out of the plot; the cost above already includes
      // their groups.
      if (points >= pa.Y.Extent(0)) break;
      ++points;
      pa.Y(points, pattern) = g.Value1;
      pa.YC(points, pattern) = g.Value3;
      pa.TXV(points, pattern) = g.Value5;
    }
    s.Plot_Points = points;
  }
  if (!s.Chi_Square) return groups.Total > 0 ? static_cast<float>(100.0 * sum / groups.Total) : 0.0f;
  // Here the parameter count comes from the model's head, not from N_Par. The divisor is held at 1
  // or more, so few groups cannot give a zero or negative one.
  const int dof = static_cast<int>(groups.Profiles.size()) - Pcr_Model_State().Head.Nre;
  return static_cast<float>(sum / std::max(dof, 1));
}

// The range runs downwards from last to first, both included. Besides returning the cost, a call
// overwrites the stored intensities and, with analytic scaling on, the scale parameters, so the
// model is changed by being scored.
void Calc_Anneal_Cost(int pattern, int phase, int atom_offset, int last, int first, float observed_sum, float& cost,
                      bool plot) {
  Anneal_Phase_Setup& s = Anneal_Setup();
  if (s.Pattern != pattern || s.Phase != phase || s.Atom_Offset != atom_offset)
    Prepare_Anneal_Phase(pattern, phase, atom_offset);
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const Int_Phase_Data& idata = Integrated_Intensities()(phase, pattern);
  const bool flipping = idata.Itypdata == 2;
  // Extinction is applied when iPow is 0 and the data are not flipping ratios.
  const bool extinction = !(flipping || idata.iPow != 0);
  // The calculated value of a reflection: a flipping ratio as it stands, an intensity with
  // its scale factor and extinction.
  auto calculated = [&](int i, int icod) {
    return flipping ? static_cast<double>(a.FF(i, pattern))
                    : static_cast<double>(Anneal_Scale_Of(pattern, phase, icod)) * a.CORR(i, pattern) * a.FF(i, pattern);
  };

  // 1. The intensity of every reflection of the range; the mode positions and the moments
  // are rebuilt once, and the local frames of density-model atoms follow the configuration.
  Mode_Displaced_Positions(phase).Built = false;
  if (flipping) Refresh_Local_Frames(phase);
  // Phases of a magnetic space group or of magnetic modes take the refinement's views of the
  // configuration.
  if (Group_Phase(Pcr_Model_State().Phases[Z(phase)])) {
    if (!s.Views) s.Views = std::make_shared<Strf_Phase_Views>();
    Strf_Phase_Model_From_Model(phase, pattern, *s.Views, s.Model);
    // The cost uses intensities alone, so derivatives are switched off again after each rebuild of
    // the views.
    s.Views->Nuclear.Derivatives = false;
    s.Views->Magnetic.Derivatives = false;
    s.Views->Modes_Magnetic.Base.Derivatives = false;
  }
  // The groups of a rigid-body phase are placed again from the configuration's parameters.
  if (Pcr_Model_State().Phases[Z(phase)].Jbt == 4)
    Prepare_Rigid_Body_Phase(pattern, phase, static_cast<int>(s.Rigid.Base.Atoms.size()), atom_offset, s.Rigid, true);
  // A twin domain set switches this to 'T' for the rest of an evaluation, so it must be reset
  // before the reflection loop or the mode would carry over into the next one.
  s.Twin_Mode = 'N';
  if (!s.Magnetic.Atoms.empty()) Refresh_Magnetic_View(s);
  for (int i = last; i >= first; --i) {
    const std::array<double, 3> H = Search_Scattering_Vector(pattern, i, phase);
    const double ss = static_cast<double>(a.REFS(i, 4, pattern)) * a.REFS(i, 4, pattern);
    if (extinction) Search_Extinction(pattern, i, phase, H, ss, s.Lambda);
    double magnetic = 0;
    bool has_magnetic = false;
    const double e = Anneal_Intensity(pattern, phase, atom_offset, last, i, magnetic, has_magnetic);
    // The two parts are handed over separately, which is why the magnetic share is taken out of
    // the total first.
    if (has_magnetic) Store_Intensity(pattern, i, e - magnetic, magnetic);
    else a.FF(i, pattern) = static_cast<float>(e);
  }

  const int ipr = pcr::Pat(pattern).Ipr;
  // Profile groups take over once the intensities are stored. The group cost does its own scaling
  // against the groups' total, so observed_sum is not used on this road.
  if (ipr == -1 || ipr == -2) {
    cost = Profile_Groups_Cost(pattern, phase, plot);
    return;
  }

  // 2. The analytic scale: the scale slots follow the observed sum (not for flipping ratios,
  // whose scale factors are inside the magnetic structure factor).
  if (Restraints_Tail().Tail.Nscalef != 0 && !flipping) {
    double sc = 0;
    for (int i = last; i >= first; --i)
      if (a.ICOD(i, pattern) != 0)
        sc += static_cast<double>(Anneal_Scale_Of(pattern, phase, a.ICOD(i, pattern))) * a.CORR(i, pattern) * a.FF(i, pattern);
    if (sc > 0) {
      // One ratio multiplies the scales of all sets, which keeps their proportions: an observed
      // sum of 300 against 200 gives 1.5, and scales 2 and 4 become 3 and 6.
      const float ratio = static_cast<float>(observed_sum / sc);
      auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
      for (std::size_t c = 1; c < Scale_Set_Slot.size(); ++c) pp.V(phase, Scale_Set_Slot[c], pattern) *= ratio;
    }
  }

  // 3. Groups of overlapping reflections closed by an observed one.
  const int iwg = pcr::Pat(pattern).Iwg;
  const auto& w = pcr::Files(pattern).Wght.coeff;   // a, b, c, d, e, f of the WGHT line
  const double c1 = w[0], c2 = w[1], c3 = w[2], c4 = w[3], c5 = w[4], c6 = w[5];
  double sum = 0, t = 0;
  int points = 0;
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  const bool can_plot = plot && pa.Y.Allocated() && pa.YC.Allocated() && pa.TXV.Allocated() &&
                        pattern <= pa.Y.Extent(1) && pattern <= pa.YC.Extent(1) && pattern <= pa.TXV.Extent(1);
  for (int i = last; i >= first; --i) {
    const int icod = a.ICOD(i, pattern);
    if (icod == 0) continue;
    t += calculated(i, icod);
    const double Io = a.FOBS(i, pattern);
    // A negative observed value marks a reflection that overlaps with the following ones.
    // Calculated values 10, 20 and 30 with observed -1, -1 and 65 form one group with Ic = 60 and
    // a difference of 5. Members left at the end without a closing observation do not enter the
    // cost.
    if (Io < 0) continue;
    const double Ic = t;
    t = 0;
    if (!s.Chi_Square) {
      sum += std::fabs(Io - Ic);
    } else {
      const double sig = a.SIGM(i, pattern);
      const double x = a.REFS(i, 4, pattern);
      double V = sig * sig, wt = 1;
      switch (iwg) {
        case 1: V = idata.Mean_Variance; break;
        case 2: V = sig * sig + 0.04 * ((Io + 2 * Ic) / 3) * ((Io + 2 * Ic) / 3); break;
        case 3: {
          const double Ip = c6 * Io + (1 - c6) * Ic;
          V = c5 * x + c4 + (c1 * Ip) * (c1 * Ip) + c2 * Ip + sig * sig;
          // The weight depends on the sign of c3: at x = 0.5, c3 = 2 gives exp(0.5) = 1.65 and c3
          // = -2 gives 1 - exp(-0.5) = 0.39. Within 1.0e-4 of zero it stays 1; in the negative
          // case a tiny c3 would otherwise bring the weight close to 0.
          if (c3 > 1.0e-4) wt = std::exp(c3 * x * x);
          else if (c3 < -1.0e-4) wt = 1 - std::exp(c3 * x * x);
          break;
        }
        default: break;
      }
      // A group without a variance carries no weight (nothing to divide by).
      if (V > 0) sum += wt * (Io - Ic) * (Io - Ic) / V;
    }
    if (can_plot && points < pa.Y.Extent(0)) {
      ++points;
      pa.Y(points, pattern) = static_cast<float>(Io);
      pa.YC(points, pattern) = static_cast<float>(Ic);
      pa.TXV(points, pattern) = a.REFS(i, 4, pattern);
    }
  }
  // Without plotting, the count of the last plotted evaluation is kept.
  if (can_plot) s.Plot_Points = points;
  // An empty range skips all the loops above and costs 0, whichever form of cost is chosen.
  if (last < first) {
    cost = 0;
    return;
  }
  if (!s.Chi_Square) {
    // Nothing observed: no agreement can be formed, the cost stays at 0.
    cost = observed_sum > 0 ? static_cast<float>(100.0 * sum / observed_sum) : 0.0f;
  } else {
    // With 5 observations and 8 parameters the difference is -3 and the divisor becomes 1, so the
    // cost cannot turn negative or infinite through it.
    const int dof = idata.Nobs - s.N_Par;
    cost = static_cast<float>(sum / std::max(dof, 1));
  }
}

}  // namespace rivano
