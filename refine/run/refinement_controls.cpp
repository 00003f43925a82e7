#include "refine/run/refinement_controls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/resolution_file.h"
#include "refine/run/additional_backgrounds.h"
#include "refine/model/laue_pattern_report.h"
#include "refine/run/observed_data.h"
#include "refine/run/pattern_coefficients.h"
#include "refine/run/pattern_run_flags.h"
#include "refine/run/pattern_temperature.h"
#include "refine/run/pattern_texts.h"
#include "refine/run/scattering_kind_texts.h"
#include "refine/model/scattering_tables.h"

namespace rivano {

namespace {

constexpr int kOut = 7;
constexpr int kSum = 8;

// Global-parameter slots of a pattern.
constexpr int kZero = 1, kSyCos = 2, kSySin = 3, kLambda = 9, kFirstBackground = 14;

void Out(const std::string& line) { units::Write_Record(kOut, line); }

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}

bool Is_Calculated(const Pattern_Header& p) {
  const int job = std::abs(p.Job);
  return job >= 2 && p.Job != 4;
}

bool Is_Xray_Or_Electron(const Pattern_Header& p) { return p.Job == 0 || p.Job == 2 || std::abs(p.Job) == 4; }

void Write_Background_Points(int n) {
  const Pattern_Instrument& in = pcr::Inst(n);
  Out(" => Background ==> ");
  Out("    Position   Intensity");
  for (std::size_t j = 0; j < in.Background_Position.size(); ++j) {
    const int s = 13 + static_cast<int>(j) + 1;
    Out(F("(2F12.2,F10.2)", in.Background_Position[j], pcr::PG().V(s, n), pcr::PG().C(s, n)));
  }
  Out(" ");
}

// Background heights inside an excluded region are not refined (limits inclusive).
void Fix_Excluded_Background(int n) {
  const Pattern_Instrument& in = pcr::Inst(n);
  for (const auto& region : in.Excluded) {
    for (std::size_t j = 0; j < in.Background_Position.size(); ++j) {
      const float pos = in.Background_Position[j];
      if (pos < region[0] || pos > region[1]) continue;
      const int s = 14 + static_cast<int>(j);
      pcr::PG().C(s, n) = 0.0f;
      // [bound: excluded-background]
      Out(F("(A,F12.2,A,F12.2)", " => Background height fixed to", pcr::PG().V(s, n),
            " at point (in excluded region): ", pos));
    }
  }
}

void Write_Excluded_Regions(int n) {
  Out(F("(A,I3)", " => Excluded regions for Pattern#", n));
  Out("    From     to");
  for (const auto& region : pcr::Inst(n).Excluded) Out(F("(2F12.4)", region[0], region[1]));
}

void Write_Scattering_Species(int n) {
  Pattern_Header& p = pcr::Pat(n);
  Pattern_Instrument& in = pcr::Inst(n);
  const bool xe = Is_Xray_Or_Electron(p);
  int kinds = 0;
  const int count = std::min<int>(static_cast<int>(in.Scattering.size()), Max_Species);
  for (int k = 1; k <= count; ++k) {
    Scattering_Entry& s = in.Scattering[static_cast<std::size_t>(k - 1)];
    kinds += s.Kind;
    if (xe && s.Kind == 0) gemlat::Convert_To_Lower(s.Name);
    // Kind 2 takes its coefficients from the internal table (an unknown name stops the run).
    if (s.Kind == 2) Load_Xray_Coefficients_By_Name(k, n);
  }
  if (!xe && kinds == 0) {
    Out(" => Scattering lengths (real & imaginary parts) ==>");
    for (Scattering_Entry& s : in.Scattering) {
      Out(F("(A,A4,2F10.5)", "    For ", s.Name, s.Dfp, s.Dfpp));
      s.Coeff.fill(0.0f);
    }
    return;
  }
  Out(" => Scattering factors ==>");
  if (std::abs(p.Job) == 4) Write_Electron_Diffraction_Note(n);
  if (p.Nsc < 0) {
    Write_Tabulated_Scattering_Factors(n);
    return;
  }
  Out("    Name       f'       f''      a1       b1       a2       b2       a3       b3       a4       b4       c");
  const Scattering_Species_Pattern& table = Scattering_Species_Table()(n);
  for (std::size_t k = 0; k < in.Scattering.size(); ++k) {
    const Scattering_Entry& s = in.Scattering[k];
    std::array<float, 9> c = s.Coeff;
    if (s.Kind == 2 && k < static_cast<std::size_t>(Max_Species))
      for (std::size_t i = 0; i < 9; ++i) c[i] = table.Block[k][i];
    Out(F("(A,A4,2F9.4,9F9.4)", "    ", s.Name, s.Dfp, s.Dfpp, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
          c[8]));
  }
}

// A calculated pattern makes the run one calculation of every pattern at the values read:
// the refined parameters and the cycles of the file are held for the control file written,
// and the screen and both listings say so, naming the pattern.
void Hold_Refinement_For_Calculation(Run_Header& h) {
  int calculated = 0;
  for (int n = 1; n <= h.NPATT && calculated == 0; ++n) {
    const int aj = std::abs(pcr::Pat(n).Job);
    if (aj > 1 && aj != 4) calculated = n;
  }
  if (calculated == 0) return;
  if (h.Held_NCY < 1) h.Held_NCY = h.NCY;
  const int held = std::max(h.Held_Refined_Parameter_Count, 0);
  // A single-crystal calculation (Cry 4) takes the calculated form of the file's job.
  const Pattern_Header& pc = pcr::Pat(calculated);
  const std::string kind =
      pc.Held_Job && *pc.Held_Job != pc.Job
          ? F("(A,I0,A)", " is calculated (Job ", *pc.Held_Job, " in a single-crystal calculation, Cry 4)")
          : F("(A,I0,A)", " is a calculated pattern (Job ", pc.Job, ")");
  std::vector<std::string> lines = {F("(A,I0,A,A)", " => Pattern ", calculated, kind,
                                      ": the run calculates every pattern once, at the values read, and refines nothing")};
  if (held > 0 || h.Held_NCY > 1)
    lines.push_back(F("(A,I0,A,I0,A)", " => The ", held, " refined parameters and the ", h.Held_NCY,
                      " cycles of the control file are kept as read in the control file written"));
  for (const std::string& l : lines) {
    Write_Screen_Line(l);
    Out(l);
    units::Write_Record(kSum, l);
  }
}

}  // namespace

void Write_Refinement_Controls() {
  Run_Header& h = pcr::H();
  if (h.NPATT >= 1) Hold_Refinement_For_Calculation(h);
  for (int n = 1; n <= h.NPATT; ++n)
    if (Is_Calculated(pcr::Pat(n)) || h.Cry >= 2) h.NCY = 1;

  Out(F("(A,I5)", " => Number of cycles: ", h.NCY));
  // The short form belongs to integrated-intensity runs; every powder run also gets the
  // factors of the profile and of the lattice.
  Out(" => Relaxation factors ==>");
  Out(F("(A,F5.2)", "    for coordinates: ", h.R_at));
  Out(F("(A,F5.2)", " => for anisotropic temperature factors: ", h.R_an));
  if (h.Cry == 0) {
    Out(F("(A,F5.2)", " => for halfwidth/strain/size parameters: ", h.R_pr));
    Out(F("(A,F5.2)", " => for lattice constants and propagation vectors: ", h.R_gl));
  }
  if (std::abs(h.Cry) < 2) Out(F("(A,F6.1)", " => EPS-value for convergence: ", h.Eps));

  for (int n = 1; n <= h.NPATT; ++n)
    if (!pcr::Pat(n).Int) Write_Low_Angle_Line(n, Run_Flags(n).X_Ray_Pattern);
  if (h.Cry == 0) {
    for (int n = 1; n <= h.NPATT; ++n) {
      const Pattern_Header& p = pcr::Pat(n);
      if (p.Int) continue;
      if (p.Nba >= 6 && !Run_Flags(n).Special_Background) Write_Background_Points(n);
      if (p.Nex >= 1 && pcr::Inst(n).Background_Refined) Fix_Excluded_Background(n);
      if (p.Nex >= 1) Write_Excluded_Regions(n);
    }
  }
  for (int n = 1; n <= h.NPATT; ++n)
    if (pcr::Pat(n).Nsc != 0) Write_Scattering_Species(n);
  for (int n = 1; n <= h.NPATT; ++n)
    if (pcr::Pat(n).Res != 0) Write_Resolution_Report(n);
  Out(F("(A,I6)", " => Number of Least-Squares parameters varied: ", h.Refined_Parameter_Count));
}

void Setup_Pattern_Global_Parameters(int n) {
  Pattern_Header& p = pcr::Pat(n);
  Pattern_Instrument& in = pcr::Inst(n);
  auto& pg = pcr::PG();
  if (p.Int && p.Uni != 10) return;
  Out(" =>--------------------------->");
  Out(F("(A,I3)", " =>------->  PATTERN number:", n));
  Out(" =>--------------------------->");
  if (p.Uni == 10) {
    Write_Laue_Pattern_Report(n);
    return;
  }
  Out(" => Global parameters and codes ==>");
  Out(F("(A,F10.5,F10.2)", " => Zero-point: ", pg.V(kZero, n), pg.C(kZero, n)));
  if (pg.C(kLambda, n) > 0.5f && pg.V(kLambda, n) > 0.01f && p.Uni == 0) {
    in.Lambda[0] = in.Lambda[1] = pg.V(kLambda, n);
    units::Write_Record(kSum, " => Wavelength is refined");
    Out(F("(A,F10.6,F10.2)", " => Refined Wavelength: ", pg.V(kLambda, n), pg.C(kLambda, n)));
  }
  Write_Microabsorption_Lines(n);
  Write_Background_Coefficient_Lines(n);
  if (p.Uni == 1 || p.Uni == 2) {
    Write_Calibration_Lines(n);
  } else {
    if (p.Job_Ilo_Flag) {
      Out(F("(A,F10.4,F10.2)", " => Perpendicular Displacement parameter and code: ", pg.V(kSyCos, n), pg.C(kSyCos, n)));
      Out(F("(A,F10.4,F10.2)", " => Parallel      Displacement parameter and code: ", pg.V(kSySin, n), pg.C(kSySin, n)));
    } else {
      Out(F("(A,F10.4,F10.2)", " => Displacement peak-shift parameter and code: ", pg.V(kSyCos, n), pg.C(kSyCos, n)));
      Out(F("(A,F10.4,F10.2)", " => Transparency peak-shift parameter and code: ", pg.V(kSySin, n), pg.C(kSySin, n)));
    }
  }

  Observed_Pattern_Values& ov = Pattern_Readers()(n);
  const int max_point = Dims().Dimension_Limits.MaxPOINT;
  if (!Is_Calculated(p)) {
    Read_Observed_Data(n);
  } else {
    Run_Flags(n).Calculated_Pattern = true;
    // A grid needs a positive step and an upper limit not below the lower one; anything
    // else would divide by zero or give no point at all.
    if (!(in.Step > 0.0f) || !(in.Thmax >= in.Thmin)) {
      Out(F("(A,I3,A,3G14.6)", " => Invalid range for the calculated pattern", n, ": Thmin, Step, Thmax =",
            in.Thmin, in.Step, in.Thmax));
      Show_Stop_Warning_Box(" Invalid range or step for a calculated pattern ", true);
      return;
    }
    const double count = std::floor((static_cast<double>(in.Thmax) - in.Thmin) / in.Step + 1.5);
    ov.THMIN = in.Thmin;
    ov.STEP = in.Step;
    ov.THMAX = in.Thmax;
    ov.NPTS = count > 2.0e9 ? 2000000000 : static_cast<int>(count);
    if (ov.NPTS <= max_point) {
      auto& txv = Dims().Arrays.Pattern_Arrays.TXV;
      for (int i = 1; i <= ov.NPTS; ++i) txv(i, n) = in.Thmin + static_cast<float>(i - 1) * in.Step;
    }
  }
  Read_Pattern_Temperature(n);
  if (max_point < ov.NPTS) {
    Out(F("(A,I8,A,I10,A)", " => Program can handle only", max_point, " points", ov.NPTS, " points were input"));
    Write_Stop_Detail(" Too many data points NPTS>MaxPOINT!");
    Show_Stop_Warning_Box(" Too many data points ", true);
    return;
  }
  Check_Fourier_Window(n);
}

void Setup_Polynomial_Background(int n) {
  const Pattern_Header& p = pcr::Pat(n);
  if (p.Int) return;
  // Nba 0 and the negative kinds -1 (Debye-like terms added afterwards) and -3 share the
  // 12-term polynomial.
  const int nba = p.Background_Sign < 0 ? -p.Nba : p.Nba;
  if (nba != 0 && nba != -1 && nba != -3) return;
  const float origin = pcr::Inst(n).Bkpos;
  auto& pg = pcr::PG();
  auto& pa = Dims().Arrays.Pattern_Arrays;
  float b[12];
  for (int k = 0; k < 12; ++k) b[k] = pg.V(kFirstBackground + k, n);
  const int npts = Pattern_Readers()(n).NPTS;
  if (npts < 1) return;
  const float* const txv = &pa.TXV(1, n);
  float* const bk = &pa.BK(1, n);
  // Four points at a time, each with the very operations of the one-point form below, in
  // the same order (no operation is fused or reordered), so the values are the same.
  using V4 = float __attribute__((vector_size(16)));
  using M4 = std::int32_t __attribute__((vector_size(16)));
  const V4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  const V4 one = zero + 1.0f;
  int i = 0;
  for (; i + 4 <= npts; i += 4) {
    V4 x;
    std::memcpy(&x, txv + i, sizeof x);
    const V4 t = origin != 0.0f ? x / origin - one : zero;
    V4 poly = zero + b[8];
    for (int k = 7; k >= 0; --k) poly = poly * t + b[k];
    const V4 inv = (b[9] + (b[10] + b[11] / x) / x) / x;   // lanes with x = 0 are dropped
    const M4 kept = x != zero;
    const V4 value = poly + (V4)((M4)inv & kept);
    std::memcpy(bk + i, &value, sizeof value);
  }
  for (; i < npts; ++i) {
    const float x = txv[i];
    const float t = origin != 0.0f ? x / origin - 1.0f : 0.0f;
    float poly = b[8];
    for (int k = 7; k >= 0; --k) poly = poly * t + b[k];
    float inv = 0.0f;
    if (x != 0.0f) inv = (b[9] + (b[10] + b[11] / x) / x) / x;
    bk[i] = poly + inv;
  }
}

int Anomalous_Column_For(float lambda1) {
  const float l = lambda1 + 0.1f;
  if (l > 2.28962f) return 1;
  if (l > 1.93597f) return 2;
  if (l > 1.54051f) return 3;
  if (l > 0.70926f) return 4;
  return 5;
}

void Set_Anomalous_Columns() {
  for (int n = 1; n <= pcr::H().NPATT; ++n) {
    const Pattern_Header& p = pcr::Pat(n);
    Run_Flags(n).Anomalous_Column = Is_Xray_Or_Electron(p) ? Anomalous_Column_For(pcr::Inst(n).Lambda[0]) : 0;
  }
}

}  // namespace rivano
