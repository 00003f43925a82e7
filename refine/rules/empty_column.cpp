#include "refine/rules/empty_column.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pattern_parameters.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

std::string Name_Of(const Cycle_Model& m, int k) {
  return k >= 1 && static_cast<std::size_t>(k) <= m.NAMPAR.size() ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(k - 1)])
                                                                   : std::string();
}

// A number as the listing gives it, without its blanks.
std::string Number(float v) { return ftext::Trimmed_Both(fortio::Format("(G12.5)", v)); }

// The values as "NAME now (from start)", joined.
std::string Listed(const Cycle_Model& m, const std::vector<Ran_Away_Value>& values) {
  std::string t;
  for (std::size_t i = 0; i < values.size(); ++i)
    t += (i == 0 ? "" : ", ") + Name_Of(m, values[i].k) + " " + Number(values[i].Now) + " (from " + Number(values[i].Start) + ")";
  return t;
}

// The peaks of the last pass of a powder pattern: those whose data it computed, those of them
// with an intensity above 0, and those whose Gaussian width it clamped.
struct Peak_Count {
  int Computed = 0, With_Intensity = 0;
};
Peak_Count Count_Peaks(const Cycle_Pattern& p) {
  Peak_Count c;
  auto add = [&c](bool computed, float intensity) {
    if (!computed) return;
    ++c.Computed;
    c.With_Intensity += intensity > 0.0f;
  };
  if (p.Uni == 1)
    for (const Tof_Peak& pk : p.Tof_Peaks) add(pk.Computed, pk.FF * pk.Intensity_Factor);
  else if (p.Uni == 2)
    for (const Energy_Peak& pk : p.Energy_Peaks) add(pk.Computed, pk.FF * pk.Intensity_Factor);
  else if (p.Uni == 0 && p.Mode.Road != Cw_Mode_Road::General)
    for (const Peak_Output& pk : p.Mode.Peaks) add(pk.Computed, pk.FF * pk.CORR);
  else if (p.Uni == 0)
    for (const Cw_Peak& pk : p.Peaks) add(pk.Computed, pk.FF * pk.Intensity_Factor);
  return c;
}

// The slots of the Gaussian width of a phase in a pattern: U, V, W, the Gaussian size, those of
// a second wavelength and of the right half of a split peak.
constexpr std::array<int, 10> kGaussian_Slots{phase_slot::U,  phase_slot::V,  phase_slot::W,  phase_slot::Gau_Size,
                                              phase_slot::Lambda2_Widths, phase_slot::Lambda2_Widths + 1,
                                              phase_slot::Lambda2_Widths + 2, phase_slot::Right_Widths,
                                              phase_slot::Right_Widths + 1, phase_slot::Right_Widths + 2};

// The codes of the Gaussian widths of the phases in pattern q, in slot order.
std::vector<int> Gaussian_Width_Codes(Pcr_Model& md, int q) {
  std::vector<int> codes;
  for (int ph = 1; ph <= std::clamp(md.Head.Nph, 0, NPHT); ++ph)
    for (const int slot : kGaussian_Slots) {
      const int k = std::abs(md.Phase_Pattern_Parameters.N(ph, slot, q));
      if (k >= 1 && std::find(codes.begin(), codes.end(), k) == codes.end()) codes.push_back(k);
    }
  return codes;
}

// Whether phase ph refines a value other than its scale in pattern q: a profile value of
// the pattern, an atom's, or a propagation vector's.
bool Refines_More_Than_Its_Scale(Pcr_Model& md, int ph, int q) {
  if (q > md.Phase_Pattern_Parameters.patterns) return false;
  for (int s = 1; s <= lim::MPAR; ++s)
    if (s != phase_slot::Scale && md.Phase_Pattern_Parameters.N(ph, s, q) != 0) return true;
  const Phase_Record& r = md.Phases[static_cast<std::size_t>(ph - 1)];
  const int first = md.Atom_Offset(ph) + 1;
  for (int g = std::max(first, 1); g < first + r.Nat && g <= lim::NATS; ++g)
    for (int s = 1; s <= lim::NAT_P; ++s)
      if (md.Atom_Parameters.N(g, s) != 0) return true;
  for (const auto& v : r.Propagation_Vector_Numbers)
    for (int k : v)
      if (k != 0) return true;
  return false;
}

// Whether the scale of code k (0: not refined) is 0 as the control file gave it: not refined,
// or refined from 0 (the values the cycles started from).
bool Scale_Read_As_Zero(const Cycle_Outcome& out, int code) {
  if (code < 1) return true;
  const auto i = static_cast<std::size_t>(code - 1);
  return i < out.Start_Values.size() && std::abs(out.Start_Values[i]) <= 1.0e-9f;
}

// The scales of the phases at their floor, as "the scale of phase p in pattern q (NAME)";
// `others`: only those of phases that refine more than their scale there. With `read`, only
// those the file gave as 0 (read_as_zero true) or only those a step took there (false).
std::string Scales_At_Floor(const Cycle_Model& m, Pcr_Model& md, bool others = false,
                            const Cycle_Outcome* read = nullptr, bool read_as_zero = false) {
  std::string floors;
  for (int ph = 1; ph <= std::clamp(md.Head.Nph, 0, NPHT); ++ph) {
    const Phase_Record& r = md.Phases[static_cast<std::size_t>(ph - 1)];
    if (r.Phase_Inactive) continue;
    for (int q = 1; q <= std::clamp(md.Head.NPATT, 1, NPATT); ++q) {
      if (r.Phase_Contribution[static_cast<std::size_t>(q - 1)] == 0) continue;
      const float scale = md.Phase_Pattern_Parameters.V(ph, phase_slot::Scale, q);
      if (!(std::abs(scale) <= 1.0e-9f)) continue;
      if (others && !Refines_More_Than_Its_Scale(md, ph, q)) continue;
      const int code = std::abs(md.Phase_Pattern_Parameters.N(ph, phase_slot::Scale, q));
      if (read && Scale_Read_As_Zero(*read, code) != read_as_zero) continue;
      const std::string name = code >= 1 ? Name_Of(m, code) : std::string();
      floors += fortio::Format("(A,I2,A,I2,A)", floors.empty() ? "the scale of phase" : " and that of phase", ph,
                               " in pattern", q, name.empty() ? "" : (" (" + name + ")").c_str());
    }
  }
  return floors;
}

// The profile-matching phases of pattern q, as "phase 1" or "phases 1 and 2"; empty for none.
std::string Matching_Phases(const Pcr_Model& md, int q) {
  std::vector<int> phases;
  for (int ph = 1; ph <= std::clamp(md.Head.Nph, 0, NPHT); ++ph) {
    const Phase_Record& r = md.Phases[static_cast<std::size_t>(ph - 1)];
    if (!r.Phase_Inactive && std::abs(r.Jbt) == 2 && r.Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0)
      phases.push_back(ph);
  }
  std::string t;
  for (std::size_t i = 0; i < phases.size(); ++i)
    t += (i == 0 ? "" : i + 1 == phases.size() ? " and " : ", ") + std::to_string(phases[i]);
  return phases.empty() ? t : (phases.size() == 1 ? "phase " : "phases ") + t;
}

// Where the microabsorption terms of pattern q take the factor SR = 1 - P0 - Cp u(1-u) to 0 or
// below at some angle, the cause of intensities that vanished: the terms and what to give.
std::string Microabsorption_Cause(Pcr_Model& md, int q) {
  const Pattern_Instrument& in = md.Head.Inst[static_cast<std::size_t>(q - 1)];
  if (in.MORE != 1 && in.MORE != 3) return std::string();
  auto& pg = md.Pattern_Global_Parameters;
  const int m0 = global_slot::Microabsorption;
  const float p0 = pg.V(m0, q), cp = pg.V(m0 + 1, q), tau = pg.V(m0 + 2, q);
  if (Lowest_Microabsorption_Factor(p0, cp, tau) > 0.0f) return std::string();
  return fortio::Format("(A,I3,A)", ": the microabsorption factor SR = 1 - P0 - Cp u(1-u) of pattern", q,
                        " falls to 0 or below (P0 ") +
         Number(p0) + ", Cp " + Number(cp) + ", Tau " + Number(tau) +
         "), so the intensity of every reflection vanished and nothing of the peaks acts on any point; give P0 and Cp"
         " such that P0 + Cp/4 stays below 1 (u(1-u) is at most 1/4)";
}

// Values carried far from their start (beyond ten times), named after a cause.
constexpr float kFar = 10.0f;
// With no other cause found: values carried so far that the model they describe is no longer
// the one started from.
constexpr float kVery_Far = 1000.0f;

}  // namespace

std::vector<Ran_Away_Value> Ran_Away_Values(const Cycle_Model& m, const Cycle_Outcome& out, float beyond, std::size_t most,
                                            bool (*which)(int k)) {
  std::vector<Ran_Away_Value> far;
  if (!m.Refined_Values || out.Start_Values.empty()) return far;
  const std::vector<float> now = m.Refined_Values();
  for (std::size_t i = 0; i < now.size() && i < out.Start_Values.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    if (which && !which(k)) continue;
    const float v = now[i], v0 = out.Start_Values[i];
    const float s0 = i < out.Start_Deviations.size() ? std::abs(out.Start_Deviations[i]) : 0.0f;
    float factor = std::numeric_limits<float>::infinity();
    if (std::isfinite(v)) {
      const float size = std::max({std::abs(v0), s0, 1.0e-30f});
      factor = std::abs(v - v0) / size;
      if (std::abs(v) < std::abs(v0)) factor = std::max(factor, std::abs(v0) / std::max({std::abs(v), s0, 1.0e-30f}));
    }
    if (factor > beyond) far.push_back({k, v, v0, factor});
  }
  std::stable_sort(far.begin(), far.end(), [](const Ran_Away_Value& a, const Ran_Away_Value& b) { return a.Factor > b.Factor; });
  if (far.size() > most) far.resize(most);
  return far;
}

std::string Unnamed_Parameter(int k) {
  if (k < 1) return std::string();
  // The columns of the profile lines of a constant-wavelength phase, by slot.
  static const std::array<std::pair<int, const char*>, 21> columns{{
      {phase_slot::Scale, "Scale"},          {phase_slot::Shape1, "Shape1"},       {phase_slot::Bov, "Bov"},
      {phase_slot::Strain, "Str1"},          {phase_slot::Strain + 1, "Str2"},     {phase_slot::Strain + 2, "Str3"},
      {phase_slot::U, "U"},                  {phase_slot::V, "V"},                 {phase_slot::W, "W"},
      {phase_slot::X_Tan, "X"},              {phase_slot::Y_Cos, "Y"},             {phase_slot::Gau_Size, "GauSiz"},
      {phase_slot::Lor_Size, "LorSiz"},      {phase_slot::Pref1, "Pref1"},         {phase_slot::Pref2, "Pref2"},
      {phase_slot::Asy1, "Asy1"},            {phase_slot::Asy2, "Asy2"},           {phase_slot::Asy3, "Asy3"},
      {phase_slot::Asy4, "Asy4"},            {phase_slot::Axial, "S_L"},           {phase_slot::Axial + 1, "D_L"},
  }};
  Pcr_Model& md = Pcr_Model_State();
  for (int ph = 1; ph <= std::clamp(md.Head.Nph, 0, NPHT); ++ph)
    for (int q = 1; q <= std::clamp(md.Head.NPATT, 1, NPATT); ++q)
      for (int s = 1; s <= MPAR; ++s) {
        if (std::abs(md.Phase_Pattern_Parameters.N(ph, s, q)) != k) continue;
        std::string column = "the value of slot " + std::to_string(s);
        for (const auto& [slot, head] : columns)
          if (slot == s) column = head;
        return column + " of phase " + std::to_string(ph) + " in pattern " + std::to_string(q) + " (Npr " +
               std::to_string(md.Phases[static_cast<std::size_t>(ph - 1)].Pp[static_cast<std::size_t>(q - 1)].Npr) + ")";
      }
  return std::string();
}

std::string Scales_At_Their_Floor(const Cycle_Model& m) { return Scales_At_Floor(m, Pcr_Model_State(), true); }

std::string Empty_Column_Cause(const Cycle_Model& m, const Cycle_Outcome& out, int k) {
  Pcr_Model& md = Pcr_Model_State();
  const std::string zeros = Scales_At_Floor(m, md, false, &out, true);
  if (!zeros.empty())
    return ": " + zeros +
           " is 0 as the control file gives it, so the phase gives no intensity and nothing of its peaks acts on any"
           " point; start the scale from a value above 0";
  const std::string floors = Scales_At_Floor(m, md, false, &out, false);
  if (!floors.empty())
    return ": " + floors +
           " is at its floor of 1.0E-10 (a step made it negative and it was fixed there), so the phase gives no intensity"
           " and nothing of its peaks acts on any point; start the scale nearer its value, or refine the scale and the"
           " background alone for the first cycles";
  if (m.Patterns)
    for (const Cycle_Pattern& p : *m.Patterns) {
      if (!p.Refined || p.Integrated || p.Clamped_Widths == 0 || p.Clamped_Widths < Count_Peaks(p).Computed) continue;
      const std::vector<int> widths = Gaussian_Width_Codes(md, p.Number);
      if (std::find(widths.begin(), widths.end(), k) == widths.end()) continue;
      std::vector<Ran_Away_Value> values;
      if (m.Refined_Values && !out.Start_Values.empty()) {
        const std::vector<float> now = m.Refined_Values();
        for (const int w : widths)
          if (static_cast<std::size_t>(w) <= now.size() && static_cast<std::size_t>(w) <= out.Start_Values.size())
            values.push_back({w, now[static_cast<std::size_t>(w - 1)], out.Start_Values[static_cast<std::size_t>(w - 1)], 0.0f});
      }
      // [bound: width-floor]
      return fortio::Format("(A,I3,A,I6,A)", ": the Gaussian FWHM of every reflection of pattern", p.Number, " (",
                            p.Clamped_Widths,
                            ") is clamped at 1.0e-10 (the square of each came out negative), so its Gaussian width"
                            " parameters act on no point") +
             (values.empty() ? std::string() : " (" + Listed(m, values) + ")") +
             "; start U, V, W from values that give every reflection a positive width, or fix them there for the first"
             " cycles";
    }
  const std::vector<Ran_Away_Value> far = Ran_Away_Values(m, out, kFar, 3);
  const std::string carried = far.empty() ? std::string() : " (the values carried far from their start: " + Listed(m, far) + ")";
  if (m.Patterns)
    for (const Cycle_Pattern& p : *m.Patterns) {
      if (!p.Refined || p.Integrated || p.yc.empty() || p.yc.size() != p.y.size()) continue;
      // Does any point get an intensity from the phases, against the counts it is fitted to?
      float top = 0.0f, counts = 0.0f;
      for (std::size_t i = 0; i < p.yc.size(); ++i) {
        top = std::max(top, std::abs(p.yc[i]));
        counts = std::max(counts, std::abs(p.y[i]));
      }
      if (top > 1.0e-6f * std::max(counts, 1.0f)) continue;
      const Peak_Count c = Count_Peaks(p);
      const std::string matching = Matching_Phases(md, p.Number);
      if (c.Computed > 0 && c.With_Intensity == 0 && !matching.empty())
        return fortio::Format("(A,A,A,I3,A)", ": every free intensity of ", matching, " in pattern", p.Number,
                              " is 0 (the non-negative least-squares intensities of a profile whose peaks meet none of the"
                              " observed ones), so nothing of the peaks acts on any point") +
               carried + "; start the cell and the zero nearer their values, so that the calculated peaks overlap the observed ones";
      if (c.Computed > 0 && c.With_Intensity == 0 && !Microabsorption_Cause(md, p.Number).empty())
        return Microabsorption_Cause(md, p.Number);
      if (c.Computed > 0 && c.With_Intensity == 0)
        return fortio::Format("(A,I3,A)", ": the phases give no intensity at any point of pattern", p.Number,
                              ": the intensity of every reflection vanished, so nothing of the peaks acts on any point") +
               carried + "; start those values nearer, or fix them for the first cycles";
      const std::string range = " (" + Number(p.x.empty() ? 0.0f : p.x.front()) + " to " + Number(p.x.empty() ? 0.0f : p.x.back()) + ")";
      return (c.Computed == 0 ? fortio::Format("(A,I3,A,A)", ": no reflection reaches a point of pattern", p.Number, range,
                                               ": the peaks left its range, so nothing of them acts on any point")
                              : fortio::Format("(A,I3,A,A)", ": no point of pattern", p.Number, range,
                                               " gets an intensity from the peaks, though theirs are not 0: the peaks left its"
                                               " points, so nothing of them acts on any point")) +
             carried + "; start the cell and the zero nearer their values, and refine the scale and the background alone for"
                       " the first cycles";
    }
  const std::vector<Ran_Away_Value> very_far = Ran_Away_Values(m, out, kVery_Far, 3);
  if (!very_far.empty())
    return ": the values have run far from where they started (" + Listed(m, very_far) +
           "); start them nearer their values, or fix them for the first cycles";
  return std::string();
}

}  // namespace rivano
