#include "refine/sxtal/sc_intensities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_error.h"
#include "refine/base/thread_pool.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/run_header.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"

namespace rivano {

namespace {

std::array<float, static_cast<std::size_t>(NPHT) * NPATT>& Chi2_Table() {
  static std::array<float, static_cast<std::size_t>(NPHT) * NPATT> t{};
  return t;
}

float PPV(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.V(p, s, n) : 0.0f;
}
int PPN(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.N(p, s, n) : 0;
}

// The value and parameter number of the scale (or twin fraction) of code c.
struct Scale_Term {
  float v = 0.0f;
  int num = 0;
};
Scale_Term Scale_Of_Code(int p, int c, int n) {
  const int s = Scale_Slot_Of_Code(c);
  return {PPV(p, s, n), PPN(p, s, n)};
}

// The scale of an observation and the way its F^2 enters the scale derivatives.
struct Observation_Scale {
  float s = 0.0f;
  bool valid = true;   // false: a twin-domain code the phase does not have
  // Untwinned: the scale of the set.
  Scale_Term set;
  // Twinned: the overall scale, the domain, the number of domains and the fractions.
  bool twinned = false;
  Scale_Term s0;
  int d = 0, nd = 0;
  std::vector<Scale_Term>* fractions = nullptr;
};

// DERIV, already multiplied by the scale, gets the derivatives by the scale terms of an
// entry with squared structure factor f2.
void Scale_Derivatives(const Observation_Scale& os, float f2, std::span<float> deriv) {
  auto at = [&](int num) -> float* {
    return num >= 1 && num <= static_cast<int>(deriv.size()) ? &deriv[static_cast<std::size_t>(num - 1)] : nullptr;
  };
  if (!os.valid) return;   // an observation that is not used has no derivatives
  if (!os.twinned) {
    if (float* x = at(os.set.num)) *x = f2;
    return;
  }
  const std::vector<Scale_Term>& f = *os.fractions;
  if (float* x = at(os.s0.num)) *x = f[static_cast<std::size_t>(os.d - 1)].v * f2;
  if (os.d == os.nd) {
    for (int e = 1; e < os.nd; ++e)
      if (float* x = at(f[static_cast<std::size_t>(e - 1)].num)) *x -= os.s0.v * f2;
  } else if (float* x = at(f[static_cast<std::size_t>(os.d - 1)].num)) {
    *x += os.s0.v * f2;
  }
}

Sc_Intensity_Pass Intensity_Pass(int n, int npar, Normal_Equations* ne, int threads, int cycle, bool twinned) {
  Sc_Intensity_Pass out;
  if (n < 1 || n > NPATT) return out;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.FF.Allocated() || n > ra.FF.Extent(1)) return out;
  const Integer_Array& iww = Dims().Arrays.Pattern_Arrays.IWW;
  auto iww_of = [&](int i) {
    return iww.Allocated() && i <= iww.Extent(0) && n <= iww.Extent(1) ? std::abs(iww(i, n)) : 0;
  };
  const Pcr_Model& m = Pcr_Model_State();
  const bool simulation = m.Head.Cry == 4;
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  const int iwg = pcr::Pat(n).Iwg;
  // The pattern's weight among the patterns of the run, as for the powder patterns.
  const float w_pat = Normal_Equation_Weight(n);
  const bool with_ne = ne != nullptr && npar >= 1;
  const std::size_t np = static_cast<std::size_t>(std::max(npar, 0));
  std::vector<float> D(np, 0.0f), deriv(np, 0.0f);
  Observation_Batch batch;
  int companions = 0;   // companions of the pattern so far: each phase has its own range

  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    if (std::abs(ph.Irf[static_cast<std::size_t>(n - 1)]) != 4 && !simulation) continue;
    const Sc_Block b = Sc_Phase_Block(n, p);
    if (b.Last < b.First) continue;
    const Sc_Phase_Terms t = Sc_Phase_Terms_Of(n, p);
    const Sc_Phase_Terms& t_terms = t;
    Sc_Extinction_Terms ext = Sc_Extinction_Terms_Of(n, p);
    auto sp = std::make_unique<Sc_Strf_Phase>();
    Prepare_Sc_Strf_Phase(n, p, cycle, *sp);
    const Int_Phase_Data& id = Integrated_Intensities()(p, n);
    const bool flipping = std::abs(ph.Jbt) == 10 && id.Itypdata == 2;
    const auto& pp = ph.Pp[static_cast<std::size_t>(n - 1)];
    const float rmua = pp.RMu[0], rmub = pp.RMu[1], rmuc = pp.RMu[2];
    const float chi2 = Sc_Chi2_Intens(p, n);
    // The last chi-square rescales the variances only once one has been evaluated.
    const bool rescale = rmuc > 0.9f && chi2 > 0.1f;

    // Twin domains: a phase without any is scaled as untwinned.
    const int nd = twinned ? std::max(ph.N_Domains, 0) : 0;
    Scale_Term s0 = Scale_Of_Code(p, 1, n);
    std::vector<Scale_Term> fractions;
    if (nd >= 1) {
      float sum = 0.0f;
      for (int d = 1; d < nd; ++d) {
        const Scale_Term f = Scale_Of_Code(p, d + 1, n);
        fractions.push_back(f);
        sum += f.v;
      }
      fractions.push_back({1.0f - sum, 0});
    }
    bool told_code = false;
    auto scale_of = [&](int code) {
      Observation_Scale os;
      if (nd < 1) {
        os.set = Scale_Of_Code(p, code, n);
        os.s = os.set.v;
        return os;
      }
      os.twinned = true;
      os.s0 = s0;
      os.nd = nd;
      os.d = code;
      os.fractions = &fractions;
      if (code < 1 || code > nd) {
        os.valid = false;
        os.s = 0.0f;
        if (!told_code) {
          told_code = true;
          Write_Screen_Line(fortio::Format("(A,I3,A,I3,A,I3,A)", " => Phase", p, ", pattern", n,
                                           ": observations of a twin domain above the phase's", nd,
                                           " domains are not used"));
        }
        return os;
      }
      os.s = s0.v * fractions[static_cast<std::size_t>(code - 1)].v;
      return os;
    };

    // A purely nuclear phase: the structure factors of its observations need nothing of each
    // other, and are computed ahead of the walk on the run's threads, a chunk of the walk at
    // a time, each observation with its own values (the walk then reads them in its order,
    // so nothing depends on the thread count). The walk takes the reflection each formed
    // for its structure factor.
    const bool ahead = ph.Jbt == 0 && !flipping && !sp->Has_Domains && sp->Model.Nuclear != nullptr;
    constexpr int kChunk = 2048;
    std::vector<float> ahead_f2, ahead_d;
    std::vector<Sc_Reflection> ahead_r;
    std::vector<std::unique_ptr<Sc_Strf_Phase>> own;   // one prepared phase per thread slot
    int chunk_low = b.Last + 1;                         // the lowest slot computed ahead
    auto compute_ahead = [&](int hi) {
      const int lo = std::max(b.First, hi - kChunk + 1);
      const int count = hi - lo + 1;
      ahead_f2.assign(static_cast<std::size_t>(count), 0.0f);
      ahead_d.assign(static_cast<std::size_t>(count) * np, 0.0f);
      ahead_r.assign(static_cast<std::size_t>(count), Sc_Reflection{});
      const int width = std::max(threads, 1);
      // Each thread slot its own prepared phase, made here on this thread before the pass.
      if (own.size() < static_cast<std::size_t>(width)) own.resize(static_cast<std::size_t>(width));
      for (std::unique_ptr<Sc_Strf_Phase>& mine : own)
        if (!mine) {
          mine = std::make_unique<Sc_Strf_Phase>();
          Prepare_Sc_Strf_Phase(n, p, cycle, *mine);
        }
      auto task = [&](int t, int slot) {
        Sc_Strf_Phase& mine = *own[static_cast<std::size_t>(slot)];
        const int per = (count + width * 4 - 1) / (width * 4);
        for (int k = t * per; k < std::min(count, (t + 1) * per); ++k) {
          const int i = hi - k;
          if (ra.ICOD(i, n) == 0) continue;
          const Sc_Reflection& r = ahead_r[static_cast<std::size_t>(k)] = Sc_Reflection_Of(n, i, p, t_terms);
          std::span<float> d(ahead_d.data() + static_cast<std::size_t>(k) * np, np);
          Calc_Sc_Strf(mine, i, r.hkl, r.H, r.S2, ahead_f2[static_cast<std::size_t>(k)], d);
        }
      };
      if (width <= 1)
        for (int t = 0; t < 4; ++t) task(t, 0);
      else
        Run_Pool().Run(width * 4, task, width);
      chunk_low = lo;
      return hi;
    };
    int chunk_high = b.Last;

    float G = 0.0f;
    std::fill(D.begin(), D.end(), 0.0f);
    for (int i = b.Last; i >= b.First; --i) {
      if (ahead && i < chunk_low) chunk_high = compute_ahead(i);
      // A reflection the structure factors ahead skipped (no job code) is formed here.
      const bool formed = ahead && ra.ICOD(i, n) != 0;
      const Sc_Reflection r =
          formed ? ahead_r[static_cast<std::size_t>(chunk_high - i)] : Sc_Reflection_Of(n, i, p, t);
      const float lambda = Sc_Observation_Lambda(t, n, i);
      std::fill(deriv.begin(), deriv.end(), 0.0f);
      const int icod = std::abs(ra.ICOD(i, n));
      const int code = icod != 0 ? icod : iww_of(i);
      Observation_Scale os;
      os.s = 0.0f;
      bool unusable = false;
      if (icod == 0) {
        ra.FF(i, n) = 0.0f;
        ra.CORR(i, n) = 1.0f;
        if (t.Half_Wavelength) os = scale_of(code);
      } else {
        float f2 = 0.0f;   // a job code that computes nothing gives 0
        if (ahead) {
          const auto k = static_cast<std::size_t>(chunk_high - i);
          f2 = ahead_f2[k];
          std::copy_n(ahead_d.data() + k * np, np, deriv.begin());
        } else {
          Calc_Sc_Strf(*sp, i, r.hkl, r.H, r.S2, f2, deriv);
        }
        ra.FF(i, n) = f2;
        if (flipping) {
          ra.CORR(i, n) = 1.0f;
          os.s = 1.0f;
          os.set = {};
        } else {
          os = scale_of(code);
          Sc_Extinction(ext, i, r.H, r.S2, lambda, deriv);
          for (float& x : deriv) x *= os.s;
          Scale_Derivatives(os, f2, deriv);
        }
        const float corr = ra.CORR(i, n);
        for (std::size_t u = 0; u < np; ++u) D[u] += deriv[u] * corr;
      }
      if (!os.valid) unusable = true;

      float L = 0.0f;
      if (t.Half_Wavelength && iww_of(i) != 0) {
        ++companions;
        const int j = Sc_Companion_Slot(b.Total, companions);
        if (j < 1) {
          Show_Stop_Warning_Box(fortio::Format("(A,I3,A)", " => Pattern", n,
                                               ": no room for the half-wavelength reflections: increase MaxREFLT"),
                                true);
          out.Stopped = true;
          return out;
        }
        const Sc_Reflection c = Sc_Companion_Of(r, t);
        std::fill(deriv.begin(), deriv.end(), 0.0f);
        float f2 = 0.0f;
        // The observation's codes, but its own per-reflection values stay as they are.
        Calc_Sc_Strf(*sp, i, c.hkl, c.H, c.S2, f2, deriv, Sc_Strf_Entry::Companion);
        ra.FF(j, n) = f2;
        Sc_Companion_Extinction_Terms(ext, i, j);
        Sc_Extinction(ext, j, c.H, c.S2, lambda / 2.0f, deriv);
        for (float& x : deriv) x *= os.s;
        Scale_Derivatives(os, f2, deriv);
        const float corr = ra.CORR(j, n);
        for (std::size_t u = 0; u < np; ++u) D[u] += deriv[u] * corr * t.Kappa;
        if (t.Kappa_Number >= 1 && t.Kappa_Number <= npar)
          D[static_cast<std::size_t>(t.Kappa_Number - 1)] += f2 * os.s * corr;
        L = t.Kappa * f2 * corr;
      }
      G += os.s * (ra.FF(i, n) * ra.CORR(i, n) + L);

      const float o = ra.FOBS(i, n), sigma = ra.SIGM(i, n);
      // The observations the listing counts, and only those, enter the equations.
      const Sc_Use use = Sc_Observation_Use(o, sigma, rmub, id.iPow != 0, icod != 0 && !unusable);
      if (use == Sc_Use::Cluster_Member) continue;   // closed by a later observation
      if (use == Sc_Use::Excluded) {
        std::fill(D.begin(), D.end(), 0.0f);
        G = 0.0f;
        continue;
      }
      const float delta = o - G;
      Sc_Variance v = Sc_Observation_Variance(iwg, n, o, sigma, G, ra.REFS(i, 4, n), id.Mean_Variance);
      if (rescale) v.V *= chi2;
      v.V = std::max(v.V, 1e-10f);
      const float w = v.q * rmua * w_pat / v.V;
      out.Weighted_Residual += static_cast<double>(w) * delta * delta;
      ++out.Used;
      if (with_ne) batch.Add_Dense(w, D, delta);
      std::fill(D.begin(), D.end(), 0.0f);
      G = 0.0f;
    }
  }
  if (with_ne) Accumulate_Batch(*ne, batch, threads);
  // The last extinction warning of the pass, once.
  if (const std::string w = Extinction_Warning_Of_Pass(); !w.empty()) Write_Screen_Line(w);
  return out;
}

}  // namespace

float& Sc_Chi2_Intens(int p, int n) {
  static float none = 0.0f;
  if (p < 1 || p > NPHT || n < 1 || n > NPATT) {
    none = 0.0f;
    return none;
  }
  return Chi2_Table()[static_cast<std::size_t>(p - 1) * NPATT + static_cast<std::size_t>(n - 1)];
}

void Reset_Sc_Chi2_Intens() { Chi2_Table().fill(0.0f); }

Sc_Variance Sc_Observation_Variance(int iwg, int n, float o, float sigma, float g, float x, double mean_variance) {
  Sc_Variance v;
  switch (iwg) {
    case 1:
      v.V = static_cast<float>(mean_variance);
      break;
    case 2: {
      const float a = (2.0f * g + o) / 3.0f;
      v.V = sigma * sigma + 0.01f * a * a;
      break;
    }
    case 3: {
      const std::array<float, 6>& c = pcr::Files(n).Wght.coeff;   // a, b, c, d, e, f
      if (c[2] > 0.0001f)
        v.q = std::exp(c[2] * x * x);
      else if (c[2] < -0.0001f)
        v.q = 1.0f - std::exp(c[2] * x * x);
      const float P = c[5] * std::max(0.0f, o) + (1.0f - c[5]) * g;
      v.V = sigma * sigma + c[3] + c[4] * x + (c[0] * P) * (c[0] * P) + c[1] * P;
      break;
    }
    default:
      v.V = sigma * sigma;
  }
  return v;
}

Sc_Intensity_Pass Calc_Sc_Intensities(int n, int npar, Normal_Equations* ne, int threads, int cycle) {
  return Intensity_Pass(n, npar, ne, threads, cycle, false);
}

Sc_Intensity_Pass Calc_Sc_Intensities_Domains(int n, int npar, Normal_Equations* ne, int threads, int cycle) {
  return Intensity_Pass(n, npar, ne, threads, cycle, true);
}

}  // namespace rivano
