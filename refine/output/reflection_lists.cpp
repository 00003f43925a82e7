#include "refine/output/reflection_lists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/peaks/tof_peak_shapes.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/thread_pool.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/parallel_passes.h"
#include "refine/lsq/profile_results.h"
#include "refine/lsq/refined_cell.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/run_files.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/output/point_background.h"
#include "refine/output/reflection_files.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/profile/cw_model_map.h"
#include "refine/profile/microstructure_output.h"
#include "refine/profile/peak_shapes.h"
#include "refine/pcr/resolution_file.h"
#include "refine/reflections/mem_exports.h"
#include "refine/reflections/overlap_groups.h"
#include "refine/reflections/reflection_code.h"
#include "refine/sfac/structure_factor_store.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/model/atomic_masses.h"
#include "refine/sxtal/laue_r_factors.h"
#include "refine/sxtal/sc_r_factors.h"

namespace rivano {

namespace {

constexpr int Out_Unit = 7;
constexpr int Sum_Unit = 8;
constexpr int Rpa_Unit_Out = 2;
constexpr float kRad = 57.29578f;

void Both(std::string_view fmt, const fortio::Items& it, bool sum) {
  units::Write_Items(Out_Unit, fmt, it.view());
  if (sum) units::Write_Items(Sum_Unit, fmt, it.view());
}

bool Active(int n) { return pcr::Files(n).Flag != 0; }

float Val(const Cw_Phase& ph, Cw_Slot s) { return ph[s].value; }

// The variance of a refined value from the standard deviation of its parameter.
float Parameter_Variance(const Refined_Term& t) {
  auto& rp = Dims().Arrays.Refinable_Parameters;
  if (t.number <= 0 || !rp.SVALX.Allocated() || t.number >= rp.SVALX.Extent(0)) return 0.0f;
  const float s = rp.SVALX(t.number) * t.mult;
  return s * s;
}

// The table variants of the listing.
enum class Table { Tch_Kvec, Tch_Mag, Tch_Tof, Tch, Split_Kvec, Split_Mag, Split, Kvec, Mag, Plain };

Table Choose_Table(int npr, bool kvec, bool mag, bool tof) {
  if (npr == 7 || npr == 9 || npr == 10 || npr == 13) {
    if (kvec) return Table::Tch_Kvec;
    if (mag) return Table::Tch_Mag;
    return tof ? Table::Tch_Tof : Table::Tch;
  }
  if (npr == 11) return kvec ? Table::Split_Kvec : mag ? Table::Split_Mag : Table::Split;
  return kvec ? Table::Kvec : mag ? Table::Mag : Table::Plain;
}

void Write_Table_Head(Table t) {
  auto w = [](std::string_view fmt) { units::Write_Items(Out_Unit, fmt, {}); };
  auto wa = [](std::string_view fmt, std::string_view a, std::string_view b) {
    units::Write(Out_Unit, fmt, a, b);
  };
  switch (t) {
    case Table::Tch_Kvec:
      w("(/,\"   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF\",\"      Icalc       Iobs      Sigma     HwG       HwL       ETA  \",\"     H1        H2        H3        d-hkl     CORR\",/)");
      break;
    case Table::Tch_Mag:
      units::Write(Out_Unit, "(/,A)", "    Code=0 -> pure nuclear, Code=1 -> pure magnetic, Code=2 -> nuclear and magnetic ");
      w("(\"   No.  Code     H   K   L  Mult     Hw     2theta/TOF\",\"      Icalc       Imag       Iobs      Sigma     HwG       HwL     \",\" ETA        d-hkl    CORR\",/)");
      break;
    case Table::Tch_Tof:
      wa("(/,A,A,/)", "   No.  Code     H   K   L  Mult     Hw     2theta/TOF",
         "      Icalc       Iobs      Sigma    HwG     HwL     ETA     d-hkl  TOF_alpha  TOF_beta     CORR");
      break;
    case Table::Tch:
      wa("(/,A,A,/)", "   No.  Code     H   K   L  Mult     Hw         2theta",
         "      Icalc       Iobs      Sigma      HwG     HwL       ETA       d-hkl        CORR");
      break;
    case Table::Split_Kvec:
      w("(/,\"   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF\",\"      Icalc       Iobs      Sigma    HwL     HwR     ETAL\",\"     ETAR     H1      H2      H3      d-hkl     CORR\",/)");
      break;
    case Table::Split_Mag:
      w("(/,\"   No.  Code     H   K   L  Mult    Hw    2theta/TOF\",\"      Icalc       Imag       Iobs      Sigma    HwL     HwR     \",\"ETAL     ETAR      d-hkl     CORR\",/)");
      break;
    case Table::Split:
      w("(/,\"   No.  Code     H   K   L  Mult    Hw    2theta/TOF\",\"      Icalc       Iobs      Sigma    HwL     HwR     ETAL\",\"    ETAR       d-hkl     CORR\",/)");
      break;
    case Table::Kvec:
      w("(/,\"   No.  Code     H   K   L  IVK  Mult      Hw      ETA/M    \",\"2theta/TOF     Icalc       Iobs      Sigma      H1     H2    H3      d-hkl     CORR\",/)");
      break;
    case Table::Mag:
      w("(/,\"   No.  Code     H   K   L  Mult      Hw      ETA/M    \",\"2theta/TOF     Icalc       Imag       Iobs      Sigma      d-hkl     CORR\",/)");
      break;
    case Table::Plain:
      w("(/,\"   No.  Code     H   K   L  Mult      Hw      ETA/M    \",\"2theta/TOF     Icalc       Iobs      Sigma     StrFactor^2    d-hkl       CORR\",/)");
      break;
  }
}

struct Row {
  int No = 0, Code = 0, h = 0, k = 0, l = 0, Ivk = 0, Mult = 0;
  float Hw = 0, Pos = 0, Icalc = 0, Iobs = 0, Sigma = 0, Imag = 0, HwG = 0, HwL = 0, Eta = 0;
  float HwR = 0, EtaR = 0;
  std::array<float, 3> Hr{};
  float D = 0, Corr = 0, L = 0, FF = 0, Alpha = 0, Beta = 0;
};

void Write_Table_Row(Table t, bool tof, const Row& r) {
  fortio::Items it(r.No, r.Code, r.h, r.k, r.l);
  const char* fmt = "";
  switch (t) {
    case Table::Tch_Kvec:
      it.Add(r.Ivk).Add(r.Mult).Add(r.Hw).Add(r.Pos).Add(r.Icalc).Add(r.Iobs).Add(r.Sigma).Add(r.HwG).Add(r.HwL)
          .Add(r.Eta).Add(r.Hr[0]).Add(r.Hr[1]).Add(r.Hr[2]).Add(r.D).Add(r.Corr);
      fmt = tof ? "(1X,I6,I4,3X,3I4,I5,I6,F8.3,F12.3,2F11.1,F11.3,3F8.3,3F8.4,F10.6,F14.6)"
                : "(1X,I6,I4,3X,3I4,I5,I6,F10.6,F12.3,2F11.1,F11.3,3F10.6,3F10.4,F10.6,F14.6)";
      break;
    case Table::Tch_Mag:
      it.Add(r.Mult).Add(r.Hw).Add(r.Pos).Add(r.Icalc).Add(r.Imag).Add(r.Iobs).Add(r.Sigma).Add(r.HwG).Add(r.HwL)
          .Add(r.Eta).Add(r.D).Add(r.Corr);
      fmt = tof ? "(1X,I6,I4,3X,3I4,I6,F10.3,F12.3,3F11.1,F11.3,3F8.3,F10.6,F14.6)"
                : "(1X,I6,I4,3X,3I4,I6,F10.6,F12.3,3F11.1,F11.3,4F10.6,F14.6)";
      break;
    case Table::Tch_Tof:
      it.Add(r.Mult).Add(r.Hw).Add(r.Pos).Add(r.Icalc).Add(r.Iobs).Add(r.Sigma).Add(r.HwG).Add(r.HwL).Add(r.Eta)
          .Add(r.D).Add(r.Alpha).Add(r.Beta);
      fmt = "(1X,I6,I4,3X,3I4,I6,F10.3,F12.3,2F11.1,F11.3,3F8.3,3F10.6)";
      break;
    case Table::Tch:
      it.Add(r.Mult).Add(r.Hw).Add(r.Pos).Add(r.Icalc).Add(r.Iobs).Add(r.Sigma).Add(r.HwG).Add(r.HwL).Add(r.Eta)
          .Add(r.D).Add(r.Corr * r.L);
      fmt = "(1X,I6,I4,3X,3I4,I6,F10.6,F12.3,2F11.1,F11.3,3F10.6,F10.6,F14.6)";
      break;
    case Table::Split_Kvec:
      it.Add(r.Ivk).Add(r.Mult).Add(r.Hw).Add(r.Pos).Add(r.Icalc).Add(r.Iobs).Add(r.Sigma).Add(r.HwL).Add(r.HwR)
          .Add(r.Eta).Add(r.EtaR).Add(r.Hr[0]).Add(r.Hr[1]).Add(r.Hr[2]).Add(r.D).Add(r.Corr);
      fmt = "(1X,I6,I4,3X,3I4,I5,I6,F8.4,F12.3,2F11.1,F11.3,4F8.4,3F8.4,F10.6,F14.6)";
      break;
    case Table::Split_Mag:
      it.Add(r.Mult).Add(r.Hw).Add(r.Pos).Add(r.Icalc).Add(r.Imag).Add(r.Iobs).Add(r.Sigma).Add(r.HwL).Add(r.HwR)
          .Add(r.Eta).Add(r.EtaR).Add(r.D).Add(r.Corr);
      fmt = "(1X,I6,I4,3X,3I4,I6,F8.3,F12.3,3F11.1,F11.3,4F8.3,F10.6,F14.6)";
      break;
    case Table::Split:
      it.Add(r.Mult).Add(r.Hw).Add(r.Pos).Add(r.Icalc).Add(r.Iobs).Add(r.Sigma).Add(r.HwL).Add(r.HwR).Add(r.Eta)
          .Add(r.EtaR).Add(r.D).Add(r.Corr);
      fmt = "(1X,I6,I4,3X,3I4,I6,F8.3,F12.3,2F11.1,F11.3,4F8.3,F10.6,F14.6)";
      break;
    case Table::Kvec:
      it.Add(r.Ivk).Add(r.Mult).Add(r.Hw).Add(r.Eta).Add(r.Pos).Add(r.Icalc).Add(r.Iobs).Add(r.Sigma).Add(r.Hr[0])
          .Add(r.Hr[1]).Add(r.Hr[2]).Add(r.D).Add(r.Corr);
      fmt = "(1X,I6,I4,3X,3I4,I5,I6,2F10.6,F12.3,2F11.1,F11.3,3F8.4,F10.6,F14.6)";
      break;
    case Table::Mag:
      it.Add(r.Mult).Add(r.Hw).Add(r.Eta).Add(r.Pos).Add(r.Icalc).Add(r.Imag).Add(r.Iobs).Add(r.Sigma).Add(r.D)
          .Add(r.Corr);
      fmt = "(1X,I6,I4,3X,3I4,I6,2F10.6,F12.3,3F11.1,F11.3,F10.6,F14.6)";
      break;
    case Table::Plain:
      it.Add(r.Mult).Add(r.Hw).Add(r.Eta).Add(r.Pos).Add(r.Icalc).Add(r.Iobs).Add(r.Sigma).Add(r.FF).Add(r.D)
          .Add(r.Corr);
      fmt = "(1X,I6,I4,3X,3I4,I6,2F10.6,F12.3,2F11.1,F11.3,F16.4,F10.6,F14.6)";
      break;
  }
  units::Write_Items(Out_Unit, fmt, it.view());
}

// The point of x among the ascending abscissae of pattern n: the last point below x (a
// bound on a point gives the point before it), 1 at or below the first, npts at or above
// the last.
int Locate(const Real_Array& txv, int n, int npts, float x) {
  if (npts < 1) return 1;
  return gemlat::Locate_Real_N(std::span<const float>(&txv(1, n), static_cast<std::size_t>(npts)), npts, x);
}

int Clamp_Index(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
}

}  // namespace

void Weight_Fractions(std::span<Weight_Fraction_Input> ph, std::vector<float>& fraction,
                      std::vector<float>& sigma) {
  fraction.assign(ph.size(), 0.0f);
  sigma.assign(ph.size(), 0.0f);
  std::vector<float> w(ph.size(), 0.0f), e(ph.size(), 0.0f);
  float W = 0.0f, T = 0.0f;
  for (std::size_t p = 0; p < ph.size(); ++p) {
    auto& q = ph[p];
    if (!q.Contributes_Anywhere) continue;
    const int a = std::abs(q.Jbt);
    if (a == 1 || a == 5) continue;
    if (q.Brindley < 1.0e-4f) q.Brindley = 1.0f;
    if (q.Contributes && (q.Jbt == 0 || a == 3 || a == 4 || a == 6 || a == 10)) {
      w[p] = q.Scale * q.Volume * q.ATZ / q.Brindley;
      const float s2 = q.Scale * q.Scale, v2 = q.Volume * q.Volume;
      e[p] = (s2 > 0.0f ? q.Scale_Var / s2 : 0.0f) + (v2 > 0.0f ? q.Volume_Var / v2 : 0.0f);
    }
    W += w[p];
    T += w[p] * w[p] * e[p];
  }
  if (W < 1.0e-11f) W = 1.0f;
  for (std::size_t p = 0; p < ph.size(); ++p) {
    const auto& q = ph[p];
    if (!q.Contributes_Anywhere) continue;
    fraction[p] = 100.0f * w[p] / W;
    sigma[p] = fraction[p] * std::sqrt(std::abs(e[p] + T / (W * W)));
  }
}

namespace {

// The relative deviation of the modulus of a reflection without an observed share: that of
// a reflection observed at zero, the square root of the deviation of its square (v the
// variance of the share, C the integral of its profile), or its whole size when nothing
// was counted under it.
float Unobserved_Deviation(float v, float C) {
  return v > 0.0f && C > 0.0f ? std::pow(v, 0.25f) / std::sqrt(C) : 1.0f;
}

}  // namespace

Partition_Result Partition_Reflection(std::span<const Partition_Point> pts, float yobs_max) {
  Partition_Result res;
  float sum_c = 0.0f, r = 0.0f, v = 0.0f;
  for (const auto& q : pts) {
    const float c = q.Omega_Step;
    sum_c += c;
    const float dn = q.YC - q.Back;
    float ratio = 1.0f;
    if (std::abs(dn) >= 1.0e-6f * yobs_max && dn != 0.0f) {
      ratio = (q.Y - q.Back) / dn;
      v += (c / dn) * (c / dn) * q.Var;
    }
    r += c * ratio;
  }
  res.C = std::max(1.0e-8f, sum_c);
  res.v = v;
  if (!(r > 1.0e-8f)) {
    res.D = 1.0f;
    res.r = 1.0e-8f;
    res.s = Unobserved_Deviation(res.v, res.C);
  } else {
    res.r = r;
    res.D = std::sqrt(res.C / r);
    res.s = 0.5f * std::sqrt(std::abs(v)) / (r * res.D);
  }
  return res;
}

Reflection_Intensity Intensity_From_Partition(const Partition_Result& p, float S, float L, float FF, float K) {
  Reflection_Intensity ri;
  ri.I0 = std::abs(S * L * FF * K);
  ri.Icalc = p.C * ri.I0;
  ri.Iobs = p.r * ri.I0;
  // A zero scale or Lorentz factor leaves the moduli at 0 instead of dividing by zero.
  const float ls = L * S;
  if (ls != 0.0f) {
    ri.Fcalc = std::sqrt(std::abs(ri.Icalc / ls));
    ri.Fobs = std::sqrt(std::abs(ri.Iobs / ls));
    // The deviation of Fobs from the counting variance v of the observed share r:
    // sigma(F^2) = sqrt(v) I0 / (L S) and sigma(F) = sigma(F^2) / (2 Fobs), or sqrt(sigma(F^2))
    // for a reflection observed weaker than its deviation.
    const float s_f2 = std::sqrt(std::abs(p.v)) * ri.I0 / std::abs(ls);
    ri.Sigma_F = ri.Fobs * ri.Fobs > s_f2 ? 0.5f * s_f2 / ri.Fobs : std::sqrt(s_f2);
  }
  const float d = ri.Iobs - ri.Icalc;
  ri.Sigma = std::sqrt(p.r * p.r * d * d + std::abs(p.v) * ri.Icalc * ri.Icalc);
  return ri;
}

void Phase_R_Sums::Add(const Reflection_Intensity& ri) {
  Iobs += ri.Iobs;
  Diff_I += std::abs(ri.Iobs - ri.Icalc);
  Fobs += ri.Fobs;
  Diff_F += std::abs(ri.Fobs - ri.Fcalc);
  if (ri.Sigma > 1.0e-6f) {
    const double q = (ri.Iobs - ri.Icalc) / ri.Sigma;
    Chi2 += q * q;
  }
}

float Phase_R_Sums::R_Bragg() const { return static_cast<float>(100.0 * Diff_I / std::max(1.0, Iobs)); }
float Phase_R_Sums::R_F() const { return static_cast<float>(100.0 * Diff_F / std::max(1.0, Fobs)); }

void Write_Final_Reflection_Lists(int n, std::vector<float>& fraction, std::vector<float>& sigma,
                                  const std::vector<float>* held_background) {
  auto& model = Pcr_Model_State();
  auto& head = model.Head;
  auto& st = End_Of_Run();
  const auto [pat, inst, obs, pa, ra, nph] = End_Of_Run_Pattern_Of(n);
  const int npatt = std::clamp(head.NPATT, 1, NPATT);
  const auto un = static_cast<std::size_t>(n - 1);

  // Weight fractions.
  std::vector<Weight_Fraction_Input> wf(static_cast<std::size_t>(nph));
  std::vector<Cw_Phase> phases;
  for (int p = 1; p <= nph; ++p) {
    auto& ph = model.Phases[static_cast<std::size_t>(p - 1)];
    Cw_Phase cw = Cw_Phase_From_Model(p, n);
    auto& q = wf[static_cast<std::size_t>(p - 1)];
    q.Contributes_Anywhere = false;
    for (int m = 1; m <= npatt; ++m)
      q.Contributes_Anywhere = q.Contributes_Anywhere || (Active(m) && ph.Phase_Contribution[static_cast<std::size_t>(m - 1)] != 0);
    q.Contributes = ph.Phase_Contribution[un] != 0;
    q.Jbt = ph.Jbt;
    q.Brindley = ph.Pp[un].Brind;
    q.Scale = Val(cw, Cw_Slot::Scale);
    q.Scale_Var = Parameter_Variance(cw[Cw_Slot::Scale]);
    if (Phase_Volume(p, n).Scale_Variance > 0.0f) q.Scale_Var = Phase_Volume(p, n).Scale_Variance;
    const Cell_Volume_Value vol = Refined_Cell_Volume(p, n);
    q.Volume = vol.V;
    q.Volume_Var = vol.Variance;
    q.ATZ = ph.ATZ;
    phases.push_back(cw);
  }
  Weight_Fractions(wf, fraction, sigma);
  for (int p = 1; p <= nph; ++p)
    model.Phases[static_cast<std::size_t>(p - 1)].Pp[un].Brind = wf[static_cast<std::size_t>(p - 1)].Brindley;

  const bool have = pa.Y.Allocated() && pa.YC.Allocated() && pa.TXV.Allocated() && pa.BK.Allocated() &&
                    pa.VAR.Allocated() && ra.IREFS.Allocated() && ra.REFS.Allocated() && ra.FF.Allocated() &&
                    ra.CORR.Allocated() && ra.MLT.Allocated() && n <= pa.Y.Extent(1) && n <= ra.IREFS.Extent(1);
  const int npts = have ? std::clamp(obs.NPTS, 0, static_cast<int>(pa.Y.Extent(0))) : 0;
  int nref = 0;
  for (int p = 1; p <= nph; ++p) nref += std::max(Reflection_Count()(p, n), 0);
  nref = have ? std::min(nref, static_cast<int>(ra.IREFS.Extent(0))) : 0;
  const int max_reflt = Dims().Dimension_Limits.MaxREFLX;
  const bool refined = std::abs(pat.Job) < 2 || pat.Job == 4;
  const bool tof = pat.Uni == 1;
  const float z = pcr::PG().V(global_slot::Zero, n);
  const float sycos = pcr::PG().V(global_slot::SyCos, n), sysin = pcr::PG().V(global_slot::SySin, n);
  const bool cos2 = pat.Cos_Shift_Form();
  const float wdt = inst.Wdt;
  // The excluded regions take the peak tails only when the run asks for it (Dum 3).
  const float excl_margin = head.Dum == 3 ? 1.0f : 0.0f;
  const float zero_res = pat.Res != 0 ? Resolution_Files()(n).Tof.Zero_i : 0.0f;
  auto& ps = Peak_Shapes();
  // The background of the points, for the partition of the observed intensities.
  const std::vector<float>* held =
      held_background && held_background->size() == static_cast<std::size_t>(npts) ? held_background : nullptr;
  std::vector<float> own_background;
  if (refined && !held) own_background = Get_Point_Backgrounds(n, npts);
  const std::vector<float>& background = refined && held ? *held : own_background;
  auto background_at = [&background](int i) {
    return i >= 1 && static_cast<std::size_t>(i) <= background.size() ? background[static_cast<std::size_t>(i - 1)] : 0.0f;
  };

  std::vector<Partition_Point> pts;   // the points of one reflection, kept from one to the next
  // The pattern's points as columns of the arrays: column(a)[i - 1] is a(i, n).
  auto column = [&](auto& a) { return have && a.Allocated() ? &a(1, n) : nullptr; };
  const float* const txv_n = column(pa.TXV);
  const float* const y_n = column(pa.Y);
  const float* const yc_n = column(pa.YC);
  const float* const var_n = column(pa.VAR);
  const auto* const kr_n = column(pa.KR);
  for (int p = 1; p <= nph; ++p) {
    auto& ph = model.Phases[static_cast<std::size_t>(p - 1)];
    const auto& q = wf[static_cast<std::size_t>(p - 1)];
    if (!q.Contributes_Anywhere || !q.Contributes) continue;
    const Cw_Phase& cw = phases[static_cast<std::size_t>(p - 1)];
    const bool profile_matching = std::abs(ph.Jbt) == 2;
    Reflection_File_Phase rf;
    rf.Number = p;
    rf.Pattern = n;
    rf.Name = ph.Phase_Name;
    // A magnetic group's symbol line continues with its number: the symbol alone.
    rf.Space_Group = ph.Space_Group_Symbol;
    if (const std::size_t k = rf.Space_Group.find("number:"); k != std::string::npos) rf.Space_Group.resize(k);
    rf.Cell = Refined_Cell(p, n);
    rf.Reflections = Reflection_Count()(p, n);
    rf.Numor = obs.Numor;
    rf.Tsamp = obs.TSAMP;
    rf.Lambda1 = inst.Lambda[0];
    rf.ATZ = ph.ATZ;
    rf.Jbt = ph.Jbt;
    {
      const float g = Site_Occupations().First_Site[static_cast<std::size_t>(p - 1)];
      rf.G = g > 0.0f && std::isfinite(g) ? g : 1.0f;
      const int nvk = std::clamp(std::abs(ph.Nvk), 0, static_cast<int>(ph.Propagation_Vectors.size()));
      rf.Kvec.assign(ph.Propagation_Vectors.begin(), ph.Propagation_Vectors.begin() + nvk);
    }
    if (profile_matching && Open_End_Of_Run_File(10, n, p)) Write_Lines(Phase_Reflection_Unit, Phase_Reflection_Head(rf));
    const std::string rule(110, '-');
    units::Write(Out_Unit, "(/,1X,A)", rule);
    std::string name = ph.Phase_Name;
    units::Write(Out_Unit, "(2(A,I3),A,A30)", " Pattern#", n, " Phase No: ", p, " Phase name: ", name);
    units::Write(Out_Unit, "(1X,A)", rule);
    auto& tab = st;
    if (std::abs(ph.Irf[un]) == 4 || head.Cry == 4) {
      // The agreement, listings and exports of the integrated intensities.
      if (pat.Uni == 10)
        Calc_Laue_R_Factors(n, p, 1, 1);
      else
        Calc_Sc_R_Factors(n, p, 1, 1);
      if (profile_matching) units::Close(Phase_Reflection_Unit);
      continue;
    }
    // The heads of the requested files: maximum-entropy data, micro-structure, Fourier and
    // reflection files.
    int mem_unit = 0;
    if (std::abs(pat.Fou) == 6) mem_unit = Write_Mem_Data_File(Mem_Setup_Of(p, n));
    Mic_Sums mic_sums;
    Mic_Phase_Data mic;
    bool mic_open = false;
    float largest_size = 0.0f;   // the largest usable apparent size below 15000
    if (pat.Res != 0 && Open_End_Of_Run_File(24, n, p)) {
      mic_open = true;
      Write_Microstructure_Head(Microstructure_Unit, pat.Uni, n, p, ph.Phase_Name);
      mic.Uni = pat.Uni;
      mic.Lambda1 = inst.Lambda[0];
      const float A = Val(cw, Cw_Slot::Cell_A), B = Val(cw, Cw_Slot::Cell_B), C = Val(cw, Cw_Slot::Cell_C);
      const float D = Val(cw, Cw_Slot::Cell_D), E = Val(cw, Cw_Slot::Cell_E), F = Val(cw, Cw_Slot::Cell_F);
      mic.GR = {{{A, 0.5f * F, 0.5f * E}, {0.5f * F, B, 0.5f * D}, {0.5f * E, 0.5f * D, C}}};
      mic.U = Val(cw, Cw_Slot::U);
      mic.X = Val(cw, Cw_Slot::X);
      mic.Y = Val(cw, Cw_Slot::Y);
      mic.Xi = Val(cw, Cw_Slot::Xi);
      mic.GauSiz = Val(cw, Cw_Slot::GauSiz);
      mic.Kvec = rf.Kvec;
      mic.Tof = Resolution_Files()(n).Tof;
      Fill_Microstructure_Models(p, n, mic.Strain, mic.Size);
    }
    Write_Lines(Fourier_Unit, Fourier_Phase_Lines(pat.Fou, rf));
    Write_Lines(Reflection_File_Unit, Reflection_File_Head(pat.Hkl, refined, rf));
    const int npr = cw.Npr != 0 ? cw.Npr : pat.Npr;
    const bool kvec = ph.Nvk != 0;
    const bool mag = std::abs(ph.Jbt) == 10 || ph.Jbt == -6;
    const Table table = Choose_Table(npr, kvec, mag, tof);
    const float eta0 = Val(cw, Cw_Slot::Shape1);
    ps.Shape_Eta(p, n) = eta0;
    const float S = Val(cw, Cw_Slot::Scale);
    Phase_R_Sums sums;
    bool simulated_seen = false;
    int rows = 0;
    int compact = 0;   // the list handed to the grouping of overlapped reflections
    const bool grouped = profile_matching && (std::abs(ph.Jvi) == 11 || std::abs(ph.Jvi) == 12);
    // A reflection of the phase is taken in three steps: its set-up (position, window and
    // shape, left in the shape state where the profile routines read them), the partition of
    // the observed profile over its window, and its rows in the lists. On several threads the
    // partitions, the work of the points, are made first, each thread on a copy of the shape
    // state; the loop below then sets every reflection up again on the run's state in the
    // reflections' order, takes its partition and puts into the run's state what the points
    // would have left there on one thread. One thread, and a time-of-flight pattern (whose
    // shape switches a library-wide flag per reflection), make the partitions in the loop. A
    // set-up reads the phase of the shape state and the shape error as the reflections before
    // it left them: the first reflection set up in the phase (whose Pearson VII values take
    // the phase of the state before it), a mixing carried from the reflection before, and a
    // shape error left by an earlier reflection without points make their partition in the
    // loop below too.
    struct Reflection_Setup {
      Reflection_Code_Fields f;
      int c = 0, ivk = 0, i1 = 1, i2 = 0;
      std::array<float, 3> hr{};
      float H = 0, d = 0, halfl = 0, halfg = 0, alpha = 0, beta = 0, pos0 = 0, P = 0, hwg = 0, hwl = 0;
      float tan_th = 0, tan_2th = 0;
      bool asym = false;
      bool eta_carried = false;   // the mixing of the reflection before (Pearson VII at 2theta 0)
      bool outside = false;       // of the phase, but beyond the pattern or in an excluded region
    };
    // False for a reflection of another phase, beyond the pattern or in an excluded region.
    auto prepare = [&](int W, Reflection_Setup& r) {
      Peak_Shape_State& st = Peak_Shapes();
      const auto f = Decode_Reflection_Code(ra.IREFS(W, n));
      if (f.phase != p) return false;
      r.f = f;
      r.c = f.wavelength;
      const int ivk = r.ivk = ra.IHKL.Allocated() ? ra.IHKL(W, n) : 0;
      std::array<float, 3>& hr = r.hr;
      hr = {static_cast<float>(f.h), static_cast<float>(f.k), static_cast<float>(f.l)};
      if (kvec && ivk > 0 && ivk <= static_cast<int>(ph.Propagation_Vectors.size()))
        for (int a = 0; a < 3; ++a) hr[static_cast<std::size_t>(a)] += ph.Propagation_Vectors[static_cast<std::size_t>(ivk - 1)][static_cast<std::size_t>(a)];
      const float H = r.H = ra.REFS(W, 1, n);
      const float d = r.d = Reflection_D_Spacing(W, n);
      const float halfl = r.halfl = ra.HALFL.Allocated() ? ra.HALFL(W, n) : 0.0f;
      const float halfg = r.halfg = ra.HALFG.Allocated() ? ra.HALFG(W, n) : 0.0f;
      const float alpha = r.alpha = ra.REFS(W, 5, n), beta = r.beta = ra.REFS(W, 6, n);
      float right = wdt * H, left = wdt * H;
      if (npr == 11) right = wdt * halfl;
      if (tof && npr != 7) {
        right = wdt * (H + (beta != 0.0f ? 1.3862944f / beta : 0.0f));
        left = npr == 13 ? right : wdt * (H + (alpha != 0.0f ? 1.3862944f / alpha : 0.0f));
      }
      const float pos0 = r.pos0 = ra.REFS(W, 2, n);
      float& P = r.P;
      P = pos0 + z;
      if (pat.Uni == 1) {
        P = npr == 10 ? pos0 : pos0 + inst.Dtt2_Total * d * d + zero_res + z;
      } else if (pat.Uni == 2) {
        P += d != 0.0f ? inst.Dtt2_Total / (d * d) : 0.0f;
      } else {
        const float tt = pos0 / kRad;
        const float cc = cos2 ? std::cos(tt) : std::cos(0.5f * tt);
        P += (sysin + Val(cw, Cw_Slot::SySin_ph)) * std::sin(tt) + Val(cw, Cw_Slot::Zero_ph) +
             (sycos + Val(cw, Cw_Slot::SyCos_ph)) * cc;
      }
      r.outside = true;
      if (P > obs.THMAX) return false;
      bool excluded = false;
      for (const auto& e : inst.Excluded)
        excluded = excluded || (P >= e[0] - excl_margin * left && P <= e[1] + excl_margin * right);
      if (excluded) return false;
      r.outside = false;
      int& i1 = r.i1;
      int& i2 = r.i2;
      if (obs.Constant_Step_Flag != 0 && obs.STEP != 0.0f) {
        i1 = Clamp_Index((P - left - obs.THMIN) / obs.STEP + 1.5);
        i2 = Clamp_Index((P + right - obs.THMIN) / obs.STEP + 1.5);
      } else {
        i1 = Locate(pa.TXV, n, npts, P - left);
        i2 = Locate(pa.TXV, n, npts, P + right);
      }
      i1 = std::min(std::max(1, i1), npts);
      i2 = std::min(i2, npts);
      // Profile values of the reflection.
      float eta = st.Shape_Eta(p, n);
      float& hwg = r.hwg;
      float& hwl = r.hwl;
      hwg = hwl = 0.0f;
      const float two_theta = pos0;
      switch (npr) {
        case 5:
        case 11:
        case 12:
          eta = eta0 + Val(cw, Cw_Slot::X) * two_theta;
          break;
        case 6:
          if (two_theta != 0.0f)
            eta = eta0 + 100.0f * Val(cw, Cw_Slot::X) / two_theta + 10000.0f * Val(cw, Cw_Slot::Y) / (two_theta * two_theta);
          else
            r.eta_carried = true;
          break;
        case 7:
        case 9:
        case 10:
          eta = ra.GAM.Allocated() ? ra.GAM(W, n) : eta;
          hwg = halfg;
          hwl = halfl;
          break;
        default:
          break;
      }
      st.Shape_Eta(p, n) = eta;
      if (npr == 6) Calc_Pearson7_Norm(n);
      if (tof && refined && (npr == 7 || npr == 9 || npr == 10)) hwg = std::sqrt(std::abs(5.5451775f * halfg));
      const float tan_th = r.tan_th = std::tan(0.5f * two_theta / kRad);
      r.tan_2th = std::tan(two_theta / kRad);
      const bool asym = r.asym = !tof && pat.Uni == 0 && two_theta <= inst.AsyLim;
      auto& w = st.Profile_Work;
      w.Current_Phase = p;
      w.Asym_Flag = asym;
      w.Peak_Pos = P;
      w.Fwhm = H;
      w.Fwhm_Right = halfl;
      if (npr == 7 || npr == 12) {
        w.Asym_SL = (ra.SL_I.Allocated() ? ra.SL_I(W, n) : 0.0f) + Val(cw, Cw_Slot::SL);
        w.Asym_DL = (ra.DL_I.Allocated() ? ra.DL_I(W, n) : 0.0f) + Val(cw, Cw_Slot::DL);
      }
      if (npr == 4 && !tof) {
        w.Triple_X = Val(cw, Cw_Slot::X);
        w.Triple_Y = Val(cw, Cw_Slot::Y) + Val(cw, Cw_Slot::DL) * tan_th;
        w.Triple_Sep = Val(cw, Cw_Slot::SL) * kRad * tan_th;
      }
      if (tof) {
        // The shape takes the reflection's full width (halfg holds the Gaussian variance) and
        // its Lorentzian part above the threshold of the cycles' profile.
        gemlat::Use_Lorentzian = halfl > 0.001f;
        w.Tof_Alpha = alpha;
        w.Tof_Beta = beta;
        w.Tof_Hg = H;
        w.Tof_Eta = ra.GAM.Allocated() ? ra.GAM(W, n) : 0.0f;
        w.Tof_D = d;
      }
      return true;
    };
    // What the points of a partition leave in the shape state: the last point's offset and
    // abscissa, the slope of the shapes that set it (all but 5, 7 and 12, which the
    // value-only profile leaves alone) and the message of a shape error met at a point.
    struct Points_Left {
      bool evaluated = false, error = false;
      float delta = 0, x_point = 0, dlog_dt = 0;
      std::string message;
    };
    const bool slope_set = npr != 5 && npr != 7 && npr != 12;
    const float asy1 = Val(cw, Cw_Slot::Asy1), asy2 = Val(cw, Cw_Slot::Asy2);
    const float asy3 = Val(cw, Cw_Slot::Asy3), asy4 = Val(cw, Cw_Slot::Asy4);
    // The partition of a set-up reflection on the calling thread's shape state.
    auto partition = [&](const Reflection_Setup& r, std::vector<Partition_Point>& pts, Points_Left& left) {
      Peak_Shape_State& st = Peak_Shapes();
      auto& w = st.Profile_Work;
      pts.clear();
      const bool shaped_asym = r.asym && r.tan_th != 0.0f && r.tan_2th != 0.0f;
      for (int i = r.i1; i <= r.i2; ++i) {
        const std::ptrdiff_t k = i - 1;
        if (kr_n && (kr_n[k] == 0 || kr_n[k] == max_reflt)) continue;
        const float x = txv_n[k];
        const float dx = x - r.P;
        const float width = npr == 11 && dx > 0.0f ? r.halfl : r.H;
        if (!(width > 0.0f)) continue;
        const float t = dx * dx / (width * width);
        if (t > wdt * wdt) continue;
        w.Delta = dx;
        w.X_Point = x;
        float omega = Calc_Profile_Value_Only(n, npr, t, r.P);
        left.evaluated = true;
        if (st.Error) {
          st.Error = false;
          omega = 0.0f;
          left.error = true;
          left.message = st.Error_Message;
        }
        if (shaped_asym) {
          float Fa, Fb;
          Calc_Asymmetry_Functions(dx / r.H, Fa, Fb);
          float A = 1.0f - (asy1 * Fa + asy2 * Fb) / r.tan_th - (asy3 * Fa + asy4 * Fb) / r.tan_2th;
          Clamp_Asymmetry_Factor(A);
          omega *= A;
        }
        const float step = i < npts ? txv_n[k + 1] - x : (npts > 1 ? x - txv_n[k - 1] : obs.STEP);
        pts.push_back({omega * step, y_n[k], yc_n[k], background_at(i), var_n[k]});
      }
      if (left.evaluated) {
        left.delta = w.Delta;
        left.x_point = w.X_Point;
        left.dlog_dt = w.Dlog_Dt;
      }
      return Partition_Reflection(pts, obs.Y_Max);
    };
    // The partitions made ahead, by reflection; `error_before` is the shape error flag as the
    // points found it (a Pearson VII exponent refused in the set-up), to be the same on the
    // run's state for the partition to be taken.
    struct Partition_Ahead {
      bool made = false, error_before = false;
      Partition_Result part;
      Points_Left left;
    };
    std::vector<Partition_Ahead> ahead;
    const int threads = Run_Threads();
    if (refined && !tof && nref > 0 && threads > 1) {
      ahead.resize(static_cast<std::size_t>(nref) + 1);
      constexpr int kPer = 16;
      const int tasks = (nref + kPer - 1) / kPer;
      Shape_Copies shapes(threads);
      Run_Pool().Run(tasks, [&](int task, int slot) {
        Peak_Shape_State& own = shapes.Of(slot);
        Shape_Scope scope(own);
        std::vector<Partition_Point> points;
        const int first = task * kPer + 1, last = std::min(nref, first + kPer - 1);
        for (int W = first; W <= last; ++W) {
          own.Error = false;
          own.Profile_Work.Current_Phase = p;
          Reflection_Setup r;
          if (!prepare(W, r)) continue;
          Partition_Ahead& a = ahead[static_cast<std::size_t>(W)];
          a.error_before = own.Error;
          a.part = partition(r, points, a.left);
          a.made = true;
        }
      }, threads);
    }
    bool first_setup = true;
    for (int W = 1; W <= nref; ++W) {
      Reflection_Setup setup;
      if (!prepare(W, setup)) {
        // The per-phase file of a profile-matching phase lists the whole list of the phase: a
        // reflection beyond the end of the pattern or in an excluded region keeps the tails it
        // has in the points when the file is read back. Its value is its free intensity as
        // the run left it.
        if (setup.outside && profile_matching && setup.c == 1) {
          const float FF = ra.FF(W, n), I0 = std::abs(S * ra.REFS(W, 3, n) * FF * ra.CORR(W, n));
          const float jb = static_cast<float>(ph.Jbt);
          const float Q = std::max(1.0e-6f, I0) * (0.5f + jb / 4.0f) + std::sqrt(std::abs(FF)) * (0.5f - jb / 4.0f);
          Reflection_File_Row fr;
          fr.h = setup.f.h;
          fr.k = setup.f.k;
          fr.l = setup.f.l;
          fr.c = setup.c;
          fr.Ivk = setup.ivk;
          fr.Mult = ra.MLT(W, n);
          fr.Two_Theta = setup.pos0;
          fr.Hw = setup.H;
          Write_Lines(Phase_Reflection_Unit, Phase_Reflection_Row(rf, fr, Q, Q));
        }
        continue;
      }
      const bool first_of_phase = first_setup;
      first_setup = false;
      const Reflection_Code_Fields& f = setup.f;
      const int c = setup.c, ivk = setup.ivk;
      const std::array<float, 3>& hr = setup.hr;
      const float H = setup.H, d = setup.d, halfl = setup.halfl, halfg = setup.halfg, alpha = setup.alpha,
                  beta = setup.beta, pos0 = setup.pos0, P = setup.P, hwg = setup.hwg, hwl = setup.hwl;
      Reflection_Intensity ri;
      Partition_Result part;
      const float L = ra.REFS(W, 3, n), K = ra.CORR(W, n), FF = ra.FF(W, n);
      if (refined) {
        const Partition_Ahead* a = W < static_cast<int>(ahead.size()) ? &ahead[static_cast<std::size_t>(W)] : nullptr;
        if (a && a->made && a->error_before == ps.Error && !first_of_phase && !setup.eta_carried) {
          part = a->part;
          const Points_Left& left = a->left;
          if (left.evaluated) {
            ps.Error = false;
            ps.Profile_Work.Delta = left.delta;
            ps.Profile_Work.X_Point = left.x_point;
            if (slope_set) ps.Profile_Work.Dlog_Dt = left.dlog_dt;
          }
          if (left.error) ps.Error_Message = left.message;
        } else {
          Points_Left left;
          part = partition(setup, pts, left);
        }
        // A free intensity refined together with other parameters: its deviation is that of
        // the cycles' partition, with the noise its neighbours' shares bring where peaks
        // overlap and what the background, widths, cell and zero refined with it bring (the
        // counting variance of its share at a fixed profile alone leaves those out). The
        // variance is of the fraction by which the intensity may move; v is that of the share
        // r, and the deviation of an intensity is sqrt(v) C times it (C the integral of its
        // profile over the window).
        if (profile_matching) {
          const std::vector<double>& fv = st.Free_Intensity_Variance[un];
          const double var = static_cast<std::size_t>(W) <= fv.size() ? fv[static_cast<std::size_t>(W - 1)] : 0.0;
          if (var > 0.0) {
            part.v = static_cast<float>(var / (static_cast<double>(part.C) * static_cast<double>(part.C)));
            if (part.r > 1.0e-8f && part.D != 0.0f) part.s = 0.5f * std::sqrt(part.v) / (part.r * part.D);
            else part.s = Unobserved_Deviation(part.v, part.C);
          }
        }
        ri = Intensity_From_Partition(part, S, L, FF, K);
        sums.Add(ri);
      } else {
        ri.Icalc = ri.Iobs = S * L * FF * K;
        if (L * S != 0.0f) ri.Fcalc = std::sqrt(std::abs(ri.Icalc / (L * S)));
        // The observed amplitude of a calculation is the calculated one (FF is its square).
        ri.Fobs = ri.Fcalc;
        ri.Sigma_F = 0.5f * std::sqrt(std::abs(FF));
        part.s = 0.5f * std::sqrt(std::abs(ri.Icalc));
        part.D = 1.0f;
        part.C = 1.0f;
        simulated_seen = true;
      }
      {
        Reflection_File_Row fr;
        fr.h = f.h;
        fr.k = f.k;
        fr.l = f.l;
        fr.c = c;
        fr.Ivk = ivk;
        fr.Mult = ra.MLT(W, n);
        fr.Icod = ra.ICOD.Allocated() ? ra.ICOD(W, n) : 0;
        fr.Hr = hr;
        fr.Two_Theta = pos0;
        fr.Hw = H;
        fr.d = d;
        fr.FF = FF;
        fr.Asfa = ra.ASFA.Allocated() ? ra.ASFA(W, n) : 0.0f;
        fr.Bsfa = ra.BSFA.Allocated() ? ra.BSFA(W, n) : 0.0f;
        fr.Phi = ra.FHASEN.Allocated() ? ra.FHASEN(W, n) : 0.0f;
        fr.Icalc = ri.Icalc;
        fr.Iobs = ri.Iobs;
        fr.Sigma = ri.Sigma;
        fr.Fcalc = ri.Fcalc;
        fr.Fobs = ri.Fobs;
        fr.Sigma_F = ri.Sigma_F;
        fr.D = part.D;
        fr.s = part.s;
        fr.LSK = L * S * K;
        if (pat.Fou != 0) {
          const auto lines = Fourier_Row_Lines(pat.Fou, rf, fr);
          Write_Lines(Fourier_Unit, lines);
          if (pat.Fou == 6 && mem_unit > 0) Write_Lines(mem_unit, lines);
        }
        if (pat.Hkl != 0) {
          // The position column of a time-of-flight file holds the reflection's time of
          // flight (zero and Dtt2 included), as the pattern shows it.
          Reflection_File_Row hr = fr;
          if (tof) hr.Two_Theta = P;
          Write_Lines(Reflection_File_Unit, Reflection_File_Rows(pat.Hkl, refined, tof, rf, hr));
        }
        // The magnetic structure-factor file of a phase given by its operators reads the
        // observed F2 from B once the rows above have taken the structure factor from it.
        if (ph.Isy != 0 && ph.Irf[un] < 1 && ph.Irf[un] != -4 && ra.BSFA.Allocated() && L * S * K != 0.0f)
          ra.BSFA(W, n) = ri.Iobs / (L * S * K);
        // The extracted values of a profile-matching phase: the compact list of the
        // grouping, the per-phase reflection file and the save file.
        if (profile_matching && c == 1) {
          const float jb = static_cast<float>(ph.Jbt);
          const float lsk = L * S * K;
          const float i0d = part.D != 0.0f ? ri.I0 / part.D : 0.0f, ffd = part.D != 0.0f ? FF / part.D : 0.0f;
          const float Q = std::max(1.0e-6f, i0d) * (0.5f + jb / 4.0f) + std::sqrt(std::abs(ffd)) * (0.5f - jb / 4.0f);
          const float sQ = (0.5f + jb / 4.0f) * ri.Sigma + (0.5f - jb / 4.0f) * ri.Sigma_F;
          const float sig_lsk = lsk != 0.0f ? ri.Sigma / lsk : 0.0f;
          if (grouped && ra.FOBS.Allocated() && ra.SIGM.Allocated() && ra.FHASEN.Allocated() &&
              compact < ra.FOBS.Extent(0)) {
            ++compact;
            ra.FHASEN(compact, n) = static_cast<float>(W);
            float fo, sg;
            if (ph.Irf[un] == -1) {
              fo = std::max(1.0e-4f, ffd);
              sg = std::max(2.0e-4f, sig_lsk);
            } else if (ph.Jvi == -11) {
              fo = std::sqrt(std::max(1.0e-4f, ffd));
              sg = std::max(2.0e-4f, sig_lsk) * 0.5f / fo;
            } else if (ph.Jvi == 12) {
              const float m = static_cast<float>(ra.MLT(W, n));
              fo = std::max(1.0e-4f, ffd) * m;
              sg = std::max(2.0e-4f, sig_lsk) * m;
            } else {
              fo = std::max(1.0e-4f, i0d);
              sg = std::max(2.0e-4f, ri.Sigma);
            }
            ra.FOBS(compact, n) = fo;
            ra.SIGM(compact, n) = sg;
          }
          Write_Lines(Phase_Reflection_Unit, Phase_Reflection_Row(rf, fr, Q, sQ));
          // The save window is the range of the pattern.
          if (head.Rpa == 2 && pos0 >= obs.THMIN && pos0 <= obs.THMAX) Write_Lines(Save_File_Unit, Save_File_Line(fr));
        }
      }
      if (c == 2 && pat.Ioc < 2) continue;
      ++rows;
      if (pat.Ioc != 0) {
        if ((rows - 1) % 60 == 0) Write_Table_Head(table);
        Row r;
        r.No = rows;
        r.Code = mag ? ivk : c;
        r.h = f.h;
        r.k = f.k;
        r.l = f.l;
        r.Ivk = ivk;
        r.Mult = ra.MLT(W, n);
        r.Hw = npr == 11 ? (H + halfl) / 2.0f : H;
        if (npr == 11) {
          r.HwL = H;
          r.HwR = halfl;
          r.EtaR = Val(cw, Cw_Slot::Etar0);
        } else {
          r.HwG = hwg;
          r.HwL = hwl;
        }
        r.Pos = pos0;
        r.Icalc = ri.Icalc;
        r.Iobs = ri.Iobs;
        r.Sigma = ri.Sigma;
        r.Imag = part.C * S * L * K * Magnetic_Part(W, n);
        r.Eta = ps.Shape_Eta(p, n);
        r.Hr = hr;
        r.D = d;
        r.Corr = K;
        r.L = L;
        r.FF = FF;
        r.Alpha = alpha;
        r.Beta = beta;
        Write_Table_Row(table, tof, r);
        if (npr == 7 || npr == 9 || npr == 10 || npr == 13) {
          if (table == Table::Tch_Tof && st.Tof_Template[un]) {
            float shift = npr == 10 ? P - inst.Dtt1_Total * d : 0.0f;
            // ICOD is the first of the reflection's five slots; its shift is the third.
            if (ra.SPEC_REF.Allocated() && Is_True(ra.SPEC_REF(W, n)) && ra.ICOD.Allocated())
              shift += Special_Reflection_Shift(p, n, (ra.ICOD(W, n) - Special_Reflection_Base(p, n) - 1) / 5 + 1);
            Write_Tof_Template_Line(d, halfg, halfl, alpha, beta, shift);
          }
          if (mic_open) {
            Mic_Reflection mr;
            mr.iref = W;
            mr.h = f.h;
            mr.k = f.k;
            mr.l = f.l;
            mr.ivk = ivk;
            mr.Fwhm = H;
            mr.Two_Theta = pos0;
            mr.d = d;
            mr.HALFG = halfg;
            mr.HALFL = halfl;
            mr.GAM = ra.GAM.Allocated() ? ra.GAM(W, n) : 0.0f;
            mr.GGI = ra.GGI.Allocated() ? ra.GGI(W, n) : 0.0f;
            mr.CCI = ra.CCI.Allocated() ? ra.CCI(W, n) : 0.0f;
            const double size_before = mic_sums.Size;
            const int sizes_before = mic_sums.N_Size;
            Add_Mic_Reflection(Microstructure_Unit, mic, mr, ri.Iobs, ri.Icalc, mic_sums);
            const double size = mic_sums.Size - size_before;
            if (mic_sums.N_Size > sizes_before && size < 15000.0) largest_size = std::max(largest_size, static_cast<float>(size));
          }
        }
        if (std::abs(ph.Jbt) != 2 && ra.FOBS.Allocated()) ra.FOBS(W, n) = FF / part.D;
      }
    }
    if (mem_unit > 0) units::Close(mem_unit);
    if (pat.Hkl == 1) Write_Lines(Reflection_File_Unit, {std::string(8, ' ')});
    if (simulated_seen) {
      sums.Iobs = 1.0;
      sums.Fobs = 1.0;
      sums.Diff_I = 0.0;
      sums.Diff_F = 0.0;
    }
    if (std::abs(sums.Iobs) < 1.0e-6) {
      Write_Screen_Values("Sum(Iobs)=0 for one of the phases: have you really reflections?", 0, 0.0f, 0);
      sums.Iobs = 1.0;
    }
    const auto up = static_cast<std::size_t>(p - 1);
    tab.Chi2_Int[un][up] = static_cast<float>(sums.Chi2);
    tab.R_Bragg[un][up] = sums.R_Bragg();
    tab.Sum_Obs[un][up] = static_cast<float>(sums.Iobs);
    tab.R_F[un][up] = sums.R_F();
    ph.Pp[un].R_Bragg = tab.R_Bragg[un][up];
    ph.Pp[un].R_Bragg_Is_Chi2 = false;
    if (profile_matching) {
      units::Close(Phase_Reflection_Unit);
      if (grouped) {
        Overlap_Export_Setup setup;
        setup.Jvi = ph.Jvi;
        setup.Jtyp = ph.Pp[un].Jtyp;
        setup.Uni = pat.Uni;
        setup.Code = ftext::Trimmed_Nul(Pcr_Context().Code);
        setup.Title = head.Title;
        setup.Phase_Name = ftext::Trimmed_Nul(ph.Phase_Name);
        setup.Patterns = npatt;
        setup.Rmub = ph.Pp[un].RMu[0];
        setup.Rmuc = ph.Pp[un].RMu[1];
        setup.K = rf.Kvec;
        setup.Cell = rf.Cell;
        setup.Group = &ph.Space_Group;
        setup.Lambda1 = inst.Lambda[0];
        setup.muR = inst.muR;
        setup.Cthm = inst.Cthm;
        setup.Rpolarz = inst.Rpolarz;
        setup.Tof_2SinTh = pcr::PG().V(global_slot::Bank_Angle, n);
        Group_Overlapped_Reflections(compact, p, n, setup);
      }
    }
    if (mic_open) {
      if (npr == 7) Write_Mic_Summary(Microstructure_Unit, mic_sums);
      units::Flush(Microstructure_Unit);
      units::Close(Microstructure_Unit);
      if (std::abs(ph.Jvi) == 5 && (mic_sums.N_Size > 0 || mic_sums.N_Strain > 0)) {
        const Size_Strain_Phase_Data ssd = Size_Strain_Data_Of(p, n, mic.GR);
        const std::string code = ftext::Trimmed_Nul(Pcr_Context().Code);
        if (mic_sums.N_Size > 0) Write_Size_File(units::Free_Unit(40), ssd, code, p, largest_size, head.Title);
        if (mic_sums.N_Strain > 0) Write_Strain_File(units::Free_Unit(40), ssd, code, p, head.Title);
      }
    }
  }

  // The summary of the pattern.
  if (head.Cry != 0 || pat.Int) return;
  const std::string dash = "     " + std::string(53, '-');
  Both("(/,A)", fortio::Items(dash), true);
  Both("(A,I3)", fortio::Items("     BRAGG R-Factors and weight fractions for Pattern #", n), true);
  Both("(A)", fortio::Items("     (final model: the values the run ends at)"), true);
  Both("(A)", fortio::Items(dash), true);
  for (int p = 1; p <= nph; ++p) {
    auto& ph = model.Phases[static_cast<std::size_t>(p - 1)];
    const auto up = static_cast<std::size_t>(p - 1);
    if (std::abs(ph.Irf[un]) == 4) continue;
    if (!wf[up].Contributes_Anywhere) continue;
    const std::string name = ftext::Trimmed_Nul(ph.Phase_Name);
    const float A = st.R_Bragg[un][up], D = st.R_F[un][up];
    if (std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5) {
      Both("(/,\" => Phase:\",I3,5X,A,/,\" => Magnetic R-factor: \",G10.3)", fortio::Items(p, name, A), true);
    } else {
      const float V = wf[up].Volume, sv = std::sqrt(std::max(wf[up].Volume_Var, 0.0f));
      Both("(/,\" => Phase:\",I3,5X,A,/,\" => Bragg R-factor: \",G10.3,\"   Vol:\",F9.3,\"(\",F6.3,\")  Fract(%): \","
           "F7.2,\"(\",F5.2,\")\",/,\" => Rf-factor=\",G10.3,\"         ATZ:\",F16.3,\"   Brindley: \",F7.4)",
           fortio::Items(p, name, A, V, sv, fraction[up], sigma[up], D, ph.ATZ, wf[up].Brindley), true);
    }
    if (head.Rpa > 0 && units::Inquire_Unit(Rpa_Unit_Out).opened)
      units::Write(Rpa_Unit_Out, "(\"BRAG\",I1,2F9.3,4F12.3)", p, A, D, wf[up].Volume, fraction[up], ph.ATZ,
                   wf[up].Brindley);
  }
}

}  // namespace rivano
