/*
 * Formats values computed elsewhere as fixed-column text on the listing and summary units, each
 * gated by its own switch, and changes none of them. The amplitude and special-reflection writers
 * look their numbers up by slot, while the orientation writer receives them in its list.
 * Special_Reflection_First_Slot yields the base that Write_Special_Reflections takes as b.
 */
#include "refine/lsq/mode_report.h"

#include <cmath>
#include <cstdlib>

#include "platform/units/units.h"

namespace rivano {

// The size test comes first, so a zero value never reaches the division. With value 0.03, sigma
// 0.02 gives a ratio of 1.33 and the hint, while sigma 0.01 gives 0.67 and an empty string.
const char* Amplitude_Comment(float value, float sigma) {
  const float a = std::fabs(value);
  if (a > 1.0e-4f && a < 0.07f && sigma > 1.0e-4f && 2.0f * sigma / a > 1.0f)
    return " => Amplitude candidate to be nullified";
  return "";
}

void Write_Amplitude_Report(const Amplitude_Report_Input& in, const Report_Switches& sw) {
  if (in.N <= 0) return;
  const Slot_Source& s = in.Slots;
  const int jbt = std::abs(in.Jbt);
  if (jbt == 4 || jbt == 6) {
    if (sw.Listing)
      units::Write(Listing_Unit, "(/,/,A,/,A)",
                   jbt == 4 ? " => TLS parameters ==>" : " => Amplitudes of symmetry modes ==>",
                   jbt == 4 ? "     Name            Value         Shift         Sigma"
                            : "        Name             Value         Shift         Sigma");
    if (sw.Final)
      units::Write(Summary_Unit, "(/,A,/,A)",
                   jbt == 4 ? " => TLS parameters  ==>" : " => Amplitudes of symmetry modes  ==>",
                   jbt == 4 ? "        Name               Value         Sigma"
                            : "          Name            Value         Sigma");
  }
  for (int i = 1; i <= in.N; ++i) {
    // The magnetic heading goes before the first amplitude past the nuclear ones: at once when
    // Nuclear is 0, not at all when Nuclear equals N.
    if (i == in.Nuclear + 1) {
      if (sw.Listing) units::Write(Listing_Unit, "(/,A,/)", " => Amplitudes of magnetic symmetry modes ==>");
      if (sw.Final) units::Write(Summary_Unit, "(/,A,/)", " => Amplitudes of magnetic symmetry modes ==>");
    }
    const auto ii = static_cast<std::size_t>(i - 1);
    // A short name list is allowed: an amplitude without a name gets a blank field, which keeps
    // the columns aligned.
    const std::string name = Padded(ii < in.Names.size() ? in.Names[ii] : std::string(), 14);
    const int slot = 97 + i;
    if (sw.Listing) units::Write(Listing_Unit, "(4X,A,3F14.6)", name, s.V(slot), s.S(slot), s.D(slot));
    if (sw.Final)
      units::Write(Summary_Unit, "(5X,A,2F14.6,A)", name, s.V(slot), s.D(slot), Amplitude_Comment(s.V(slot), s.D(slot)));
  }
  if (sw.Final) units::Write(Summary_Unit, "(/,A)", " ");
}

void Write_Multiaxial_Orientation(int nor, int steps, const std::vector<Preferred_Direction>& dirs,
                                  const Report_Switches& sw) {
  if (nor != 2 && nor != 3) return;
  for (int unit : {Listing_Unit, Summary_Unit}) {
    if (unit == Listing_Unit ? !sw.Listing : !sw.Final) continue;
    units::Write(unit, "(/,/,A)", " =>  March-Dollase multi-axial model for preferred orientation ");
    units::Write(unit, "(A,I5)", "     Number of Preferred Orientation Directions: ", static_cast<int>(dirs.size()));
    if (nor == 3) units::Write(unit, "(A,I5)", "     Number of Steps for Integration of cones around (hkl): ", steps);
    units::Write(unit, "(A)", "     Pref-hkl         March-Dollase(r)          Fraction  ");
    for (const Preferred_Direction& d : dirs)
      units::Write(unit, "(3F6.2,2(F12.4,F9.4))", d.hkl, d.R, d.R_Sigma, d.Fraction, d.Fraction_Sigma);
  }
}

int Special_Reflection_First_Slot(int phase_offset, const std::vector<int>& nsp_ref_before) {
  int b = phase_offset;
  // Each earlier reflection takes five slots: offset 200 with counts 2 and 1 gives 200 + 10 + 5 =
  // 215.
  for (int n : nsp_ref_before) b += 5 * n;
  return b;
}

void Write_Special_Reflections(const std::vector<Special_Reflection>& refl, const Slot_Source& slots, int b,
                               bool tof, const Report_Switches& sw) {
  if (refl.empty() || !sw.Listing) return;
  units::Write(Listing_Unit, "(/,/,A,/,A,A)", " => Parameters of special reflections selected by the user:",
               "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma",
               "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma");
  // Both layouts take four integers and ten reals; for tof the first value and its sigma get three
  // decimals instead of five.
  const char* layout = tof ? "(3i4,i5,2f12.3,8f12.5)" : "(3i4,i5,10f12.5)";
  for (std::size_t j = 0; j < refl.size(); ++j) {
    const Special_Reflection& r = refl[j];
    fortio::Items it(r.h, r.k, r.l, r.nvk);
    for (int m = 1; m <= 5; ++m) {
      // Here j counts from 0, so with b = 215 the second reflection's m = 3 is slot 215 + 5 + 3 =
      // 223.
      const int s = b + 5 * static_cast<int>(j) + m;
      it.Add(slots.V(s)).Add(slots.D(s));
    }
    Write_Out(Listing_Unit, layout, it);
  }
}

}  // namespace rivano
