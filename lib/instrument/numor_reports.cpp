// Numor reports.
#include "lib/instrument/numor_reports.h"

#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

const std::string kRule = " " + std::string(75, '-');

std::string T(std::string_view s) { return std::string(ftext::Trim(s)); }

template <class R> void Head(std::vector<std::string>& L, const R& r, const char* title) {
  L.push_back(kRule);
  L.push_back(fortio::Format("(A,I6,A)", title, r.numor, " of instrument " + T(r.instrument)));
  L.push_back(kRule);
  L.push_back(" ");
  L.push_back("         HEADER: " + T(r.header));
  L.push_back("          TITLE: " + T(r.title));
  L.push_back("      INTRUMENT: " + T(r.instrument));
  L.push_back("      SCAN_TYPE: " + T(r.scan_type));
}

std::string FL(const char* label, float v, const char* tail = "") {
  return fortio::Format("(A,F14.3,A)", label, v, tail);
}

// Nearest integer, halves away from zero, kept inside 32 bits.
long long Nint(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::round(v);
  return static_cast<long long>(std::fmax(-2147483648.0, std::fmin(2147483647.0, r)));
}

template <class R> void Temperatures(std::vector<std::string>& L, const R& r) {
  L.push_back(FL("    Temp-SETPNT: ", r.conditions[0], " Kelvin"));
  L.push_back(FL("    Temp-REGUL.: ", r.conditions[1], " Kelvin"));
  L.push_back(FL("    Temp-SAMPLE: ", r.conditions[2], " Kelvin"));
}

template <class R> void Counts_Ints(std::vector<std::string>& L, const R& r) {
  L.push_back(fortio::Format("(A,I6)", "  Calc. angl. type: ", r.calc_angle_type));
  L.push_back(fortio::Format("(A,I6)", "  Principal  angle: ", r.principal_angle));
  L.push_back(fortio::Format("(A,I6)", "  Number of frames: ", r.n_frames));
  L.push_back(fortio::Format("(A,I6)", "  Number of angles: ", r.n_angles));
  L.push_back(fortio::Format("(A,I6)", "  Number of pixels: ", r.n_pixels));
}

void Write(const std::vector<std::string>& L, int unit) {
  for (const auto& l : L) units::Write_Record(unit, l);
}

std::string Scan_Tail(const SXTAL_Numor_Type& r) {
  if (ftext::Equal(r.scan_type, "phi")) return " r.l.u.";
  return " " + ftext::Fixed(Current_Instrument.angl_units, 4);
}

void Orientation(std::vector<std::string>& L, const SXTAL_Numor_Type& r) {
  L.push_back(" ");
  L.push_back("       ORIENTATION MATRIX  UB");
  L.push_back(" " + std::string(38, '-'));
  L.push_back(" ");
  for (int i = 0; i < 3; ++i) L.push_back(fortio::Format("(2X,3F12.7)", r.ub_matrix[i][0], r.ub_matrix[i][1], r.ub_matrix[i][2]));
  L.push_back(" ");
}

}  // namespace

std::vector<std::string> Powder_Numor_Info_Lines(const Powder_Numor_Type& r, bool full) {
  std::vector<std::string> L;
  Head(L, r, full ? " ---  Information about the NUMOR: " : " ---  Header Information about the NUMOR: ");
  if (!full) {
    L.push_back(FL("     SCAN_START: ", r.scan[0]));
    L.push_back(FL("     SCAN_STEP : ", r.scan[1]));
    L.push_back(FL("      MONITOR: ", r.monitor));
    L.push_back(FL("    TIME(seg): ", r.time));
    Temperatures(L, r);
    L.push_back(FL(" Magnetic Field: ", r.conditions[4]));
    L.push_back(" ");
    return L;
  }
  const char* an[5] = {"      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ", "    ANGLE_GAMMA: ", "      ANGLE_PSI: "};
  for (int k = 0; k < 5; ++k) L.push_back(FL(an[k], r.angles[static_cast<std::size_t>(k)]));
  L.push_back(FL("     SCAN_START: ", r.scan[0]));
  L.push_back(FL("     SCAN_STEP : ", r.scan[1]));
  L.push_back(FL("     SCAN_WIDTH: ", r.scan[2]));
  L.push_back(FL("      MONITOR: ", r.monitor));
  L.push_back(FL("    TIME(min): ", r.time));
  Temperatures(L, r);
  L.push_back(FL("      VOLTMETER: ", r.conditions[3]));
  L.push_back(FL(" Magnetic Field: ", r.conditions[4]));
  L.push_back(" ");
  Counts_Ints(L, r);
  L.push_back(" ");
  L.push_back("  Profile with all counts in detector: ");
  // Only the frames and cells the tables hold.
  const int nf = std::min(r.n_frames, r.counts_cols), np = std::min(r.n_pixels, r.counts_rows);
  for (int k = 1; k <= nf; ++k)
    for (int j = 1; j <= np; j += 10) {
      std::string line;
      for (int q = j; q < j + 10 && q <= np; ++q) line += fortio::Format("(I8)", static_cast<int>(Nint(r.cnt(q, k))));
      L.push_back(line);
    }
  return L;
}

std::vector<std::string> SXTAL_Numor_Info_Lines(const SXTAL_Numor_Type& r, bool full) {
  std::vector<std::string> L;
  Head(L, r, " ---  Information about the NUMOR: ");
  auto hkl = [&](const char* label, const std::array<float, 3>& v) {
    L.push_back(fortio::Format("(A,3F8.3)", label, v[0], v[1], v[2]));
  };
  const std::string tail = Scan_Tail(r);
  if (full) L.push_back(fortio::Format("(A,F8.3)", "  COUPLING_FACT: ", r.coupling_factor));
  hkl("      HKL(Min.): ", r.hkl_min);
  hkl("      HKL(Max.): ", r.hkl_max);
  if (full) {
    hkl("      DELTA-hkl: ", r.delta_hkl);
    const char* an[5] = {"      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ", "    ANGLE_GAMMA: ", "      ANGLE_PSI: "};
    const std::string units = " " + ftext::Fixed(Current_Instrument.angl_units, 4);
    for (int k = 0; k < 5; ++k) L.push_back(FL(an[k], r.angles[static_cast<std::size_t>(k)], units.c_str()));
  }
  L.push_back(FL("     SCAN_START: ", r.scan[0], tail.c_str()));
  L.push_back(FL("     SCAN_STEP : ", r.scan[1], tail.c_str()));
  L.push_back(FL("     SCAN_WIDTH: ", r.scan[2], tail.c_str()));
  if (full) L.push_back(FL("         PRESET: ", r.preset));
  Temperatures(L, r);
  L.push_back(FL("      VOLTMETER: ", r.conditions[3]));
  L.push_back(FL(" Magnetic Field: ", r.conditions[4]));
  Orientation(L, r);
  if (!full) return L;
  Counts_Ints(L, r);
  L.push_back(" ");
  L.push_back("  Profile with all counts in detector: ");
  // One line per frame the tables hold (a record of selected frames has fewer columns).
  const int nf = std::min({r.n_frames, r.fv_cols, r.counts_cols});
  for (int k = 1; k <= nf; ++k) {
    double sum = 0;
    for (int j = 1; j <= r.counts_rows; ++j) sum += r.cnt(j, k);
    auto fvv = [&](int row) { return row <= r.fv_rows ? r.fv(row, k) : 0.0f; };
    L.push_back(fortio::Format("(4F12.2,2I8)", fvv(1), fvv(2), fvv(4), fvv(5), static_cast<int>(Nint(fvv(3))),
                               static_cast<int>(Nint(sum))));
  }
  return L;
}

void Write_Powder_Numor_Info(const Powder_Numor_Type& r, int unit) { Write(Powder_Numor_Info_Lines(r, false), unit); }
void Write_Powder_Numor_Full_Info(const Powder_Numor_Type& r, int unit) { Write(Powder_Numor_Info_Lines(r, true), unit); }
void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& r, int unit) { Write(SXTAL_Numor_Info_Lines(r, false), unit); }
void Write_SXTAL_Numor_Full_Info(const SXTAL_Numor_Type& r, int unit) { Write(SXTAL_Numor_Info_Lines(r, true), unit); }

}  // namespace gemlat
