/*
 * Prints the scale factors or domain fractions, the extinction parameters and the cell through
 * Fortran-style layouts, with value, shift and deviation in the listing and value and deviation in
 * the summary. The helpers gather strings and slot values into one item list and hand it over with
 * a layout, so the order of the items and the layout string must be changed together. The domain
 * fractions are worked out once, before either output, and both take them from that result.
 */
#include "refine/lsq/intensity_scale_report.h"

#include <algorithm>
#include <cmath>

#include "platform/units/units.h"
#include "refine/pcr/parameter_slots.h"

namespace rivano {

// Fraction i, counted from 1, is read from entry i of the slot table; entry 0 is passed over. Only
// n - 1 fractions are read: with n = 1 the loop does not run and the one fraction is 1 with
// deviation 0, and with n = 0 all stay zero.
Domain_Fractions Compute_Domain_Fractions(const Intensity_Scale_Input& in) {
  Domain_Fractions d;
  const int n = std::clamp(in.N_Domains, 0, 24);
  if (n == 0) return d;
  float sum = 0.0f, var = 0.0f;
  for (int i = 1; i < n; ++i) {
    const int s = phase_slot::Scale_Factor_Slots[static_cast<std::size_t>(i)];
    d.Fraction[static_cast<std::size_t>(i - 1)] = in.Slots.V(s);
    d.Sigma[static_cast<std::size_t>(i - 1)] = in.Slots.D(s);
    sum += in.Slots.V(s);
    var += in.Slots.D(s) * in.Slots.D(s);
  }
  // The fractions sum to 1, so the last takes the remainder. Its deviation is the root of the
  // summed squares, without covariance terms: 0.5 and 0.3 with deviations 0.03 and 0.04 give 0.2
  // and 0.05.
  d.Fraction[static_cast<std::size_t>(n - 1)] = 1.0f - sum;
  d.Sigma[static_cast<std::size_t>(n - 1)] = std::sqrt(var);
  return d;
}

namespace {

constexpr const char* Scale_Heads[4] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                        " => Scale factors (13:18): ", " => Scale factors (19:24): "};

// first counts from 0 in the slot table. All count entries are written, whatever number is in use,
// so the repeat count in the layout has to match count.
void Group(int unit, const Intensity_Scale_Input& in, const char* head, int first, int count, bool triples,
           const char* layout) {
  fortio::Items it(head);
  for (int i = first; i < first + count; ++i) {
    // Feeds the A that stands before the numbers in each repeat of the layout.
    it.Add("     ");
    const int s = phase_slot::Scale_Factor_Slots[static_cast<std::size_t>(i)];
    triples ? Add_Triple(it, in.Slots, s) : Add_Pair(it, in.Slots, s);
  }
  Write_Out(unit, layout, it);
}

void Scale_Groups(int unit, const Intensity_Scale_Input& in, bool triples) {
  const char* layout = triples ? "(/,A,/,6(A,3F16.6,/))" : "(/,A,/,6(A,2F16.6,/))";
  // The first six are written in every case, a later group once the count passes its start: 7
  // factors give groups 0 and 1, since 7 > 6 but not 12.
  for (int g = 0; g < 4; ++g)
    if (g == 0 || in.Scale_Factors > 6 * g) Group(unit, in, Scale_Heads[g], 6 * g, 6, triples, layout);
}

void Extinction(int unit, const Intensity_Scale_Input& in, bool triples) {
  fortio::Items it(triples ? " => Extinction Parameters: " : " => Extinction parameters: ");
  // Seven slots, matching the 7 repeats in both layouts below.
  for (int s = 13; s <= 19; ++s) {
    it.Add("     ");
    triples ? Add_Triple(it, in.Slots, s) : Add_Pair(it, in.Slots, s);
  }
  Write_Out(unit, triples ? "(/,A,/,7(A,3F16.6,/))" : "(/,A,/,7(A,2F16.6,/))", it);
}

// The cell: value, shift and deviation of each parameter in the listing (as the powder
// block has them), value and deviation in the summary.
void Cell_Block(int unit, const Intensity_Scale_Input& in, bool triples) {
  if (triples) {
    units::Write(unit, "(/,A)", " => Cell parameters: ");
    for (std::size_t i = 0; i < 6; ++i)
      units::Write(unit, "(4X,3F12.6)", in.Cell[i], in.Cell_Shift[i], in.Cell_Deviation[i]);
  } else {
    units::Write(unit, "(/,A)", " => Cell parameters      :");
    for (std::size_t i = 0; i < 6; ++i) units::Write(unit, "(27X,2F10.5)", in.Cell[i], in.Cell_Deviation[i]);
    units::Write(unit, "(A)", " ");
  }
}

}  // namespace

void Write_Intensity_Scale_Report(const Intensity_Scale_Input& in, const Report_Switches& sw) {
  const Slot_Source& s = in.Slots;
  const Domain_Fractions d = Compute_Domain_Fractions(in);
  const int nd = std::clamp(in.N_Domains, 0, 24);
  if (sw.Listing) {
    if (nd == 0) {
      Scale_Groups(Listing_Unit, in, true);
    } else {
      fortio::Items it(" => Scale factor : ");
      Add_Triple(it, s, 1);
      Write_Out(Listing_Unit, "(/,A,3F16.6,/)", it);
      Group(Listing_Unit, in, " => Domain Fractions ( 1: 5): ", 1, 5, true, "(/,A,/,5(A,3F16.6,/))");
      static constexpr const char* heads[3] = {" => Domain Fractions ( 6:11): ", " => Domain Fractions (12:17): ",
                                               " => Domain Fractions (18:23): "};
      // A group is needed only past 6 * g domains: with nd = 6 the first five come from slots and
      // the sixth is the computed one, written below.
      for (int g = 1; g <= 3; ++g)
        if (nd > 6 * g) Group(Listing_Unit, in, heads[g - 1], 6 * g, 6, true, "(/,A,/,6(A,3F16.6,/))");
      // The computed fraction has no shift, hence two numbers where the groups have three.
      units::Write(Listing_Unit, "(A,I2,A,2F16.6,/)", " => Domain Fraction  ( ", nd, "): ",
                   d.Fraction[static_cast<std::size_t>(nd - 1)], d.Sigma[static_cast<std::size_t>(nd - 1)]);
    }
    Extinction(Listing_Unit, in, true);
    if (!in.Laue) {
      units::Write(Listing_Unit, "(/,A)", " => Lambda/2 param: ");
      fortio::Items it("      ");
      Add_Triple(it, s, 35);
      Write_Out(Listing_Unit, "(A,3F16.6)", it);
    }
    Cell_Block(Listing_Unit, in, true);
  }
  if (sw.Final) {
    units::Write(Summary_Unit, "(/,A,/,/)", " ==> OVERALL PARAMETERS:");
    if (nd == 0) {
      Scale_Groups(Summary_Unit, in, false);
    } else {
      fortio::Items it(" => Scale factor           : ");
      Add_Pair(it, s, 1);
      Write_Out(Summary_Unit, "(/,A,2F16.6,/)", it);
      // Here the fractions come from d and not from the slots, so the computed last one needs no
      // line of its own.
      for (int i = 1; i <= nd; ++i)
        units::Write(Summary_Unit, "(A,I2,A,2F16.6)", " => Domain fraction ( ", i, "):  ",
                     d.Fraction[static_cast<std::size_t>(i - 1)], d.Sigma[static_cast<std::size_t>(i - 1)]);
    }
    Extinction(Summary_Unit, in, false);
    Cell_Block(Summary_Unit, in, false);
  }
}

}  // namespace rivano
