/*
 * Translates the general constant-wavelength records into those read by the faster mode routines,
 * and picks the road from the mode number. A refined quantity travels either with its value or as
 * parameter number and multiplier alone; in the second case the receiving routine has to find the
 * value elsewhere.
 */
#include "refine/profile/mode_records.h"

namespace rivano {

namespace {

Refined_Value Value_Of(const Refined_Term& t) { return {t.value, t.number, t.mult}; }
Refined_Code Code_Of(const Refined_Term& t) { return {t.number, t.mult}; }

}  // namespace

// Modes 1 and 5 are Basic and 10 upwards Pseudo_Voigt; the rest, such as 0, 4 or 9, fall to
// General.
Cw_Mode_Road Road_Of_Mode(int calculation_mode) {
  if (calculation_mode == 1 || calculation_mode == 5) return Cw_Mode_Road::Basic;
  if (calculation_mode >= 10) return Cw_Mode_Road::Pseudo_Voigt;
  return Cw_Mode_Road::General;
}

// The zero and the systematic shifts are split: their codes go to pat for the derivatives, their
// values to point for placing the peaks. Both must come from the same c.
void Mode_Pattern_From_Cw(const Cw_Pattern& c, int npar, int job, Pv_Pattern& pat, Pv_Profile_Pattern& point) {
  pat.Lambda = {c.Lambda1, c.Lambda2};
  pat.Lambda2_Widths = c.Lambda2_UVW;
  pat.AsyLim = c.AsyLim;
  pat.Displacement = c.Cos2theta_Shift;
  pat.Zero_Number = Code_Of(c.Zero);
  pat.SyCos_Number = Code_Of(c.SyCos);
  pat.SySin_Number = Code_Of(c.SySin);
  pat.Lambda_Number = Code_Of(c.Lambda);
  pat.NPAR = npar;
  point.Zero = c.Zero.value;
  point.SyCos = c.SyCos.value;
  point.SySin = c.SySin.value;
  point.Displacement = c.Cos2theta_Shift;
  point.AsyLim = c.AsyLim;
  point.Wdt = c.Wdt;
  point.Job = job;
}

void Mode_Phase_From_Cw(const Cw_Phase& c, int number, Pv_Phase& ph) {
  using S = Cw_Slot;
  ph.Number = number;
  ph.Npr = c.Npr;
  ph.Contributes = c.Active;
  ph.Description.Jbt = c.Jbt;
  ph.Scale = Value_Of(c[S::Scale]);
  ph.U = Value_Of(c[S::U]);
  ph.V = Value_Of(c[S::V]);
  ph.W = Value_Of(c[S::W]);
  ph.U2 = Value_Of(c[S::U2]);
  ph.V2 = Value_Of(c[S::V2]);
  ph.W2 = Value_Of(c[S::W2]);
  ph.GauSiz = Value_Of(c[S::GauSiz]);
  ph.X = Value_Of(c[S::X]);
  ph.Y = Value_Of(c[S::Y]);
  ph.Xi = Value_Of(c[S::Xi]);
  ph.S_L = Value_Of(c[S::SL]);
  ph.D_L = Value_Of(c[S::DL]);
  ph.Shape1 = Value_Of(c[S::Shape1]);
  ph.Asy = {Value_Of(c[S::Asy1]), Value_Of(c[S::Asy2]), Value_Of(c[S::Asy3]), Value_Of(c[S::Asy4])};
  ph.Cell = {Value_Of(c[S::Cell_A]), Value_Of(c[S::Cell_B]), Value_Of(c[S::Cell_C]),
             Value_Of(c[S::Cell_D]), Value_Of(c[S::Cell_E]), Value_Of(c[S::Cell_F])};
  for (std::size_t i = 0; i < ph.Strain_Number.size(); ++i) ph.Strain_Number[i] = Code_Of(c.Strain[i]);
  for (std::size_t i = 0; i < ph.Size_Number.size(); ++i) ph.Size_Number[i] = Code_Of(c.Size[i]);
  // The general record holds the shift terms of values 38, 39, 40, then 64 .. 84.
  ph.Shift_Number_1_2 = {Code_Of(c.Shift[1]), Code_Of(c.Shift[2])};
  // Shift[1] and Shift[2] went to the pair above, so this run starts at Shift[3], the term of
  // value 64. Shift[0], value 38, is not carried over.
  for (std::size_t i = 0; i < ph.Shift_Number.size(); ++i) ph.Shift_Number[i] = Code_Of(c.Shift[3 + i]);
  ph.Kvec.assign(c.Kvec.size(), {});
  for (std::size_t k = 0; k < c.Kvec.size(); ++k)
    for (std::size_t i = 0; i < 3; ++i) ph.Kvec[k][i] = {c.Kvec[k][i].value, c.Kvec[k][i].number, c.Kvec[k][i].mult};
}

Pv_Reflection Mode_Reflection_From_Cw(const Cw_Reflection& r, const Mode_Records& m) {
  Pv_Reflection v;
  v.iref = std::max(r.Entry, 1);
  // A wavelength number other than 2 counts as the first.
  v.kk = r.K == 2 ? 2 : 1;
  v.hkl = {r.h, r.k, r.l};
  v.ivk = r.Kvec;
  v.GGI = r.GGI;
  v.CCI = r.CCI;
  // The floor comes before the cast, as a negative int would become a huge index. An entry past
  // the end of a table leaves that field at its default.
  const auto e = static_cast<std::size_t>(std::max(r.Entry, 0));
  if (e < m.FF_Held.size()) v.FF = m.FF_Held[e];
  if (e < m.Fhasen.size()) v.FHASEN = m.Fhasen[e];
  if (r.Special) {
    v.Spec_Ref = true;
    for (std::size_t i = 0; i < 5; ++i) v.Corr[i] = Value_Of((*r.Special)[i]);
  }
  return v;
}

}  // namespace rivano
