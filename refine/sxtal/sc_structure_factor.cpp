/*
 * Computes the squared structure factor of one reflection of a prepared phase.
 * Prepare_Sc_Strf_Phase must fill the phase record first; Calc_Sc_Strf then builds a short-lived
 * Dispatch on it, whose Run selects the routine and whose Diagnostic prints the domain values Run
 * left behind. Magnetic values rise from Magnetic through Kernel, which weights them by population
 * or chiral fraction, while the slot derivatives pass through Slot_Call or Float_Call with the
 * same weight, so gradient and value agree. The domain work area in the phase record is
 * overwritten by each reflection, so one record cannot serve two calls at once.
 */
#include "refine/sxtal/sc_structure_factor.h"

#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/sfac/rigid_structure_factor.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/model/magnetic_domain_file.h"
#include "refine/sfac/structure_factor_store.h"
#include "refine/spin/multipole_flipping.h"
#include "refine/spin/spin_density_map.h"
#include "refine/model/phase_profile_report.h"

namespace rivano {

namespace {

// One flag per phase number, shared by all patterns: a phase refused in one pattern is also silent
// in the others until Reset_Sc_Strf_Refusals clears it.
std::array<bool, NPHT>& Refusals() {
  static std::array<bool, NPHT> r{};
  return r;
}

void Refuse(const Sc_Strf_Phase& ph, const std::string& why) {
  if (ph.Phase < 1 || ph.Phase > NPHT) return;
  bool& r = Refusals()[static_cast<std::size_t>(ph.Phase - 1)];
  // Only the first reason is printed; a later refusal of the same phase for another reason adds no
  // line.
  if (r) return;
  r = true;
  Write_Screen_Line(fortio::Format("(A,I3,A,I4,A)", " => Phase", ph.Phase, " (Jbt =", ph.Jbt, "): ") + why +
                    ": its single-crystal values are not computed");
}

// The members on the magnetic view take d fc2 / d slot; the derivatives go into deriv with
// the slots' multipliers, times the weight with which the value enters F^2.
template <class Fn>
auto Slot_Call(const std::vector<Mag_Atom>& atoms, bool enabled, std::span<float> deriv, double w, Fn&& fn) {
  std::vector<double> d;
  // With weight 0 the value is still computed, but the routine gets an empty span, since its
  // derivatives would add nothing.
  const bool want = !deriv.empty() && enabled && w != 0.0;
  d.assign(want ? atoms.size() * Atom_Slots : 0, 0.0);
  auto res = fn(std::span<double>(d));
  if (want) {
    // A value entering F^2 as w * fc2 has derivatives w * d fc2. With a population of 0.25, a slot
    // derivative of 8 contributes 2.
    if (w != 1.0)
      for (double& x : d) x *= w;
    Add_Slot_Derivatives<Mag_Atom>(atoms, d, 18, deriv);
  }
  return res;
}

// The same for members that add to deriv themselves.
template <class Fn>
auto Float_Call(std::span<float> deriv, double w, Fn&& fn) {
  if (deriv.empty() || w == 1.0) return fn(deriv);
  if (w == 0.0) return fn(std::span<float>());
  // deriv already holds sums from other calls and cannot be scaled in place, so a weight other
  // than 1 needs this scratch vector. With weight 1 the routine adds straight into deriv.
  std::vector<float> t(deriv.size(), 0.0f);
  auto res = fn(std::span<float>(t));
  for (std::size_t k = 0; k < t.size(); ++k) deriv[k] += static_cast<float>(w * t[k]);
  return res;
}

// Parameter numbers count from 1. Number 0, or one beyond the end of deriv, is ignored, so with an
// empty deriv nothing is added.
void Add_Deriv(std::span<float> deriv, int number, double v) {
  if (number >= 1 && static_cast<std::size_t>(number) <= deriv.size())
    deriv[static_cast<std::size_t>(number - 1)] += static_cast<float>(v);
}

// The population parameter number of a domain (held as a real).
int Population_Number(const Magnetic_Domain& d, int k) { return static_cast<int>(d.number[static_cast<std::size_t>(k)]); }

// The domain arguments of domain i: its matrix, its translation when the record gives
// translations and the routine takes them, and the mode.
Mag_Domain Domain_Argument(const Sc_Strf_Phase& ph, std::size_t i, bool with_translation, char mode) {
  const Magnetic_Domain& d = ph.Domains.domains[i];
  Mag_Domain a;
  a.Has_Matrix = true;
  // The matrix is laid out column by column: rotation[1][2] goes to Matrix[1 + 3 * 2], element 7.
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) a.Matrix[r + 3 * c] = d.rotation[r][c];
  if (with_translation && ph.Domains.translations) {
    a.Has_Shift = true;
    for (std::size_t k = 0; k < 3; ++k) a.Shift[k] = d.translation[k];
  }
  a.Mode = mode;
  return a;
}

// One object serves one reflection. It holds a reference to the phase record and a view of the
// caller's derivatives, so both must outlive it.
class Dispatch {
 public:
  Dispatch(Sc_Strf_Phase& ph, int i, const std::array<int, 3>& hkl, const std::array<float, 3>& H, float s2,
           std::span<float> deriv, Sc_Strf_Entry entry)
      : ph_(ph), deriv_(deriv), keep_(entry == Sc_Strf_Entry::Observation) {
    r_.Ipat = ph.Pattern;
    r_.Iref = i;
    // Hkl carries the scattering vector with any propagation vector added, Hkl_Int the bare
    // indices. The cone routine is given both.
    r_.Hkl = {H[0], H[1], H[2]};
    r_.Hkl_Int = hkl;
    r_.Ss = s2;
    const auto& ra = Dims().Arrays.Reflection_Arrays;
    // Where the arrays are not allocated or the slot lies outside them, icod_ and iww_ stay 0; for
    // Jbt 10 or -10 Run then leaves out the nuclear part.
    if (In(ra.IHKL, i)) {
      r_.Ihkl = ra.IHKL(i, ph.Pattern);
      icod_ = ra.ICOD(i, ph.Pattern);
    }
    const Integer_Array& iww = Dims().Arrays.Pattern_Arrays.IWW;
    if (In(iww, i)) iww_ = iww(i, ph.Pattern);
    mode_ = 'N';
    ph.Domain_Weighted = 0.0;
    // The values are zeroed for each reflection, so one that is refused, or that forms no second
    // chirality, does not show the numbers of the reflection before it.
    ph.Domain_Values.assign(ph.Has_Domains ? ph.Domains.domains.size() : 0, {0.0, 0.0});
  }

  // False when nothing was computed (F2 keeps its value).
  bool Run(float& F2);
  // The record of the magnetic-domain file, in the first cycle.
  void Diagnostic() const;

 private:
  // The first extent is the reflection slot and the second the pattern, both counted from 1.
  template <class A>
  bool In(const A& a, int i) const {
    return a.Allocated() && i >= 1 && i <= a.Extent(0) && ph_.Pattern >= 1 && ph_.Pattern <= a.Extent(1);
  }
  bool Refuse_Missing(bool present, const char* what) {
    if (!present) Refuse(ph_, what);
    return present;
  }
  // Supplies the stored ASFA and BSFA of the slot as a fixed contribution when Irf is 3 or -4, and
  // zeros otherwise. A companion reflection gets zeros too, because the slot's values belong to
  // the observation and not to 2H.
  void Fixed_Part(double& a, double& b) const {
    a = b = 0.0;
    if (!keep_ || (ph_.Model.Irf != 3 && ph_.Model.Irf != -4)) return;
    const auto& ra = Dims().Arrays.Reflection_Arrays;
    if (!In(ra.ASFA, r_.Iref)) return;
    a = ra.ASFA(r_.Iref, ph_.Pattern);
    b = ra.BSFA(r_.Iref, ph_.Pattern);
  }
  double Magnetic(Strf_Member R, const Mag_Domain* dom, double w, C3* mhv);
  double Kernel(Strf_Member R, bool full);
  void Population_Derivatives(bool chirality);
  void Keep_Nuclear(const Strf_Result& r, bool group) {
    // Results of the magnetic-space-group and mode-magnetic routines are stored with Irf 0; those
    // routines take no fixed part.
    if (keep_) Store_Strf_Result(ph_.Pattern, r_.Iref, r, group ? 0 : ph_.Model.Irf);
  }
  // The magnetic part goes to the reflections' own store: the background column of a Laue
  // pattern holds its incident spectrum, which a slot of the column's tail would overwrite.
  void Keep_Magnetic(double fm) {
    if (!keep_) return;
    Store_Magnetic_Part(ph_.Pattern, r_.Iref, fm);
    // When domains are averaged have_mhv_ stays false, because no single vector belongs to the
    // sum, and the vector stored for the reflection is left as it was.
    if (have_mhv_) Store_Magnetic_Vector(r_.Iref, mhv_);
  }

  Sc_Strf_Phase& ph_;
  std::span<float> deriv_;
  bool keep_;
  Strf_Reflection r_;
  int icod_ = 0, iww_ = 0;
  char mode_ = 'N';
  C3 mhv_{};
  bool have_mhv_ = false;
};

// Runs one magnetic routine for one domain and chirality, adding its derivatives with weight w but
// returning fc2 unweighted: the caller multiplies the value. Model.Magnetic must not be null,
// which Run tests before each path that leads here.
double Dispatch::Magnetic(Strf_Member R, const Mag_Domain* dom, double w, C3* mhv) {
  Strf_Mag_Phase& m = *ph_.Model.Magnetic;
  Mag_Domain d;
  if (dom != nullptr) {
    // Works on a copy, because Kernel uses the same domain argument again for the second chirality
    // and its translation must survive.
    d = *dom;
    if (R != Strf_Member::Magnetic) d.Has_Shift = false;   // only the plain routine takes a translation
  }
  const Mag_Domain* a = dom != nullptr ? &d : nullptr;
  const Mag_Result res = Slot_Call(m.Atoms, m.Derivatives, deriv_, w, [&](std::span<double> ds) {
    switch (R) {
      case Strf_Member::Magnetic_Helix: return Calc_Strf_Magnetic_Helix(m, r_.Hkl, r_.Ss, r_.Ihkl, a, ds);
      case Strf_Member::Magnetic_Basis: return Calc_Strf_Magnetic_Basis(m, r_.Hkl, r_.Ss, r_.Ihkl, a, ds);
      // The cone routine takes no domain argument, so its value is the same for each domain and
      // chirality.
      case Strf_Member::Magnetic_Cone: return Calc_Strf_Magnetic_Cone(m, r_.Hkl_Int, r_.Hkl, r_.Ss, r_.Ihkl, ds);
      default: return Calc_Strf_Magnetic(m, r_.Hkl, r_.Ss, r_.Ihkl, a, ds);
    }
  });
  if (mhv != nullptr) *mhv = res.Mhv;
  return res.fc2;
}

// The populations sum to one, the last being the dependent one.
void Dispatch::Population_Derivatives(bool chirality) {
  // Uses the Domain_Values of the current reflection, so it must follow the loop that fills them.
  const auto& doms = ph_.Domains.domains;
  const std::size_t nd = doms.size();
  if (nd == 0 || deriv_.empty()) return;
  if (!chirality) {
    // With the last population equal to one minus the others, dF/dp_i = F_i - F_last. Two domains
    // with values 40 and 10 give +30 for the first number and nothing for the last.
    const double L = ph_.Domain_Values[nd - 1][0];
    for (std::size_t i = 0; i + 1 < nd; ++i) Add_Deriv(deriv_, Population_Number(doms[i], 0), ph_.Domain_Values[i][0] - L);
    return;
  }
  // With two chiralities the dependent population is the second one of the last domain. The loop
  // may run over it as well, since its own term is L - L = 0.
  const double L = ph_.Domain_Values[nd - 1][1];
  for (std::size_t i = 0; i < nd; ++i) {
    Add_Deriv(deriv_, Population_Number(doms[i], 0), ph_.Domain_Values[i][0] - L);
    Add_Deriv(deriv_, Population_Number(doms[i], 1), ph_.Domain_Values[i][1] - L);
  }
}

// The magnetic part by routine R. full: the second chirality and the population
// derivatives are formed (the reduced form of a fundamental reflection has neither).
double Dispatch::Kernel(Strf_Member R, bool full) {
  if (!ph_.Has_Domains) {
    // Mixes the two chiralities: with f = 0.25, F1 = 40 and F2 = 80 the result is 30 + 20 = 50,
    // and the derivative with respect to f is F2 - F1 = 40.
    if (full && ph_.Chirality) {
      const double f = ph_.Chiral_Fraction;
      const double F1 = Magnetic(R, nullptr, 1.0 - f, &mhv_);
      Mag_Domain c;
      c.Chirality_Switch = true;
      const double F2 = Magnetic(R, &c, f, nullptr);
      Add_Deriv(deriv_, ph_.Chiral_Number, F2 - F1);
      return (1.0 - f) * F1 + f * F2;
    }
    // A single call describes the whole reflection, so its vector can be kept, except for the cone
    // routine.
    have_mhv_ = R != Strf_Member::Magnetic_Cone;
    return Magnetic(R, nullptr, 1.0, &mhv_);
  }
  if (ph_.Domains.twin) mode_ = 'T';
  const bool chiral = full && ph_.Domains.chirality;
  double fm = 0.0;
  for (std::size_t i = 0; i < ph_.Domains.domains.size(); ++i) {
    const Magnetic_Domain& d = ph_.Domains.domains[i];
    Mag_Domain a = Domain_Argument(ph_, i, true, mode_);
    const double p1 = d.population[0];
    const double F1 = Magnetic(R, &a, p1, nullptr);
    ph_.Domain_Values[i][0] = F1;
    fm += F1 * p1;
    if (chiral) {
      // The switch is set on the same argument, so the first chirality has to be computed before
      // this line.
      a.Chirality_Switch = true;
      const double p2 = d.population[1];
      const double F2 = Magnetic(R, &a, p2, nullptr);
      ph_.Domain_Values[i][1] = F2;
      fm += F2 * p2;
    }
  }
  // In the reduced form of a set with chirality the derivatives are skipped: the dependent
  // population belongs to a second chirality that has no value here.
  if (full || !ph_.Domains.chirality) Population_Derivatives(chiral);
  ph_.Domain_Weighted = fm;
  return fm;
}

void Dispatch::Diagnostic() const {
  // Besides the first cycle, this needs the unit to be open already; it is not opened here.
  if (!ph_.Has_Domains || !ph_.Domain_File || ph_.Cycle != 1) return;
  if (!units::Inquire_Unit(Magnetic_Domain_Unit).opened) return;
  // Order of a record: the three components of H, the weighted sum, the first-chirality value of
  // each domain, then all second-chirality values. Two domains with chirality give 3 + 1 + 2 + 2 =
  // 8 numbers.
  fortio::Items it;
  for (double h : r_.Hkl) it.Add(static_cast<float>(h));
  it.Add(static_cast<float>(ph_.Domain_Weighted));
  for (const auto& v : ph_.Domain_Values) it.Add(static_cast<float>(v[0]));
  if (ph_.Domains.chirality)
    for (const auto& v : ph_.Domain_Values) it.Add(static_cast<float>(v[1]));
  for (const std::string& rec : fortio::Write_Records("(3F7.2,48F10.4)", it.view()))
    units::Write_Record(Magnetic_Domain_Unit, rec);
}

bool Dispatch::Run(float& F2) {
  Strf_Phase_Model& m = ph_.Model;
  const int jbt = ph_.Jbt;
  const int a = std::abs(jbt);
  // Ihkl counts the propagation vectors from 1; 0 or a number past the list makes kmag false.
  const bool kmag = r_.Ihkl >= 1 && static_cast<std::size_t>(r_.Ihkl) <= m.Kvec_Magnetic.size() &&
                    m.Kvec_Magnetic[static_cast<std::size_t>(r_.Ihkl - 1)] != 0;
  // First is the main routine; Second, where there is one, is the magnetic routine whose value is
  // added to a nuclear or modulated First.
  const Strf_Job job = Select_Strf_Job(m.Codes, r_.Ihkl, kmag, Strf_Road::Refinement);
  double fa = 0.0, fb = 0.0;
  Fixed_Part(fa, fb);
  bool done = true;

  if (a == 10 && ph_.Itypdata == 2) {
    // Flipping ratios of a phase with density-model form factors: the value is the ratio.
    const Multipole_Flipping_Reflection fr = Multipole_Flipping_Reflection_Of(
        ph_.Pattern, r_.Iref, ph_.Phase,
        {static_cast<float>(r_.Hkl[0]), static_cast<float>(r_.Hkl[1]), static_cast<float>(r_.Hkl[2])},
        static_cast<float>(r_.Ss));
    const Multipole_Flipping_Value v = Calc_Multipole_Form_Factor(fr, deriv_, ph_.Flipping_Cell_Factor);
    if (keep_) {
      Store_Multipole_Flipping(fr, v);
      const double f = v.Cell_Factor;
      // The cell factor scales the amplitude, so it enters the magnetic part squared: factor 2
      // with FM = 3 + 4i gives 4 * 25 = 100. The ratio returned in F2 is not multiplied here.
      Store_Magnetic_Part(ph_.Pattern, r_.Iref, f * f * (v.FM_re * v.FM_re + v.FM_im * v.FM_im));
    }
    F2 = static_cast<float>(v.R);
    return true;
  }
  switch (job.First) {
    case Strf_Member::None:
      return false;
    case Strf_Member::Rigid_Body: {
      if (!Refuse_Missing(m.Rigid != nullptr && m.Rigid->Ready, "no rigid-body view")) return false;
      const Strf_Result nres = Calc_Strf_Rigid_Body(*m.Rigid, r_.Hkl, r_.Ss, fa, fb, deriv_);
      Keep_Nuclear(nres, false);
      F2 = static_cast<float>(nres.fc2);
      break;
    }
    case Strf_Member::Nuclear: {
      if (!Refuse_Missing(m.Nuclear != nullptr, "no nuclear view")) return false;
      double fn = 0.0;
      // For Jbt 10 or -10 the nuclear part is formed only when ICOD or IWW of the slot is at least
      // 1. Otherwise fn stays 0, F2 is purely magnetic and no nuclear result is stored.
      const bool nuclear_wanted = a != 10 || icod_ >= 1 || iww_ >= 1;
      if (nuclear_wanted) {
        const Strf_Result nres = Calc_Strf_Nuclear(*m.Nuclear, r_.Hkl, r_.Ss, fa, fb, deriv_);
        Keep_Nuclear(nres, false);
        fn = nres.fc2;
      }
      double fm = 0.0;
      if (job.Second != Strf_Member::None) {
        if (!Refuse_Missing(m.Magnetic != nullptr, "no magnetic view")) return false;
        fm = Kernel(job.Second, false);
        Keep_Magnetic(fm);
      }
      // The two parts add as squared values, without a cross term.
      F2 = static_cast<float>(fn + fm);
      break;
    }
    case Strf_Member::Modes: {
      if (!Refuse_Missing(m.Modes != nullptr, "no symmetry-mode view")) return false;
      const Strf_Result nres = Calc_Strf_Modes(*m.Modes, r_.Hkl, r_.Ss, fa, fb, deriv_);
      Keep_Nuclear(nres, false);
      F2 = static_cast<float>(nres.fc2);
      break;
    }
    case Strf_Member::Modulated: {
      if (!Refuse_Missing(m.Modulated != nullptr, "no modulated view")) return false;
      Strf_Modulated_Phase& q = *m.Modulated;
      // This routine's value enters F^2 with weight 1, so its slot derivatives need no scaling and
      // go directly to Add_Slot_Derivatives.
      std::vector<double> ds(!deriv_.empty() && q.Base.Derivatives ? q.Base.Atoms.size() * Atom_Slots : 0, 0.0);
      const Modulated_Result mr = Calc_Strf_Modulated(q, r_.Hkl, r_.Ss, fa, fb, ds);
      if (!ds.empty()) Add_Slot_Derivatives<Strf_Atom>(q.Base.Atoms, ds, Atom_Slots, deriv_);
      Keep_Nuclear(mr.F, false);
      double fm = 0.0;
      if (job.Second != Strf_Member::None) {
        if (!Refuse_Missing(m.Magnetic != nullptr, "no magnetic view")) return false;
        // Domain records are not used by modulated phases.
        const bool had = ph_.Has_Domains;
        // With the flag off, Kernel falls back on the phase's own chiral fraction. It is put back
        // afterwards because the same record serves the following reflections.
        ph_.Has_Domains = false;
        fm = Kernel(job.Second, true);
        ph_.Has_Domains = had;
        Keep_Magnetic(fm);
      }
      F2 = static_cast<float>(mr.F.fc2 + fm);
      break;
    }
    case Strf_Member::Nuclear_Magnetic:
    case Strf_Member::Modes_Magnetic: {
      const bool modes = job.First == Strf_Member::Modes_Magnetic;
      if (modes && !Refuse_Missing(m.Modes_Magnetic != nullptr, "no magnetic symmetry-mode view")) return false;
      if (!modes && !Refuse_Missing(m.Magnetic != nullptr && !m.Magnetic->Ops.empty(), "no magnetic-space-group view"))
        return false;
      // The mode routine adds to the float derivatives itself, while the space-group routine fills
      // a slot array; each therefore needs its own helper to apply the weight w.
      auto call = [&](const Mag_Domain* dom, double w) {
        if (modes)
          return Float_Call(deriv_, w, [&](std::span<float> d) {
            return Calc_Strf_Modes_Magnetic(*m.Modes_Magnetic, r_.Hkl, r_.Ss, r_.Ihkl, dom, d);
          });
        Strf_Mag_Phase& mp = *m.Magnetic;
        return Slot_Call(mp.Atoms, mp.Derivatives, deriv_, w, [&](std::span<double> d) {
          return Calc_Strf_Nuclear_Magnetic(mp, r_.Hkl, r_.Ss, r_.Ihkl, dom, d);
        });
      };
      Nuc_Mag_Result nm;
      double fm = 0.0;
      if (!ph_.Has_Domains) {
        nm = call(nullptr, 1.0);
        fm = nm.fc2_mag;
        mhv_ = nm.Mhv;
        have_mhv_ = true;
      } else {
        // The nuclear part does not depend on the domain: the weights of the calls add
        // up to one for populations that sum to one.
        if (ph_.Domains.twin) mode_ = 'T';
        for (std::size_t i = 0; i < ph_.Domains.domains.size(); ++i) {
          const Mag_Domain dom = Domain_Argument(ph_, i, true, mode_);
          const double p1 = ph_.Domains.domains[i].population[0];
          nm = call(&dom, p1);
          ph_.Domain_Values[i][0] = nm.fc2_mag;
          fm += nm.fc2_mag * p1;
        }
        ph_.Domain_Weighted = fm;
        Population_Derivatives(false);
      }
      if (nm.Nuclear_Formed) Keep_Nuclear(nm.Nuc, true);
      Keep_Magnetic(fm);
      // After a domain loop nm holds the last domain's call, so its nuclear part is taken once,
      // while the magnetic parts were summed in fm.
      F2 = static_cast<float>(nm.fc2_nuc + fm);
      break;
    }
    case Strf_Member::Magnetic:
    case Strf_Member::Magnetic_Helix:
    case Strf_Member::Magnetic_Basis:
    case Strf_Member::Magnetic_Cone: {
      if (!Refuse_Missing(m.Magnetic != nullptr, "no magnetic view")) return false;
      double fm = 0.0;
      if (job.First == Strf_Member::Magnetic_Cone) {
        // As a main routine the cone bypasses Kernel: neither domains nor the chiral fraction
        // apply, and no magnetic vector is stored.
        fm = Magnetic(Strf_Member::Magnetic_Cone, nullptr, 1.0, nullptr);
      } else {
        fm = Kernel(job.First, true);
      }
      Keep_Magnetic(fm);
      F2 = static_cast<float>(fm);
      break;
    }
    default:
      Refuse(ph_, "no structure factor of this kind");
      done = false;
      break;
  }
  return done;
}

}  // namespace

void Prepare_Sc_Strf_Phase(int n, int p, int cycle, Sc_Strf_Phase& ph) {
  ph.Pattern = n;
  ph.Phase = p;
  ph.Cycle = cycle;
  // Model, domains and work area are cleared before the range test, so a reused record given an n
  // or p out of range keeps no model or domains of the phase prepared earlier.
  ph.Model = Strf_Phase_Model{};
  ph.Has_Domains = false;
  ph.Domains = Magnetic_Domain_Set{};
  ph.Domain_Values.clear();
  ph.Domain_Weighted = 0.0;
  ph.Flipping_Cell_Factor = 1.0;
  if (n < 1 || n > NPATT || p < 1 || p > NPHT) return;
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& rec = m.Phases[static_cast<std::size_t>(p - 1)];
  Strf_Phase_Model_From_Model(p, n, ph.Views, ph.Model);
  ph.Jbt = rec.Jbt;
  ph.Isy = rec.Isy;
  ph.Hel = rec.Hel;
  ph.Itypdata = Integrated_Intensities()(p, n).Itypdata;
  // This is the same condition that sends Run down its flipping-ratio path, the one place that
  // reads the factor.
  ph.Flipping_Cell_Factor = std::abs(ph.Jbt) == 10 && ph.Itypdata == 2 ? Spin_Density_Cell_Factor(p) : 1.0;
  // The local frames of the density-model atoms follow the refined cell and positions (and
  // a model the step control put back). Flipping phases are never computed ahead of the walk
  // on other threads: nothing reads the frames while they are made.
  if (std::abs(ph.Jbt) == 10 && ph.Itypdata == 2) Refresh_Local_Frames(p);
  auto& pp = m.Phase_Pattern_Parameters;
  ph.Chirality = Profile_Of(p).Chirality_Flag;
  // A pattern beyond the stored ones gets fraction 0 and number 0: the first chirality then counts
  // in full and no derivative is added.
  ph.Chiral_Fraction = n <= pp.patterns ? pp.V(p, phase_slot::Chiral_Fraction, n) : 0.0f;
  ph.Chiral_Number = n <= pp.patterns ? pp.N(p, phase_slot::Chiral_Fraction, n) : 0;
  const int set = rec.Domain_Set_Of_Phase;
  if (set >= 1 && set <= lim::N_DOMAIN_SETS) {
    // Being a copy, the set does not follow later changes of the populations; the phase must be
    // prepared again to see them.
    ph.Domains = m.Domain_Sets[static_cast<std::size_t>(set - 1)];
    ph.Has_Domains = true;
  }
  ph.Domain_File = pcr::Pat(n).Hkl == 10;
}

void Calc_Sc_Strf(Sc_Strf_Phase& ph, int i, const std::array<int, 3>& hkl, const std::array<float, 3>& H, float s2,
                  float& F2, std::span<float> deriv, Sc_Strf_Entry entry) {
  Dispatch d(ph, i, hkl, H, s2, deriv, entry);
  d.Run(F2);
  // Called even when Run computed nothing; the record then carries the zeros set by the
  // constructor.
  d.Diagnostic();
}

bool Sc_Strf_Refused(int p) { return p >= 1 && p <= NPHT && Refusals()[static_cast<std::size_t>(p - 1)]; }
void Reset_Sc_Strf_Refusals() {
  Refusals().fill(false);
  // Cleared together with the refusals, so that a new run can give its flipping-ratio warnings
  // again.
  Reset_Multipole_Flipping_Warnings();
}

// The store takes the slot first and the pattern second, the reverse of this function.
float Sc_Magnetic_Part(int n, int i) { return Magnetic_Part(i, n); }

}  // namespace rivano
