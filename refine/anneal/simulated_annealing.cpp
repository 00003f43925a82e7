// The simulated-annealing search of a starting configuration (run kind 3): every phase
// with integrated intensities is annealed in turn over the selected parameters of the
// limits block, moves accepted by the Metropolis rule at a temperature that falls
// geometrically, steps adapted to the acceptance of each parameter; at the end of a phase
// the model holds the best configuration met.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/math/random_deviates.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/anneal/anneal_cost.h"
#include "refine/anneal/anneal_frames.h"
#include "refine/anneal/anneal_listings.h"
#include "refine/anneal/anneal_parameters.h"
#include "refine/anneal/search_common.h"
#include "refine/anneal/solution_files.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_units.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/profile_points.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/model/stop_request.h"
#include "refine/pcr/run_files.h"
#include "refine/anneal/search_methods.h"

namespace rivano {

namespace {

std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

float Uniform() { return gemlat::Random_Uniform(); }

std::string F(const char* fmt, double v) { return fortio::Format(fmt, v); }

// Working state handed from phase to phase. Slot j of each vector belongs to the j-th selected
// parameter, and P[j] gives its number in the limits table. x is the starting configuration, u the
// last accepted one, s the largest move per trial and c the strength of the step adaptation. Zs
// and Ws sum u and its square over the counted cycles, and avg and sig are made from them. acc
// counts accepted moves.
struct Search_State {
  int n = 0;
  std::vector<int> P;
  std::vector<float> x, u, s, c, Zs, Ws, avg, sig;
  std::vector<int> acc;
  bool switch_off = false;
  std::string label = "<R-factor(F2)> ";
};

void Open_Search_File(int unit, const std::string& name) {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  units::Open(unit, name, o);
}

int Columns(int n) { return std::min(n, Anneal_File_Columns); }

void Phase_File_Headers(const Search_State& st, int phase) {
  const Phase_Record& ph = Pcr_Model_State().Phases[Z(phase)];
  // The cost's column says what the cost is: the chi-square of a negative Accept.
  const bool chi2 = Search_Cost_Is_Chi2();
  std::string anl = chi2 ? "! NT    Temp      <Chi2>   %Accpt     <Step>     Cp   " : "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   ";
  std::string cfg = chi2 ? "! NT    Temp Chi2-optimum" : "! NT    Temp   R-optimum";
  for (int j = 0; j < Columns(st.n); ++j) {
    anl += "  " + Short_Parameter_Name(st.P[Z(j + 1)]);
    cfg += "  " + Short_Parameter_Name(st.P[Z(j + 1)]);
  }
  Search_File_Line(Anl_Unit, "! " + ftext::Fixed(ph.Phase_Name, 30));
  Search_File_Line(Anl_Unit, anl);
  Search_File_Line(Cfg_Unit, cfg);
  // The .snl file is opened under this same condition, so the two tests must change together.
  if (pcr::Pat(1).Ls2 == 6) Write_Snl_Header(phase);
}

void List_Configuration(const Search_State& st, float cost) {
  Search_Screen("");
  Search_Screen(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****");
  for (const char* t : {"", " **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****", ""}) Search_Listings(t);
  Search_Screen("");
  Search_All(Search_Record("(A,F8.2)", " => Initial configuration cost: ", cost));
  Search_All(" => Initial configuration state vector: ");
  for (const std::string& l : Parameter_Blocks(st.P, {st.x})) Search_All(l);
}

// The temperature's lines: screen, listings and .anl.
void Temperature_Lines(const Search_State& st, int NT, float T, float pacc, float step, float mean_cost,
                       float mean_abs, float Cp, long E) {
  const std::string line = Search_Record("(A,I4,A,F8.4,A,F8.4,A,F8.4,A,A,A,F8.4)", " => NT:", NT, " Temp:", T,
                                        " (%Acc):", pacc, "  <Step>:", step, "  ", st.label, ":", mean_cost);
  Search_Screen(line);
  Search_Listings("");
  Search_Listings(line);
  // The evaluation count is a long and is cut to the largest 32-bit int before the cast, so a very
  // long run prints that ceiling instead of a wrapped number.
  Search_Listings(fortio::Format("(A,F10.4,A,G14.5,A,I10)", "   Abs|R-F|:", mean_abs, "     Cp:", Cp,
                                 "     Num-RF-Evaluations: ", static_cast<int>(std::min<long>(E, 2147483647L))));
  Search_Listings(" => Average value of parameters, sigmas and steps:");
  for (const std::string& l : Parameter_Blocks(st.P, {st.avg, st.sig, st.s})) Search_Listings(l);
  // The order of these values follows the header from Phase_File_Headers: NT, temperature, mean
  // cost, acceptance, mean step, Cp, then the parameter averages.
  std::string anl = Search_Record("(I4,5F10.4)", NT, T, mean_cost, pacc, step, Cp);
  for (int j = 0; j < Columns(st.n); ++j) anl += fortio::Format("(F10.4)", st.avg[Z(j + 1)]);
  Search_File_Line(Anl_Unit, anl);
}

void Best_Configurations(const Search_State& st, int phase) {
  const std::string head = "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:";
  Search_Screen("");
  Write_Screen_Values(head, phase, 0.0f, 1);
  Search_Listings("");
  Search_Listings(fortio::Format("(5X,A,I3)", head, phase));
  Search_Listings("");
  const std::string refl = fortio::Format("(A,I6,A)", " -> Configuration parameters (", Restraints_Tail().Tail.Num_Ref,
                                          " reflections):");
  Search_Screen(refl);
  Search_Listings(refl);
  Search_Listings("");
  const auto& r = Dims().Arrays.Refinable_Parameters;
  const std::string label(ftext::Trim(st.label));
  for (int s = 1; s <= Found_Solutions(); ++s) {
    Search_All("");
    Search_All(Search_Record("(A,I2,A,A,A,F8.3,A)", " Sol#:", s, " ", label, ": ", Solution_RF2()[Z(s)], " :: "));
    std::vector<float> v;
    // SOLUC is indexed by the parameter's number, not by its position j in the search, hence the
    // loop over P.
    for (int p : st.P) v.push_back(r.SOLUC(p, s));
    for (const std::string& l : Parameter_Blocks(st.P, {v})) Search_All(l);
  }
}

// To the listing only: the observed and calculated intensities of every profile group, with
// the background added back, as the last evaluation left them.
void Best_Profile_Listing() {
  // The listing is optional: when its unit is not open, nothing is written.
  if (!units::Inquire_Unit(Listing_Unit).opened) return;
  const std::string rule(92, '-');
  for (const char* l : {"", ""}) units::Write_Record(Listing_Unit, l);
  units::Write_Record(Listing_Unit, rule);
  units::Write_Record(Listing_Unit,
                      "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---");
  units::Write_Record(Listing_Unit, rule);
  for (const char* l : {"", ""}) units::Write_Record(Listing_Unit, l);
  for (const Profile_Point_Record& g : Profile_Points().Profiles)
    units::Write_Record(Listing_Unit, fortio::Format("(4F14.5)", g.Value5, g.Value1 + g.Value4, g.Value3 + g.Value4,
                                                     g.Value4));
}

// Draws the random start of the phase (populations first, when the phase has domains).
void Random_Start(Search_State& st, int pattern, int phase, int offset) {
  auto& r = Dims().Arrays.Refinable_Parameters;
  Pcr_Model& m = Pcr_Model_State();
  const int dset = m.Phases[Z(phase)].Domain_Set_Of_Phase;
  if (dset >= 1 && dset <= lim::N_DOMAIN_SETS) {
    Magnetic_Domain_Set& ds = m.Domain_Sets[Z(dset)];
    // Parameters with VX equal to 1 are handled as domain populations. They are drawn together
    // because they must be scaled by a common sum.
    std::vector<int> flagged;
    for (int j = 1; j <= st.n; ++j)
      if (r.VX(j) == 1.0f) flagged.push_back(j);
    std::vector<float> y;
    for (int j : flagged) {
      const int P = st.P[Z(j)];
      y.push_back(r.VLIM1(P) + Uniform() * (r.VLIM2(P) - r.VLIM1(P)));
    }
    const int lastP = flagged.empty() ? 0 : st.P[Z(flagged.back())];
    // One more value is drawn for the last domain's population, using the limits of the last
    // flagged parameter. With no flagged parameter it is 1, so that the last domain takes the
    // whole population.
    y.push_back(flagged.empty() ? 1.0f : r.VLIM1(lastP) + Uniform() * (r.VLIM2(lastP) - r.VLIM1(lastP)));
    // Dividing by the sum makes the drawn populations add up to 1. Draws of 0.6 and 0.6 with an
    // extra 0.3 sum to 1.5 and become 0.4, 0.4 and 0.2. A zero sum leaves the draws as they are.
    float sum = 0;
    for (float v : y) sum += v;
    if (sum != 0)
      for (float& v : y) v /= sum;
    for (std::size_t k = 0; k < flagged.size(); ++k) {
      const int j = flagged[k];
      st.x[Z(j)] = y[k];
      Set_Model_Parameter(pattern, phase, offset, st.P[Z(j)], y[k]);
    }
    // The extra value has no search parameter of its own, so it goes straight into the last
    // domain, in the second population slot when the set has chirality and the first otherwise.
    if (!ds.domains.empty()) ds.domains.back().population[ds.chirality ? 1 : 0] = y.back();
  }
  for (int j = 1; j <= st.n; ++j) {
    if (r.VX(j) == 1.0f && dset >= 1) continue;
    const int P = st.P[Z(j)];
    if (r.VX(j) == 1.0f) {
      // A population parameter in a phase without domains: it keeps the model's value.
      st.x[Z(j)] = Get_Model_Parameter(pattern, phase, offset, P);
      continue;
    }
    // A uniform draw over the limits box: limits 2 and 6 with a draw of 0.25 give 3. The model is
    // set at once so that it agrees with x.
    st.x[Z(j)] = r.VLIM1(P) + Uniform() * (r.VLIM2(P) - r.VLIM1(P));
    Set_Model_Parameter(pattern, phase, offset, P, st.x[Z(j)]);
  }
}

// Rescales both population slots of every domain by their common sum, so that the total is 1 again
// after independent moves. A phase without a valid domain set, or with a zero sum, is left
// unchanged.
void Normalise_Populations(int phase) {
  Pcr_Model& m = Pcr_Model_State();
  const int dset = m.Phases[Z(phase)].Domain_Set_Of_Phase;
  if (dset < 1 || dset > lim::N_DOMAIN_SETS) return;
  Magnetic_Domain_Set& ds = m.Domain_Sets[Z(dset)];
  float sum = 0;
  for (const Magnetic_Domain& d : ds.domains) sum += d.population[0] + d.population[1];
  if (sum == 0) return;
  for (Magnetic_Domain& d : ds.domains)
    for (float& p : d.population) p /= sum;
}

// Runs one phase from start to final score. The model itself carries the trial configuration: each
// move is applied to it, scored, and undone if refused. C is the cost of the configuration now in
// the model, and B the lowest cost met so far.
void Anneal_Phase(Search_State& st, int pattern, int phase) {
  Pcr_Model& m = Pcr_Model_State();
  Run_Tail& t = Restraints_Tail().Tail;
  auto& r = Dims().Arrays.Refinable_Parameters;
  const Phase_Record& ph = m.Phases[Z(phase)];
  const Int_Phase_Data& idata = Integrated_Intensities()(phase, pattern);

  // 1, 2. Label and file headers.
  if (idata.Itypdata == 2) st.label = "<R-factor(Flip";
  // Tested after the data kind, so the chi-square label wins when both conditions hold.
  if (t.Accept_Negative) st.label = "<Chi-squared>  ";
  st.label = ftext::Fixed(st.label, 15);
  Phase_File_Headers(st, phase);

  // 3, 4. Reflections, coefficients and the form-factor table.
  const int offset = m.Atom_Offset(phase);
  const Phase_Block blk = Phase_Reflection_Block(pattern, phase);
  Prepare_Anneal_Phase(pattern, phase, offset);
  // The table covers the whole block, not just the scored range, because the final cost runs over
  // every reflection. Entries are located from the highest index, so evaluations must use blk.Top
  // as last. With Top 100 and 5 atoms, atom 3 of reflection 98 is entry 2 * 5 + 3 = 13.
  Calc_Form_Factor_Table(pattern, phase, offset, blk.Top, blk.Bottom, Anneal_Setup().G);

  // 5, 6. Scoring range and observed sum.
  if (t.Num_Ref == 0 || t.Num_Ref > blk.Count) {
    t.Num_Ref = blk.Count;
    Note_Written_Value("Num_Ref", "", kAll_Reflections_Why);
  }
  // The scored range is the Num_Ref reflections at the top of the block: Top 120 and Num_Ref 50
  // give 71 to 120.
  const int first = std::max(blk.Top - t.Num_Ref + 1, 1), last = blk.Top;
  Search_Cycle_Number() = 0;
  // The observed sum must cover the same reflections as the cost it is passed to. The full-range
  // evaluation at the end therefore uses another sum.
  const float Sobs = Observed_Sum(pattern, phase, first, last);

  // 7, 8. Kept list and steps.
  for (int s = 1; s <= Kept_Solutions(); ++s) Solution_RF2()[Z(s)] = 9.9999e34f;
  std::vector<float> w(Z(st.n + 1));
  for (int j = 1; j <= st.n; ++j) {
    const int P = st.P[Z(j)];
    w[Z(j)] = r.VLIM2(P) - r.VLIM1(P);
    // With NAlgor 0 the first step is the full width of the box, except for populations, which
    // start from the DVX given, as do all parameters for other NAlgor values.
    st.s[Z(j)] = t.NAlgor != 0 || r.VX(j) == 1.0f ? r.DVX(j) : w[Z(j)];
    st.c[Z(j)] = 2.0f;
  }

  // 9, 10. Initial configuration and the map.
  const std::vector<float> as_read = Model_Values(pattern, phase, offset);
  if (t.InitConf == 1) {
    for (int j = 1; j <= st.n; ++j) st.x[Z(j)] = Get_Model_Parameter(pattern, phase, offset, st.P[Z(j)]);
  } else {
    Random_Start(st, pattern, phase, offset);
  }
  // From here on u and the model must describe the same configuration, because moves are applied
  // to the model as shifts from u.
  st.u = st.x;
  Build_Annealing_Parameter_Map(pattern, phase, offset, st.n);

  // 11, 12. Initial cost.
  ++Search_Cycle_Number();
  float C = 0;
  Calc_Anneal_Cost(pattern, phase, offset, last, first, Sobs, C);
  float B = C;
  // The start is itself offered as a best configuration, so a search that never improves on it can
  // still return it.
  Store_Best_Configuration(pattern, phase, offset, 1, C);
  List_Configuration(st, C);

  // 13-15. Temperatures.
  const int K = std::max(t.Nconfg - t.NumThCyc, 1);   // counted cycles (at least one)
  const double M = static_cast<double>(st.n) * K;
  long E = 0;
  float T = t.T_ini;
  for (int NT = 1; NT <= t.NumTemps; ++NT) {
    // The first temperature is T_ini itself. With T_ini 10 and Anneal 0.9 the sequence is 10, 9,
    // 8.1.
    if (NT > 1) T *= t.Anneal;
    // Only the statistics start afresh at each temperature. The configuration u, its cost C and
    // the steps carry on from the previous one.
    std::fill(st.acc.begin(), st.acc.end(), 0);
    std::fill(st.Zs.begin(), st.Zs.end(), 0.0f);
    std::fill(st.Ws.begin(), st.Ws.end(), 0.0f);
    long A = 0, As = 0;
    double sumC = 0, sumD = 0, sumAbs = 0, sumD2 = 0, last_delta = 0;
    // A move that does not raise the cost is accepted without drawing a random number. A rise is
    // accepted with probability exp(-delta/T): 0.5 at T = 1 gives about 0.61. At zero or negative
    // T the large q makes that probability 0, leaving only moves that do not raise the cost.
    auto metropolis = [&](float delta) {
      if (delta <= 0) return true;
      const double q = T > 0 ? delta / T : 1e30;
      const double p = q > 88.7228 ? 0.0 : std::exp(-q);
      return Uniform() < p;
    };
    // The cost of the trial configuration (one evaluation more), its difference from the
    // current cost kept as the last one.
    auto trial_cost = [&] {
      ++Search_Cycle_Number();
      float Cn = 0;
      Calc_Anneal_Cost(pattern, phase, offset, last, first, Sobs, Cn);
      // Counts the trials of parameter moves and switches. The initial, plotting and final
      // evaluations are not included.
      ++E;
      last_delta = Cn - C;
      return Cn;
    };
    for (int k = 1; k <= t.Nconfg; ++k) {
      // The first NumThCyc cycles let the configuration settle at the new temperature. Their moves
      // are made and may set a new best, but they do not enter the averages or the acceptance.
      const bool counted = k > t.NumThCyc;
      for (int j = 1; j <= st.n; ++j) {
        const int P = st.P[Z(j)];
        const float lo = r.VLIM1(P), hi = r.VLIM2(P);
        // Uniform proposal within one step either side of u: u = 0.5, s = 0.2 and a draw of 0.75
        // give 0.6.
        float xj = st.u[Z(j)] + (2.0f * Uniform() - 1.0f) * st.s[Z(j)];
        // [bound: anneal-box] A trial value stays within the box of its limits line (a
        // periodic one wraps round it): the box is the domain of the search.
        if (r.JPOUT(j) == 0) {
          xj = std::min(hi, std::max(lo, xj));
        } else {
          // One box width is added or removed: in a box from 0 to 1, a trial of 1.15 becomes 0.15.
          // A single wrap is enough as long as the step is no larger than the width, which the
          // step adaptation keeps to.
          if (xj < lo) xj += w[Z(j)];
          if (xj > hi) xj -= w[Z(j)];
        }
        // Computed after the bounds are applied, so that the model receives the move really made
        // and not the raw proposal.
        float delta = xj - st.u[Z(j)];
        bool reduced = false;
        Apply_Annealing_Shift(j, delta, reduced);
        // When the shift was cut down, the trial value is rebuilt from the delta actually applied.
        // Otherwise u would drift away from the model.
        if (reduced) xj = st.u[Z(j)] + delta;
        const float Cn = trial_cost();
        const float D = Cn - C;
        if (!metropolis(D)) {
          // A refused move is undone by the opposite shift. u and C were not touched, so they
          // match the model again.
          float back = -delta;
          Apply_Annealing_Shift(j, back, reduced);
          continue;
        }
        C = Cn;
        st.u[Z(j)] = xj;
        // Tested on every accepted move, counted or not, and stored at once while the model still
        // holds that configuration.
        if (C < B) {
          B = C;
          Store_Best_Configuration(pattern, phase, offset, 1, B);
        }
        if (counted) {
          ++st.acc[Z(j)];
          ++A;
          sumAbs += std::fabs(D);
          sumC += C;
          sumD += D;
          // The products are formed in double, as Cp is later a difference of two averages that
          // may be close.
          sumD2 += static_cast<double>(D) * D;
        }
      }
      // 14.2. The cycle's .cfg line.
      std::string cfg = Search_Record("(I4,2F10.4)", NT, T, C);
      for (int j = 0; j < Columns(st.n); ++j) cfg += fortio::Format("(F10.4)", st.u[Z(j + 1)]);
      Search_File_Line(Cfg_Unit, cfg);
      Write_Structure_Frame(phase, offset);
      if (counted)
        for (int j = 1; j <= st.n; ++j) {
          // Added once per cycle whether or not the parameter moved. A value that stays put
          // through refused moves thus weighs in the average for as long as it lasts.
          st.Zs[Z(j)] += st.u[Z(j)];
          st.Ws[Z(j)] += st.u[Z(j)] * st.u[Z(j)];
        }
      // 14.4. Real/imaginary switches of basis-function coefficients.
      if (t.Var_Real_Imag > 0 && !st.switch_off) {
        Phase_Symmetry& sy = Symmetry_Of(phase);
        for (const int q : t.Switch_Coefficients) {
          // Coefficient numbers outside the phase's indicator list are skipped.
          if (q < 1 || q > static_cast<int>(sy.Ci_Indicators.size())) continue;
          int& flag = sy.Ci_Indicators[Z(q)];
          const int before = flag;
          // The indicator is redrawn, not flipped, so it may keep its value. The trial is
          // evaluated and put to the Metropolis test all the same.
          flag = Uniform() >= 0.5f ? 1 : 0;
          const float Cn = trial_cost();
          const float D = Cn - C;
          if (!metropolis(D)) {
            // No parameter shift is involved here, so restoring the indicator is enough to undo
            // the switch.
            flag = before;
            continue;
          }
          C = Cn;
          if (C < B) {
            B = C;
            Store_Best_Configuration(pattern, phase, offset, 1, B);
          }
          if (counted) {
            ++As;
            ++A;
            sumAbs += std::fabs(D);
            sumC += C;
            sumD += D;
            sumD2 += static_cast<double>(D) * D;
          }
        }
      }
    }

    // 15. End of the temperature.
    const float pacc = static_cast<float>(M > 0 ? 100.0 * A / M : 0.0);
    // Once accepted switches fall below 5 percent of M, switching stops for the following
    // temperatures.
    if (t.Var_Real_Imag > 0 && M > 0 && 100.0 * As / M < 5) st.switch_off = true;
    // Values reported when no counted move was accepted: the current cost and the size of the last
    // cost difference tried. They also avoid dividing by A = 0.
    float mean_cost = C, mean_abs = static_cast<float>(std::fabs(last_delta)), Cp = 0;
    if (A > 0) {
      mean_cost = static_cast<float>(sumC / A);
      mean_abs = static_cast<float>(sumAbs / A);
      const double mD = sumD / A;
      // The variance of the accepted cost changes over T squared. Changes of 1 and 3 have mean 2
      // and mean square 5, so the variance is 1, and at T = 2 Cp is 0.25.
      Cp = T != 0 ? static_cast<float>((sumD2 / A - mD * mD) / (static_cast<double>(T) * T)) : 0.0f;
    }
    double step_sum = 0;
    for (int j = 1; j <= st.n; ++j) {
      st.avg[Z(j)] = st.Zs[Z(j)] / static_cast<float>(K);
      // Standard deviation as the mean square less the squared mean. Rounding in float can make
      // that difference slightly negative for a parameter that hardly moved, so its absolute value
      // goes to the square root.
      st.sig[Z(j)] = std::sqrt(std::fabs(st.Ws[Z(j)] / static_cast<float>(K) - st.avg[Z(j)] * st.avg[Z(j)]));
      r.VALX(st.P[Z(j)]) = st.avg[Z(j)];
      r.SVALX(st.P[Z(j)]) = st.sig[Z(j)];
      step_sum += st.s[Z(j)];
    }
    const float step = st.n > 0 ? static_cast<float>(step_sum / st.n) : 0.0f;
    Temperature_Lines(st, NT, T, pacc, step, mean_cost, mean_abs, Cp, E);
    if (pcr::Pat(1).Ls2 == 4) {
      float plotted = 0;
      // An extra evaluation made for the plot. Its cost goes to a separate variable, so the walk's
      // C is unaffected.
      Calc_Anneal_Cost(pattern, phase, offset, last, first, Sobs, plotted, true);
      if (Between_Cycles().Update_Live_Plot) Between_Cycles().Update_Live_Plot(NT);
    }
    // The search ends early when the percentage of accepted moves falls to Accept or below. For
    // NAlgor 0 and 1, a mean step below the same number ends it too.
    if (pacc <= t.Accept) break;
    if (t.NAlgor == 0 || t.NAlgor == 1) {
      if (step < t.Accept) break;
      for (int j = 1; j <= st.n; ++j) {
        const float f = static_cast<float>(st.acc[Z(j)]) / static_cast<float>(K);
        float& sj = st.s[Z(j)];
        // Steers each parameter towards accepting 40 to 60 percent of its moves; inside that band
        // the step stays. With c = 2, an accepted fraction of 0.9 multiplies the step by 1 + 2 *
        // 0.3 / 0.4 = 2.5, and 0.2 divides it by 2.
        if (f > 0.6f) sj *= 1.0f + st.c[Z(j)] * (f - 0.6f) / 0.4f;
        else if (f < 0.4f) sj /= 1.0f + st.c[Z(j)] * (0.4f - f) / 0.4f;
        // A step wider than the box would only produce trials outside it, so the box width is the
        // ceiling.
        sj = std::min(sj, w[Z(j)]);
      }
    }
    Normalise_Populations(phase);
  }

  // 16, 17. The best configuration into the model, scored over every reflection; with no
  // configuration kept, the phase as it was before its start was drawn.
  if (Found_Solutions() >= 1) Load_Best_Configuration(pattern, phase, offset);
  else Restore_Model_Values(pattern, phase, offset, as_read);
  ++Search_Cycle_Number();
  float final_cost = 0;
  // Runs after the best configuration is back in the model, so the cost stored in R_Bragg belongs
  // to the result and not to the last point of the walk. It covers the whole block, with the
  // observed sum of all its reflections.
  Calc_Anneal_Cost(pattern, phase, offset, blk.Top, blk.Bottom, static_cast<float>(idata.All.SumF2), final_cost);
  Pcr_Model_State().Phases[Z(phase)].Pp[Z(pattern)].R_Bragg = final_cost;
  Pcr_Model_State().Phases[Z(phase)].Pp[Z(pattern)].R_Bragg_Is_Chi2 = Search_Cost_Is_Chi2();
  Best_Configurations(st, phase);
  // 18. The moments' Fourier coefficients of a phase of spherical moments.
  if (ph.Jbt < 0) Write_Anneal_Moment_Coefficients(pattern, phase);
}

}  // namespace

void Run_Simulated_Annealing(int pattern, int nre) {
  Pcr_Model& m = Pcr_Model_State();
  auto& r = Dims().Arrays.Refinable_Parameters;
  Search_State st;
  // The number of parameters is held to the size of the ILI table, so the loop that copies the
  // parameter numbers cannot read past its end.
  st.n = std::clamp(nre, 0, static_cast<int>(r.ILI.Extent(0)));
  for (int j = 1; j <= st.n; ++j) st.P.push_back(r.ILI(j));
  for (auto* v : {&st.x, &st.u, &st.s, &st.c, &st.Zs, &st.Ws, &st.avg, &st.sig}) v->assign(Z(st.n + 1), 0.0f);
  st.acc.assign(Z(st.n + 1), 0);

  // 1-3. Seed, label, files.
  Stop_On_Search_Refusal(pattern, true);
  // Seeded once for the run. Later phases continue the same random sequence, so their draws depend
  // on the phases annealed before them.
  Seed_Search_Random();
  const int ipr = pcr::Pat(pattern).Ipr;
  st.label = ipr == -1 || ipr == -2 ? "<Rp-Factor(y)> " : "<R-factor(F2)> ";
  const std::string code = Run_File_Code();
  if (pcr::Pat(1).Ls2 == 6) Open_Search_File(Snl_Unit, code + ".snl");
  Reset_Magnetic_Structure_Lines();   // each search's .snl starts with its own operators and labels
  // Both files are opened before the loop because each phase writes its own headers and lines into
  // them. They are closed only after the last phase.
  Open_Search_File(Anl_Unit, code + ".anl");
  Open_Search_File(Cfg_Unit, code + ".cfg");
  Search_File_Line(Anl_Unit, "! Simulated Anneling Run from Rivano 2000");
  Search_File_Line(Cfg_Unit, "! Simulated Anneling Run from Rivano 2000");

  // 4. Every phase with integrated intensities.
  bool annealed = false;
  for (int o = 1; o <= m.Head.Nph; ++o) {
    // Phases whose Irf for this pattern is neither 4 nor -4 are passed over.
    if (std::abs(m.Phases[Z(o)].Irf[Z(pattern)]) != 4) continue;
    Anneal_Phase(st, pattern, o);
    annealed = true;
  }

  // The profile groups of the .spr file as the best configuration gives them.
  if (annealed && (ipr == -1 || ipr == -2)) Best_Profile_Listing();

  // 5. Steps, files, solutions.
  if (annealed)
    for (int j = 1; j <= st.n; ++j) r.DVX(j) = st.s[Z(j)];
  units::Close(Anl_Unit);
  units::Close(Cfg_Unit);
  if (pcr::Pat(1).Ls2 == 6) units::Close(Snl_Unit);
  if (annealed) Write_Solution_Files_Entry(pattern);
}

}  // namespace rivano
