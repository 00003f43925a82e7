/*
 * Writes one viewer file for each domain of the phase's domain set, the lines coming from
 * Magnetic_Domain_Lines and the name from Magnetic_Domain_File_Name; a phase without a valid set,
 * or with a twin set, leaves without writing.
 */
#include "refine/export/magnetic_domain_viewer_files.h"

#include <algorithm>

#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/record_file.h"
#include "refine/export/structure_viewer_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

// Code "abc", phase 2 and domain 1 give "abc_ph2_dom1.lmv".
std::string Magnetic_Domain_File_Name(int k, int d) {
  return std::string(ftext::Trim(Pcr_Context().Code)) + "_ph" + std::to_string(k) + "_dom" + std::to_string(d) + ".lmv";
}

void Write_Magnetic_Domain_Files(int k) {
  if (k < 1 || k > NPHT) return;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  const int set = ph.Domain_Set_Of_Phase;
  // Set numbers count from 1, so a 0 means that the phase has no domain set.
  if (set < 1 || set > lim::N_DOMAIN_SETS) return;
  const Magnetic_Domain_Set& ds = Pcr_Model_State().Domain_Sets[static_cast<std::size_t>(set - 1)];
  if (ds.twin) return;
  const int before = Pcr_Model_State().Atom_Offset(k);
  for (int d = 1; d <= static_cast<int>(ds.domains.size()); ++d) {
    const std::vector<std::string> lines = Magnetic_Domain_Lines(k, before, d);
    const std::string name = Magnetic_Domain_File_Name(k, d);
    Write_Record_File(name, lines, "magnetic-domain viewer file");
  }
}

}  // namespace rivano
