/*
 * Compares the calculated intensities of one phase in a Laue pattern with its observations, one
 * spot at a time, and turns the differences into agreement factors. Calc_Laue_R_Factors walks the
 * phase's block of the shared reflection arrays downwards, adding scaled intensities until an
 * observation that is not negative closes the group. The corrections and structure factors in
 * those arrays must be filled before the call. In the final call the loop also gathers entries for
 * lists that need a maximum or a sorted order, and these are written after it, followed by the
 * correction table taken from Laue_Data.
 */
#include "refine/sxtal/laue_r_factors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_commands.h"
#include "refine/reflections/export_files.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_merging.h"
#include "refine/pcr/run_files.h"
#include "refine/sxtal/laue_wavelengths.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/sc_live_plot.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_r_factors.h"
#include "refine/sxtal/sc_factor_sums.h"
#include "refine/sxtal/sc_structure_factor.h"

namespace rivano {

using namespace sc_sums;

namespace {

constexpr int Out_Unit = 7, Sum_Unit = 8, Fourier_Unit = 9, Prf_Unit = 17;
constexpr float Degrees = 57.29578f;



// Gives the additional information of slot i behind two blanks, or an empty string when the array
// is not allocated or does not reach the slot or pattern. Blank information also ends as an empty
// string, because trailing blanks are removed after the two leading ones are added.
std::string Extra_Text(int i, int n) {
  const auto& x = Dims().Arrays.Reflection_Arrays.extraSXinfo;
  if (!x.Allocated() || i > x.Extent(0) || n > x.Extent(1)) return "";
  std::string t = "  " + std::string(ftext::Trim(x(i, n).View()));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

struct Noted {
  std::array<int, 3> hkl{};
  int ivk = 0, icod = 0;
  float o = 0, I = 0, ds = 0;
};
// A used observation kept for the sorted profile list. G is the calculated sum of the group, and
// the fourth value of hkl is ivk.
struct Prf_Entry {
  float s = 0, o = 0, G = 0, sigma = 0, ds = 0;
  std::array<int, 4> hkl{};
  std::string text;
};

// Writes one line per observation from the arrays in Laue_Data. When no unit is free or the open
// fails it returns without a message, so the rest of the output is not affected.
void Write_Correction_File() {
  const Laue_Data_Type& L = Laue_Data();
  const int unit = units::Free_Unit(60, 499);
  if (unit < 1) return;
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (units::Open(unit, Laue_Correction_File, o) != 0) return;
  units::Write(unit, "(A)", "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
  // The arrays only grow and may be longer than the present pattern needs, so the count is limited
  // by Laue_Nobs and by the shortest array. A negative Laue_Nobs counts as zero.
  const std::size_t n = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(L.Laue_Nobs, 0)),
      std::min({L.Laue_Obs_Lambda.size(), L.Laue_Obs_Flux.size(), L.Laue_Obs_Abs.size(), L.Laue_Obs_Eff.size(),
                L.Laue_Obs_Ext.size(), L.Laue_Obs_Hkl.size()}));
  // Indices are sorted instead of the arrays, which must stay parallel and in observation order
  // for their other users. Equal wavelengths keep that order.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return L.Laue_Obs_Lambda[a] < L.Laue_Obs_Lambda[b]; });
  for (std::size_t k : order)
    units::Write(unit, "(3I4,5F12.5)", L.Laue_Obs_Hkl[k], L.Laue_Obs_Lambda[k], L.Laue_Obs_Flux[k], L.Laue_Obs_Abs[k],
                 L.Laue_Obs_Eff[k], L.Laue_Obs_Ext[k]);
  units::Close(unit);
}

}  // namespace

// Nothing is computed or stored when n or p is out of range or the reflection arrays do not reach
// pattern n. With mode 1 the function writes files; with the other modes it changes the statistics
// and the live plot, and in a simulation FOBS as well.
void Calc_Laue_R_Factors(int n, int p, int mode, int cycle) {
  if (n < 1 || n > NPATT || p < 1 || p > NPHT) return;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.FF.Allocated() || n > ra.FF.Extent(1)) return;
  const Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const Int_Phase_Data& id = Integrated_Intensities()(p, n);
  const auto& pp = ph.Pp[static_cast<std::size_t>(n - 1)];
  const float rmub = pp.RMu[1], rmuc = pp.RMu[2];
  const float chi2_prev = Sc_Chi2_Intens(p, n);
  // Sc_Chi2_Intens is read here, before Keep_Sc_R_Factors stores the new factors at the end. When
  // rescaling is on, that earlier value multiplies each variance, so a chi2 of 4 halves every
  // normalised difference.
  const bool rescale = rmuc > 0.9f && chi2_prev > 0.1f;
  const Pattern_Header& pat = pcr::Pat(n);
  const bool listing = mode == 1;
  const bool simulation = m.Head.Cry == 4;
  const Sc_Block b = Sc_Phase_Block(n, p);
  const Sc_Phase_Terms t = Sc_Phase_Terms_Of(n, p);
  const int nd = std::max(ph.N_Domains, 0);
  // Domain fractions by domain number. The first nd - 1 come from the scale slots of codes 2 to nd
  // and the last is what remains: with nd = 3 and fractions 0.3 and 0.5, domain 3 gets 0.2.
  // Element 0 stays zero.
  std::array<float, 25> population{};
  if (nd >= 1) {
    float sum = 0.0f;
    for (int k = 1; k < std::min(nd, 24); ++k) sum += population[static_cast<std::size_t>(k)] = PPV(p, Scale_Slot_Of_Code(k + 1), n);
    if (nd <= 24) population[static_cast<std::size_t>(nd)] = 1.0f - sum;
  }
  const float s0 = PPV(p, 1, n);
  // Scale of slot j. With domains it is the overall scale times the fraction of the observation's
  // domain, and a code above nd gives 0, so the observation adds nothing to its group. Without
  // domains the code selects the scale slot directly.
  auto scale_of = [&](int j) {
    const int c = std::abs(ra.ICOD(j, n));
    if (nd >= 1) return c <= std::min(nd, 24) ? s0 * population[static_cast<std::size_t>(c)] : 0.0f;
    return PPV(p, Scale_Slot_Of_Code(c), n);
  };

  bool bad_open = false, prf_open = false;
  // The pattern's reflection file, when the run opened one, receives the final list.
  const bool hkl_open = listing && pat.Hkl != 0 && units::Inquire_Unit(10).opened;
  if (hkl_open) Write_Sc_Reflection_File_Head(true);
  if (listing) {
    if (pat.Prf != 0) {
      Open_Run_File(11, n, -p);
      if (Run_Files().Open_Error) {
        Show_Stop_Warning_Box(Run_Files().Open_Error_Message, true);
        return;
      }
      prf_open = true;
      std::string title(ftext::Trim(m.Head.Title));
      // A title starting with COMM loses those four characters and keeps what follows, including a
      // blank: "COMM run 2" is written as " run 2".
      if (title.rfind("COMM", 0) == 0) title = title.substr(4);
      units::Write(Prf_Unit, "(A)", title);
      units::Write(Prf_Unit, "(A,A)", " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv",
                   "        Additional information            ");
    }
    // The SHELX reflection file (|Fou| 2) holds reflection lines only.
    if (std::abs(pat.Fou) == 1 && units::Inquire_Unit(Fourier_Unit).opened) {
      std::string name = ph.Phase_Name;
      name.resize(30, ' ');
      units::Write(Fourier_Unit, "(A,I3,1X,A30)", " Phase no.: ", p, name);
    }
    units::Write(Out_Unit, "(A,/,A,A)", " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2",
                 "   h   k   l ivk   cod      Iobs         Ical       Ical(mag)",
                 "     Dif/sig  Flux.Ext.Abs.Eff    Sinthet/lamb     Lambda ");
    if (!simulation) {
      units::Open_Options o;
      o.status = "replace";
      o.action = "write";
      // A failed open only drops this list; bad_open guards the writing and closing after the
      // loop.
      bad_open = units::Open(Sc_Bad_Reflection_Unit, Run_File_Code() + "_bad_refl.hkl", o) == 0;
      if (bad_open) {
        units::Write(Sc_Bad_Reflection_Unit, "(A,/,A)", "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)",
                     "  ------------------------------------------------------------");
        units::Write(Sc_Bad_Reflection_Unit, "(A,A)", "  => PCR-file:", Run_File_Code() + ".pcr");
        units::Write(Sc_Bad_Reflection_Unit, "(A,/,A)", "  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2",
                     "   h   k   l ivk   cod       Iobs          Ical       Dif/sig   ");
      }
    }
  }
  // Fourier lines need the unit to be open already; nothing here opens it. A simulation has no
  // measured amplitudes, so it writes none.
  const bool fourier = listing && pat.Fou != 0 && std::abs(pat.Fou) <= 5 && !simulation &&
                       units::Inquire_Unit(Fourier_Unit).opened;

  // Sums over all used groups, and separately over fundamental ones (ivk 0) and satellites. Each
  // used group enters "all" and exactly one of the other two.
  Sums all, fund, sat;
  Sc_Factors f;
  Sc_Live_Plot plot(n);
  std::vector<Noted> noted;
  std::vector<Prf_Entry> prf;
  double G = 0.0;
  int start = 0;
  // The walk must go downwards, since the closing observation has the lowest slot of its group. If
  // slots 12 and 11 have negative FOBS and slot 10 holds 250, G gathers the intensities of 12, 11
  // and 10 and is compared with 250 at slot 10.
  for (int i = b.Last; i >= b.First; --i) {
    const Sc_Reflection r = Sc_Reflection_Of(n, i, p, t);
    const int ivk = ra.IHKL(i, n);
    const int icod = std::abs(ra.ICOD(i, n));
    const float si = scale_of(i);
    std::string flag = " Excl";
    float I = 0.0f, M = 0.0f;
    if (icod != 0) {
      I = si * ra.CORR(i, n) * ra.FF(i, n);
      M = si * ra.CORR(i, n) * Sc_Magnetic_Part(n, i);
      // In a simulation the calculated value becomes the observation. This must come before o is
      // read below, so that a value that is not negative closes its own group with a zero
      // difference.
      if (simulation) ra.FOBS(i, n) = I;
      flag = "     ";
    }
    G += I;
    const float o = ra.FOBS(i, n), sigma = ra.SIGM(i, n);
    const float sinl = ra.REFS(i, 4, n), lam = ra.REFS(i, 5, n);
    if (o < 0.0f) {
      // Remembers the highest slot of the group, from which the Fourier loop starts again once the
      // group is closed.
      if (start == 0) start = i;
      if (listing)
        units::Write(Out_Unit, "(4I4,I6,13X,F13.4,F14.4,14X,F12.5,A,2F14.5,A)", r.hkl, ivk, ra.ICOD(i, n), I, M,
                     ra.CORR(i, n), flag, sinl, lam, Extra_Text(i, n));
      continue;
    }
    double delta = 0.0, ds = 0.0;
    flag = " Excl";
    // The closing observation decides for the whole group. With rmub = 3 and sigma = 2, o = 5.9 is
    // left out and 6 is used; a zero code on this member leaves the group out whatever the codes
    // of the others. Excluded groups keep delta and ds at 0.
    if (!(o < rmub * sigma || icod == 0)) {
      delta = o - G;
      // G is a double sum that may turn negative with a negative scale, so its absolute value is
      // taken before the root. o cannot be negative here.
      const double dF = std::fabs(std::sqrt(static_cast<double>(o)) - std::sqrt(std::fabs(G)));
      Sc_Variance v = Sc_Observation_Variance(pat.Iwg, n, o, sigma, static_cast<float>(G), sinl, id.Mean_Variance);
      if (rescale) v.V *= chi2_prev;
      // The floor keeps the division for the weight finite when the variance comes out as zero or
      // below.
      v.V = std::max(v.V, 1e-10f);
      const double w = v.q / v.V;
      Sums& part = ivk == 0 ? fund : sat;
      for (Sums* sm : {&all, &part}) {
        sm->d += std::fabs(delta);
        sm->dF += dF;
        sm->wd2 += w * delta * delta;
        sm->wF2 += w * static_cast<double>(o) * o;
      }
      // The normalised difference keeps its sign, and its square is what wd2 received. With w =
      // 0.25 and delta = -6, ds is -3 and wd2 grows by 9.
      ds = delta * std::sqrt(w);
      flag = "     ";
      ++f.Used;
      plot.Add(o, static_cast<float>(G), sinl);
    }
    f.Max_Delta_Sigma = std::max(f.Max_Delta_Sigma, static_cast<float>(std::fabs(ds)));
    if (listing) {
      const float d32 = static_cast<float>(ds);
      // With iPow 1 the member's line and the group's comparison are printed apart, and nothing is
      // added to noted, so the bad-reflection list then has no entries.
      if (id.iPow != 1) {
        units::Write(Out_Unit, "(4I4,I6,2F13.4,2F14.4,F12.5,A,2F14.5)", r.hkl, ivk, ra.ICOD(i, n), o, I, M, d32,
                     ra.CORR(i, n), flag, sinl, lam);
        noted.push_back({r.hkl, ivk, ra.ICOD(i, n), o, I, d32});
      } else {
        units::Write(Out_Unit, "(4I4,I6,13X,F13.4,F14.4,14X,F12.5,A,2F14.5)", r.hkl, ivk, ra.ICOD(i, n), I, M,
                     ra.CORR(i, n), flag, sinl, lam);
        units::Write(Out_Unit, "(22X,2F13.4,14X,F14.4)", o, static_cast<float>(G), d32);
      }
      if (hkl_open) Write_Sc_Reflection_File_Row(r.hkl, ivk, ra.ICOD(i, n), o, sigma, static_cast<float>(G), sinl, lam);
      // The blank flag marks a group that entered the sums; excluded ones stay out of the profile
      // list.
      if (prf_open && flag == "     ")
        prf.push_back({sinl, o, static_cast<float>(G), sigma, d32, {r.hkl[0], r.hkl[1], r.hkl[2], ivk}, Extra_Text(i, n).substr(0, 60)});
      if (fourier) {
        // Goes over the group again, from its first member or from i alone when it has just one.
        // Each member gets its own observed amplitude from its Fc and the group's o and G, so G
        // and start may be reset only after this loop.
        for (int j = start != 0 ? start : i; j >= i; --j) {
          if (ra.ICOD(j, n) == 0) continue;   // an excluded member adds no entry and changes none
          const std::array<int, 3> hkl = Sc_Reflection_Of(n, j, p, t).hkl;
          // A negative squared structure factor is taken as 0 to keep the root defined.
          const float Fc = std::sqrt(std::max(0.0f, ra.FF(j, n)));
          const Sc_Amplitude fo = Sc_Observed_Amplitude(Fc, o, sigma, G);
          const float Fo = static_cast<float>(fo.Fo);
          const float phi = ra.FHASEN(j, n) * Degrees;
          const float sF = static_cast<float>(fo.Sigma);
          switch (std::abs(pat.Fou)) {
            case 1: units::Write(Fourier_Unit, "(3I5,4F10.4)", hkl, Fc, phi, Fo, sF); break;
            case 2: units::Write_Record(Fourier_Unit, Shelx_Hklf3_Line(hkl[0], hkl[1], hkl[2], Fo, sF)); break;
            case 3: units::Write(Fourier_Unit, "(3I4,3F10.4,F8.5)", hkl, ra.ASFA(j, n), ra.BSFA(j, n), Fo, ra.REFS(j, 4, n)); break;
            case 4: units::Write(Fourier_Unit, "(3I4,3F12.4)", hkl, Fo, Fc, phi); break;
            case 5: units::Write(Fourier_Unit, "(3I4,5F14.6)", hkl, Fc, phi, Fo, sF, ra.REFS(j, 4, n)); break;
            default: break;
          }
        }
      }
    }
    // The next slot starts a new group. This is also reached for excluded groups, whose sum must
    // not run into the next one.
    G = 0.0;
    start = 0;
  }

  if (listing) {
    if (bad_open) {
      // The limit depends on the largest |ds|, hence the second pass. If that is 5, a difference
      // of 3.2 is listed and one of 2.9 is not. Excluded entries have ds 0 and can neither raise
      // the limit nor pass it.
      float M = 0.0f;
      for (const Noted& x : noted) M = std::max(M, std::fabs(x.ds));
      for (const Noted& x : noted)
        if (std::fabs(x.ds) > 0.60f * M)
          units::Write(Sc_Bad_Reflection_Unit, "(4I4,I6,2F13.4,F14.4)", x.hkl, x.ivk, x.icod, x.o, x.I, x.ds);
      units::Close(Sc_Bad_Reflection_Unit);
    }
    if (prf_open) {
      // Sorted by sin(theta)/lambda; equal values stay in the order of the walk, from high slot to
      // low.
      std::stable_sort(prf.begin(), prf.end(), [](const Prf_Entry& a, const Prf_Entry& c) { return a.s < c.s; });
      for (const Prf_Entry& e : prf) units::Write(Prf_Unit, "(F12.5,4F12.2,3I4,I5,A)", e.s, e.o, e.G, e.sigma, e.ds, e.hkl, e.text);
      units::Close(Prf_Unit);
    }
    // The merged intensities of a magnetic phase that asks for them.
    if ((std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5) && Commands_Of(p).Mag_Merge) {
      Merged_Int_Setup ms;
      ms.Code = Run_File_Code();
      ms.Title = std::string(ftext::Trim(m.Head.Title));
      // Keeps the copied range inside the stored vectors even if Nvk is negative or too large.
      const int nvk = std::clamp(ph.Nvk, 0, static_cast<int>(ph.Propagation_Vectors.size()));
      ms.K.assign(ph.Propagation_Vectors.begin(), ph.Propagation_Vectors.begin() + nvk);
      ms.Has_UB = id.UB_Mat != 0;
      ms.Domain_Value = [p, n](int cod) { return cod >= 1 && cod <= 24 ? PPV(p, Scale_Slot_Of_Code(cod), n) : 0.0f; };
      Write_Merged_Int_File(n, p, ms);
    }
    // After the last phase the Fourier file of Fou 5 is merged into unique reflections.
    if (pat.Fou == 5 && !simulation && p >= std::clamp(m.Head.Nph, 0, NPHT) && units::Inquire_Unit(Fourier_Unit).opened) {
      Merge_Fourier_File_Reflections();
    }
  }

  plot.Finish(cycle);
  // The observation count comes from id, not from f.Used. With wd2 = 150, 120 observations and 20
  // parameters Chi2 is 1.5; with no degrees of freedom left it is 0.
  const int dof = id.Nobs - Sc_Npar_Phase(p);
  f.Chi2 = dof > 0 ? static_cast<float>(all.wd2 / dof) : 0.0f;
  f.RF2w = Percent_Sqrt(all.wd2, all.wF2);
  // RF and RF2 divide by sums already held in id, whereas the weighted factors use wF2 from this
  // loop. The sums in id must therefore be ready before the call.
  f.RF = Percent(all.dF, id.All.SumF);
  f.RF2 = Percent(all.d, id.All.SumF2);
  if (ph.Nvk != 0) {
    // The partial factors are set only when their observed sum exceeds 1; otherwise they keep the
    // initial values of Sc_Factors.
    if (id.Fundamental.SumF > 1.0) {
      f.RF2_Fund = Percent(fund.d, id.Fundamental.SumF2);
      f.RF_Fund = Percent(fund.dF, id.Fundamental.SumF);
      f.RF2w_Fund = Percent_Sqrt(fund.wd2, fund.wF2);
    }
    if (id.Satellite.SumF > 1.0) {
      f.RF2_Sat = Percent(sat.d, id.Satellite.SumF2);
      f.RF_Sat = Percent(sat.dF, id.Satellite.SumF);
      f.RF2w_Sat = Percent_Sqrt(sat.wd2, sat.wF2);
    }
  }
  Keep_Sc_R_Factors(p, n, f);

  const bool small = std::abs(id.iPow) < 2;
  static const char* const S1 =
      "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    RF  -factor : ',g10.3/' =>    Chi2(Intens): ',g10.3)";
  static const char* const S2 =
      "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    Chi2(Intens): ',g10.3)";
  auto block = [&](int u) {
    if (small) units::Write(u, S1, p, f.RF2, f.RF2w, f.RF, f.Chi2);
    else units::Write(u, S2, p, f.RF2, f.RF2w, f.Chi2);
  };
  // Mode 2 takes neither branch: its factors are stored above and nothing is printed.
  if (mode == 0) {
    Write_Screen_Values(" => Phase:", p, 0.0f, 1);
    Write_Screen_Values(" =>    RF2 -factor : ", 0, f.RF2, 2);
    Write_Screen_Values(" =>    RF2w-factor : ", 0, f.RF2w, 2);
    if (small) Write_Screen_Values(" =>    RF  -factor : ", 0, f.RF, 2);
    Write_Screen_Values(" =>    Chi2(Intens): ", 0, f.Chi2, 2);
    block(Out_Unit);
    if (small && ph.Nvk != 0) {
      Write_Screen_Values(" => RF2-satellites : ", 0, f.RF2_Sat, 2);
      Write_Screen_Values(" => RF -satellites : ", 0, f.RF_Sat, 2);
    }
  } else if (mode == 1) {
    for (int u : {Out_Unit, Sum_Unit}) {
      units::Write(u, "(/,A)", "     -----------------------------------------------------");
      units::Write(u, "(A,I3)", "     R-Factors and Chi2 for Integrated Intensity Pattern #", n);
      units::Write(u, "(A)", "     -----------------------------------------------------");
    }
    block(Sum_Unit);
    block(Out_Unit);
    if (small && ph.Nvk != 0) {
      for (int u : {Sum_Unit, Out_Unit}) {
        units::Write(u, "(A,G10.3)", " =>    RF2 - fundamental reflections: ", f.RF2_Fund);
        units::Write(u, "(A,G10.3)", " =>    RF  - fundamental reflections: ", f.RF_Fund);
        units::Write(u, "(A,G10.3)", " =>    RF2w- fundamental reflections: ", f.RF2w_Fund);
      }
      for (int u : {Sum_Unit, Out_Unit}) {
        units::Write(u, "(A,G10.3)", " =>    RF2 - satellite   reflections: ", f.RF2_Sat);
        units::Write(u, "(A,G10.3)", " =>    RF  - satellite   reflections: ", f.RF_Sat);
        units::Write(u, "(A,G10.3)", " =>    RF2w- satellite   reflections: ", f.RF2w_Sat);
      }
    }
    // The file is replaced at each final call, so the table that remains comes from the last one.
    Write_Correction_File();
  }
}

}  // namespace rivano
