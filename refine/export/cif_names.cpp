/*
 * Forms the CIF names from the run code or the data-file name; callers pass the pattern or phase
 * number, counted from 1.
 */
#include "refine/export/cif_names.h"

#include <algorithm>

#include "platform/text/fixed_text.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"

namespace rivano {

namespace {
std::string Code() { return std::string(ftext::Trim(Pcr_Context().Code)); }
std::string Data_Name(int n) {
  n = std::clamp(n, 1, lim::NPATT);
  return std::string(ftext::Trim(pcr::Files(n).Data_Name));
}
}  // namespace

std::string Structure_Cif_Name(int n) {
  const auto& h = pcr::H();
  const bool by_data = h.Rpa == -5 || h.Rpa == -4;
  // Tested first, so Rpa has no say here. For pattern 2 of several, code "run" gives "run_2.cif",
  // and a data name "scan" under Rpa -4 gives "scan_2.cif".
  if (h.Cry != 0) return Code() + ".cif";
  if (h.NPATT <= 1) return (by_data ? Data_Name(1) : Code()) + ".cif";
  return (by_data ? Data_Name(n) : Code()) + "_" + std::to_string(n) + ".cif";
}

std::string Powder_Cif_Name(int n) { return Data_Name(n) + "_prof.cif"; }

std::string Magnetic_Cif_Name(int k) { return Code() + std::to_string(k) + ".mcif"; }

}  // namespace rivano
