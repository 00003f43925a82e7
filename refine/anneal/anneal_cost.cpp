#include "refine/anneal/anneal_cost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "refine/anneal/anneal_parameters.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/run/model_strf.h"

namespace rivano {

namespace {

std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

float Scale_Of(int pattern, int phase, int icod) {
  const int c = std::min(std::abs(icod), 24);
  return Pcr_Model_State().Phase_Pattern_Parameters.V(phase, Scale_Code_Table[static_cast<std::size_t>(c)], pattern);
}

}  // namespace

const std::array<int, 25> Scale_Code_Table = {1,  1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                              26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

Anneal_Phase_Setup& Anneal_Setup() {
  static Anneal_Phase_Setup s;
  return s;
}

std::string Anneal_Cost_Refusal(int pattern, int phase) {
  const Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  const int ipr = pcr::Pat(pattern).Ipr;
  if (ipr == -1 || ipr == -2)
    return " Searches against the profile groups of the .spr file are not available in this build";
  if (Integrated_Intensities()(phase, pattern).Itypdata == 2)
    return " Searches against flipping ratios are not available in this build";
  if (ph.Jbt != 0 && ph.Jbt != 6)
    return " Simulated annealing is available for phases of independent atoms or symmetry modes (Jbt 0 or 6) only: phase refused";
  return {};
}

void Prepare_Anneal_Phase(int pattern, int phase, int atom_offset) {
  Anneal_Phase_Setup& s = Anneal_Setup();
  s.Pattern = pattern;
  s.Phase = phase;
  s.Atom_Offset = atom_offset;
  Strf_Phase_From_Model(phase, pattern, s.View);
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  s.G = {};
  s.G[0][0] = pp.V(phase, 6, pattern);
  s.G[1][1] = pp.V(phase, 7, pattern);
  s.G[2][2] = pp.V(phase, 8, pattern);
  s.G[1][2] = pp.V(phase, 9, pattern);
  s.G[0][2] = pp.V(phase, 10, pattern);
  s.G[0][1] = pp.V(phase, 11, pattern);
  s.Lambda = Integrated_Intensities()(phase, pattern).Lambda;
  std::set<int> numbers;
  For_Each_Model_Location(pattern, phase, atom_offset, [&](const Model_Location& l) {
    if (l.Number > 0) numbers.insert(l.Number);
  });
  s.N_Par = static_cast<int>(numbers.size());
  s.Chi_Square = Restraints_Tail().Tail.Accept_Negative;
  s.Plot_Points = 0;
}

void Calc_Anneal_Cost(int pattern, int phase, int atom_offset, int last, int first, float observed_sum, float& cost,
                      bool plot) {
  Anneal_Phase_Setup& s = Anneal_Setup();
  if (s.Pattern != pattern || s.Phase != phase || s.Atom_Offset != atom_offset)
    Prepare_Anneal_Phase(pattern, phase, atom_offset);
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const Int_Phase_Data& idata = Integrated_Intensities()(phase, pattern);
  const bool extinction = !(idata.Itypdata == 2 || idata.iPow != 0);

  // 1. The intensity of every reflection of the range; the mode positions are rebuilt once.
  const bool modes = Pcr_Model_State().Phases[Z(phase)].Jbt == 6;
  Mode_Displaced_Positions(phase).Built = false;
  for (int i = last; i >= first; --i) {
    const std::array<double, 3> H = Search_Scattering_Vector(pattern, i, phase);
    const double ss = static_cast<double>(a.REFS(i, 4, pattern)) * a.REFS(i, 4, pattern);
    if (extinction) Search_Extinction(pattern, i, phase, H, ss, s.Lambda);
    const double e = modes ? Calc_Strf_Modes_Anneal(s.View, pattern, last, i, phase, atom_offset, H, ss)
                           : Calc_Strf_Nuclear_Anneal(s.View, pattern, last, i, atom_offset, H, ss);
    a.FF(i, pattern) = static_cast<float>(e);
  }

  // 2. The analytic scale: the scale slots follow the observed sum.
  if (Restraints_Tail().Tail.Nscalef != 0) {
    double sc = 0;
    for (int i = last; i >= first; --i)
      if (a.ICOD(i, pattern) != 0)
        sc += static_cast<double>(Scale_Of(pattern, phase, a.ICOD(i, pattern))) * a.CORR(i, pattern) * a.FF(i, pattern);
    if (sc > 0) {
      const float ratio = static_cast<float>(observed_sum / sc);
      auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
      for (std::size_t c = 1; c < Scale_Code_Table.size(); ++c) pp.V(phase, Scale_Code_Table[c], pattern) *= ratio;
    }
  }

  // 3. Groups of overlapping reflections closed by an observed one.
  const int iwg = pcr::Pat(pattern).Iwg;
  const auto& w = Dims().Arrays.Pattern_Arrays.WGHT(pattern).Coefficient;
  const double c1 = w[0], c2 = w[1], c3 = w[2], c4 = w[3], c5 = w[4], c6 = w[5];
  double sum = 0, t = 0;
  int points = 0;
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  const bool can_plot = plot && pa.Y.Allocated() && pa.YC.Allocated() && pa.TXV.Allocated() &&
                        pattern <= pa.Y.Extent(1) && pattern <= pa.YC.Extent(1) && pattern <= pa.TXV.Extent(1);
  for (int i = last; i >= first; --i) {
    const int icod = a.ICOD(i, pattern);
    if (icod == 0) continue;
    t += static_cast<double>(Scale_Of(pattern, phase, icod)) * a.CORR(i, pattern) * a.FF(i, pattern);
    const double Io = a.FOBS(i, pattern);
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
  if (can_plot) s.Plot_Points = points;
  if (last < first) {
    cost = 0;
    return;
  }
  if (!s.Chi_Square) {
    // Nothing observed: no agreement can be formed, the cost stays at 0.
    cost = observed_sum > 0 ? static_cast<float>(100.0 * sum / observed_sum) : 0.0f;
  } else {
    const int dof = idata.Nobs - s.N_Par;
    cost = static_cast<float>(sum / std::max(dof, 1));
  }
}

}  // namespace rivano
