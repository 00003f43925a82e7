// Numor reports.
#include "lib/instrument/numor_reports.h"

#include <cmath>
#include <limits>

#include "lib/instrument/instrument_state.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

// Lays numor records out as fixed-width text on a logical unit. Each public function builds a
// Report on its unit and writes its lines strictly in order; the two numor records share the
// heading, temperature and size sections, and the keyed listing uses only the basic line writers.
// The full reports bound their loops by the tables themselves, so a record read without counts
// still prints. Units of the single-crystal angles come from Current_Instrument, which therefore
// has to match the numor being printed.
std::string Rule() { return " " + std::string(75, '-'); }
std::string T(std::string_view s) { return std::string(ftext::Trim(s)); }

// The nearest integer, halves away from zero; values beyond the 64-bit range (and NaN) give
// the largest, which no integer field holds.
long long Nint(double v) {
  // The test is negated so that NaN, for which every ordered comparison is false, also takes this
  // branch. The limit 9.0e18 lies just under 2^63, about 9.22e18, so llround below stays within
  // its range.
  if (!(std::fabs(v) < 9.0e18)) return std::numeric_limits<long long>::max();
  return std::llround(v);
}

class Report {
 public:
  explicit Report(int lun) : lun_(lun) {}
  // The format is a Fortran edit list: (A,F14.3) gives the label and then a number 14 columns wide
  // with three decimals.
  template <class... A> void W(std::string_view fmt, const A&... a) { units::Write(lun_, fmt, a...); }
  void Line(std::string_view s) { units::Write_Record(lun_, s); }
  void Text(std::string_view label, std::string_view s) { Line(std::string(label) + T(s)); }
  void Real(std::string_view label, float v) { W("(A,F14.3)", label, v); }
  void Real_Unit(std::string_view label, float v, std::string_view unit) { W("(A,F14.3,A)", label, v, unit); }
  void Int(std::string_view label, int v) { W("(A,I6)", label, v); }

  // The eight lines every report of the two records begins with.
  template <class R> void Head(const R& r, std::string_view title) {
    Line(Rule());
    W("(A,I6,A)", title, r.numor, " of instrument " + T(r.instrument));
    Line(Rule());
    Line(" ");
    Text("         HEADER: ", r.header);
    Text("          TITLE: ", r.title);
    Text("      INTRUMENT: ", r.instrument);
    Text("      SCAN_TYPE: ", r.scan_type);
  }
  // Prints only the first three conditions. The voltmeter and field, entries 3 and 4, are left to
  // the callers because the short powder report shows the field without the voltmeter.
  void Temperatures(const std::array<float, 5>& c) {
    Real_Unit("    Temp-SETPNT: ", c[0], " Kelvin");
    Real_Unit("    Temp-REGUL.: ", c[1], " Kelvin");
    Real_Unit("    Temp-SAMPLE: ", c[2], " Kelvin");
  }
  // The two records have no common base class, so these overloads name the types accepted and pass
  // them to one template that relies on equal field names.
  void Sizes(const Powder_Numor_Type& r) { Sizes_Of(r); }
  void Sizes(const SXTAL_Numor_Type& r) { Sizes_Of(r); }
  void Sxtal_Scan(const SXTAL_Numor_Type& r) {
    const std::string unit = ftext::Equal(r.scan_type, "phi") ? " r.l.u." : " " + ftext::Fixed(Current_Instrument.angl_units, 4);
    Real_Unit("     SCAN_START: ", r.scan[0], unit);
    Real_Unit("     SCAN_STEP : ", r.scan[1], unit);
    Real_Unit("     SCAN_WIDTH: ", r.scan[2], unit);
  }
  void Orientation(const SXTAL_Numor_Type& r) {
    Line(" ");
    Line("       ORIENTATION MATRIX  UB");
    Line(" " + std::string(38, '-'));
    Line(" ");
    // The first index is the row, so each printed line is one row of the matrix.
    for (int i = 0; i < 3; ++i) W("(2X,3F12.7)", r.ub_matrix[i][0], r.ub_matrix[i][1], r.ub_matrix[i][2]);
    Line(" ");
  }

 private:
  template <class R> void Sizes_Of(const R& r) {
    Int("  Calc. angl. type: ", r.calc_angle_type);
    Int("  Principal  angle: ", r.principal_angle);
    Int("  Number of frames: ", r.n_frames);
    Int("  Number of angles: ", r.n_angles);
    Int("  Number of pixels: ", r.n_pixels);
  }
  int lun_;
};

}  // namespace

void Write_Powder_Numor_Info(const Powder_Numor_Type& r, int lun) {
  Report w(lun);
  w.Head(r, " ---  Header Information about the NUMOR: ");
  w.Real("     SCAN_START: ", r.scan[0]);
  w.Real("     SCAN_STEP : ", r.scan[1]);
  w.Real("      MONITOR: ", r.monitor);
  w.Real("    TIME(seg): ", r.time);
  w.Temperatures(r.conditions);
  w.Real(" Magnetic Field: ", r.conditions[4]);
  w.Line(" ");
}

void Write_Powder_Numor_Full_Info(const Powder_Numor_Type& r, int lun) {
  Report w(lun);
  w.Head(r, " ---  Information about the NUMOR: ");
  w.Real("      ANGLE_PHI: ", r.angles[0]);
  w.Real("      ANGLE_CHI: ", r.angles[1]);
  w.Real("    ANGLE_OMEGA: ", r.angles[2]);
  w.Real("    ANGLE_GAMMA: ", r.angles[3]);
  w.Real("      ANGLE_PSI: ", r.angles[4]);
  w.Real("     SCAN_START: ", r.scan[0]);
  w.Real("     SCAN_STEP : ", r.scan[1]);
  w.Real("     SCAN_WIDTH: ", r.scan[2]);
  w.Real("      MONITOR: ", r.monitor);
  w.Real("    TIME(min): ", r.time);
  w.Temperatures(r.conditions);
  w.Real("      VOLTMETER: ", r.conditions[3]);
  w.Real(" Magnetic Field: ", r.conditions[4]);
  w.Line(" ");
  w.Sizes(r);
  w.Line(" ");
  w.Line("  Profile with all counts in detector: ");
  // Only the cells and frames the tables hold.
  const int frames = std::min(r.n_frames, r.counts_cols), pixels = std::min(r.n_pixels, r.counts_rows);
  // One buffer serves all frames and is emptied for each. A frame goes out in a single call, so
  // the format repeats inside it and the next frame starts on a new line: 25 pixels take lines of
  // 10, 10 and 5.
  std::vector<long long> c;
  for (int k = 1; k <= frames && pixels > 0; ++k) {
    c.clear();
    // The table stores counts as floats, and the I8 fields need integers.
    for (int p = 1; p <= pixels; ++p) c.push_back(Nint(r.cnt(p, k)));
    w.W("(10I8)", c);
  }
}

void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& r, int lun) {
  Report w(lun);
  w.Head(r, " ---  Information about the NUMOR: ");
  w.W("(A,3F8.3)", "      HKL(Min.): ", r.hkl_min);
  w.W("(A,3F8.3)", "      HKL(Max.): ", r.hkl_max);
  w.Sxtal_Scan(r);
  w.Temperatures(r.conditions);
  w.Real("      VOLTMETER: ", r.conditions[3]);
  w.Real(" Magnetic Field: ", r.conditions[4]);
  w.Orientation(r);
}

void Write_SXTAL_Numor_Full_Info(const SXTAL_Numor_Type& r, int lun) {
  Report w(lun);
  w.Head(r, " ---  Information about the NUMOR: ");
  w.W("(A,F8.3)", "  COUPLING_FACT: ", r.coupling_factor);
  w.W("(A,3F8.3)", "      HKL(Min.): ", r.hkl_min);
  w.W("(A,3F8.3)", "      HKL(Max.): ", r.hkl_max);
  w.W("(A,3F8.3)", "      DELTA-hkl: ", r.delta_hkl);
  // The angles take the instrument's unit whatever the scan type, unlike the scan limits, whose
  // unit Sxtal_Scan chooses for itself.
  const std::string unit = " " + ftext::Fixed(Current_Instrument.angl_units, 4);
  w.Real_Unit("      ANGLE_PHI: ", r.angles[0], unit);
  w.Real_Unit("      ANGLE_CHI: ", r.angles[1], unit);
  w.Real_Unit("    ANGLE_OMEGA: ", r.angles[2], unit);
  w.Real_Unit("    ANGLE_GAMMA: ", r.angles[3], unit);
  w.Real_Unit("      ANGLE_PSI: ", r.angles[4], unit);
  w.Sxtal_Scan(r);
  w.Real("         PRESET: ", r.preset);
  w.Temperatures(r.conditions);
  w.Real("      VOLTMETER: ", r.conditions[3]);
  w.Real(" Magnetic Field: ", r.conditions[4]);
  w.Orientation(r);
  w.Sizes(r);
  w.Line(" ");
  w.Line("  Profile with all counts in detector: ");
  // One line per column of the tables: every frame, or the frames selected.
  const int cols = std::max(r.fv_cols, r.counts_cols);
  // The loop runs to the longer of the two tables, so either may be shorter or empty and its
  // missing entries print as 0. Five columns of frame values with no counts give five lines, each
  // with a sum of 0.
  auto fv = [&](int row, int k) { return row <= r.fv_rows && k <= r.fv_cols ? r.fv(row, k) : 0.0f; };
  for (int k = 1; k <= cols; ++k) {
    // Summed in double because a float no longer holds every integer above 2^24 = 16777216, a
    // total a large detector can pass.
    double sum = 0;
    if (k <= r.counts_cols)
      for (int p = 1; p <= r.counts_rows; ++p) sum += r.cnt(p, k);
    // Row 3 is rounded and moved to the end, next to the total, so that the two integer fields
    // stand together.
    w.W("(4F12.2,2I8)", fv(1, k), fv(2, k), fv(4, k), fv(5, k), Nint(fv(3, k)), Nint(sum));
  }
}

void Write_Numor_Information(const Keyed_Numor_Type& r, int lun) {
  Report w(lun);
  w.Line("#### Numor Information ####");
  // I6.6 keeps leading zeros: numor 1234 prints as 001234.
  w.W("(A,I6.6)", "Numor: ", r.numor);
  // T50 starts the date at column 50 whatever the length of the instrument name.
  w.W("(A,T50,A)", "Instrument: " + T(r.instrument), "Date: " + T(r.header_2));
  w.Line("Experimental Name: " + T(r.header_1));
  w.Line(" ");
  w.Line("#---- Sample Information ----#");
  const auto& g1 = r.group_1;
  // The count is checked against both vectors, so a count larger than the entries stored cannot
  // index past either end.
  for (int k = 0; k < g1.count && k < static_cast<int>(g1.names.size()) && k < static_cast<int>(g1.values.size()); ++k)
    w.Line(T(g1.names[static_cast<std::size_t>(k)]) + ": " + T(g1.values[static_cast<std::size_t>(k)]));
  w.Line(" ");
  // Entries with a name, one line each.
  auto named = [&](const auto& g, std::string_view fmt, auto scale) {
    // A negative count is raised to 0 before the cast, since as an unsigned size it would become
    // huge and the vector lengths alone would then set the limit.
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(g.count, 0)), g.names.size(), g.values.size()});
    for (std::size_t k = 0; k < n; ++k)
      if (ftext::Len_Trim(g.names[k]) > 0) w.W(fmt, T(g.names[k]) + ": ", scale(g.values[k]));
  };
  // Leaves values as stored. The R7B counts are scaled in their own loop, where the factor depends
  // on the position.
  auto same = [](auto v) { return v; };
  if (ftext::Equal(r.instrument, "R52")) {
    // Each heading is paired with the number of the real group printed under it, in output order.
    // Group 9 follows the loop because it is shown differently.
    const std::pair<const char*, int> sections[] = {
        {"#---- Diffractometer Optics and Reactor Parameters ----#", 2}, {"#---- Monochromator Motor Parameters ----#", 3},
        {"#---- Diffractometer Motor Parameters ----#", 4},              {"#---- Detector and DAS Parameters ----#", 5},
        {"#---- Data Acquisition Parameters ----#", 7},                  {"#---- Sample Status ----#", 8}};
    for (const auto& [head, g] : sections) {
      w.Line(head);
      named(Real_Group(r, g), "(A,G15.8)", same);
      w.Line(" ");
    }
    w.Line("#---- Counts Information ----#");
    // Shows how many values the group has beside its first name, not one of the values.
    if (!r.group_9.names.empty()) w.W("(A,I8)", T(r.group_9.names[0]) + ": ", r.group_9.count);
    w.Line(" ");
  } else if (ftext::Equal(r.instrument, "R7B")) {
    w.Line("#---- Data Acquisition Flags ----#");
    named(r.group_6, "(A,I6)", same);
    w.Line(" ");
    w.Line("#---- Data Acquisition Parameters ----#");
    named(Real_Group(r, 7), "(A,G15.4)", same);
    w.Line(" ");
    w.Line("#---- Counts Information ----#");
    const auto& g9 = r.group_9;
    // The factors go by position in the group: a second value of 120000 prints as 2 and a third of
    // 45000 as 45. The product is formed in double and narrowed only for printing.
    const double scale[3] = {1.0, 1.0 / 60000.0, 0.001};
    for (std::size_t k = 0; k < 3 && k < g9.names.size() && k < g9.values.size(); ++k)
      w.W("(A,G15.4)", T(g9.names[k]) + ": ", static_cast<float>(g9.values[k] * scale[k]));
    w.Line(" ");
  }
}

}  // namespace gemlat
