/*
 * Copies the decoded control-file model into the phase and pattern records that the
 * constant-wavelength profile works from. Each refinable value becomes a term of value, parameter
 * number and multiplier, looked up by slot in the phase-pattern or the pattern arrays. The model
 * must be decoded beforehand, and numbers out of range give a default record.
 */
#include "refine/profile/cw_model_map.h"

#include "refine/pcr/pcr_access.h"

namespace rivano {

// Slots missing from this list, such as 18 to 32 or 51 to 59, belong to the strain, size and shift
// runs that Cw_Phase_From_Model reads by offset. A value without a slot gives 0.
int Phase_Pattern_Slot(Cw_Slot s) {
  switch (s) {
    case Cw_Slot::Scale: return 1;
    case Cw_Slot::U: return 3;
    case Cw_Slot::V: return 4;
    case Cw_Slot::W: return 5;
    case Cw_Slot::Cell_A: return 6;
    case Cw_Slot::Cell_B: return 7;
    case Cw_Slot::Cell_C: return 8;
    case Cw_Slot::Cell_D: return 9;
    case Cw_Slot::Cell_E: return 10;
    case Cw_Slot::Cell_F: return 11;
    case Cw_Slot::Asy1: return 14;
    case Cw_Slot::X: return 15;
    case Cw_Slot::Y: return 16;
    case Cw_Slot::Shape1: return 17;
    case Cw_Slot::Xi: return 33;
    case Cw_Slot::GauSiz: return 34;
    case Cw_Slot::Asy2: return 35;
    case Cw_Slot::Asy3: return 36;
    case Cw_Slot::Asy4: return 37;
    case Cw_Slot::SL: return 41;
    case Cw_Slot::DL: return 42;
    case Cw_Slot::U2: return 43;
    case Cw_Slot::V2: return 44;
    case Cw_Slot::W2: return 45;
    case Cw_Slot::Ur: return 46;
    case Cw_Slot::Vr: return 47;
    case Cw_Slot::Wr: return 48;
    case Cw_Slot::Etar0: return 49;
    case Cw_Slot::Xr: return 50;
    case Cw_Slot::Zero_ph: return 95;
    case Cw_Slot::SyCos_ph: return 96;
    case Cw_Slot::SySin_ph: return 97;
    case Cw_Slot::Count: break;
  }
  return 0;
}

namespace {

Refined_Term From_Phase(int phase, int slot, int pattern) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (pattern < 1 || pattern > pp.patterns) return {};
  // After decoding the code cell holds the multiplier.
  const float m = pp.C(phase, slot, pattern);
  // A stored multiplier of 0 is read as 1, so no term filled here carries a zero multiplier.
  return {pp.V(phase, slot, pattern), pp.N(phase, slot, pattern), m == 0.0f ? 1.0f : m};
}

Refined_Term From_Global(int slot, int pattern) {
  auto& pg = pcr::PG();
  if (pattern < 1 || pattern > pg.patterns) return {};
  const float m = pg.C(slot, pattern);
  return {pg.V(slot, pattern), pg.N(slot, pattern), m == 0.0f ? 1.0f : m};
}

}  // namespace

Cw_Phase Cw_Phase_From_Model(int phase, int pattern) {
  Cw_Phase ph;
  // Checked before the arrays are indexed with phase - 1 and pattern - 1.
  if (phase < 1 || phase > lim::NPHT || pattern < 1 || pattern > lim::NPATT) return ph;
  const auto& rec = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
  const auto& per = rec.Pp[static_cast<std::size_t>(pattern - 1)];
  ph.Npr = per.Npr;
  ph.Jbt = rec.Jbt;
  ph.Ph_Shift = per.Ph_Shift != 0;
  ph.Size_Active = rec.Str == 2 || rec.Str == 3;
  // A new Cw_Slot needs its case in Phase_Pattern_Slot, or slot 0 would be read here.
  for (std::size_t s = 0; s < Cw_Slot_Count; ++s)
    ph.p[s] = From_Phase(phase, Phase_Pattern_Slot(static_cast<Cw_Slot>(s)), pattern);
  for (int i = 0; i < 15; ++i) ph.Strain[static_cast<std::size_t>(i)] = From_Phase(phase, 18 + i, pattern);
  // The nine size terms lie in slots 51 to 59.
  ph.Size[0] = From_Phase(phase, 51, pattern);
  for (int i = 1; i < 9; ++i) ph.Size[static_cast<std::size_t>(i)] = From_Phase(phase, 51 + i, pattern);
  // The 24 shift terms come from two separate runs, slots 38 to 40 and then 64 to 84.
  for (int i = 0; i < 3; ++i) ph.Shift[static_cast<std::size_t>(i)] = From_Phase(phase, 38 + i, pattern);
  for (int i = 0; i < 21; ++i) ph.Shift[static_cast<std::size_t>(3 + i)] = From_Phase(phase, 64 + i, pattern);
  return ph;
}

Cw_Pattern Cw_Pattern_From_Model(int pattern) {
  Cw_Pattern p;
  if (pattern < 1 || pattern > lim::NPATT) return p;
  const auto& in = pcr::Inst(pattern);
  // Calc_Peaks_Cw places the peaks with these two wavelengths; the Lambda term below serves its
  // derivative.
  p.Lambda1 = in.Lambda[0];
  p.Lambda2 = in.Lambda[1];
  p.Wdt = in.Wdt;
  p.AsyLim = in.AsyLim;
  p.Zero = From_Global(1, pattern);
  p.SyCos = From_Global(2, pattern);
  p.SySin = From_Global(3, pattern);
  p.Lambda = From_Global(9, pattern);
  return p;
}

}  // namespace rivano
