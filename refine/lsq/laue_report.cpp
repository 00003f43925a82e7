/*
 * Writes the global parameters of a Laue pattern, with the incident spectrum, absorption and
 * detector blocks each chosen by its own model code. One function collects the codes and slot
 * addresses of a pattern from the shared model state, the other turns them into text. The blocks
 * divide one run of slots: 1 to 12 for the detector, 13 to 40 for absorption, 41 to 100 for the
 * spectrum.
 */
#include "refine/lsq/laue_report.h"

#include <algorithm>

#include "platform/units/units.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

// Gathers three rows in one pass over the slots. The layouts hold six numbers to a line, so
// callers pass ranges of six; only the first row takes the caller's layout, which lets it open
// with a blank line.
void Three_Lines(const Slot_Source& s, int first, int last, const char* head_layout) {
  fortio::Items v(" Values: "), sh(" Shifts: "), d(" Sigmas: ");
  for (int k = first; k <= last; ++k) {
    v.Add(s.V(k));
    sh.Add(s.S(k));
    d.Add(s.D(k));
  }
  Write_Out(Listing_Unit, head_layout, v);
  Write_Out(Listing_Unit, "(A,6F12.5)", sh);
  Write_Out(Listing_Unit, "(A,6F12.5)", d);
}

}  // namespace

// q counts patterns from 1: the header arrays are indexed with q - 1, while the parameter table
// takes q itself.
Laue_Report_Input Laue_Report_From_Model(int q, const Slot_Shifts<300>& sh) {
  Pcr_Model& md = Pcr_Model_State();
  const Pattern_Instrument& in = md.Head.Inst[static_cast<std::size_t>(q - 1)];
  Laue_Report_Input r;
  r.Inc_Spect = in.Inc_Spect;
  r.Abs_Model = in.Abs_Model;
  r.Det_Eff = in.Det_Eff;
  r.Job = md.Head.Pat[static_cast<std::size_t>(q - 1)].Job;
  r.Wavelength = in.Histogram_Wavelength;
  // Slots is built from addresses inside the model state and inside sh, so both must outlive the
  // use of the returned input.
  r.Slots = {&md.Pattern_Global_Parameters.V(global_slot::Zero, q), sh.Shift.data(), sh.Deviation.data()};
  return r;
}

void Write_Laue_Globals_Report(const Laue_Report_Input& in, const Report_Switches& sw) {
  const Slot_Source& s = in.Slots;
  if (in.Inc_Spect == 0 && in.Abs_Model == 0 && in.Det_Eff == 0) {
    static constexpr const char* none =
        " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS";
    if (sw.Listing) units::Write(Listing_Unit, "(A)", none);
    if (sw.Final) units::Write(Summary_Unit, "(A)", none);
    return;
  }
  if (sw.Listing) units::Write(Listing_Unit, "(A,/)", " => Global parameters of Laue pattern");
  if (sw.Final) units::Write(Summary_Unit, "(A,/)", " => Global parameters of Laue pattern");
  // The coefficients below are written only with the listing on; with Final alone the summary gets
  // the heading and nothing more.
  if (!sw.Listing) return;

  if (in.Inc_Spect == 1) {
    static constexpr const char* head = " => Chebychev coefficients for modelling the incident spectrum (up to 60 values) ";
    units::Write(Listing_Unit, "(A)", head);
    fortio::Items t;
    Add_Triples(t, s, 41, 100);
    Write_Out(Listing_Unit, "((1X,3F12.5,/))", t);
    if (sw.Final) {
      units::Write(Summary_Unit, "(A)", head);
      fortio::Items p;
      Add_Pairs(p, s, 41, 100);
      Write_Out(Summary_Unit, "((1X,2F12.5,/))", p);
    }
  } else if (in.Inc_Spect != 0 && in.Inc_Spect != 2) {
    // Any code other than 0, 1 and 2 is itself the number of histogram points: 25 writes slots 41
    // to 65. A negative one is clamped to 0 and leaves just the headings.
    static constexpr const char* head = " =>  Histogram coefficients for interpolating the incident spectrum ";
    // The histogram has at most the 60 spectrum slots.
    const int n = std::clamp(in.Inc_Spect, 0, 60);
    // k counts from 1. A wavelength table shorter than the histogram gives 0 for the missing
    // points instead of reading past its end.
    auto lambda = [&](int k) {
      const auto i = static_cast<std::size_t>(k - 1);
      return i < in.Wavelength.size() ? in.Wavelength[i] : 0.0f;
    };
    units::Write(Listing_Unit, "(A)", head);
    units::Write(Listing_Unit, "(A)", "    Wavelength       Flux          Shift          Sigma ");
    for (int k = 1; k <= n; ++k) {
      fortio::Items it(lambda(k));
      Add_Triple(it, s, 40 + k);
      Write_Out(Listing_Unit, "(4F15.5)", it);
    }
    if (sw.Final) {
      units::Write(Summary_Unit, "(A)", head);
      // The summary collects all points in one list and lets the layout repeat for every three
      // items: wavelength, value and deviation.
      fortio::Items it;
      for (int k = 1; k <= n; ++k) {
        it.Add(lambda(k));
        Add_Pair(it, s, 40 + k);
      }
      Write_Out(Summary_Unit, "(3F15.5,/)", it);
    }
  }

  if (in.Abs_Model == 1) {
    units::Write(Listing_Unit, "(A)", " => Coefficients for modelling the absorption correction");
    units::Write(Listing_Unit, "(A)", " ->  A, B, C, D coefficients (exponential) ");
    // The four exponential coefficients are printed as values only, without shifts or deviations.
    units::Write(Listing_Unit, "(4F12.5)", s.V(13), s.V(14), s.V(15), s.V(16));
    units::Write(Listing_Unit, "(A)", " -> Absorption Chebychev coefficients for horizontal variable ");
    // Twelve coefficients for each direction, split in two calls to fit six on a line.
    Three_Lines(s, 17, 22, "(/,A,6F12.5)");
    Three_Lines(s, 23, 28, "(/,A,6F12.5)");
    units::Write(Listing_Unit, "(A)", " -> Absorption Chebychev coefficients for vertical variable ");
    Three_Lines(s, 29, 34, "(/,A,6F12.5)");
    Three_Lines(s, 35, 40, "(/,A,6F12.5)");
    units::Write(Listing_Unit, "(A)", " ");
  } else if (in.Abs_Model == 2) {
    units::Write(Listing_Unit, "(A)", " ");
    units::Write(Listing_Unit, "(A)", " -> Absorption Coefficients for pseudo-spherical correction ");
    // This model reads slots 13 to 18, which the first model uses for A to D and its first two
    // horizontal coefficients, so their meaning depends on Abs_Model.
    Three_Lines(s, 13, 18, "(A,6F12.5)");
  }

  if (in.Det_Eff == 1) {
    units::Write(Listing_Unit, "(A)", " ");
    units::Write(Listing_Unit, "(A)", " -> Detector Efficiency correction coefficients ");
    // The note concerns slot 1, the first value of the row that follows; the twelve slots are
    // printed the same way for every Job.
    if (in.Job == 0 || in.Job == 2)
      units::Write(Listing_Unit, "(A)", "    The First coefficient is the synchrotron polarisation: rho ");
    Three_Lines(s, 1, 6, "(/,A,6F12.5)");
    Three_Lines(s, 7, 12, "(/,A,6F12.5)");
  }
}

}  // namespace rivano
