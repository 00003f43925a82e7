/*
 * Works out a calculation mode for each pattern from the radiation, model and profile function of
 * the phases that contribute to it, and lists the modes by name. Calculation_Modes clears both
 * tables, grades phases through Phase_Mode and stores a sum of a base, 0 or 10, and a part of 0, 1
 * or 5. The result stays in a table shared by the whole run, so the model must be complete before
 * the call, and the table holds zeros until then.
 */
#include "refine/run/calculation_modes.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

std::array<int, NPHT>& Phase_Modes() {
  static std::array<int, NPHT> modes{};
  return modes;
}

// Grades one phase by its Jbt, with simple choosing the cheaper variant: Jbt 0 with Jtyp 0 gives 5
// if simple and 6 if not. Jbt 1 and -1 give 2 for any radiation, and combinations not listed give
// 0, the general mode.
int Phase_Mode(int jbt, int jtyp, bool simple) {
  const bool xrays = jtyp == 0 || jtyp == 2;
  const bool neutrons = jtyp == 1 || jtyp == 3;
  switch (jbt) {
    case 4:
      if (xrays) return 7;
      if (neutrons || jtyp == -1 || jtyp == -3) return 4;
      return 0;
    case 0: case 2: case -2: case 3: case -3:
      if (xrays) return simple ? 5 : 6;
      if (neutrons) return simple ? 1 : 3;
      return 0;
    case 1: case -1:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

std::array<int, NPATT + 1>& Pattern_Calculation_Modes() {
  static std::array<int, NPATT + 1> modes{};
  return modes;
}

std::string_view Calculation_Mode_Name(int mode) {
  // The names from 10 on repeat the order of those from 0, so adding 10 to a mode gives its
  // pseudo-Voigt counterpart: 1 is CM_NEUTRONS_N and 11 is PV_NEUTRONS_N.
  static constexpr std::array<const char*, 19> names = {
      "CM_GENERAL",      "CM_NEUTRONS_N",  "CM_NEUTRONS_NM", "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB",
      "CM_XRAYS",        "CM_XRAYS_MIC",   "CM_XRAYS_RB",    "CM_PROFILEMATCH", "CM_GENERAL",
      "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N",  "PV_NEUTRONS_NM", "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB",
      "PV_XRAYS",        "PV_XRAYS_MIC",   "PV_XRAYS_RB",    "PV_PROFILEMATCH"};
  if (mode < 0 || mode > 18) return "CM_GENERAL";
  return names[static_cast<std::size_t>(mode)];
}

void Calculation_Modes() {
  units::Write_Record(kListing, " ");
  auto& modes = Pattern_Calculation_Modes();
  auto& phase_modes = Phase_Modes();
  // Cleared before the test of Opt, so a run without optimization leaves the general mode
  // everywhere and not the result of an earlier call.
  modes.fill(0);
  phase_modes.fill(0);
  const Run_Header& h = pcr::H();
  if (!h.Opt) {
    units::Write_Record(kListing, " => No optimization for routine tasks");
    return;
  }
  Pcr_Model& m = Pcr_Model_State();
  const int npatt = std::min(h.NPATT, NPATT);
  const int nph = std::clamp(h.Nph, 0, NPHT);
  for (int p = 1; p <= npatt; ++p) {
    const auto pi = static_cast<std::size_t>(p - 1);
    bool all_pv = true;
    for (int j = 1; j <= nph; ++j) {
      const Phase_Record& ph = m.Phases[static_cast<std::size_t>(j - 1)];
      // One contributing phase with a profile other than 7 is enough to lose the base of 10;
      // phases that do not contribute have no say.
      if (ph.Phase_Contribution[pi] != 0 && ph.Pp[pi].Npr != 7) all_pv = false;
    }
    const int base = all_pv ? 10 : 0;
    for (int j = 1; j <= nph; ++j) {
      const Phase_Record& ph = m.Phases[static_cast<std::size_t>(j - 1)];
      if (ph.Phase_Contribution[pi] == 0) continue;
      const Phase_Profile_Record& pr = Profile_Of(j);
      const int npr = ph.Pp[pi].Npr;
      // Simple means no size or strain model and profile 5, 12 or 7, the last only if the
      // pattern's Uni is 0.
      const bool simple = pr.Size_Model == 0 && ph.Str == 0 && pr.Strain_Model == 0 &&
                          (npr == 5 || npr == 12 || (npr == 7 && pcr::Pat(p).Uni == 0));
      phase_modes[static_cast<std::size_t>(j - 1)] = Phase_Mode(ph.Jbt, ph.Pp[pi].Jtyp, simple);
    }
    bool all1 = true, all5 = true;
    for (int v : phase_modes) {
      all1 = all1 && v == 1;
      all5 = all5 && v == 5;
    }
    modes[static_cast<std::size_t>(p)] = base + (all1 ? 1 : all5 ? 5 : 0);
  }
  units::Write_Record(kListing, " => Optimizations for routine tasks applied:");
  for (int p = 1; p <= npatt; ++p)
    units::Write_Record(kListing, fortio::Format("(A,I3,A)", " => Calculation mode for patter#: ", p, "  ") +
                                      std::string(Calculation_Mode_Name(modes[static_cast<std::size_t>(p)])));
  units::Write_Record(kListing, " ");
}

}  // namespace rivano
