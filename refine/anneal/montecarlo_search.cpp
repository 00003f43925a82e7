// The Monte Carlo search of a starting configuration (run kind 2; -2 only changes the
// title): for every phase with integrated intensities, Nconfg random configurations of
// the selected parameters, each scored by RF2 on the first Num_Ref reflections with the
// refinement's own structure factors; the Nsolu best are kept in ascending order and the
// phase is left in the best one.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/math/random_deviates.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/anneal/anneal_cost.h"
#include "refine/anneal/anneal_listings.h"
#include "refine/anneal/anneal_parameters.h"
#include "refine/anneal/search_common.h"
#include "refine/anneal/search_strf.h"
#include "refine/anneal/solution_files.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sfac/model_strf.h"
#include "refine/anneal/search_methods.h"
#include "refine/sfac/reflection_strf.h"
#include "refine/sfac/structure_factor_store.h"
#include "refine/spin/multipole_flipping.h"
#include "refine/model/phase_profile_report.h"

namespace rivano {

namespace {

std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

// The extent of IANA caps the count, so loops over 1..Npar() stay inside the parameter arrays.
int Npar() {
  const int maxp = static_cast<int>(Dims().Arrays.Refinable_Parameters.IANA.Extent(0));
  return std::clamp(Pcr_Model_State().Head.Refined_Parameter_Count, 0, maxp);
}

// Score of the current model over first..last: RF2 and the scale ratio.
struct Score {
  float RF2 = 0, Ratio = 1;
};

// Works in two passes. The first computes every reflection of the range and sums the calculated
// values, since the scale ratio needs the complete sum; the second forms the differences with that
// ratio. The ratio is returned only, and the model's scale factors are left as they are.
Score Score_Range(int pattern, int phase, int first, int last, float Sobs) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  Strf_Phase_Views views;
  Strf_Phase_Model model;
  Strf_Phase_Model_From_Model(phase, pattern, views, model);
  // Trials need no derivatives.
  views.Nuclear.Derivatives = false;
  views.Magnetic.Derivatives = false;
  auto& pp = m.Phase_Pattern_Parameters;
  Metric_Coefficients G{};
  // Only the upper triangle is filled, which is all that Search_Ss reads. It takes each mixed term
  // once, so slots Cell + 3 to Cell + 5 must hold the full coefficients of kl, hl and hk.
  G[0][0] = pp.V(phase, phase_slot::Cell, pattern);
  G[1][1] = pp.V(phase, phase_slot::Cell + 1, pattern);
  G[2][2] = pp.V(phase, phase_slot::Cell + 2, pattern);
  G[1][2] = pp.V(phase, phase_slot::Cell + 3, pattern);
  G[0][2] = pp.V(phase, phase_slot::Cell + 4, pattern);
  G[0][1] = pp.V(phase, phase_slot::Cell + 5, pattern);
  const int jtyp = ph.Pp[Z(pattern)].Jtyp;
  const float lambda = Integrated_Intensities()(phase, pattern).Lambda;
  // Flipping ratios: the calculated value is the ratio itself (its scale factors are inside
  // the magnetic structure factor), without extinction or analytic scale.
  const bool flipping = Integrated_Intensities()(phase, pattern).Itypdata == 2;
  // A trial moves the atoms that may define the local frames of density-model atoms.
  if (flipping) Refresh_Local_Frames(phase);
  // Reads FF and CORR from the reflection arrays, so it is valid for a reflection only after the
  // first pass has dealt with it.
  auto calculated = [&](int i) {
    return flipping ? static_cast<double>(a.FF(i, pattern))
                    : static_cast<double>(Anneal_Scale_Of(pattern, phase, a.ICOD(i, pattern))) * a.CORR(i, pattern) *
                          a.FF(i, pattern);
  };
  double Scalc = 0;
  // Reflections are stacked downwards from the highest index, so going from last to first takes
  // them in their order.
  for (int i = last; i >= first; --i) {
    if (a.ICOD(i, pattern) == 0) continue;
    if (flipping) {
      const std::array<double, 3> H = Search_Scattering_Vector(pattern, i, phase);
      const float s = a.REFS(i, 4, pattern);
      const Multipole_Flipping_Reflection fr = Multipole_Flipping_Reflection_Of(
          pattern, i, phase, {static_cast<float>(H[0]), static_cast<float>(H[1]), static_cast<float>(H[2])}, s * s);
      a.FF(i, pattern) = static_cast<float>(Calc_Multipole_Form_Factor(fr, {}).R);
      continue;
    }
    Strf_Reflection r;
    r.Ipat = pattern;
    r.Iref = i;
    r.Hkl = Search_Scattering_Vector(pattern, i, phase, &r.Hkl_Int);
    r.Ss = Search_Ss(G, r.Hkl);
    r.Ihkl = a.IHKL(i, pattern);
    const Reflection_Strf_Result res = Calc_Reflection_Strf(model, r, Strf_Road::Refinement, {}, true);
    Store_Intensity(pattern, i, res.fc2 - res.Magnetic_Part, res.Magnetic_Part);
    // CORR has to be renewed before calculated(i) reads it in the next step. Jtyp -1 takes the
    // wavelength of each reflection from REFS, other types the one of the phase.
    Search_Extinction(pattern, i, phase, r.Hkl, r.Ss, jtyp == -1 ? a.REFS(i, 5, pattern) : lambda);
    Scalc += calculated(i);
  }
  Score s;
  // With Sobs = 500 and Scalc = 400 the ratio is 1.25. It stays 1 when Nscalef is 0, when nothing
  // was calculated and for flipping ratios, whose pass adds nothing to Scalc.
  if (Restraints_Tail().Tail.Nscalef != 0 && Scalc > 0 && !flipping) s.Ratio = static_cast<float>(Sobs / Scalc);
  const float rmub = ph.Pp[Z(pattern)].RMu[1];
  double c = 0, D = 0;
  for (int i = last; i >= first; --i) {
    if (a.ICOD(i, pattern) == 0) continue;
    // Calculated values pile up until a reflection passes the observation test, so a group that
    // shares one observation is compared as a sum. With ratio 1, a calculated 30 on a reflection
    // that fails the test and 50 on the next, observed as 90, give a difference of 10.
    c += static_cast<double>(s.Ratio) * calculated(i);
    if (a.FOBS(i, pattern) >= rmub * a.SIGM(i, pattern)) {
      D += std::fabs(a.FOBS(i, pattern) - c);
      c = 0;
    }
  }
  // Nothing observed: no agreement can be formed.
  s.RF2 = Sobs > 0 ? static_cast<float>(100.0 * D / Sobs) : 0.0f;
  return s;
}

// Gives each selected parameter one random value within its limits. The visiting order decides
// which parameter takes which random number, so changing it changes the configurations that a
// given seed produces.
void Draw_Configuration(int pattern, int phase) {
  auto& r = Dims().Arrays.Refinable_Parameters;
  const int npar = Npar();
  for (int P = 1; P <= npar; ++P) r.IANA(P) = 0;
  Pcr_Model& m = Pcr_Model_State();
  auto visit = [&](float& value, int n, float mult) {
    if (n < 1 || n > npar || r.NUMPAR(n) != 1) return;
    if (r.IANA(n) == 0) {
      // Limits 0.2 and 0.6 with a deviate of 0.25 give 0.3.
      const float nv = r.VLIM1(n) + (r.VLIM2(n) - r.VLIM1(n)) * gemlat::Random_Uniform();
      // The shift is measured from the value the previous trial left, and must be taken before
      // that value is replaced. The other places of the parameter add it times their multiplier
      // and so stay tied to the first.
      r.SHF(n) = nv - value;
      value = nv;
      r.IANA(n) = 1;
    } else {
      value += mult * r.SHF(n);
    }
  };
  auto& ap = m.Atom_Parameters;
  const int offset = m.Atom_Offset(phase);
  const int nat = std::clamp(m.Phases[Z(phase)].Nat, 0, lim::NATS - offset);
  for (int a = offset + 1; a <= offset + nat; ++a)
    for (int k = 1; k <= lim::NAT_P; ++k) visit(ap.V(a, k), ap.N(a, k), ap.C(a, k));
  auto& pp = m.Phase_Pattern_Parameters;
  for (int k = 1; k <= lim::MPAR; ++k) visit(pp.V(phase, k, pattern), pp.N(phase, k, pattern), pp.C(phase, k, pattern));
}

// Follows the order of the limits lines, not of the parameter numbers, so the columns of a listing
// match those lines.
std::vector<int> Selected_Numbers() {
  const auto& r = Dims().Arrays.Refinable_Parameters;
  std::vector<int> P;
  for (int j = 1; j <= Pcr_Model_State().Head.Nre; ++j) P.push_back(r.ILI(j));
  return P;
}

// Rows of up to eight: numbers (2X, 8I9) and values (2X, 8F9.4) of kept configuration s.
std::vector<std::string> Configuration_Rows(int s) {
  const auto& r = Dims().Arrays.Refinable_Parameters;
  const std::vector<int> P = Selected_Numbers();
  std::vector<float> v;
  // Reads the kept list, not the model, so row s must have been stored before.
  for (int p : P) v.push_back(r.SOLUC(p, s));
  return Parameter_Blocks(P, {v}, false);
}

// Enters a trial in the kept list when it beats one of its costs. The first larger cost gives the
// position, which keeps the list ascending: with 12, 15 and 20 kept, a trial of 15 goes to
// position 3, behind its equal, and 20 drops out. A cost that is not a number compares false
// everywhere and is not kept.
void Place_Trial(int pattern, int phase, int trial, float rf2, int& insertions, const std::string& title) {
  const int nsolu = Kept_Solutions();
  int s = 0;
  for (int q = 1; q <= nsolu; ++q)
    if (Solution_RF2()[Z(q)] > rf2) {
      s = q;
      break;
    }
  if (s == 0) return;
  // The title is repeated before insertions 1, 5, 9 and so on.
  if (insertions % 4 == 0) {
    Search_Screen("");
    Search_Screen(title);
    Search_Screen("");
  }
  ++insertions;
  Search_Screen("  ");
  Search_Screen(fortio::Format("(A,I2,A,F8.3)", " => RF2-Factor for the best", s, "th solution: ", rf2));
  // Must come before Configuration_Rows(s), which prints the row stored here, and before the next
  // draw changes the model.
  Store_Best_Configuration(pattern, phase, Pcr_Model_State().Atom_Offset(phase), s, rf2);
  if (trial != 1) Write_Screen_Values(" -> Parameters of configuration no.: ", trial, 0.0f, 1);
  for (const std::string& l : Configuration_Rows(s)) Search_Screen(l);
}

void List_Kept(int phase) {
  const std::string head = "     => BEST STARTING CONFIGURATIONS FOR PHASE:";
  Search_Screen("");
  Write_Screen_Values(head, phase, 0.0f, 1);
  Search_Listings("");
  Search_Listings(fortio::Format("(5X,A,I3)", ftext::Trim(head), phase));
  Search_Listings("");
  const std::string refl = fortio::Format("(A,I6,A)", " -> Configuration parameters (", Restraints_Tail().Tail.Num_Ref,
                                          " reflections):");
  Search_Screen(refl);
  Search_Screen("");
  Search_Listings(refl);
  Search_Listings("");
  // Stops at the slots a search filled; the rest still have their starting cost and no
  // configuration of this phase.
  for (int s = 1; s <= Found_Solutions(); ++s) {
    const std::string line = fortio::Format("(A,I2,A,F8.3,A)", " Sol#:", s, " RF2=", Solution_RF2()[Z(s)], " :: ");
    Search_Screen("   ");
    Search_Screen(line);
    Search_Listings("");
    Search_Listings(line);
    for (const std::string& l : Configuration_Rows(s)) Search_All(l);
  }
}

}  // namespace

void Run_Montecarlo_Search(int pattern) {
  Pcr_Model& m = Pcr_Model_State();
  Run_Tail& t = Restraints_Tail().Tail;
  // Comes before the seed is set or a value is drawn, so a refused search leaves the model
  // untouched.
  Stop_On_Search_Refusal(pattern, false);
  Seed_Search_Random();
  for (int o = 1; o <= m.Head.Nph; ++o) {
    const std::string title = m.Head.Cry == -2 ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                               : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
    const Phase_Record& ph = m.Phases[Z(o)];
    if (std::abs(ph.Irf[Z(pattern)]) != 4) continue;
    const Phase_Block blk = Phase_Reflection_Block(pattern, o);
    // Both 0 and a number above the block's count mean all reflections. The value is written back
    // because List_Kept prints it.
    if (t.Num_Ref == 0 || t.Num_Ref > blk.Count) {
      t.Num_Ref = blk.Count;
      Note_Written_Value("Num_Ref", "", kAll_Reflections_Why);
    }
    // With Top = 1000 and Num_Ref = 50 the range is 951..1000.
    const int first = std::max(blk.Top - t.Num_Ref + 1, 1), last = blk.Top;
    const float Sobs = Observed_Sum(pattern, o, first, last);
    // The starting cost must exceed every real score, so that the first trials fill the list, and
    // must lie above the 1.0e24 at which Found_Solutions stops counting. Resetting it here also
    // keeps the solutions of the phase before out of this one.
    for (int s = 1; s <= Kept_Solutions(); ++s) Solution_RF2()[Z(s)] = 1.0e25f;
    int insertions = 0;
    // Has to be taken before the first draw, which overwrites the values.
    const std::vector<float> as_read = Model_Values(pattern, o, m.Atom_Offset(o));
    if (t.Nconfg >= 1) {
      Search_Cycle_Number() = 1;
      for (int trial = 1; trial <= t.Nconfg; ++trial) {
        if (trial > 1) ++Search_Cycle_Number();
        Draw_Configuration(pattern, o);
        const Score sc = Score_Range(pattern, o, first, last, Sobs);
        Place_Trial(pattern, o, trial, sc.RF2, insertions, title);
      }
    }
    // The final pass. A phase that kept no configuration gets back the values it had before
    // the draws: the model holds no configuration that the listing does not show.
    ++Search_Cycle_Number();
    // Slot 1 is the first to be filled, so its cost alone tells whether anything was kept.
    const bool kept = Kept_Solutions() >= 1 && Solution_RF2()[0] < 1.0e25f;
    if (kept) Load_Best_Configuration(pattern, o, m.Atom_Offset(o));
    else Restore_Model_Values(pattern, o, m.Atom_Offset(o), as_read);
    List_Kept(o);
    // The trials were scored on Num_Ref reflections; this pass takes the whole block with its own
    // observed sum, so its factor can differ from the one in the list. It also refreshes the
    // reflection arrays, which still hold the last trial.
    const Score fin = Score_Range(pattern, o, blk.Bottom, blk.Top,
                                  static_cast<float>(Integrated_Intensities()(o, pattern).All.SumF2));
    Search_Screen("");
    Search_Screen(fortio::Format("(A,F8.3)", " => RF2-Factor for the best solution (all reflections): ", fin.RF2));
    Search_Screen("");
    // The agreement of the configuration the phase keeps, as the control file shows it.
    m.Phases[Z(o)].Pp[Z(pattern)].R_Bragg = fin.RF2;
    m.Phases[Z(o)].Pp[Z(pattern)].R_Bragg_Is_Chi2 = false;
    // Score_Range only reports its ratio, so it is multiplied into the phase's slots here, once
    // and after the final score.
    if (t.Nscalef != 0) {
      auto& pp = m.Phase_Pattern_Parameters;
      for (int k : {1, 2, 3, 4, 5, 12}) pp.V(o, k, pattern) *= fin.Ratio;
    }
  }
  // Runs after the loop, when every searched phase has its final values.
  Write_Solution_Files(pattern);
}

}  // namespace rivano
