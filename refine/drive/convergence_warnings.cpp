#include "refine/drive/convergence_warnings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/math/math_types.h"
#include "lib/symmetry/site_symmetry.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/rules/cycle_model.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

// Slots of an atom line: 4 the isotropic displacement factor, 5 the occupancy.
constexpr int kBiso = 4, kOcc = 5;

// A refined occupancy may exceed the full site by the rounding of its multiplier.
constexpr float kOccupancySlack = 1.0e-4f;

std::string Label(const Atom_Record& a) { return std::string(ftext::Trim(a.Label)); }

// A part of a step as a fraction: 1/16 for 0.0625.
std::string Fraction_Text(float factor) {
  if (factor > 0.0f && factor < 1.0f) {
    const float inverse = 1.0f / factor;
    if (std::abs(inverse - std::round(inverse)) < 1.0e-3f) return "1/" + std::to_string(static_cast<int>(std::round(inverse)));
  }
  return fortio::Format("(F9.6)", factor);
}

// The parameters a run holds at its end, since which cycle and why: a warning, no convergence.
void Held_Lines(const Cycle_Summary& s, std::vector<std::string>& lines) {
  const bool one = s.Held_List.size() == 1;
  // The others settled with the parameters held, or the cycles ran out first (a hold made at the
  // last cycle, say), which the largest shift of the last solution tells.
  const std::string others =
      !s.Held_Unsettled.empty() ? "; the cycles ran out before the others settled (" + s.Held_Unsettled + ")"
      : one                     ? std::string("; the others settled with it held")
                                : std::string("; the others settled with them held");
  lines.push_back(fortio::Format(
      "(A,I3,A,I3,A,A,A,G12.5,A)", " => WARNING: no convergence:", static_cast<int>(s.Held_List.size()), " of the", s.Refined,
      one ? " refined parameters is held, at its value before a step that raised Chi2 at every length tried"
          : " refined parameters are held, each at its value before a step that raised Chi2 at every length tried",
      others, " (Chi2 over all points", s.Chi2_All_Points, "). Held:"));
  for (const Cycle_Summary::Held_Parameter& h : s.Held_List) {
    const std::string head = fortio::Format("(A,A,A,I4,A,I4,A,F9.2,A,A)", " =>    ", h.Name, ": held from cycle", h.Since,
                                            " (the step of cycle", h.Failed_Cycle, " moved it by", h.Shift,
                                            " times its deviation; ", Fraction_Text(h.Factor));
    // A step that carried the profile where it overflows made the sum no number to compare.
    if (!std::isfinite(h.Rise) || h.Rise > static_cast<double>(std::numeric_limits<float>::max()))
      lines.push_back(head + " of that step made the weighted sum of squares not finite: the profile overflowed)");
    else
      lines.push_back(head + fortio::Format("(A,G12.5,A)", " of that step raised the weighted sum of squares by", h.Rise, ")"));
  }
  // [bound: width-floor] (the widths clamped among the causes)
  lines.push_back(
      " => Check the parameters held (a minimum where a derivative vanishes, a value at the edge of its range, a width "
      "clamped): fix them, or start them nearer their values, and refine them later");
}

// The end of a run that went back to the values before a step that raised Chi2 at every length
// tried: the best it had, or where it went back to when an earlier cycle fitted better (a step
// kept over a kink of the sum came between).
std::string Back_To_Best_Line(const Cycle_Summary& s) {
  const std::string where = s.At_Lowest ? ", the best it had (Chi2 over all points" : ", where it went back to (Chi2 over all points";
  if (s.Best_Step > Still_Step)
    return fortio::Format("(A,I4,A,G12.5,A,A,A,F9.2,A,A,A)",
                          " => WARNING: no shorter step lowered Chi2: the run ends at the values of cycle", s.Best_Cycle,
                          where, s.Chi2_All_Points, "); the least-squares step from them moves ", s.Best_Parameter,
                          " by", s.Best_Step, " times its deviation and raises Chi2 at every length tried: check ", s.Best_Parameter,
                          " (a minimum where a derivative vanishes, a value at the edge of its range)");
  return fortio::Format("(A,I4,A,G12.5,A,F5.2,A)", " => The run ends at the values of cycle", s.Best_Cycle, where,
                        s.Chi2_All_Points,
                        "): no shorter step lowered Chi2 beyond its rounding, and the least-squares step from them moves no value by more than",
                        s.Best_Step, " times its deviation: the refinement stands at its minimum");
}

std::string Swing_Line(const Cycle_Summary& s) {
  float largest = 0.0f;
  std::string names;
  for (std::size_t i = 0; i < s.Swinging.size(); ++i) {
    names += (i == 0 ? "" : i + 1 == s.Swinging.size() ? " and " : ", ") + s.Swinging[i].Name;
    largest = std::max(largest, s.Swinging[i].Amplitude);
  }
  // Free intensities are formed anew only in a profile matching. [bound: width-floor]
  std::string where = s.Profile_Matching
                          ? " (no width is clamped: a kink of the sum, such as free intensities formed anew, turns every step back)"
                          : " (no width is clamped: a kink of the sum turns every step back)";
  // [bound: width-floor]
  if (s.Clamped_Widths > 0)
    where = fortio::Format("(A,I6,A)", ", where", s.Clamped_Widths,
                           " reflections have a clamped Gaussian width (the square of their FWHM is negative: HG fixed to "
                           "1.0e-10) and the sum has a kink at each; check U, V, W");
  return fortio::Format("(A,A,A,I3,A,F6.2,A,A,I4,A,G12.5,A,A)", " => WARNING: ", names,
                        s.Swinging.size() == 1 ? " swings around a point over the last" : " swing around a point over the last",
                        s.Swing_Cycles, " cycles, by up to", largest, " times the deviation from cycle to cycle: the run ends at its best state, ",
                        s.At_Swing_Centre ? "the centre of the swing, half way along the step of cycle" : "the values of cycle",
                        s.Best_State_Cycle, " (Chi2 over all points", s.Chi2_All_Points, ")", where);
}

// A value that the run ends holding at a bound of its range, whose least-squares step would
// carry it across: the other values are the fit with it there.
std::string Held_At_Bound_Line(const std::pair<std::string, float>& held) {
  return fortio::Format("(A,A,A,G12.5,A)", " => ", held.first, " ends at its bound", held.second,
                        ", held there: its least-squares step would take it across, and the other values are the fit with it at the bound");
}

// The Gaussian widths of a phase in a pattern that the run ends holding at their edge.
std::string Widths_At_Edge_Line(const Cycle_Summary::Widths_Held& w) {
  // [bound: width-floor]
  const bool one = w.Reflections == 1;
  return fortio::Format("(A,I2,A,I3,A,I6,A,A,A,A)", " => The edge of the Gaussian widths of phase", w.Phase, " in pattern", w.Pattern,
                        " binds at the end:", w.Reflections, one ? " reflection is" : " reflections are",
                        w.Uni == 1 ? " held there (the variance sigma^2 of the peak at 0, where it is fixed to 1.0e-10)"
                                   : " held there (the square of the Gaussian FWHM at 0, where HG is fixed to 1.0e-10)",
                        one ? ": its least-squares step would lift it out, and the other values are the fit with it there"
                            : ": their least-squares step would lift them out, and the other values are the fit with them there",
                        "");
}

// A run is a profile matching when every phase it calculates is one (|Jbt| 2 or 3): a
// Rietveld refinement with a phase of free intensities beside its structures is a refinement.
bool Profile_Matching_Run() {
  const Pcr_Model& m = Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, lim::NPHT);
  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    if (!ph.Phase_Inactive && std::abs(ph.Jbt) != 2 && std::abs(ph.Jbt) != 3) return false;
  }
  return true;
}

}  // namespace

Run_End_Verdict Closing_Verdict(const Cycle_Summary& s) {
  if (!s.Held_List.empty()) return Run_End_Verdict::Held;
  if (!s.Swinging.empty()) return Run_End_Verdict::Swing;
  if (s.Converged) return Run_End_Verdict::Converged;
  if (s.Back_To_Best) return Run_End_Verdict::Back_To_Best;
  if (!s.Level_Unsettled.empty()) return Run_End_Verdict::Level_Unsettled;
  if (!s.Unsettled.empty()) return Run_End_Verdict::Unsettled;
  if (s.Chi2_Rising) return Run_End_Verdict::Chi2_Rising;
  return Run_End_Verdict::Ended;
}

std::vector<std::string> Closing_Lines(const Cycle_Summary& s) {
  std::vector<std::string> lines;
  // The values held at bounds of their range tell how the end was reached, beside any verdict.
  for (const auto& held : s.Held_At_Bounds) lines.push_back(Held_At_Bound_Line(held));
  for (const auto& w : s.Widths_At_Edges) lines.push_back(Widths_At_Edge_Line(w));
  const Run_End_Verdict v = Closing_Verdict(s);
  switch (v) {
    case Run_End_Verdict::Held:
      Held_Lines(s, lines);
      break;
    case Run_End_Verdict::Swing:
      lines.push_back(Swing_Line(s));
      break;
    case Run_End_Verdict::Converged:
      // The report of the cycle said "Convergence reached"; where the run went back to the
      // values before a step that the rounding of the sum stopped, it says so.
      if (s.Back_To_Best && s.Best_Step <= Still_Step) lines.push_back(Back_To_Best_Line(s));
      break;
    case Run_End_Verdict::Back_To_Best:
      lines.push_back(Back_To_Best_Line(s));
      break;
    case Run_End_Verdict::Level_Unsettled:
      lines.push_back(s.Level_Unsettled);
      break;
    case Run_End_Verdict::Unsettled:
    case Run_End_Verdict::Chi2_Rising:
    case Run_End_Verdict::Ended:
      if (s.Ended_At_Lowest)
        lines.push_back(fortio::Format("(A,I4,A,G12.5,A)", " => The run ends at the values of cycle", s.Lowest_Cycle,
                                       ", the best it had (Chi2 over all points", s.Chi2_All_Points,
                                       "): the cycles after it did not better them"));
      if (v == Run_End_Verdict::Unsettled)
        lines.push_back(fortio::Format("(A,A,A,I4,A,A)", " => WARNING: the ", s.Profile_Matching && Profile_Matching_Run() ? "profile matching" : "refinement",
                                       " stopped after cycle", s.Cycles_Done, " without reaching a minimum: ", s.Unsettled));
      else if (v == Run_End_Verdict::Chi2_Rising)
        lines.push_back(fortio::Format("(A,G12.5,A)",
                                       " => WARNING: Chi2 rose over the last cycles (last cycle Chi2:", s.Chi2_Last_Cycle,
                                       "): the refinement did not reach a minimum"));
      break;
  }
  return lines;
}

std::vector<std::string> Convergence_Warning_Lines(const Cycle_Summary& s) {
  std::vector<std::string> lines = Closing_Lines(s);
  // [bound: width-floor]
  // Where the closing verdict does not say so already.
  if (!s.Narrow_Widths.empty() && Closing_Verdict(s) != Run_End_Verdict::Unsettled)
    lines.push_back(" => WARNING: " + s.Narrow_Widths + " in the last cycle: check U, V, W");
  if (s.Clamped_Widths > 0)
    lines.push_back(fortio::Format("(A,I6,A)", " => WARNING:", s.Clamped_Widths,
                                   " reflections with a negative square of the Gaussian FWHM in the last cycle (HG fixed to "
                                   "1.0e-10): check U, V, W"));
  Pcr_Model& m = Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, lim::NPHT);
  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    if (ph.Phase_Inactive) continue;
    const int first = m.Atom_Offset(p) + 1;
    const int G = ph.Space_Group.Multiplicity;
    for (int g = first; g < first + ph.Nat && g <= lim::NATS; ++g) {
      const Atom_Record& a = m.Atoms[static_cast<std::size_t>(g - 1)];
      auto& ap = m.Atom_Parameters;
      if (ap.N(g, kBiso) != 0 && ap.V(g, kBiso) < 0.0f)
        lines.push_back(fortio::Format("(A,A,A,I2,A,F9.4)", " => WARNING: refined isotropic B of atom ", Label(a),
                                       " (phase", p, ") is negative:", ap.V(g, kBiso)));
      if (ap.N(g, kOcc) == 0) continue;
      const float occ = ap.V(g, kOcc);
      float full = 0.0f;
      if (G > 0) {
        const gemlat::Vec3f x{ap.V(g, atom_slot::X), ap.V(g, atom_slot::Y), ap.V(g, atom_slot::Z)};
        full = static_cast<float>(gemlat::Get_Site_Multiplicity(x, ph.Space_Group)) / static_cast<float>(G);
      }
      if (occ < 0.0f || (full > 0.0f && occ > full * (1.0f + kOccupancySlack)))
        lines.push_back(fortio::Format("(A,A,A,I2,A,F9.5,A,F9.5,A)", " => WARNING: refined occupancy of atom ", Label(a),
                                       " (phase", p, ") is", occ, ", outside 0 to", full, " (the full site)"));
    }
  }
  return lines;
}

void Write_Convergence_Warnings(const Cycle_Summary& s, int summary_unit, int listing_unit) {
  const std::vector<std::string> lines = Convergence_Warning_Lines(s);
  if (lines.empty()) return;
  for (const int u : {listing_unit, summary_unit})
    if (u > 0) units::Write_Record(u, "");
  for (const std::string& l : lines) {
    Write_Screen_Line(l);
    for (const int u : {listing_unit, summary_unit})
      if (u > 0) units::Write_Record(u, l);
    Write_Error_Line(l);
  }
}

}  // namespace rivano
