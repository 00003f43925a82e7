/*
 * Evaluates the observations of one Laue pattern and, if asked, gathers the least-squares
 * equations from them. A pass takes structure factors per unique reflection, or per observation
 * for twin domains, then walks each phase's slots downwards and forms correction times scale times
 * F squared. Values and derivatives add up in the running group of Walk until an observation
 * closes it and the group becomes one row of a batch, which joins the normal equations after the
 * last phase. The scale estimate walks the same way without derivatives.
 */
#include "refine/sxtal/laue_intensities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/fortio/fortio.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/run_header.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sfac/structure_factor_store.h"
#include "refine/sxtal/laue_corrections.h"
#include "refine/sxtal/laue_wavelengths.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"

namespace rivano {

namespace {

float PPV(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.V(p, s, n) : 0.0f;
}
// Number 0 means that the parameter is not refined; a pattern beyond the stored ones reads the
// same.
int PPN(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.N(p, s, n) : 0;
}

// The contribution has to be nonzero in a simulation as well.
bool Takes_Part(const Pcr_Model& m, int p, int n) {
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  return (std::abs(ph.Irf[static_cast<std::size_t>(n - 1)]) == 4 || m.Head.Cry == 4) &&
         ph.Phase_Contribution[static_cast<std::size_t>(n - 1)] != 0;
}

// The observation arrays hold every phase's entries: grown (new entries 1, indices 0) to
// the observations of the pattern.
void Size_Observation_Arrays(int n) {
  Laue_Data_Type& L = Laue_Data();
  const Pcr_Model& m = Pcr_Model_State();
  int total = 0;
  for (int p = 1; p <= std::clamp(m.Head.Nph, 0, NPHT); ++p) {
    const Sc_Block b = Sc_Phase_Block(n, p);
    // Phases that take no part are counted too, so the total is an upper bound for the entries a
    // pass fills. An empty block, whose last slot lies before its first, counts 0.
    total += std::max(b.Last - b.First + 1, 0);
  }
  const auto want = static_cast<std::size_t>(total);
  for (auto* v : {&L.Laue_Obs_Lambda, &L.Laue_Obs_Flux, &L.Laue_Obs_Eff, &L.Laue_Obs_Ext, &L.Laue_Obs_Abs})
    if (v->size() < want) v->resize(want, v == &L.Laue_Obs_Lambda ? 0.0f : 1.0f);
  if (L.Laue_Obs_Hkl.size() < want) L.Laue_Obs_Hkl.resize(want, {0, 0, 0});
}

// The state of the walk. D holds the relative derivatives of the current observation; W and G are
// the sums over the open group of the absolute derivatives and the calculated values. Used and
// Weighted_Residual run on over all phases of the pass.
struct Walk {
  int n = 0, npar = 0;
  std::vector<float> W, D;
  float G = 0.0f;
  Observation_Batch batch;
  Sc_Intensity_Pass out;
  bool with_ne = false;
  void Clear_Group() {
    std::fill(W.begin(), W.end(), 0.0f);
    G = 0.0f;
  }
  // The observation test of slot i closing (or not) the current group.
  void Close(int i, const Int_Phase_Data& id, float rmua, float rmub, float rmuc, float chi2, float w_pat) {
    auto& ra = Dims().Arrays.Reflection_Arrays;
    const float o = ra.FOBS(i, n), sigma = ra.SIGM(i, n);
    // Laue observations come in groups: a negative value is a member whatever RMub, as the
    // listing takes it.
    const Sc_Use use = Sc_Observation_Use(o, sigma, rmub, true, true);
    if (use == Sc_Use::Cluster_Member) return;   // closed further on
    if (use == Sc_Use::Excluded) {               // unobserved: the group goes
      Clear_Group();
      return;
    }
    // Only the closing slot carries the observed value of the group: with members of 3 and 4, a
    // closing value of 2 and 10 observed, the residual is 1.
    const float r = o - G;
    Sc_Variance v = Sc_Observation_Variance(pcr::Pat(n).Iwg, n, o, sigma, G, ra.REFS(i, 4, n), id.Mean_Variance);
    // With this switch on, the variance grows by the phase's Chi2, so a Chi2 of 4 cuts the weight
    // to a quarter.
    if (rmuc > 0.9f && chi2 > 0.1f) v.V *= chi2;
    // The floor keeps the weight finite when the variance comes out as zero or negative.
    v.V = std::max(v.V, 1e-10f);
    const float w = v.q * rmua * w_pat / v.V;
    out.Weighted_Residual += static_cast<double>(w) * r * r;
    ++out.Used;
    // W has to reach the batch before the group is cleared on the next line.
    if (with_ne) batch.Add_Dense(w, W, r);
    Clear_Group();
  }
};

// Serves both public entries; twinned chooses between them. Without ne, or with no parameters, the
// pass still fills the arrays and the residual sums but gathers no equations. A pattern out of
// range or without allocated arrays returns an empty result.
Sc_Intensity_Pass Pass(int n, int npar, Normal_Equations* ne, int threads, int cycle, bool twinned) {
  Walk wk;
  if (n < 1 || n > NPATT) return wk.out;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.FF.Allocated() || n > ra.FF.Extent(1)) return wk.out;
  const Pcr_Model& m = Pcr_Model_State();
  Laue_Data_Type& L = Laue_Data();
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  // May be 0; the derivative spans are then empty and the loops over parameters do nothing.
  const std::size_t np = static_cast<std::size_t>(std::max(npar, 0));
  wk.n = n;
  wk.npar = npar;
  wk.W.assign(np, 0.0f);
  wk.D.assign(np, 0.0f);
  wk.with_ne = ne != nullptr && npar >= 1;
  // The pattern's weight among the patterns of the run, as for the powder patterns.
  const float w_pat = Normal_Equation_Weight(n);
  Size_Observation_Arrays(n);
  const Integer_Array& kr = Dims().Arrays.Pattern_Arrays.KR;
  // KR gives the number of the unique reflection a slot belongs to; 0, also for a missing entry,
  // means not matched.
  auto kr_of = [&](int i) { return kr.Allocated() && i <= kr.Extent(0) && n <= kr.Extent(1) ? kr(i, n) : 0; };
  // The observation entries: the phases' one after the other.
  int iobs = 0;
  L.Laue_Nobs = 0;

  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    const Sc_Block b = Sc_Phase_Block(n, p);
    // A phase skipped here takes no observation entries, so those of the phases evaluated stay
    // contiguous.
    if (!Takes_Part(m, p, n) || b.Last < b.First) continue;
    const Int_Phase_Data& id = Integrated_Intensities()(p, n);
    const auto& pp = ph.Pp[static_cast<std::size_t>(n - 1)];
    const float rmua = pp.RMu[0], rmub = pp.RMu[1], rmuc = pp.RMu[2];
    const float chi2 = Sc_Chi2_Intens(p, n);
    const Sc_Phase_Terms t = Sc_Phase_Terms_Of(n, p);
    auto sp = std::make_unique<Sc_Strf_Phase>();
    Prepare_Sc_Strf_Phase(n, p, cycle, *sp);
    // Slots that the walk passes over, such as unmatched ones, would otherwise keep the value of
    // an earlier evaluation.
    for (int i = b.First; i <= b.Last; ++i) ra.FF(i, n) = 0.0f;

    // The unique list of this phase.
    const int k = L.Laue_Ordinal[static_cast<std::size_t>(p - 1)];
    const int nuniq = k >= 1 ? L.Laue_Nuniq[static_cast<std::size_t>(p - 1)] : 0;
    std::vector<float> uf2;
    std::vector<float> dersto;
    std::vector<int> slot_of;   // the first observation slot of each unique reflection
    if (!twinned) {
      if (nuniq < 1) continue;
      uf2.assign(static_cast<std::size_t>(nuniq), 0.0f);
      // One row of np derivatives per unique reflection; row j starts at element (j - 1) * np.
      dersto.assign(static_cast<std::size_t>(nuniq) * np, 0.0f);
      slot_of.assign(static_cast<std::size_t>(nuniq), 0);
      // The first slot met going down, thus the highest one not excluded, stands for the
      // reflection. Of observations in slots 5, 8 and 12, slot 12 supplies the structure factor
      // for all three, which is calculated once.
      for (int i = b.Last; i >= b.First; --i) {
        const int j = kr_of(i);
        if (j >= 1 && j <= nuniq && slot_of[static_cast<std::size_t>(j - 1)] == 0 && ra.ICOD(i, n) != 0)
          slot_of[static_cast<std::size_t>(j - 1)] = i;
      }
      for (int j = 1; j <= nuniq; ++j) {
        const int i = slot_of[static_cast<std::size_t>(j - 1)];
        // No used observation refers to this reflection, so its F squared stays 0 and is never
        // read for a sum.
        if (i == 0) continue;
        const Sc_Reflection r = Sc_Reflection_Of(n, i, p, t);
        std::span<float> d(dersto.data() + static_cast<std::size_t>(j - 1) * np, np);
        float f2 = 0.0f;   // a job code that computes nothing gives 0
        Calc_Sc_Strf(*sp, i, r.hkl, r.H, r.S2, f2, d);
        uf2[static_cast<std::size_t>(j - 1)] = f2;
        if (static_cast<std::size_t>(j) <= static_cast<std::size_t>(L.F2_Extent) && k <= L.Laue_Nphases) L.Uniq_F2(j, k) = f2;
      }
    }

    // Twin fractions: the last domain takes what the others leave.
    const int nd = twinned ? std::max(ph.N_Domains, 0) : 0;
    // Element 0 is unused, so that domain d is found at index d.
    std::vector<float> fraction(static_cast<std::size_t>(std::max(nd, 0)) + 1, 0.0f);
    std::vector<int> fraction_number(fraction.size(), 0);
    if (nd >= 1) {
      float sum = 0.0f;
      for (int d = 1; d < nd; ++d) {
        // Slot 1 holds the scale common to all domains, so the fraction of domain d sits in the
        // scale slot of code d + 1. Three domains with stored fractions 0.5 and 0.3 leave 0.2 for
        // the third.
        fraction[static_cast<std::size_t>(d)] = PPV(p, Scale_Slot_Of_Code(d + 1), n);
        fraction_number[static_cast<std::size_t>(d)] = PPN(p, Scale_Slot_Of_Code(d + 1), n);
        sum += fraction[static_cast<std::size_t>(d)];
      }
      fraction[static_cast<std::size_t>(nd)] = 1.0f - sum;
    }
    bool told_code = false;
    // A group left open by the phase before must not run into this one.
    wk.Clear_Group();
    // Downwards, since group members lie above the slot that closes the group.
    for (int i = b.Last; i >= b.First; --i) {
      std::fill(wk.D.begin(), wk.D.end(), 0.0f);
      const int j = kr_of(i);
      const bool matched = j >= 1 && j <= nuniq;
      if (!twinned && !matched) continue;   // not matched: nothing written, the group as it is
      const int icod = std::abs(ra.ICOD(i, n));
      if (icod == 0) {
        // Excluded: nothing of its own; as a closing value it leaves its group unobserved,
        // as the evaluation leaves it out of every sum.
        ra.FF(i, n) = 0.0f;
        ra.CORR(i, n) = 1.0f;
        if (ra.FOBS(i, n) >= 0.0f) wk.Clear_Group();
        continue;
      }
      // Entries are numbered in the order of the walk, so the highest used slot of a phase comes
      // first; excluded and unmatched slots get no entry.
      ++iobs;
      const float lambda = ra.REFS(i, 5, n);
      if (static_cast<std::size_t>(iobs) <= L.Laue_Obs_Lambda.size()) L.Laue_Obs_Lambda[static_cast<std::size_t>(iobs - 1)] = lambda;
      const Sc_Reflection r = Sc_Reflection_Of(n, i, p, t);
      float f2 = 0.0f, scale = 0.0f;
      int scale_number = 0;
      bool usable = true;
      if (!twinned) {
        f2 = uf2[static_cast<std::size_t>(j - 1)];
        const std::span<const float> d(dersto.data() + static_cast<std::size_t>(j - 1) * np, np);
        // Divided by F squared to match the relative derivatives that the corrections add; for a
        // vanishing F squared they are set to 0.
        for (std::size_t u = 0; u < np; ++u) wk.D[u] = f2 >= 1e-10f ? d[u] / f2 : 0.0f;
        // The magnetic part of every observation of the reflection, as its first one has it.
        const int first = slot_of[static_cast<std::size_t>(j - 1)];
        if (first != i) Store_Magnetic_Part(n, i, Magnetic_Part(first, n));
        scale = PPV(p, Scale_Slot_Of_Code(icod), n);
        scale_number = PPN(p, Scale_Slot_Of_Code(icod), n);
      } else {
        // Every observation its own structure factor, fundamental reflections as such.
        std::vector<float> d(np, 0.0f);
        Calc_Sc_Strf(*sp, i, r.hkl, r.H, r.S2, f2, d);
        for (std::size_t u = 0; u < np; ++u) wk.D[u] = f2 >= 1e-10f ? d[u] / f2 : 0.0f;
        if (nd < 1) {
          scale = PPV(p, Scale_Slot_Of_Code(icod), n);
          scale_number = PPN(p, Scale_Slot_Of_Code(icod), n);
        } else if (icod > nd) {
          usable = false;
          if (!told_code) {
            told_code = true;
            Write_Screen_Line(fortio::Format("(A,I3,A,I3,A,I3,A)", " => Phase", p, ", pattern", n,
                                             ": observations of a twin domain above the phase's", nd,
                                             " domains are not used"));
          }
        } else {
          scale = PPV(p, 1, n) * fraction[static_cast<std::size_t>(icod)];
          // The common scale and the fractions get their derivatives separately below, so no
          // single scale number applies.
          scale_number = 0;
        }
      }
      ra.FF(i, n) = f2;
      if (!usable) {
        ra.CORR(i, n) = 1.0f;
        wk.Clear_Group();
        continue;
      }
      const float stl = std::sqrt(std::max(r.S2, 0.0f));
      // Needs f2 already set, and must run before CORR is read below. It adds the extinction,
      // spectrum and efficiency derivatives to those of the structure in D.
      Calc_Laue_Corrections(n, i, p, r.H, stl, lambda, f2, iobs, wk.D);
      const float ical = ra.CORR(i, n) * scale * f2;
      if (!twinned || nd < 1) {
        // The intensity is proportional to the scale, so its relative derivative is 1 / scale.
        if (scale_number >= 1 && scale_number <= npar) wk.D[static_cast<std::size_t>(scale_number - 1)] = scale < 1e-15f ? 0.0f : 1.0f / scale;
      } else {
        // d Ical / d s0 = Ical / s0; by a fraction: +-Ical / f_d times the fraction's share.
        const float s0 = PPV(p, 1, n);
        const int n0 = PPN(p, 1, n);
        if (n0 >= 1 && n0 <= npar) wk.D[static_cast<std::size_t>(n0 - 1)] = s0 < 1e-15f ? 0.0f : 1.0f / s0;
        const float base = ra.CORR(i, n) * s0 * f2;   // d Ical / d f_d
        const float rel = ical != 0.0f ? base / ical : 0.0f;
        // rel amounts to one over the fraction. The last fraction is 1 minus the others, so
        // raising any of them lowers it: with 0.5, 0.3 and 0.2, an observation of the third domain
        // gives -5 to both refined fractions, one of the first domain gives +2 to its own.
        if (icod == nd) {
          for (int q = 1; q < nd; ++q)
            if (const int num = fraction_number[static_cast<std::size_t>(q)]; num >= 1 && num <= npar)
              wk.D[static_cast<std::size_t>(num - 1)] -= rel;
        } else if (const int num = fraction_number[static_cast<std::size_t>(icod)]; num >= 1 && num <= npar) {
          wk.D[static_cast<std::size_t>(num - 1)] += rel;
        }
      }
      // Relative derivatives of different observations cannot be added, so each is first made
      // absolute by its own intensity.
      for (std::size_t u = 0; u < np; ++u) wk.W[u] += wk.D[u] * ical;
      wk.G += ical;
      wk.Close(i, id, rmua, rmub, rmuc, chi2, w_pat);
    }
    L.Laue_Nobs = iobs;
  }
  // The rows of all phases go in together, once, after the walk.
  if (wk.with_ne) Accumulate_Batch(*ne, wk.batch, threads);
  // The last extinction warning of the pass, once.
  if (const std::string w = Extinction_Warning_Of_Pass(); !w.empty()) Write_Screen_Line(w);
  return wk.out;
}

}  // namespace

// Treats each used observation by itself, with its own structure factor and no unique list.
// Entries of ratio for phases not treated are left as they are.
void Estimate_Laue_Scale_Ratios(int n, std::array<float, NPHT>& ratio) {
  if (n < 1 || n > NPATT) return;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.FF.Allocated() || n > ra.FF.Extent(1)) return;
  const Pcr_Model& m = Pcr_Model_State();
  for (int p = 1; p <= std::clamp(m.Head.Nph, 0, NPHT); ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    if (std::abs(ph.Irf[static_cast<std::size_t>(n - 1)]) != 4 && m.Head.Cry != 4) continue;
    const Sc_Block b = Sc_Phase_Block(n, p);
    const Sc_Phase_Terms t = Sc_Phase_Terms_Of(n, p);
    const float rmub = ph.Pp[static_cast<std::size_t>(n - 1)].RMu[1];
    auto sp = std::make_unique<Sc_Strf_Phase>();
    // Passing 2 keeps this estimate from counting as the first cycle, in which phases with
    // magnetic domains write their records.
    Prepare_Sc_Strf_Phase(n, p, 2, *sp);
    double so = 0.0, sc = 0.0, G = 0.0;
    for (int i = b.Last; i >= b.First; --i) {
      const int icod = std::abs(ra.ICOD(i, n));
      double contribution = 0.0;
      if (icod == 0) {
        ra.FF(i, n) = 0.0f;
        ra.CORR(i, n) = 1.0f;
      } else {
        const Sc_Reflection r = Sc_Reflection_Of(n, i, p, t);
        float f2 = 0.0f;
        Calc_Sc_Strf(*sp, i, r.hkl, r.H, r.S2, f2, {});
        ra.FF(i, n) = f2;
        Sc_Extinction(n, i, p, r.H, r.S2, ra.REFS(i, 5, n), {});
        contribution = static_cast<double>(PPV(p, Scale_Slot_Of_Code(icod), n)) * f2 * ra.CORR(i, n);
      }
      G += contribution;
      const float o = ra.FOBS(i, n), sigma = ra.SIGM(i, n);
      const Sc_Use use = Sc_Observation_Use(o, sigma, rmub, true, icod != 0);
      // G is kept, and the member counts with the observation that closes its group further down.
      if (use == Sc_Use::Cluster_Member) continue;
      if (use == Sc_Use::Excluded) {
        G = 0.0;
        continue;
      }
      sc += G;
      so += o;
      G = 0.0;
    }
    // Observed values summing to 500 against 250 calculated give 2, the factor by which the scale
    // is too small.
    ratio[static_cast<std::size_t>(p - 1)] = sc > 0.0 ? static_cast<float>(so / sc) : 0.0f;
  }
  if (const std::string w = Extinction_Warning_Of_Pass(); !w.empty()) Write_Screen_Line(w);
}

// The observations of a unique reflection share one structure factor, so a phase without a unique
// list adds nothing.
Sc_Intensity_Pass Calc_Laue_Intensities(int n, int npar, Normal_Equations* ne, int threads, int cycle) {
  return Pass(n, npar, ne, threads, cycle, false);
}

// Needs no unique list; the code of an observation names its domain, and thereby the fraction that
// multiplies the common scale.
Sc_Intensity_Pass Calc_Laue_Intensities_Domains(int n, int npar, Normal_Equations* ne, int threads, int cycle) {
  return Pass(n, npar, ne, threads, cycle, true);
}

}  // namespace rivano
