#include "refine/pcr/new_file_defaults.h"

#include <algorithm>
#include <cstring>

#include "lib/text/text_utilities.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/refinement_codes.h"

namespace rivano {

namespace {

// The pattern slots of this build: the patterns a control file of it may hold.
int Pattern_Slots() { return std::clamp(Dims().Pattern_Limit, 1, lim::NPATT); }

}  // namespace

void Init_Pcr_General_Defaults() {
  // The error state that the file-opening routine, the control-file reader and the
  // resolution-file reader share.
  gemlat::FindFMT_Error_Code = 0;
  gemlat::FindFMT_Messages = gemlat::Error_Lines_Type{};
  Clear_Run_Error();
  // The refinement program's reset gives every field of a new file its default: the job
  // and output switches, the patterns, phases, atoms, restraints, the tail (annealing,
  // single-crystal polarisation), the instrument files and the local frames. Nothing of
  // the previous file is kept.
  Init_Phase_Pattern_Defaults();
  Pcr_Model_State().Head.Nph = 1;
}

void Init_Pcr_Pattern_Defaults() {
  // Every slot of the build carries the pattern defaults; only pattern 1 has a wavelength
  // pair and an intensity ratio.
  Run_Header& h = Pcr_Model_State().Head;
  for (int q = 2; q <= lim::NPATT; ++q) {
    h.Inst[static_cast<std::size_t>(q - 1)].Lambda = {0.0f, 0.0f};
    h.Inst[static_cast<std::size_t>(q - 1)].Weight = {0.0f, 0.0f};
  }
  h.Inst[0].Lambda = {1.54056f, 1.54439f};
  h.Inst[0].Weight = {1.0f, 0.5f};
}

void Init_Pcr_Phase_Defaults() {
  // Phases empty: no atoms, no symmetry operators (the refinement reset cleared them).
  Pcr_Model& m = Pcr_Model_State();
  for (auto& ph : m.Phases) ph.Ang = 0;
}

void Init_Pcr_Phase_Pattern_Defaults() {
  // Phase 1 in pattern 1 is a crystal structure with the pseudo-Voigt of the new file, and
  // it contributes to that pattern: its profile block is part of the file (a phase that
  // contributes to no pattern would be written without it, and the file would not read).
  Pcr_Model& m = Pcr_Model_State();
  for (auto& ph : m.Phases) {
    for (auto& pp : ph.Pp) pp.Jtyp = 0;
    ph.Phase_Contribution.fill(0);
  }
  m.Phases[0].Pp[0].Jtyp = 2;
  m.Phases[0].Phase_Contribution[0] = 1;
  // What a reading of the new file gives phase 1 in pattern 1, so that the file it is
  // saved as reads back to the same text: the pattern's profile function, the
  // preferred-orientation direction 001 and a unit Brindley factor.
  Phase_Record::Per_Pattern& pp = m.Phases[0].Pp[0];
  pp.Npr = m.Head.Pat[0].Npr;
  pp.Pr = {0.0f, 0.0f, 1.0f};
  pp.Brind = 1.0f;
}

void Init_Pcr_Profile_Defaults() {
  Pcr_Model& m = Pcr_Model_State();
  m.Atom_Parameters.Clear();
  // All the slots of the build, so that a pattern added later starts from zeros.
  m.Phase_Pattern_Parameters.Size_For(Pattern_Slots());
  m.Pattern_Global_Parameters.Size_For(Pattern_Slots());
  auto& ppp = m.Phase_Pattern_Parameters;
  ppp.V(1, phase_slot::Scale, 1) = 0.001f;
  ppp.V(1, phase_slot::U, 1) = 0.004133f;
  ppp.V(1, phase_slot::V, 1) = -0.007618f;
  ppp.V(1, phase_slot::W, 1) = 0.006255f;
  ppp.V(1, phase_slot::X_Tan, 1) = 0.018961f;
  Clear_Dynamic_Arrays();
}

void Init_Pcr_Instrument_Defaults() {
  // The instrument tables of the resolution files were cleared with the refinement reset;
  // a new file is a whole model of one phase that can be written at once.
  Pcr_Model& m = Pcr_Model_State();
  // The plotted pattern's range is part of the file, as a reading of it has it.
  m.Head.Pat[0].Ls2 = 4;
  m.Read_Complete = true;
  m.Phase_Headers_Read = 1;
  Codes_Decoded = false;
  Codes_Decode_Failed = false;
}

void Init_Pcr_Defaults() {
  Init_Pcr_General_Defaults();
  Init_Pcr_Pattern_Defaults();
  Init_Pcr_Phase_Defaults();
  Init_Pcr_Phase_Pattern_Defaults();
  Init_Pcr_Profile_Defaults();
  Init_Pcr_Instrument_Defaults();
}

void Clear_Dynamic_Arrays() {
  Dynamic_Arrays& a = Dims().Arrays;
  const Dyn_Array_Base* code_ph = &a.Reflection_Arrays.Code_ph;
  const Dyn_Array_Base* wght = &a.Pattern_Arrays.WGHT;
  const Dyn_Array_Base* nampar = &a.Refinable_Parameters.NAMPAR;
  const Dyn_Array_Base* sxinfo = &a.Reflection_Arrays.extraSXinfo;
  for (const Array_Entry& e : Dynamic_Array_Table()) {
    Dyn_Array_Base& arr = e.Get(a);
    if (!arr.Allocated() || arr.Elements() <= 0 || &arr == wght) continue;
    const std::size_t bytes = static_cast<std::size_t>(arr.Elements()) * e.Element_Bytes;
    if (&arr == code_ph)
      std::memset(arr.Raw(), 1, bytes);
    else if (&arr == nampar || &arr == sxinfo)
      std::memset(arr.Raw(), ' ', bytes);
    else
      arr.Zero_Bytes(0, bytes);
  }
}

}  // namespace rivano
