#include "refine/lsq/report_blocks.h"

#include <algorithm>
#include <cstdlib>

#include "refine/lsq/anisotropy_report.h"
#include "refine/lsq/atom_report.h"
#include "refine/lsq/intensity_scale_report.h"
#include "refine/lsq/laue_report.h"
#include "refine/lsq/pattern_report.h"
#include "refine/lsq/profile_report.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {

void Write_Pattern_Report_Blocks(int q, const Slot_Shifts<300>& sh, const Report_Switches& sw) {
  const Pattern_Header& pat = Pcr_Model_State().Head.Pat[static_cast<std::size_t>(q - 1)];
  if (pat.Uni == 10) {
    Write_Laue_Globals_Report(Laue_Report_From_Model(q, sh), sw);
    return;
  }
  Write_Instrument_Report(q, sh, sw);
  Write_Background_Report(q, sh, sw);
  Write_Calibration_Report(q, sh, sw);
}

void Write_Atom_Report_Blocks(int phase, const std::vector<Slot_Shifts<64>>& shifts, const Report_Switches& sw,
                              const std::array<float, 4>& scale, const std::vector<int>& mult) {
  Atom_Phase_Report rep = Atom_Report_From_Model(phase, shifts);
  rep.Scale = scale;
  for (std::size_t i = 0; i < rep.Atoms.size() && i < mult.size(); ++i) rep.Atoms[i].Mult = mult[i];
  Write_Atom_Column_Heads(rep, sw);
  Write_Atom_Positions(rep, sw);
  Write_Displacement_Waves(rep, sw);
  if (!rep.Atom_Table) return;
  const Pcr_Model& md = Pcr_Model_State();
  const Phase_Record& ph = md.Phases[static_cast<std::size_t>(phase - 1)];
  const bool structural = !(std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5 || ph.Magnetic_Group_Given);
  bool adp_trigger = false;
  if (!structural)
    for (const Atom_Report_Entry& a : rep.Atoms) adp_trigger = adp_trigger || a.N_t == 3;
  const int level = Atom_Parameter_Level(phase);
  if (level == 1 || level == 3 || level == 4 || adp_trigger) Write_Anisotropic_Block(rep, sw);
  if (level == 3 || level == 4) Write_Form_Factor_Block(rep, sw);
}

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
  if (std::abs(in.Jbt) == 4 && in.N == 0) {
    // The TLS parameters of the phase's groups are its further parameters.
    in.N = std::clamp(md.Phases[static_cast<std::size_t>(phase - 1)].Furth, 0, kMaxAmplitudes);
    in.Nuclear = in.N;
  }
  if (std::abs(in.Jbt) == 4 && in.Names.empty()) in.Names = Profile_Of(phase).Further_Names;
  Write_Amplitude_Report(in, sw);
}

void Write_Profile_Report_Blocks(int q, int phase, const Profile_Shifts& sh, const Cell_Report& cell,
                                 const Report_Switches& sw, const Profile_Report_Extra& extra) {
  Pcr_Model& md = Pcr_Model_State();
  const Run_Header& h = md.Head;
  const Phase_Record& ph = md.Phases[static_cast<std::size_t>(phase - 1)];
  const Phase_Record::Per_Pattern& per = ph.Pp[static_cast<std::size_t>(q - 1)];
  const Pattern_Header& pat = h.Pat[static_cast<std::size_t>(q - 1)];
  const Phase_Profile_Record& prof = Profile_Of(phase);
  const Phase_Profile_Record::Per_Pattern& pp = prof.Pp[static_cast<std::size_t>(q - 1)];
  const Slot_Source slots{&md.Phase_Pattern_Parameters.V(phase, phase_slot::Scale, q), sh.Slots.Shift.data(),
                          sh.Slots.Deviation.data()};

  Profile_Report_Input in;
  in.Slots = slots;
  in.Cell = cell.Value;
  in.Cell_Shift = cell.Shift;
  in.Cell_Deviation = cell.Deviation;
  in.Tof = pat.Uni == 1;
  in.Str = ph.Str;
  in.Npr = per.Npr;
  in.Jtyp = per.Jtyp;
  in.Jbt = ph.Jbt;
  in.Nvk = ph.Nvk;
  in.Second_Wavelength_Widths = extra.Second_Wavelength_Widths;
  in.Ph_Shift = per.Ph_Shift;
  in.Rpa = h.Rpa;
  in.Vector = ph.Propagation_Vectors;
  in.Vector_Shift = sh.Vector_Shift;
  in.Vector_Deviation = sh.Vector_Deviation;
  in.K_Equivalent = extra.K_Equivalent;
  const Report_Switches records{sw.Listing, sw.Final, sw.Final && h.Rpa > 0};

  const bool powder = std::abs(per.Jtyp) != 4;
  if (sw.Listing) {
    if (powder) {
      Write_Powder_Profile_Listing(in);
    } else {
      Intensity_Scale_Input si;
      si.Slots = slots;
      si.Scale_Factors = pp.Num_ScaleFact;
      si.N_Domains = ph.N_Domains;
      si.Laue = pat.Uni == 10;
      Write_Intensity_Scale_Report(si, {true, false, false});
    }
    Write_Propagation_Vector_Listing(in);
  }
  if (sw.Final) {
    if (powder) {
      Write_Powder_Profile_Summary(in);
    } else {
      Intensity_Scale_Input si;
      si.Slots = slots;
      si.Scale_Factors = pp.Num_ScaleFact;
      si.N_Domains = ph.N_Domains;
      si.Laue = pat.Uni == 10;
      Write_Intensity_Scale_Report(si, {false, true, false});
    }
  }
  Write_Phase_Shift_Report(in, sw);
  if (pat.Nor == 2 || pat.Nor == 3) Write_Multiaxial_Orientation(pat.Nor, pp.N_Int_steps, extra.Directions, sw);

  Anisotropy_Report_Input an;
  an.Slots = slots;
  an.ModS = prof.ModS;
  an.Strain_Model = prof.Strain_Model;
  an.Size_Model = prof.Size_Model;
  an.Str = ph.Str;
  an.Npr = per.Npr;
  an.Rpa = h.Rpa;
  an.Additional_Shift = prof.ModS != 0;
  for (const auto& c : prof.Shift_Conditions) an.Shift_Conditions.push_back(c);
  for (const auto& c : prof.Size_Conditions) an.Size_Conditions.push_back(c.n);
  Write_Anisotropy_Report(an, records);

  if (per.Nsp_Ref > 0 && sw.Listing) {
    std::vector<Special_Reflection> refl;
    for (const auto& r : pp.Special_Hkl) refl.push_back({r[0], r[1], r[2], r[3]});
    Write_Special_Reflections(refl, slots, Special_Reflection_Base(phase, q), pat.Uni == 1, sw);
  }
}

}  // namespace rivano
