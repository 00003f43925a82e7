#include "refine/run/run_setup.h"

#include <cstdlib>

#include "lib/tables/chemical_tables.h"
#include "lib/tables/scattering_tables.h"
#include "lib/text/text_utilities.h"
#include "refine/pcr/pcr_access.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/run/additional_backgrounds.h"
#include "refine/run/cell_content.h"
#include "refine/run/cell_metric_codes.h"
#include "refine/run/final_checks.h"
#include "refine/run/initial_background.h"
#include "refine/model/laue_pattern_report.h"
#include "refine/run/numerical_profile.h"
#include "refine/run/parameter_limits.h"
#include "refine/run/pattern_conditions.h"
#include "refine/run/pattern_run_flags.h"
#include "refine/model/phase_profile_report.h"
#include "refine/run/phase_report.h"
#include "refine/run/phase_scattering.h"
#include "refine/model/propagation_vectors.h"
#include "refine/run/refinement_controls.h"
#include "refine/run/restraints_output_options.h"
#include "refine/model/scattering_tables.h"
#include "refine/sfac/structure_factor_store.h"
#include "refine/run/search_method_notes.h"
#include "refine/sxtal/laue_wavelengths.h"
#include "refine/sxtal/raw_intensities.h"

namespace rivano {

void Setup_Run_Conditions() {
  Run_Header& h = pcr::H();

  // The library tables stay loaded until the closing checks release them; the magnetic
  // form factors are loaded by their first lookup.
  gemlat::Load_Element_Table();
  gemlat::Load_Anomalous_Scattering_Table();
  gemlat::Load_Xray_Form_Factor_Table();
  Reset_Scattering_Species_Counts();
  Reset_Run_Flags();
  // Tables a previous run of this process read are read again for this one.
  Reset_Additional_Backgrounds();
  Reset_Laue_Histograms();
  Reset_Numerical_Profile();
  Reset_Raw_Intensities();
  Reset_Laue_Data();
  // What the data files and the phases' intensity files gave (a pattern's points and range;
  // a phase's wavelength, data type and reflection count): a pattern or a phase that reads
  // none in this run, or one this run does not have, starts empty.
  Reset_Pattern_Readers();
  Reset_Integrated_Intensities();
  // The reflections' magnetic parts, none yet (the cycles clear them again when they start).
  Allocate_Magnetic_Parts();

  // A code that cannot be decoded leaves the model half decoded: encoding it again would
  // turn the codes not yet reached into zeros and lose the error. The driver stops the run
  // with the decoder's messages.
  Decode_Refinement_Codes();
  if (Codes_Decode_Failed || gemlat::FindFMT_Error_Code > 0) return;
  Encode_Refinement_Codes();

  Write_Data_File_Lines();
  Write_Pattern_Conditions();

  if (h.Cry == 2) Write_Search_Method_Note(2);
  Write_Linear_Restraints();
  if (h.Cry == 3) Write_Search_Method_Note(3);

  Write_Output_Options();
  Write_Refinement_Controls();

  for (int n = 1; n <= h.NPATT; ++n) Setup_Pattern_Global_Parameters(n);
  for (int n = 1; n <= h.NPATT; ++n) Setup_Additional_Backgrounds(n);
  // The polynomial first: the Debye-like terms of Nba -1 are added to it.
  for (int n = 1; n <= h.NPATT; ++n) {
    Setup_Polynomial_Background(n);
    Setup_Initial_Background(n);
    Add_Additional_Backgrounds(n);
  }
  Set_Anomalous_Columns();

  for (int p = 1; p <= h.Nph; ++p) {
    Write_Phase_Report(p);
    // The cell content is written for Jbt 0 and |Jbt| 1, 4, 6, 10; every phase gets the
    // maths tolerance of the atom tables reset there.
    Write_Cell_Content(p);
    Write_Phase_Profile_Block(p);
    Write_Cell_Metric_Warnings(p);
    Write_Propagation_Vectors(p);
    Setup_Phase_Scattering(p);
  }

  if (!Close_Phase_Setup()) return;

  Setup_Parameter_Limits();
  Final_Setup_Checks();
}

}  // namespace rivano
