// Job description of structure files.
#include "lib/io/job_info.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "lib/io/structure_io.h"
#include "lib/math/general_maths.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using io_detail::Starts_With;
using io_detail::Sub;

void Init_Job_Info(Job_Info_Type& job) { job = Job_Info_Type{}; }

namespace {

// Kept in double, so that a Q limit is rounded to float once, after the product.
constexpr double kFour_Pi = 4.0 * std::numbers::pi;

// Bragg's law as d = 1 / (2 s) with s = sin(theta)/lambda. At s = 0 the d-spacing has no upper
// limit, which is given as infinity.
float Half_Over(float x) {
  return x == 0.0f ? std::numeric_limits<float>::infinity() : 0.5f / x;
}

Real_Range Q_Of(const Real_Range& stl) {
  return {static_cast<float>(kFour_Pi * stl[0]), static_cast<float>(kFour_Pi * stl[1])};
}

// The d that gives the time of flight t = dtt1 d + dtt2 d^2.
float D_From_Tof(float t, float dtt1, float dtt2) {
  // The positive root is written with the square root in the denominator, so dtt2 = 0 needs no
  // case of its own: dtt1 = 1000, dtt2 = 0 and t = 2000 give 4000 / 2000 = 2.
  return 2.0f * t / (dtt1 + std::sqrt(dtt1 * dtt1 + 4.0f * dtt2 * t));
}

// Fills the entries of pattern k for a kind measured in 2theta: a1 and a2 are the wavelengths, a3
// their ratio, a4 and a5 the 2theta limits in degrees. Fields left at zero get defaults first,
// because the wavelengths are divisors below.
void Set_Angular(Job_Info_Type& job, std::size_t k, float a1, float a2, float a3, float a4,
                 float a5) {
  if (a1 <= 1.0e-6f) a1 = 1.5405f;
  // Without a second wavelength the pattern counts as monochromatic: lambda2 repeats lambda1 and
  // the ratio is cleared, whatever was read for it.
  if (a2 <= 1.0e-6f) {
    a2 = a1;
    a3 = 0.0f;
  }
  if (a4 >= a5) a5 = 120.0f;
  job.Lambda[k] = {a1, a2};
  job.Lambda_Ratio[k] = a3;
  job.Range_2Theta[k] = {a4, a5};
  // The lower limit is taken with lambda1 and the upper with lambda2, so the two need not come out
  // in rising order. The d range therefore sorts them, the larger value giving the smaller d.
  job.Range_Stl[k] = {Sind_sp(0.5f * a4) / a1, Sind_sp(0.5f * a5) / a2};
  job.Range_Q[k] = Q_Of(job.Range_Stl[k]);
  job.Range_D[k] = {Half_Over(std::max(job.Range_Stl[k][0], job.Range_Stl[k][1])),
                    Half_Over(std::min(job.Range_Stl[k][0], job.Range_Stl[k][1]))};
}

}  // namespace

// Works in two passes: the first notes which lines hold patterns, phases and commands, so that the
// arrays can be sized; the second reads those lines into them.
void Get_Job_Info(std::span<const std::string> lines, int first, int last, Job_Info_Type& job) {
  Init_Job_Info(job);
  Init_FindFMT(first);
  ftext::Assign(job.Title, " General Job: Gemlat");
  job.Num_Patterns = 1;

  std::vector<int> phase_lines, command_lines, pattern_lines;
  // Line numbers are 1-based; the range is cut to the lines that exist.
  const int top = std::min(last, static_cast<int>(lines.size()));
  for (int i = std::max(first, 1); i <= top; ++i) {
    const std::string up = ftext::Upper(io_detail::Adjusted(lines[static_cast<std::size_t>(i - 1)], 120));
    if (Starts_With(up, "TITLE")) {
      // The title comes from the upper-case copy used to match keywords, while phase names and
      // command lines are later taken as typed. A later TITLE line replaces an earlier one.
      ftext::Assign(job.Title, Sub(up, 7, 120));
    } else if (Starts_With(up, "NPATT")) {
      int n = 1;
      if (!fortio::Read_List(Sub(up, 7, 120), n).ok()) n = 1;
      job.Num_Patterns = n;
    } else if (Starts_With(up, "PHASE_")) {
      phase_lines.push_back(i);
    } else if (Starts_With(up, "CMDL")) {
      command_lines.push_back(i);
    } else if (Starts_With(up, "PATT_")) {
      pattern_lines.push_back(i);
    }
  }
  // The count of PATT_ lines is what counts, whatever an NPATT line said.
  job.Num_Phases = std::max<int>(1, static_cast<int>(phase_lines.size()));
  job.Num_Patterns = std::max<int>(1, static_cast<int>(pattern_lines.size()));
  job.Num_Commands = static_cast<int>(command_lines.size());

  // Every per-pattern array gets the same length, so one index k serves them all; ranges that do
  // not apply to a kind stay at zero.
  const auto np = static_cast<std::size_t>(job.Num_Patterns);
  job.Pattern_Kind.assign(np, std::string(16, ' '));
  for (auto* r : {&job.Range_Stl, &job.Range_Q, &job.Range_D, &job.Range_2Theta, &job.Range_Energy,
                  &job.Range_Tof, &job.Lambda})
    r->assign(np, Real_Range{0.0f, 0.0f});
  job.Lambda_Ratio.assign(np, 0.0f);
  job.Dtt1.assign(np, 0.0f);
  job.Dtt2.assign(np, 0.0f);
  job.Phase_Name.assign(static_cast<std::size_t>(job.Num_Phases), std::string(128, ' '));
  job.Command_Line.assign(command_lines.size(), std::string(128, ' '));

  // Without a PATT_ line, pattern 0 is an X-ray one from 0 to 120 degrees: sin(60)/1.5405 = 0.562
  // is the upper sin(theta)/lambda, so d runs from 0.889 to infinity.
  if (pattern_lines.empty()) {
    ftext::Assign(job.Pattern_Kind[0], "XRAY_2THE");
    job.Lambda[0] = {1.5405f, 1.5405f};
    job.Range_2Theta[0] = {0.0f, 120.0f};
    job.Range_Stl[0] = {0.0f, Sind_sp(60.0f) / 1.5405f};
    job.Range_Q[0] = Q_Of(job.Range_Stl[0]);
    job.Range_D[0] = {Half_Over(job.Range_Stl[0][1]), Half_Over(0.0f)};
  }
  for (std::size_t k = 0; k < pattern_lines.size(); ++k) {
    const std::string up =
        ftext::Upper(io_detail::Adjusted(lines[static_cast<std::size_t>(pattern_lines[k] - 1)], 120));
    std::string text = ftext::Fixed(Sub(up, 8, 120), 113);
    std::string format(512, ' ');
    FindFMT(0, text, "9fffff", format);
    // Leaving here or after a failed read keeps this and later patterns at their initial values,
    // and the phase names and command lines blank, as they are filled after this loop.
    if (FindFMT_Error_Code != 0) return;
    std::string kind(9, ' ');
    float a[5] = {0, 0, 0, 0, 0};
    if (!fortio::Read(text, ftext::Trim(format), kind, a[0], a[1], a[2], a[3], a[4]).ok()) return;
    ftext::Assign(job.Pattern_Kind[k], kind);
    // Padded to nine characters, which is why the time-of-flight key below ends in a blank. A kind
    // that matches no branch keeps its name, with zero ranges.
    const std::string key = ftext::Fixed(kind, 9);
    if (key == "XRAY_2THE" || key == "NEUT_2THE" || key == "XRAY_SXTA" || key == "NEUT_SXTA") {
      Set_Angular(job, k, a[0], a[1], a[2], a[3], a[4]);
    } else if (key == "NEUT_TOF ") {
      if (a[0] <= 1.0e-6f) a[0] = 1000.0f;
      // An upper limit not above the lower one is replaced: 5000 and 0 become 5000 and 10000.
      if (a[2] >= a[3]) a[3] = 2.0f * std::fabs(a[2]);
      job.Dtt1[k] = a[0];
      job.Dtt2[k] = a[1];
      job.Range_Tof[k] = {a[2], a[3]};
      const float d1 = D_From_Tof(a[2], a[0], a[1]), d2 = D_From_Tof(a[3], a[0], a[1]);
      job.Range_D[k] = {d1, d2};
      // d and sin(theta)/lambda run in opposite directions, so the limits swap: d from 1 to 2
      // gives 0.25 to 0.5.
      job.Range_Stl[k] = {Half_Over(d2), Half_Over(d1)};
      job.Range_Q[k] = Q_Of(job.Range_Stl[k]);
    } else if (key == "XRAY_ENER") {
      if (a[0] <= 1.0e-6f) a[0] = 12.4f;
      job.Dtt1[k] = a[0];
      job.Dtt2[k] = 0.0f;
      job.Range_Energy[k] = {a[2], a[3]};
      const float e1 = a[2] <= 1.0e-5f ? 0.01f : a[2];
      const float e2 = a[3] <= 1.0e-5f ? 2.0f : a[3];
      job.Range_D[k] = {a[0] / e2, a[0] / e1};
      job.Range_Stl[k] = {0.5f / (a[0] / e1), 0.5f / (a[0] / e2)};
      job.Range_Q[k] = Q_Of(job.Range_Stl[k]);
    }
  }

  if (phase_lines.empty()) {
    // A file without PHASE_ lines still has one phase, which takes the job title, or its default,
    // as name.
    ftext::Assign(job.Phase_Name[0], job.Title);
  } else {
    for (std::size_t j = 0; j < phase_lines.size(); ++j)
      ftext::Assign(job.Phase_Name[j],
                    Sub(io_detail::Adjusted(lines[static_cast<std::size_t>(phase_lines[j] - 1)]), 8, 120));
  }
  for (std::size_t j = 0; j < command_lines.size(); ++j)
    ftext::Assign(job.Command_Line[j],
                  Sub(io_detail::Adjusted(lines[static_cast<std::size_t>(command_lines[j] - 1)]), 8, 120));
}

}  // namespace gemlat
