#include "refine/output/end_of_run.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <cstdint>

#include "lib/math/random_deviates.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/dims/dimension_report.h"
#include "refine/dims/dims_state.h"
#include "refine/output/control_file_save.h"
#include "refine/output/profile_file.h"
#include "refine/output/reflection_files.h"
#include "refine/output/reflection_lists.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/reflections/reflection_sort.h"
#include "refine/run/message_sink.h"

namespace rivano {

namespace {

constexpr int Point_File_Unit = 12;
constexpr int Rpa_File_Unit = 2;
constexpr int Mic_Unit = 29;
constexpr int Save_Unit = 11;
constexpr int Simulated_Unit = 14;

std::string Rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

bool Active(int n) { return pcr::Files(n).Flag != 0; }

int Points(int n) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  if (!pa.Y.Allocated() || !pa.YC.Allocated() || !pa.TXV.Allocated() || !pa.BK.Allocated()) return 0;
  if (n > pa.Y.Extent(1) || n > pa.YC.Extent(1) || n > pa.BK.Extent(1) || n > pa.TXV.Extent(1)) return 0;
  return std::clamp(Pattern_Readers()(n).NPTS, 0, static_cast<int>(pa.Y.Extent(0)));
}

// Opens a run file for writing on a fixed unit; a failure ends the program through the
// stop box.
bool Open_Output(int unit, const std::string& name) {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (units::Open(unit, name, o) == 0) return true;
  Show_Stop_Warning_Box(" => Error opening file: " + name + " Unit:" + std::to_string(unit), true);
  return false;
}

std::string Data_Name(int n) { return Rtrim(pcr::Files(n).Data_Name); }

void Write_Point_File(int n, float z) {
  const int ppl = pcr::Pat(n).Ppl;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const auto& obs = Pattern_Readers()(n);
  const int npts = Points(n);
  if (!Open_Output(Point_File_Unit, Run_File_Name(n, ".bac"))) return;
  auto w = [](std::string_view fmt, const fortio::Items& it) { units::Write_Items(Point_File_Unit, fmt, it.view()); };
  const bool equal = obs.Constant_Step_Flag != 0;
  auto nint = [](float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -2.0e9f, 2.0e9f)));
  };
  if (ppl == 4) {
    w("(A)", fortio::Items("XYDATA"));
    w("(A,A)", fortio::Items("Zero-corrected difference pattern + background of:", Data_Name(n)));
    w("(A,F14.6)", fortio::Items("INTER   1.0  1.0  0", obs.STEP));
    w("(A,F12.4)", fortio::Items("TEMP  ", obs.TSAMP));
    w("(A)", fortio::Items("2Theta/TOF/E(KeV)     Intensity         Sigma"));
    w("(A)", fortio::Items(std::string(45, '-')));
    for (int i = 1; i <= npts; ++i)
      w("(F17.4,2F14.2)", fortio::Items(pa.TXV(i, n) - z, pa.Y(i, n) - pa.YC(i, n),
                                        std::sqrt(std::max(pa.VAR(i, n), 0.0f))));
  } else if (equal) {
    w("(3F16.6,A,A)", fortio::Items(obs.THMIN - z, obs.STEP, obs.THMAX - z,
                                    ppl == 2 ? "  Background of: " : "  Difference of: ", Data_Name(n)));
    fortio::Items v;
    for (int i = 1; i <= npts; ++i)
      v.Add(nint(ppl == 2 ? pa.BK(i, n) : pa.Y(i, n) - pa.BK(i, n) - pa.YC(i, n)));
    w("(10I8)", v);
  } else {
    w("(A,A)", fortio::Items(ppl == 2 ? "!  Background of: " : "!  Difference pattern for : ", Data_Name(n)));
    for (int i = 1; i <= npts; ++i)
      w("(2F14.4)", fortio::Items(pa.TXV(i, n) - z, ppl == 2 ? pa.BK(i, n) : pa.Y(i, n) - pa.BK(i, n) - pa.YC(i, n)));
  }
  units::Close(Point_File_Unit);
}

void Write_Pattern_Profile(int n, int nref, float z) {
  auto& pat = pcr::Pat(n);
  auto& st = End_Of_Run();
  const int prf = pat.Prf;
  if (prf >= 4 && prf <= 7) {
    Write_Screen_Line(" Plot files of Prf = " + std::to_string(prf) + " not written");
    return;
  }
  if (!Open_Output(Profile_Unit, Run_File_Name(n, ".prf"))) return;
  int nkv = 0;
  for (int k = 1; k <= std::clamp(pcr::H().Nph, 0, NPHT); ++k)
    nkv += Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)].Nvk;
  float ymax = st.Ymax[static_cast<std::size_t>(n - 1)];
  float ymin = st.Ymin[static_cast<std::size_t>(n - 1)];
  int nn = n, nr = nref;
  float zero = z;
  if (prf == 1) {
    Write_Profile_File(nn, nkv, nr, zero, ymax);
  } else if (std::abs(prf) == 3) {
    Write_Profile_File_Columns(nn, nr, nkv, ymin, ymax);
  } else if (prf == 2) {
    Write_Screen_Line(" IGOR profile file not written");
  }
  units::Close(Profile_Unit);
}

// The noise of a simulated pattern belongs to its run: the generator is seeded from the
// run's file code (the name without its folder) and the pattern number, so one control file
// gives one pattern wherever it runs, and copies of it under other codes give independent
// noises. The code and the number are spread over the four seed words by splitmix64.
void Seed_Simulated_Noise(int n) {
  std::string code = Rtrim(Pcr_Context().Code);
  const std::size_t slash = code.find_last_of('/');
  if (slash != std::string::npos) code = code.substr(slash + 1);
  std::uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : code) {
    h ^= c;
    h *= 1099511628211ull;
  }
  std::uint64_t x = h ^ (0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(n));
  auto next = [&x] {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  };
  const std::uint64_t a = next(), b = next();
  const int seed[4] = {static_cast<int>(static_cast<std::uint32_t>(a)), static_cast<int>(static_cast<std::uint32_t>(a >> 32)),
                       static_cast<int>(static_cast<std::uint32_t>(b)), static_cast<int>(static_cast<std::uint32_t>(b >> 32))};
  gemlat::Random_Set_Seed(seed);
}

// The calculated pattern with counting noise: every point's Y becomes a Poisson count of
// mean Y and goes to the .sim file.
void Write_Simulated_Pattern(int n) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const auto& obs = Pattern_Readers()(n);
  const int npts = Points(n);
  Seed_Simulated_Noise(n);
  for (int i = 1; i <= npts; ++i) {
    int k = 0;
    const float mean = pa.Y(i, n);
    if (mean > 0.0f && std::isfinite(mean)) gemlat::Random_Poisson(mean, k);
    pa.Y(i, n) = static_cast<float>(k);
  }
  if (!Open_Output(Simulated_Unit, Run_File_Name(n, ".sim"))) return;
  std::string title = Rtrim(pcr::H().Title);
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  units::Write(Simulated_Unit, "(3F16.6,2X,A)", obs.THMIN, obs.STEP, obs.THMAX, title);
  fortio::Items counts;
  for (int i = 1; i <= npts; ++i) counts.Add(static_cast<int>(pa.Y(i, n)));
  units::Write_Items(Simulated_Unit, "(8I10)", counts.view());
  units::Close(Simulated_Unit);
}

}  // namespace

End_Of_Run_State& End_Of_Run() {
  static End_Of_Run_State s;
  return s;
}

std::string Run_File_Name(int n, const std::string& ext) {
  std::string name = Rtrim(Pcr_Context().Code);
  if (pcr::H().NPATT > 1) name += "_" + std::to_string(n);
  return name + ext;
}

void Finish_Refinement_Run(int& nphase_slots) {
  auto& st = End_Of_Run();
  auto& head = pcr::H();
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const int npatt = std::clamp(head.NPATT, 0, NPATT);
  const int nph = std::clamp(head.Nph, 0, NPHT);
  // The weight fractions of the phases, for the slots the caller gives.
  std::vector<float> wfrac(static_cast<std::size_t>(std::max(nphase_slots, 0)), 0.0f);
  std::vector<float> wfrac_sigma(wfrac.size(), 0.0f);

  // 1. Result tables and the refined-pattern flag.
  for (auto* t : {&st.R_Bragg, &st.R_F, &st.Chi2_Int, &st.Sum_Obs})
    for (auto& row : *t) row.fill(0.0f);
  st.All_Refined_Patterns = true;
  st.Anomalous = false;

  // 2. Point files.
  for (int n = 1; n <= npatt; ++n) {
    if (!Active(n)) continue;
    const auto& pat = pcr::Pat(n);
    if (std::abs(pat.Job) > 1 && pat.Job != 4) st.All_Refined_Patterns = false;
    const float z = pcr::PG().V(1, n);
    if (pat.Ppl >= 2 && pat.Ppl <= 4) Write_Point_File(n, z);
    if (pat.Anm == -1) {
      st.Anomalous_Reference = n;
      st.Anomalous = true;
    }
  }

  // 5. The refined control file; unit 1 is closed afterwards.
  Control_Save_Inputs save;
  save.Pcr = head.Pcr;
  save.Cry = head.Cry;
  save.All_Refined_Patterns = st.All_Refined_Patterns;
  save.Chi2_Initial = st.Chi2_Initial;
  save.Chi2_Final = st.Chi2_Final;
  save.Sequential_Mode = st.Sequential_Mode;
  Save_Refined_Control_File(save);
  units::Close(1);

  // 8. Pattern extrema; from here on YC includes the background and a calculated pattern
  // is its own observation.
  for (int n = 1; n <= npatt; ++n) {
    if (!Active(n)) continue;
    const auto& pat = pcr::Pat(n);
    const auto u = static_cast<std::size_t>(n - 1);
    st.Ymax[u] = 0.0f;
    st.Ymin[u] = 1.0e20f;
    const bool calculated = std::abs(pat.Job) > 1 && pat.Job != 4;
    for (int i = 1, npts = Points(n); i <= npts; ++i) {
      const float b = pa.BK(i, n);
      const float c = pa.YC(i, n) + b;
      st.Ymin[u] = std::min(st.Ymin[u], b);
      st.Ymax[u] = std::max({st.Ymax[u], c, pa.Y(i, n)});
      if (calculated) pa.Y(i, n) = c;
      pa.YC(i, n) = c;
    }
  }

  // 10. The pattern loop: profile files.
  int nref_all = 0;
  for (int n = 1; n <= npatt; ++n) {
    if (!Active(n)) continue;
    const auto& pat = pcr::Pat(n);
    const float z = pcr::PG().V(1, n);
    // 10.5 to 10.7: the Fourier, reflection and save files of the pattern.
    if (pat.Fou != 0) Open_Output(Fourier_Unit, Run_File_Name(n, std::abs(pat.Fou) == 6 ? ".msf" : ".fou"));
    if (pat.Hkl != 0 && pat.Hkl != 10) Open_Output(Reflection_File_Unit, Run_File_Name(n, ".hkl"));
    if (head.Rpa == 2 && Open_Output(Save_Unit, Run_File_Name(n, ".sav"))) {
      std::string title = head.Title;
      if (title.rfind("COMM", 0) == 0) title = title.substr(4, 146);
      units::Write(Save_Unit, "(A)", title);
      units::Write(Save_Unit, "(2I8,F8.2)", nph, Pattern_Readers()(n).Numor, Pattern_Readers()(n).TSAMP);
    }
    // 10.2 and 10.11: weight fractions, reflection lists and Bragg R-factors.
    std::vector<float> f, s;
    Write_Final_Reflection_Lists(n, f, s);
    if (head.Rpa == 2 && units::Inquire_Unit(Save_Unit).opened) {
      units::Write(Save_Unit, "(I4)", -100);
      units::Close(Save_Unit);
    }
    for (std::size_t k = 0; k < wfrac.size(); ++k) {
      wfrac[k] = k < f.size() ? f[k] : 0.0f;
      wfrac_sigma[k] = k < s.size() ? s[k] : 0.0f;
    }
    // 10.12: the calculated pattern with counting noise.
    if (std::abs(pat.Job) > 1 && head.Dum != 0) Write_Simulated_Pattern(n);
    if (head.Cry != 0) break;
    if (pat.Prf != 0 && !pat.Int) {
      int nref = 0;
      for (int k = 1; k <= nph; ++k) {
        bool contributes = false;
        for (int m = 1; m <= npatt; ++m)
          contributes = contributes || (Active(m) && Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)]
                                                          .Phase_Contribution[static_cast<std::size_t>(m - 1)] != 0);
        if (contributes) nref += std::max(Reflection_Count()(k, n), 0);
      }
      nref_all += nref;
      Write_Pattern_Profile(n, nref, z);
    }
  }
  (void)nref_all;
  // 11. Units 9 and 10 stay open across the patterns.
  units::Close(Fourier_Unit);
  units::Close(Reflection_File_Unit);

  // 13. The refined parameters in the listing.
  Write_Refined_Parameter_List(st.Refined_Parameters, head.Cry);

  // 16. The sequential summary.
  if (head.Rpa < -1) {
    Sequential_Block_Inputs in;
    in.Data_Name = Data_Name(1);
    in.Npar = st.Refined_Parameters;
    in.Npatt = npatt;
    in.Nph = nph;
    in.Run_Counter = st.Sequential_Run_Counter;
    for (int n = 1; n <= npatt; ++n) {
      in.Tsamp.push_back(Pattern_Readers()(n).TSAMP);
      in.Numor.push_back(Pattern_Readers()(n).Numor);
    }
    in.Chi2 = st.Chi2_Final;
    for (int k = 1; k <= nph; ++k) {
      in.R_Bragg.push_back(st.R_Bragg[0][static_cast<std::size_t>(k - 1)]);
      in.R_F.push_back(st.R_F[0][static_cast<std::size_t>(k - 1)]);
      in.Volume.push_back(Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)].Cell.Direct_Volume);
      in.Volume_Sigma.push_back(0.0f);
      const auto w = static_cast<std::size_t>(k - 1);
      in.Weight_Fraction.push_back(w < wfrac.size() ? wfrac[w] : 0.0f);
      in.Weight_Sigma.push_back(w < wfrac_sigma.size() ? wfrac_sigma[w] : 0.0f);
    }
    in.Pars = Refined_Parameter_Lines(st.Refined_Parameters);
    Write_Sequential_Summary(Pcr_Context().Code, head.Rpa, in);
  }

  // 17, 18. The end of the .rpa file; units 2 and 29 are closed.
  if (head.Rpa > 0 && units::Inquire_Unit(Rpa_File_Unit).opened)
    units::Write_Record(Rpa_File_Unit, std::string(80, '-'));
  units::Close(Rpa_File_Unit);
  units::Close(Mic_Unit);
  // 20. The table of array dimensions closes the listing.
  if (units::Inquire_Unit(7).opened) Write_Dimension_Report(7);
  units::Flush(7);
  units::Flush(8);
}

}  // namespace rivano
