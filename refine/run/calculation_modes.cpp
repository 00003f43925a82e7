#include "refine/run/calculation_modes.h"

namespace rivano {

std::array<int, NPATT + 1>& Pattern_Calculation_Modes() {
  static std::array<int, NPATT + 1> modes{};
  return modes;
}

std::string_view Calculation_Mode_Name(int mode) {
  static constexpr std::array<const char*, 19> names = {
      "CM_GENERAL",      "CM_NEUTRONS_N",  "CM_NEUTRONS_NM", "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB",
      "CM_XRAYS",        "CM_XRAYS_MIC",   "CM_XRAYS_RB",    "CM_PROFILEMATCH", "CM_GENERAL",
      "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N",  "PV_NEUTRONS_NM", "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB",
      "PV_XRAYS",        "PV_XRAYS_MIC",   "PV_XRAYS_RB",    "PV_PROFILEMATCH"};
  if (mode < 0 || mode > 18) return "CM_GENERAL";
  return names[static_cast<std::size_t>(mode)];
}

void Calculation_Modes() { Pattern_Calculation_Modes().fill(0); }

}  // namespace rivano
