/*
 * Lists the Laue settings of one pattern in the order files, range, incident spectrum, absorption
 * and detector efficiency, choosing the text of the last three by their model numbers. Most
 * branches only print, but the spectrum models with a tabulated histogram also set the pattern's
 * wavelength limits. For the fixed histogram the wavelengths go into a shared static state and the
 * fluxes into column n of BK, which must be allocated beforehand. A failure in that reading shows
 * a stop message and ends the block early.
 */
#include "refine/model/laue_pattern_report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kHistogramUnit = 12;

void L(const std::string& text) { units::Write_Record(kListing, text); }
Pattern_Header& Pat(int n) { return Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)]; }
Pattern_Instrument& Inst(int n) { return Pcr_Model_State().Head.Inst[static_cast<std::size_t>(n - 1)]; }
Pattern_Global_Parameter_Array& PG() { return Pcr_Model_State().Pattern_Global_Parameters; }

// Two records cover the same run of slots, values above codes. The edits passed should have equal
// widths, as F12.5 and F12.2 do, so that each code stands under its value.
void Slots(int n, int first, int count, const char* value_edit, const char* code_edit) {
  std::string v, c;
  for (int s = first; s < first + count; ++s) {
    v += fortio::Format(value_edit, PG().V(s, n));
    c += fortio::Format(code_edit, PG().C(s, n));
  }
  L(v);
  L(c);
}

// The first two numbers of a free-form line, read list-directed; why says what the line
// lacks or the value it refuses when it cannot be read.
bool Two_Values(const std::string& line, float& a, float& b, std::string& why) {
  // The numbers are read into locals so that a and b keep their values when the line cannot be
  // read.
  float x = 0.0f, y = 0.0f;
  const fortio::Status st = fortio::Read_List(line, x, y);
  if (!st.ok()) {
    why = Read_Failure_Why(st, 2);
    return false;
  }
  a = x;
  b = y;
  return true;
}

// The unit is closed before the message is shown, so a caller only has to return false afterwards.
void Stop_With(const std::string& text) {
  units::Close(kHistogramUnit);
  Write_Screen_Line(text);
  Show_Stop_Warning_Box(text, true);
}

// False when the run stops.
bool Read_Histogram(int n) {
  // All records are read and the unit closed before parsing starts. The point count and the
  // wavelength limits are set only at the very end, so a file that fails does not replace those of
  // an earlier reading.
  Pattern_Instrument& in = Inst(n);
  const std::string name(ftext::Trim(in.Histogram_File));
  units::Open_Options opt;
  opt.status = "old";
  opt.action = "read";
  opt.position = "rewind";
  if (units::Open(kHistogramUnit, name, opt) != 0) {
    Stop_With(" Error opening the incident-spectrum histogram file: " + name);
    return false;
  }
  std::vector<std::string> lines;
  // The whole file is held in memory first, because the number of lines gives the size of the
  // wavelength table.
  if (units::Read_Records_To_End(kHistogramUnit, lines) != 0) {
    // A line the units refuse ends no spectrum: the points after it would be lost.
    Stop_With(" => " + units::Unreadable_Line(kHistogramUnit));
    return false;
  }
  for (std::string& line : lines)
    if (line.size() > 256) line.resize(256);
  units::Close(kHistogramUnit);

  Laue_Histogram_State& h = Laue_Histograms();
  // n is included in the maximum because n - 1 indexes both vectors below, whatever NPATT is. The
  // vectors only grow here, and resize keeps what other patterns have stored.
  const int npatt = std::max(Pcr_Model_State().Head.NPATT, n);
  if (static_cast<int>(h.Histogram_Lambdas.size()) < npatt) {
    h.Histogram_Lambdas.resize(static_cast<std::size_t>(npatt));
    h.Points.resize(static_cast<std::size_t>(npatt), 0);
  }
  // This reference must be taken after the resize, which may move the inner vectors and would
  // leave an earlier reference dangling.
  std::vector<float>& lambda = h.Histogram_Lambdas[static_cast<std::size_t>(n - 1)];
  // One entry per line, comment lines included, is enough for any number of points. Entries past
  // the final count stay 0, so readers must go by Points and not by the vector's size.
  lambda.assign(lines.size(), 0.0f);
  auto& bk = Dims().Arrays.Pattern_Arrays.BK;
  // Room is 0 when BK is unallocated, has fewer than two dimensions or has no column n. The first
  // point then stops the run instead of being written outside the array.
  const std::int64_t room = bk.Allocated() && bk.Rank() >= 2 && n <= bk.Extent(1) ? bk.Extent(0) : 0;
  int count = 0;
  long long line_no = 0;
  Extra_Values_Notes extra(name);
  int passed_over = 0;
  for (const std::string& raw : lines) {
    ++line_no;
    // For a blank line the search gives npos; the minimum turns it into the line's length, so
    // substr returns an empty string rather than throwing.
    const std::string line(ftext::Trim(raw.substr(std::min(raw.find_first_not_of(" \t"), raw.size()))));
    // Blank lines, lines starting with ! and the XY and TIT headers hold no point and are skipped
    // without a note. The match is case-sensitive and applies after leading blanks are removed.
    if (line.empty() || line[0] == '!' || line.rfind("XY", 0) == 0 || line.rfind("TIT", 0) == 0) continue;
    float x = 0, f = 0;
    std::string why;
    if (!Two_Values(line, x, f, why)) {
      // The line is passed over; the run says so, as the point it held is lost.
      if (++passed_over <= Extra_Values_Notes::Lines_Told)
        Note_Value_Taken(name, line_no, "no wavelength and flux can be read (" + why + "): the line is passed over");
      continue;
    }
    extra.Line(line_no, line, 2);
    // Tested before storing: with room for 1000 points a file of exactly 1000 is accepted, and the
    // next readable line stops the run.
    if (count >= room) {
      Stop_With(fortio::Format("(A,I8,A)", " More histogram points than the pattern arrays hold (", static_cast<int>(room),
                               "): ") +
                name);
      return false;
    }
    lambda[static_cast<std::size_t>(count)] = x;
    // The increment stands between the two stores because lambda counts from 0 and BK from 1: the
    // first point goes to lambda[0] and bk(1, n).
    ++count;
    bk(count, n) = f;
  }
  extra.Finish();
  // Single notes end after Lines_Told lines; the remainder is reported as one number.
  if (passed_over > Extra_Values_Notes::Lines_Told)
    Report_Read_Note(std::to_string(passed_over - Extra_Values_Notes::Lines_Told) + " more lines of " + name +
                     " are passed over");
  if (count == 0) {
    Stop_With(" No point in the incident-spectrum histogram file: " + name);
    return false;
  }
  h.Points[static_cast<std::size_t>(n - 1)] = count;
  // The limits are the first and last points in file order. Nothing is sorted here, so the file
  // has to run from short to long wavelengths. Limits of 0.8 and 3.2 give a norm of 0.5 * 4.0 =
  // 2.0.
  in.Lambda_min = lambda[0];
  in.Lambda_max = lambda[static_cast<std::size_t>(count - 1)];
  in.Lambda_norm = 0.5f * (in.Lambda_min + in.Lambda_max);
  return true;
}

}  // namespace

Laue_Histogram_State& Laue_Histograms() {
  static Laue_Histogram_State state;
  return state;
}

// Drops the wavelengths and point counts of every pattern; the fluxes in BK are not touched.
void Reset_Laue_Histograms() { Laue_Histograms() = {}; }

void Write_Laue_Pattern_Report(int n) {
  const Pattern_Header& p = Pat(n);
  if (p.Uni != 10) return;
  Pattern_Instrument& in = Inst(n);
  L("");
  L(fortio::Format("(A,I4)", " => Number of Integrated intensity files to be read: ", in.Laue_Sets));
  for (int k = 1; k <= in.Laue_Sets && k <= static_cast<int>(in.Intensity_Files.size()); ++k)
    L(fortio::Format("(A,I4,A)", "      -> File #", k, ":") +
      std::string(ftext::Trim(in.Intensity_Files[static_cast<std::size_t>(k - 1)])));
  L("");
  L(fortio::Format("(A,2F9.5,A)", " => Calculated intensities to be generated in the sinTheta/Lambda range: ", in.Thmin,
                   in.Thmax, " reciprocal angstroms"));
  L(fortio::Format("(A,F9.5,A)", " => The width for indexing is Delta(sinTheta/Lambda): ", in.Delta_SinT_Lamb,
                   " reciprocal angstroms"));

  // Values 0 to 2 select a model, while a value of 3 or more is itself the number of histogram
  // points.
  const int spect = in.Inc_Spect;
  if (spect == 0) {
    L("");
    L(" => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths");
  } else if (spect == 1) {
    L("");
    L(" => Modelling of incident spectrum with exponential of Chebychev polynomials");
    L("           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)");
    L(fortio::Format("(3F20.5)", in.Lambda_min, in.Lambda_max, in.Lambda_norm));
    L(" -> Chebychev coefficients and refinement codes:  ");
    // Ten rows of six slots, 60 coefficients in all: row 3 starts at Laue_Spectrum + 12.
    for (int r = 1; r <= 10; ++r) Slots(n, global_slot::Laue_Spectrum + 6 * (r - 1), 6, "(F12.5)", "(F12.2)");
  } else if (spect >= 3) {
    L("");
    L("=> Histogram coefficients for interpolating the incident spectrum ");
    L("    Wavelength       Flux             Code ");
    // The count is capped by the size of the wavelength table, so the loop cannot index past its
    // end. Point d takes its flux and code from slot Laue_Spectrum - 1 + d.
    const int points = std::min<int>(spect, static_cast<int>(in.Histogram_Wavelength.size()));
    for (int d = 1; d <= points; ++d)
      L(fortio::Format("(2F15.5,F15.2)", in.Histogram_Wavelength[static_cast<std::size_t>(d - 1)],
                       PG().V(global_slot::Laue_Spectrum - 1 + d, n), PG().C(global_slot::Laue_Spectrum - 1 + d, n)));
    if (points > 0) {
      in.Lambda_min = in.Histogram_Wavelength[0];
      in.Lambda_max = in.Histogram_Wavelength[static_cast<std::size_t>(points - 1)];
      in.Lambda_norm = 0.5f * (in.Lambda_min + in.Lambda_max);
    }
  } else if (spect == 2) {
    // The file must be read before anything is printed, since the lines below show its point count
    // and limits. On failure the absorption and efficiency parts are left out as well.
    if (!Read_Histogram(n)) return;
    L("");
    L(" => Modelling of incident spectrum with FIXED Histogram");
    L("    The histogram is stored in file: " + std::string(ftext::Trim(in.Histogram_File)));
    L(fortio::Format("(A,I5,A,F10.5,A,F10.5,A)", "    It contains ", Laue_Histograms().Points[static_cast<std::size_t>(n - 1)],
                     " points between Lambda_min =", in.Lambda_min, " and lambda_max =", in.Lambda_max, " angstroms"));
  }

  if (in.Abs_Model == 0) {
    L("");
    L(" => No absorption correction (Transmission factor A=1)");
  } else if (in.Abs_Model == 1) {
    L("!");
    L(" => Coefficients for modelling the absorption correction");
    L(" -> A, B, C, D coefficients (exponential) and codes");
    Slots(n, global_slot::Laue_Absorption, 4, "(F12.5)", "(F12.2)");
    L(" -> Absorption Chebychev coefficients for horizontal variable ");
    // The twelve coefficients of each variable are stored in one run and printed as two rows of
    // six, the second starting at offset 6.
    Slots(n, global_slot::Laue_Horizontal, 6, "(F12.5)", "(F12.2)");
    Slots(n, global_slot::Laue_Horizontal + 6, 6, "(F12.5)", "(F12.2)");
    L(" -> Absorption Chebychev coefficients for vertical variable ");
    Slots(n, global_slot::Laue_Vertical, 6, "(F12.5)", "(F12.2)");
    Slots(n, global_slot::Laue_Vertical + 6, 6, "(F12.5)", "(F12.2)");
    L(" ");
  } else if (in.Abs_Model == 2) {
    L("");
    L(" =>  Absorption Coefficients for pseudo-spherical correction ");
    Slots(n, global_slot::Laue_Absorption, 6, "(F12.5)", "(F12.2)");
  }

  if (in.Det_Eff == 0) {
    L("");
    L(" => No Efficiency correction (just use 1/cos(Nu))");
  } else if (in.Det_Eff == 1) {
    L("");
    L(" => Detector Efficiency correction coefficients and codes");
    if (p.Job == 0 || p.Job == 2) L(" -> The First coefficient is the synchrotron polarisation: rho ");
    Slots(n, global_slot::Laue_Efficiency, 6, "(F12.5)", "(F12.2)");
    Slots(n, global_slot::Laue_Efficiency + 6, 6, "(F12.5)", "(F12.2)");
  }
}

}  // namespace rivano
