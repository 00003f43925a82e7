/*
 * Collects what the report of a phase's amplitudes needs from three places, the parameter model,
 * the shift pass of the cycle and the phase's mode definitions, into one input record and passes
 * it to Write_Amplitude_Report.
 */
#include "refine/lsq/report_blocks.h"

#include <algorithm>
#include <cstdlib>

#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {

void Write_Phase_Amplitudes(int phase, const Profile_Shifts& sh, const Report_Switches& sw) {
  Pcr_Model& md = Pcr_Model_State();
  const Phase_Modes& modes = Modes_Of(phase);
  Amplitude_Report_Input in;
  in.Slots = {&md.Phase_Pattern_Parameters.V(phase, phase_slot::Scale, 1), sh.Slots.Shift.data(),
              sh.Slots.Deviation.data()};
  in.Jbt = md.Phases[static_cast<std::size_t>(phase - 1)].Jbt;
  in.N = std::min(modes.N_amplitudes + modes.N_magnetic_amplitudes, kMaxAmplitudes);
  in.Nuclear = modes.N_amplitudes;
  in.Names = modes.Amplitude_Names;
  // With Jbt 4 or -4 and no mode amplitudes, the count comes from Furth, held within
  // 0..kMaxAmplitudes as above.
  if (std::abs(in.Jbt) == 4 && in.N == 0) {
    // The TLS parameters of the phase's groups are its further parameters.
    in.N = std::clamp(md.Phases[static_cast<std::size_t>(phase - 1)].Furth, 0, kMaxAmplitudes);
    in.Nuclear = in.N;
  }
  if (std::abs(in.Jbt) == 4 && in.Names.empty()) in.Names = Profile_Of(phase).Further_Names;
  Write_Amplitude_Report(in, sw);
}

}  // namespace rivano
