#include "refine/lsq/bragg_r_factors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

#include "lib/math/general_maths.h"
#include "lib/peaks/tof_peak_shapes.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/thread_pool.h"
#include "refine/lsq/pattern_cycle.h"
#include "refine/lsq/parallel_passes.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

constexpr float kRad = 57.29578f;
constexpr int kPhaseUnit = 1 << 27;
constexpr int kComponentUnit = 1 << 24;

// A point index from a real, clamped before the conversion.
int Point_Index(double v) {
  if (!(v > -1.0e9)) return -1000000000;
  if (v > 1.0e9) return 1000000000;
  return static_cast<int>(v);
}

void Screen_Int(const char* text, int n) { Write_Screen_Line(fortio::Format("(A,I3)", text, n)); }
void Screen_Real(const char* text, float v) { Write_Screen_Line(fortio::Format("(A,G10.3)", text, v)); }

}  // namespace

int Encode_Irefs(int phase, int component, int h, int k, int l) {
  const int low = (component & 7) * kComponentUnit + ((h + 128) & 255) * 65536 + ((k + 128) & 255) * 256 + ((l + 128) & 255);
  return phase <= 8 ? phase * kPhaseUnit + low : -((phase - 8) * kPhaseUnit + low);
}

void Decode_Irefs(int code, int& phase, int& component, std::array<int, 3>& hkl) {
  const int q = code / kPhaseUnit;
  phase = q >= 0 ? q : 8 - q;
  const long long a = code < 0 ? -static_cast<long long>(code) : code;
  component = static_cast<int>((a / kComponentUnit) % 8);
  hkl = {static_cast<int>((a >> 16) & 255) - 128, static_cast<int>((a >> 8) & 255) - 128, static_cast<int>(a & 255) - 128};
}

Rf_Position Corrected_Position(const Rf_Pattern& pat, const Rf_Phase& ph, const Rf_Reflection& r) {
  Rf_Position at;
  const float pos = r.REFS[1];
  at.M = pos;
  if (pat.Uni == 0) {
    const float c = pat.Cos2theta_Shift ? std::cos(pos / kRad) : std::cos(pos / (2.0f * kRad));
    at.M = pos + pat.Zero + (pat.SySin + ph.Shift_Sin) * std::sin(pos / kRad) + ph.Shift_Const +
           (pat.SyCos + ph.Shift_Cos) * c;
    at.Asym = pos <= pat.RLIM;
    at.Tan_Th = std::tan(pos / (2.0f * kRad));
    if (std::abs(pos - 90.0f) >= 1.0e-5f) at.Tan_2Th = std::tan(pos / kRad);
  } else if (pat.Uni == 1) {
    // Shape 10 carries its zero in the stored position; the other shapes of the pattern
    // keep the pattern's zero.
    if (ph.Npr != 10) at.M = pos + pat.Zero + pat.Calib_1 * r.REFS[3] * r.REFS[3] + pat.Calib_2;
  } else if (pat.Uni == 2) {
    const float d = r.REFS[3];
    at.M = pos + pat.Zero + (d != 0.0f ? pat.Calib_1 / (d * d) : 0.0f);
  }
  return at;
}

bool Set_Reflection_Shape(const Rf_Pattern& pat, const Rf_Phase& ph, int p, const Rf_Reflection& r,
                          const Rf_Position& at) {
  Peak_Shape_State& ps = Peak_Shapes();
  Profile_Work_Type& w = ps.Profile_Work;
  const int n = pat.Number, npr = ph.Npr;
  const float H = r.REFS[0], pos = r.REFS[1];
  w.Current_Phase = p;
  w.Fwhm = H;
  w.Asym_Flag = at.Asym;
  switch (npr) {
    case 5:
    case 11:
    case 12:
      ps.Shape_Eta(p, n) = ph.S0 + ph.S1 * pos + ph.SH * H;
      if (npr == 11) {
        ps.Shape_Eta_Right(p, n) = ph.Eta_Right_A + ph.Eta_Right_B * pos;
        w.Fwhm_Right = r.HALFL;
      }
      break;
    case 6:
      ps.Shape_Eta(p, n) = 100.0f * ph.S1 / pos + ph.S0 + 10000.0f * ph.S2 / (pos * pos);
      if (!Calc_Pearson7_Norm(n)) return false;
      break;
    case 7:
      ps.Shape_Eta(p, n) = r.GAM;
      break;
    case 4:
      if (pat.Uni == 0) {
        ps.Shape_Eta(p, n) = ph.S0;
        w.Triple_X = ph.S1;
        w.Triple_Y = ph.S2 + ph.AD * at.Tan_Th;
        w.Triple_Sep = kRad * ph.AS * at.Tan_Th;
      }
      break;
    default:
      break;
  }
  if (npr == 7 || npr == 12) {
    w.Asym_SL = ph.AS + r.SL_I;
    w.Asym_DL = ph.AD + r.DL_I;
  }
  if (pat.Uni == 1) {
    // The back-to-back exponentials take a Lorentzian part only above the profile's
    // threshold, as the profile of the cycles does.
    gemlat::Use_Lorentzian = r.HALFL > 0.001f;
    if (n >= 1 && n <= Shape_Max_Patterns) ps.Tof_Lambda_Factor[static_cast<std::size_t>(n - 1)] = pat.Tof_Lambda_Factor;
    w.Tof_D = r.REFS[3];
    w.Tof_Alpha = r.REFS[4];
    w.Tof_Beta = r.REFS[5];
    w.Tof_Hg = H;
    w.Tof_Eta = r.GAM;
    w.Tof_Kappa = ph.Tof_Extra;
  }
  return true;
}

float Asymmetry_Factor(const Rf_Phase& ph, const Rf_Position& at, float delta, float H) {
  if (!at.Asym || H == 0.0f) return 1.0f;
  float Fa = 0.0f, Fb = 0.0f;
  Calc_Asymmetry_Functions(delta / H, Fa, Fb);
  float A = 1.0f - (ph.Asym[0] * Fa + ph.Asym[1] * Fb) / at.Tan_Th - (ph.Asym[2] * Fa + ph.Asym[3] * Fb) / at.Tan_2Th;
  Clamp_Asymmetry_Factor(A);
  return A;
}

void Set_Rf_Shape_Terms(Rf_Phase& o, const Cw_Phase& ph) {
  o.Scale = ph[Cw_Slot::Scale].value;
  o.Asym = {ph[Cw_Slot::Asy1].value, ph[Cw_Slot::Asy2].value, ph[Cw_Slot::Asy3].value, ph[Cw_Slot::Asy4].value};
  o.S0 = ph[Cw_Slot::Shape1].value;
  o.S1 = ph[Cw_Slot::X].value;
  o.S2 = ph[Cw_Slot::Y].value;
  o.SH = ph[Cw_Slot::Xi].value;
  o.Eta_Right_A = ph[Cw_Slot::Etar0].value;
  o.Eta_Right_B = ph[Cw_Slot::Xr].value;
  o.AS = ph[Cw_Slot::SL].value;
  o.AD = ph[Cw_Slot::DL].value;
}

namespace {

// The intensity of a peak without the correction of its entry, and that correction.
void Split_Correction(Rf_Reflection& o, float ff, int entry, std::span<const float> corrections) {
  o.FF = ff;
  if (entry < 1 || static_cast<std::size_t>(entry) >= corrections.size()) return;
  const float corr = corrections[static_cast<std::size_t>(entry)];
  if (corr == 0.0f) return;
  o.FF = ff / corr;
  o.CORR = corr;
}

// The reflections of a time-of-flight or energy-dispersive record with their peak data.
template <class Peak>
void Dispersive_Reflections(const Cycle_Pattern& c, const std::vector<Peak>& peaks, std::span<const float> corrections,
                            Rf_Pattern& p) {
  const std::size_t nref = std::min(c.Tof_Refl.size(), peaks.size());
  p.Refl.resize(nref);
  for (std::size_t j = 0; j < nref; ++j) {
    const Tof_Reflection& r = c.Tof_Refl[j];
    const Peak& k = peaks[j];
    Rf_Reflection& o = p.Refl[j];
    o.IREFS = Encode_Irefs(r.Phase, 0, r.h, r.k, r.l);
    o.IHKL = r.Kvec;
    if (!k.Computed) continue;
    Split_Correction(o, k.FF, r.Entry, corrections);
    o.GAM = k.Eta;
    if constexpr (std::is_same_v<Peak, Tof_Peak>) {
      o.REFS = {k.H, static_cast<float>(k.T0), k.Intensity_Factor, k.d, k.Alpha, k.Beta};
      o.HALFL = k.Gamma;
    } else {
      o.REFS = {k.H, static_cast<float>(k.E0), k.Intensity_Factor, k.d, 0.0f, 0.0f};
      o.HALFL = k.HL;
    }
  }
}

}  // namespace

Rf_Pattern Bragg_R_Pattern(const Cycle_Pattern& c, std::span<const float> corrections) {
  Rf_Pattern p;
  p.Number = c.Number;
  p.Active = c.Refined;
  p.Uni = c.Uni == 1 || c.Uni == 2 ? c.Uni : 0;
  p.Wdt = c.Pat.Wdt;
  p.RLIM = c.Pat.AsyLim;
  p.Zero = c.Pat.Zero.value;
  p.SyCos = c.Pat.SyCos.value;
  p.SySin = c.Pat.SySin.value;
  p.Cos2theta_Shift = c.Pat.Cos2theta_Shift;
  if (p.Uni == 1) {
    p.Wdt = c.Tof.Wdt;
    p.RLIM = 0.0f;
    p.Zero = c.Tof.Zero.value;
    p.SyCos = p.SySin = 0.0f;
    p.Calib_1 = c.Tof.Dtt2.value;
    p.Calib_2 = c.Tof.Res_Zero;
    p.Tof_Lambda_Factor = c.Tof.Lambda_Factor;
  } else if (p.Uni == 2) {
    p.Wdt = c.Energy.Wdt;
    p.RLIM = 0.0f;
    p.Zero = c.Energy.Zero.value;
    p.SyCos = p.SySin = 0.0f;
    p.Calib_1 = c.Energy.StE2.value;
  }
  p.Excluded = c.Windows.Excluded;
  p.Constant_Step = c.Windows.Constant_Step;
  p.X0 = c.Windows.Thmin;
  p.Step = c.Windows.Step;
  p.TXV = c.x;
  p.Y = c.y;
  p.YC = c.yc;
  p.BK = c.bk;
  p.Background = c.Background;
  for (float y : c.y) p.Ymax_Obs = std::max(p.Ymax_Obs, y);
  const std::size_t nref = p.Uni == 1   ? std::min(c.Tof_Refl.size(), c.Tof_Peaks.size())
                           : p.Uni == 2 ? std::min(c.Tof_Refl.size(), c.Energy_Peaks.size())
                                        : std::min(c.Refl.size(), c.Peaks.size());
  p.MaxREFLX = static_cast<int>(nref) + 2;
  const std::size_t npts = c.x.size();
  p.KR.assign(npts, 0);
  if (c.Table.First.size() == npts && c.Table.Last.size() == npts && c.Table.Excluded.size() == npts)
    for (std::size_t i = 0; i < npts; ++i) {
      if (c.Table.Excluded[i])
        p.KR[i] = p.MaxREFLX;
      else if (c.Table.Has(static_cast<int>(i)))
        p.KR[i] = (c.Table.First[i] + 1) + p.MaxREFLX * (c.Table.Last[i] + 1);
    }
  if (p.Uni == 1 || p.Uni == 2) {
    if (p.Uni == 1) {
      Dispersive_Reflections(c, c.Tof_Peaks, corrections, p);
      p.Phases.resize(c.Tof_Phases.size());
      for (std::size_t v = 0; v < c.Tof_Phases.size(); ++v) {
        const Tof_Phase& ph = c.Tof_Phases[v];
        Rf_Phase& o = p.Phases[v];
        o.In_Pattern = ph.Active;
        o.Npr = ph.Npr;
        o.Jbt = ph.Jbt;
        o.Scale = ph[Tof_Slot::Scale].value;
        o.Tof_Extra = ph[Tof_Slot::Beta1].value;   // Kappa of the Ikeda-Carpenter shape
      }
    } else {
      Dispersive_Reflections(c, c.Energy_Peaks, corrections, p);
      p.Phases.resize(c.Energy_Phases.size());
      for (std::size_t v = 0; v < c.Energy_Phases.size(); ++v) {
        const Energy_Phase& ph = c.Energy_Phases[v];
        Rf_Phase& o = p.Phases[v];
        o.In_Pattern = ph.Active;
        o.Npr = ph.Npr;
        o.Jbt = ph.Jbt;
        o.Scale = ph[Energy_Slot::Scale].value;
        // The mixing of shape 5 is Shape1 + X E0.
        o.S0 = ph[Energy_Slot::Shape1].value;
        o.S1 = ph[Energy_Slot::X].value;
      }
    }
    return p;
  }
  p.Refl.resize(nref);
  for (std::size_t j = 0; j < nref; ++j) {
    const Cw_Reflection& r = c.Refl[j];
    const Cw_Peak& k = c.Peaks[j];
    Rf_Reflection& o = p.Refl[j];
    o.IREFS = Encode_Irefs(r.Phase, r.K == 2 ? 2 : 0, r.h, r.k, r.l);
    o.IHKL = r.Kvec;
    if (k.Computed) {
      o.REFS = {k.H, static_cast<float>(k.T_B), k.Intensity_Factor, k.d, 0.0f, 0.0f};
      Split_Correction(o, k.FF, r.Entry, corrections);
      o.HALFL = k.HL;
      o.GAM = k.Eta;
    }
  }
  p.Phases.resize(c.Phases.size());
  for (std::size_t v = 0; v < c.Phases.size(); ++v) {
    const Cw_Phase& ph = c.Phases[v];
    Rf_Phase& o = p.Phases[v];
    o.In_Pattern = ph.Active;
    o.Npr = ph.Npr;
    o.Jbt = ph.Jbt;
    Set_Rf_Shape_Terms(o, ph);
    if (ph.Ph_Shift) {
      o.Shift_Const = ph[Cw_Slot::Zero_ph].value;
      o.Shift_Cos = ph[Cw_Slot::SyCos_ph].value;
      o.Shift_Sin = ph[Cw_Slot::SySin_ph].value;
    }
  }
  return p;
}

bool Calc_Bragg_R_Factors(Rf_Run& run, bool listing, int pass_on) {
  if (!run.Patterns) return true;
  Peak_Shape_State& ps = Peak_Shapes();
  Profile_Work_Type& w = ps.Profile_Work;
  const int lu = run.Listing_Unit;
  for (Rf_Pattern& pat : *run.Patterns) {
    if (!pat.Active) continue;
    const int n = pat.Number;
    if (listing && lu > 0) {
      units::Write(lu, "(/,A,I3)", " => ---------> Pattern#", n);
      // The R-factors of a cycle belong to the model the cycle started from; the summary at
      // the end of the run gives those of the final model.
      units::Write(lu, "(A)", " => (R-factors of the model this cycle started from, before its shifts)");
    }
    if (!run.Columns) Screen_Int(" => ---------> Pattern#", n);
    const float threshold = 1.0e-6f * pat.Ymax_Obs;
    const int npts = static_cast<int>(std::min({pat.TXV.size(), pat.Y.size(), pat.YC.size()}));
    auto x = [&pat](int i) { return pat.TXV[static_cast<std::size_t>(i - 1)]; };
    // The step of a point; the last point has no successor and takes the interval before it.
    auto step = [&](int i) {
      if (i < npts) return x(i + 1) - x(i);
      if (npts >= 2) return x(npts) - x(npts - 1);
      return pat.Constant_Step && pat.Step > 0.0f ? pat.Step : 1.0f;
    };
    const int nph = static_cast<int>(pat.Phases.size());
    // The calculated net profile as the free intensities change it, and the background at
    // each point (filled at the first profile-matching phase).
    std::vector<float> net, bkg;
    for (int p = 1; p <= nph; ++p) {
      Rf_Phase& ph = pat.Phases[static_cast<std::size_t>(p - 1)];
      w.Current_Phase = std::min(p, Shape_Max_Phases);
      if ((std::abs(ph.Irf) == 4 && ph.In_Pattern) || run.Cry == 4) {
        if (run.Calc_Sc_R_Factors && !run.Columns) run.Calc_Sc_R_Factors(n, p, 0, pass_on);
        continue;
      }
      if (!ph.In_Pattern) continue;
      if (run.Columns && ph.Jbt != 2 && ph.Jbt != -2) continue;
      const int npr = ph.Npr;
      float SIo = 0.0f, SdI = 0.0f, SFo = 0.0f, SdF = 0.0f;
      int no_modulus = 0;
      const bool le_bail = ph.Jbt == 2 || ph.Jbt == -2;
      // The profile sums of each reflection of the phase (on the run's threads, each with its
      // own shape state), then the phase's sums and the Le Bail intensities in the
      // reflections' order.
      struct Part {
        bool mine = false, excluded = false;
        int error = 0;                      // 1: the shape, 2: the profile value
        std::string message, listing;
        std::tuple<int, int, int, int> key;
        int comp = 0;
        float Sc = 0.0f, So = 0.0f;
        // Free intensities: the points of the partition with the reflection's profile value
        // (its share of the calculated profile per unit of intensity) and weight there.
        std::vector<int> at;
        std::vector<float> profile, weight;
      };
      const std::size_t nref = pat.Refl.size();
      std::vector<Part> parts(nref);
      auto sums = [&](std::size_t j, Peak_Shape_State& own) {
        Part& out = parts[j];
        const Rf_Reflection& r = pat.Refl[j];
        int rp = 0, comp = 0;
        std::array<int, 3> hkl{};
        Decode_Irefs(r.IREFS, rp, comp, hkl);
        if (rp != p) return;
        out.mine = true;
        out.comp = comp;
        out.key = std::make_tuple(hkl[0], hkl[1], hkl[2], r.IHKL);
        const float H = r.REFS[0];
        const Rf_Position at = Corrected_Position(pat, ph, r);
        const float M = at.M;
        const bool asym = at.Asym;
        float L = pat.Wdt * H, U = L;
        if (npr == 11) U = pat.Wdt * r.HALFL;
        if (pat.Uni == 1 && npr != 7) {
          const float a = r.REFS[4], b = r.REFS[5];
          L = pat.Wdt * (H + (a != 0.0f ? 1.3862944f / a : 0.0f));
          U = pat.Wdt * (H + (b != 0.0f ? 1.3862944f / b : 0.0f));
        }
        Profile_Work_Type& ow = own.Profile_Work;
        if (!Set_Reflection_Shape(pat, ph, p, r, at)) {
          out.error = 1;
          out.message = own.Error_Message;
          out.listing = own.Error_Listing;
          return;
        }
        for (const auto& [lo, hi] : pat.Excluded)
          if (M >= lo - pat.Widen * L && M <= hi + pat.Widen * U) out.excluded = true;
        // A free intensity whose peak stands in an excluded region still gives the counts of
        // its tails outside it: its column holds those points (none when the whole peak is
        // excluded), so that the least squares fit it there. The R-factors leave it out.
        if (out.excluded && !run.Columns) return;
        int first = 0, last = -1;
        if (pat.Constant_Step && pat.Step > 0.0f) {
          first = Point_Index((static_cast<double>(M) - L - pat.X0) / pat.Step + 1.5);
          last = Point_Index((static_cast<double>(M) + U - pat.X0) / pat.Step + 1.5);
        } else if (npts > 0) {
          first = gemlat::Locate_Real_N_At_Or_Below(pat.TXV, npts, M - L);
          last = gemlat::Locate_Real_N_At_Or_Below(pat.TXV, npts, M + U);
        }
        first = std::clamp(first, 1, std::max(npts, 1));
        last = std::min(last, npts);
        float Sc = 0.0f, So = 0.0f;
        for (int i = first; i <= last; ++i) {
          const std::size_t ii = static_cast<std::size_t>(i - 1);
          const int kr = ii < pat.KR.size() ? pat.KR[ii] : 0;
          if (kr == 0 || kr == pat.MaxREFLX) continue;
          const float delta = x(i) - M;
          const float Hs = (npr == 11 && delta > 0.0f) ? r.HALFL : H;
          if (!(Hs != 0.0f)) continue;
          const float z2 = delta * delta / (Hs * Hs);
          if (z2 > pat.Wdt * pat.Wdt) continue;
          ow.Delta = delta;
          ow.X_Point = x(i);
          ow.Peak_Pos = M;
          float P = Calc_Profile_Value(n, npr, z2, M);
          if (own.Error) {
            out.error = 2;
            out.message = own.Error_Message;
            return;
          }
          if (asym) P *= Asymmetry_Factor(ph, at, delta, H);
          const float g = step(i) * P;
          Sc += g;
          if (le_bail) {
            out.at.push_back(i);
            out.profile.push_back(P);
            out.weight.push_back(g);
          }
          const float yc = pat.YC[ii];
          if (std::abs(yc) > threshold) {
            const float b = Get_Background_At_Point(pat.Background, pat.TXV, pat.BK, i);
            So += g * (pat.Y[ii] - b) / yc;
          } else {
            So += g;
          }
        }
        out.Sc = Sc;
        out.So = So;
      };
      // The time-of-flight shape switches a library-wide flag per reflection, and leaves the
      // pattern's wavelength factor in the run's shape state for the next cycle's profile: one
      // thread, on the run's state.
      const bool tof = pat.Uni == 1;
      const int threads = tof ? 1 : Run_Threads();
      constexpr std::size_t kPer = 32;
      const int tasks = static_cast<int>((nref + kPer - 1) / kPer);
      Shape_Copies shapes(threads);
      const int phase_slot = std::min(p, Shape_Max_Phases);
      Run_Pool().Run(tasks, [&](int t, int slot) {
        Peak_Shape_State& own = tof ? ps : shapes.Of(slot);
        std::optional<Shape_Scope> scope;
        if (!tof) scope.emplace(own);
        own.Profile_Work.Current_Phase = phase_slot;
        const std::size_t a = static_cast<std::size_t>(t) * kPer, b = std::min(nref, a + kPer);
        for (std::size_t j = a; j < b; ++j) {
          sums(j, own);
          if (own.Error) {
            own.Error = false;
            own.Error_Message.clear();
            own.Error_Listing.clear();
          }
        }
      }, threads);
      // A free intensity whose observed share comes out empty in one cycle (its peak put on
      // the background by the current cell or zero) would otherwise stay at the floor of the
      // partition for good: where the calculated profile falls under the small-intensity
      // threshold a point gives the ratio 1, so the reflection could not take its share again
      // once its peak has moved back. The update keeps every free intensity of the phase at
      // least Free_Intensity_Floor times the phase's mean integrated intensity before the
      // update (weak enough to leave an absent reflection all but absent).
      float floor_K = 0.0f;
      if (le_bail) {
        double sum = 0.0;
        int count = 0;
        for (std::size_t j = 0; j < nref; ++j) {
          const Part& pt = parts[j];
          if (!pt.mine || pt.excluded || pt.comp >= 2) continue;
          const Rf_Reflection& r = pat.Refl[j];
          sum += std::abs(static_cast<double>(ph.Scale) * r.REFS[2] * r.FF * r.CORR);
          ++count;
        }
        if (count > 0) floor_K = static_cast<float>(Free_Intensity_Floor * sum / count);
      }
      // The free intensity of a reflection after the partition ratio.
      auto update = [&](Rf_Reflection& r, float ratio) {
        r.FF *= ratio;
        const float unit = ph.Scale * r.REFS[2] * r.CORR;
        if (unit > 0.0f && unit * r.FF < floor_K) r.FF = floor_K / unit;
      };
      std::vector<float> before;
      if (le_bail) {
        before.resize(nref);
        for (std::size_t j = 0; j < nref; ++j) before[j] = pat.Refl[j].FF;
      }
      // The nearest earlier reflection of the phase with the same indices and IHKL.
      std::map<std::tuple<int, int, int, int>, std::size_t> earlier;
      if (run.Columns) {
        // A second-wavelength twin that shares an earlier reflection's intensity adds its
        // counts to that reflection's column.
        std::map<std::size_t, std::size_t> column_of;
        for (std::size_t j = 0; j < nref; ++j) {
          const Part& pt = parts[j];
          if (!pt.mine) continue;
          if (pt.error != 0) return false;
          const Rf_Reflection& r = pat.Refl[j];
          const float K = ph.Scale * r.REFS[2] * (run.Unit_Columns ? 1.0f : r.FF) * r.CORR;
          auto it = pat.Uni == 0 && pt.comp >= 2 ? earlier.find(pt.key) : earlier.end();
          std::size_t c = 0;
          if (it != earlier.end() && column_of.count(it->second)) {
            c = column_of[it->second];
          } else {
            c = run.Columns->size();
            run.Columns->push_back({n, {}, {}, {}});
          }
          column_of[j] = c;
          Free_Intensity_Column& col = (*run.Columns)[c];
          col.Reflections.push_back(j);
          for (std::size_t k = 0; k < pt.at.size(); ++k) {
            col.At.push_back(pt.at[k]);
            col.Counts.push_back(K * pt.profile[k]);
          }
          earlier[pt.key] = j;
        }
        continue;
      }
      for (std::size_t j = 0; j < nref; ++j) {
        const Part& pt = parts[j];
        if (!pt.mine) continue;
        if (pt.error != 0) {
          ps.Error = true;
          ps.Error_Message = pt.message;
          if (pt.error == 1) {
            ps.Error_Listing = pt.listing;
            if (lu > 0) units::Write_Record(lu, ps.Error_Listing);
          }
          Show_Stop_Warning_Box(ps.Error_Message, true);
          return false;
        }
        if (pt.excluded) {
          earlier[pt.key] = j;
          continue;
        }
        Rf_Reflection& r = pat.Refl[j];
        const float Q = r.REFS[2];
        const float K = ph.Scale * Q * r.FF * r.CORR;
        const float Io = std::max(1.0e-8f, K * pt.So);
        float Ic = K * pt.Sc, ratio = 1.0f;
        if (Ic <= 1.0e-8f)
          Ic = 1.0e-8f;
        else
          ratio = Io / Ic;
        SIo += Io;
        SdI += std::abs(Io - Ic);
        // Without an intensity factor or a scale there is no modulus to compare.
        if (Q * ph.Scale != 0.0f) {
          const float Fo = std::sqrt(std::abs(Io / Q / ph.Scale)), Fc = std::sqrt(std::abs(Ic / Q / ph.Scale));
          SFo += Fo;
          SdF += std::abs(Fo - Fc);
        } else {
          ++no_modulus;
        }
        if (le_bail) {
          auto it = pat.Uni == 0 && pt.comp >= 2 ? earlier.find(pt.key) : earlier.end();
          if (it != earlier.end())
            r.FF = pat.Refl[it->second].FF;
          else
            update(r, ratio);
        }
        earlier[pt.key] = j;
      }
      // One partition from the cycle's profile leaves the intensities of overlapping peaks far
      // from the shares that the observed profile gives them: each partition moves them only
      // part of the way. The partition is made again on the calculated profile as the new
      // intensities change it (the profile of each reflection at its points is that of the
      // first partition), until no intensity moves by more than Free_Intensity_Tolerance or
      // after the run's Partition_Passes partitions in all. The R-factors are those of the first.
      if (le_bail) {
        if (net.empty()) {
          net.assign(pat.YC.begin(), pat.YC.begin() + npts);
          bkg.resize(static_cast<std::size_t>(npts));
          for (int i = 1; i <= npts; ++i)
            bkg[static_cast<std::size_t>(i - 1)] = Get_Background_At_Point(pat.Background, pat.TXV, pat.BK, i);
        }
        // The calculated profile takes the change of a reflection's intensity.
        auto follow = [&](std::size_t j, float old_ff) {
          const Rf_Reflection& r = pat.Refl[j];
          const float dK = ph.Scale * r.REFS[2] * r.CORR * (r.FF - old_ff);
          const Part& pt = parts[j];
          if (dK != 0.0f)
            for (std::size_t k = 0; k < pt.at.size(); ++k) net[static_cast<std::size_t>(pt.at[k] - 1)] += dK * pt.profile[k];
        };
        for (std::size_t j = 0; j < nref; ++j)
          if (parts[j].mine && !parts[j].excluded) follow(j, before[j]);
        for (int pass = 2; pass <= run.Partition_Passes; ++pass) {
          float moved = 0.0f;
          earlier.clear();
          for (std::size_t j = 0; j < nref; ++j) {
            const Part& pt = parts[j];
            if (!pt.mine) continue;
            if (pt.excluded) {
              earlier[pt.key] = j;
              continue;
            }
            Rf_Reflection& r = pat.Refl[j];
            const float old_ff = r.FF;
            auto it = pat.Uni == 0 && pt.comp >= 2 ? earlier.find(pt.key) : earlier.end();
            if (it != earlier.end()) {
              r.FF = pat.Refl[it->second].FF;
            } else {
              float So = 0.0f;
              for (std::size_t k = 0; k < pt.at.size(); ++k) {
                const auto ii = static_cast<std::size_t>(pt.at[k] - 1);
                So += std::abs(net[ii]) > threshold ? pt.weight[k] * (pat.Y[ii] - bkg[ii]) / net[ii] : pt.weight[k];
              }
              const float K = ph.Scale * r.REFS[2] * r.FF * r.CORR;
              const float Io = std::max(1.0e-8f, K * So), Ic = K * pt.Sc;
              const float ratio = Ic <= 1.0e-8f ? 1.0f : Io / Ic;
              update(r, ratio);
              moved = std::max(moved, std::abs(ratio - 1.0f));
            }
            follow(j, old_ff);
            earlier[pt.key] = j;
          }
          if (moved < Free_Intensity_Tolerance) break;
        }
      }
      const float RB = 100.0f * SdI / std::max(1.0f, SIo);
      const float RF = 100.0f * SdF / std::max(1.0f, SFo);
      ph.R_Bragg = RB;
      if (no_modulus > 0) {
        const std::string line = fortio::Format("(A,I3,A,I6)", " => Warning! zero scale or intensity factor in phase:", p,
                                                ", reflections left out of the RF-factor:", no_modulus);
        Write_Screen_Line(line);
        if (listing && lu > 0) units::Write(lu, "(A)", line);
      }
      if (std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5) {
        if (listing && lu > 0) units::Write(lu, "(A,I3,/,A,G10.3)", " => Phase:", p, " => Magnetic R-factor:", RB);
        Screen_Int(" => Phase:", p);
        Screen_Real(" => Magnetic R-factor:", RB);
      } else {
        if (listing && lu > 0)
          units::Write(lu, "(A,I3,2(/,A,G10.3))", " => Phase:", p, " =>    Bragg R-factor:", RB, " =>    RF-factor     :", RF);
        Screen_Int(" => Phase:", p);
        Screen_Real(" =>    Bragg R-factor:", RB);
        Screen_Real(" =>    RF-factor     :", RF);
      }
    }
  }
  return true;
}

}  // namespace rivano
