/*
 * Prints the global parameters of one pattern to as many as three units, each behind its own
 * switch. Every report routine first builds a view that ties the pattern's slots to the shifts and
 * deviations of the cycle; small writers then turn a slot range into one formatted write: value,
 * shift and deviation on the listing, value and deviation on the summary, keyword lines on the
 * records unit. The slot numbers are the contract with the model: 1 is the zero point, 2 to 8 the
 * calibration, 9 to 13 the wavelength, microabsorption and ratio, 14 onwards the background and
 * 291 onwards the user profiles. No parameter is changed here.
 */
#include "refine/lsq/pattern_report.h"

#include "platform/units/units.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

// Borrows everything: the pointers lead into the global model and into the caller's shift arrays,
// so a view must not outlive the report call that made it.
struct Pattern_View {
  Slot_Source src;
  const Pattern_Header* pat = nullptr;
  const Pattern_Instrument* in = nullptr;
  Pattern_Global_Parameter_Array* pg = nullptr;
  int q = 0;
  bool Refined(int s) const { return pg->N(s, q) != 0; }
};

// q counts from 1, hence the q - 1 for the headers. It is not range checked, and a q of 0 would
// wrap to a huge index.
Pattern_View View(int q, const Slot_Shifts<300>& sh) {
  Pcr_Model& md = Pcr_Model_State();
  Pattern_View v;
  v.q = q;
  v.pg = &md.Pattern_Global_Parameters;
  v.src = {&v.pg->V(global_slot::Zero, q), sh.Shift.data(), sh.Deviation.data()};
  v.pat = &md.Head.Pat[static_cast<std::size_t>(q - 1)];
  v.in = &md.Head.Inst[static_cast<std::size_t>(q - 1)];
  return v;
}

// Longer ranges rely on format reversion: when the numbers outrun the format, its last
// parenthesised group is used again on a new line. With (A,/,(5X,3G12.5)) and slots 14 to 19, the
// head is followed by six lines of three numbers. A format without a leading A must be called
// without text, or the text would meet a numeric field.
void Triples(int unit, const char* fmt, const Slot_Source& s, int first, int last, const char* text = nullptr) {
  fortio::Items it;
  if (text) it.Add(text);
  Add_Triples(it, s, first, last);
  Write_Out(unit, fmt, it);
}
// Takes two numbers per slot, so the repeat count of a format must be twice the slots on its line:
// the 6F10.5 of MICR holds exactly slots 10 to 12.
void Pairs(int unit, const char* fmt, const Slot_Source& s, int first, int last, const char* text = nullptr) {
  fortio::Items it;
  if (text) it.Add(text);
  Add_Pairs(it, s, first, last);
  Write_Out(unit, fmt, it);
}
// Key and numbers share one record. The (A,6G12.4) formats have no inner group to revert to, so a
// call may pass at most six slots; a seventh number would meet the A field.
void Values(int unit, const char* fmt, const Slot_Source& s, int first, int last, const char* key) {
  fortio::Items it(key);
  for (int k = first; k <= last; ++k) it.Add(s.V(k));
  Write_Out(unit, fmt, it);
}
// Called straight after Values with the same range and field widths, so that each deviation stands
// under its value.
void Deviations(int unit, const char* fmt, const Slot_Source& s, int first, int last, const char* key) {
  fortio::Items it(key);
  for (int k = first; k <= last; ++k) it.Add(s.D(k));
  Write_Out(unit, fmt, it);
}

}  // namespace

// Nba holds the magnitude and Background_Sign the sign, so both must be tested: Nba 4 with a
// negative sign is the Fourier model, not four points.
bool Background_Is_Interpolated(int q) {
  const Pattern_Header& p = Pcr_Model_State().Head.Pat[static_cast<std::size_t>(q - 1)];
  return p.Background_Sign > 0 && p.Nba >= 2;
}

bool Displacement_In_Cos2Theta(int q) {
  const Pattern_Header& p = Pcr_Model_State().Head.Pat[static_cast<std::size_t>(q - 1)];
  return p.Job == 1 || p.Job == 3 || p.Iwg == 3 || p.Iwg == -2;
}

void Write_Instrument_Report(int q, const Slot_Shifts<300>& sh, const Report_Switches& sw) {
  const Pattern_View v = View(q, sh);
  const Slot_Source& s = v.src;
  // MORE 3 means microabsorption and user-given background profiles together; the background
  // report tests 2 or 3 for the latter.
  const bool micro = v.in->MORE == 1 || v.in->MORE == 3;
  if (sw.Listing) {
    Triples(Listing_Unit, "(/,' => Zero-point: ',3F10.4)", s, 1, 1);
    // The zero point is printed in any case, but wavelength and ratio only when their slot is
    // refined.
    if (v.Refined(9)) Triples(Listing_Unit, "(A,3F10.6)", s, 9, 9, " => Refined wavelength: ");
    if (v.Refined(13)) Triples(Listing_Unit, "(A,3F10.6)", s, 13, 13, " => Refined ratio(Lamba2/Lambda1): ");
    if (micro)
      Triples(Listing_Unit, "(/,A,/,3(1X,3F12.5,/))", s, 10, 12, " => Microabsorption parameters ==> ");
  }
  if (sw.Final) {
    Pairs(Summary_Unit, "(/,' => Zero-point: ',2F10.4)", s, 1, 1);
    if (v.Refined(9)) Pairs(Summary_Unit, "(A,2F10.6)", s, 9, 9, " => Refined wavelength: ");
    if (v.Refined(13)) Pairs(Summary_Unit, "(A,2F10.6)", s, 13, 13, " => Refined ratio(Lamba2/Lambda1): ");
    if (micro) Pairs(Summary_Unit, "(/,A,/,3(29X,2F12.5,/))", s, 10, 12, " => Microabsorption parameters ==> ");
  }
  if (sw.Records) {
    Pairs(Records_Unit, "(A,2F10.5)", s, 1, 1, "ZERO ");
    if (v.Refined(9)) Pairs(Records_Unit, "(A,2F10.5)", s, 9, 9, "LAMB ");
    if (micro) Pairs(Records_Unit, "(A,6F10.5)", s, 10, 12, "MICR ");
  }
}

void Write_Calibration_Report(int q, const Slot_Shifts<300>& sh, const Report_Switches& sw) {
  const Pattern_View v = View(q, sh);
  const Slot_Source& s = v.src;
  // Slots 2 and 3 change meaning with the kind of pattern, so each kind prints its own labels and
  // returns before the two-theta case below.
  if (v.pat->Uni == 1) {
    static constexpr const char* dtt1 = " => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):";
    static constexpr const char* dtt2 = " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):";
    static constexpr const char* thermal[5] = {
        " => T.O.F.- Zero-Thermal component      :", " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ):",
        " => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):", " => T.O.F.- X-cross-over (in 1/dsp)     :",
        " => T.O.F.- Width of cross-over in  dsp :"};
    if (sw.Listing) {
      Triples(Listing_Unit, "(/,A,3F10.2)", s, 2, 2, dtt1);
      Triples(Listing_Unit, "(A,3F10.2)", s, 3, 3, dtt2);
    }
    if (sw.Final) {
      Pairs(Summary_Unit, "(/,A,2F10.2)", s, 2, 2, dtt1);
      Pairs(Summary_Unit, "(A,2F10.2)", s, 3, 3, dtt2);
    }
    if (v.pat->Npr == 10) {
      // The order of the labels must follow the slots: k 0 is slot 4 and k 4 is slot 8.
      for (int k = 0; k < 5; ++k) {
        if (sw.Listing) Triples(Listing_Unit, "(A,3F10.4)", s, 4 + k, 4 + k, thermal[k]);
        if (sw.Final) Pairs(Summary_Unit, "(A,2F10.4)", s, 4 + k, 4 + k, thermal[k]);
      }
    }
    return;
  }
  if (v.pat->Uni == 2) {
    static constexpr const char* ste1 = " => Energy-StE1 (       Eo=StE1*s       ):";
    static constexpr const char* ste2 = " => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):";
    if (sw.Listing) {
      Triples(Listing_Unit, "(/,A,3F12.5)", s, 2, 2, ste1);
      Triples(Listing_Unit, "(A,3F12.5)", s, 3, 3, ste2);
    }
    if (sw.Final) {
      Pairs(Summary_Unit, "(/,A,2F12.5)", s, 2, 2, ste1);
      Pairs(Summary_Unit, "(A,2F12.5)", s, 3, 3, ste2);
    }
    return;
  }
  // Only the label depends on the test; the value comes from slot 2 either way.
  const char* displacement =
      Displacement_In_Cos2Theta(q) ? " => Cos(2theta)-shift parameter : " : " => Cos( theta)-shift parameter : ";
  static constexpr const char* transparency = " => Sin(2theta)-shift parameter : ";
  if (sw.Listing) {
    Triples(Listing_Unit, "(/,A,3F8.4)", s, 2, 2, displacement);
    Triples(Listing_Unit, "(A,3F8.4)", s, 3, 3, transparency);
  }
  if (sw.Final) {
    Pairs(Summary_Unit, "(A,2F8.4)", s, 2, 2, displacement);
    Pairs(Summary_Unit, "(A,2F8.4)", s, 3, 3, transparency);
  }
}

void Write_Background_Report(int q, const Slot_Shifts<300>& sh, const Report_Switches& sw) {
  const Pattern_View v = View(q, sh);
  const Slot_Source& s = v.src;
  const int c = v.pat->Nba;
  const bool negative = v.pat->Background_Sign < 0;
  // The signed model number is rebuilt here, so that the branches below can compare with -1, -3,
  // -4 and -5.
  const int nba = negative ? -c : c;

  // One slot per background point from 14 on: five points fill slots 14 to 18.
  if (Background_Is_Interpolated(q)) {
    static constexpr const char* head = " => Background Parameters (linear interpolation)  ==>";
    if (sw.Listing) Triples(Listing_Unit, "(A,/,(5X,3G15.6))", s, 14, 13 + c, head);
    if (sw.Final) Pairs(Summary_Unit, "(A,/,(29X,2G15.6))", s, 14, 13 + c, head);
  }

  // Shared by the models with many coefficients. The first six go out with the head, the rest in
  // sets of six up to last: 31 gives 18 coefficients, 37 gives 24. record_last bounds the first
  // slot of a set, not its last, so 20 writes the sets 14 to 19 and 20 to 25 to the records.
  auto model_block = [&](const char* list_head, const char* sum_head, int last, int record_last) {
    if (sw.Listing) {
      Triples(Listing_Unit, "(A,/,(5X,3G12.5))", s, 14, 19, list_head);
      for (int first = 20; first <= last; first += 6) Triples(Listing_Unit, "(5X,3G12.5)", s, first, first + 5);
    }
    if (sw.Final) {
      Pairs(Summary_Unit, "(A,/,(29X,2G12.5))", s, 14, 19, sum_head);
      for (int first = 20; first <= last; first += 6) Pairs(Summary_Unit, "(29X,2G12.5)", s, first, first + 5);
      units::Write(Summary_Unit, "(A)", " ");
    }
    if (sw.Records)
      for (int first = 14; first <= record_last; first += 6) {
        Values(Records_Unit, "(A,6G12.4)", s, first, first + 5, "BACK ");
        Deviations(Records_Unit, "(A,6G12.4)", s, first, first + 5, "SIGM ");
      }
  };

  // Takes the signed models 0, -1 and -3. All share the six coefficients in slots 14 to 19; -3
  // adds six more in 20 to 25, and -1 adds the Debye terms.
  if (c == 0 || ((c == 1 || c == 3) && negative)) {
    static constexpr const char* head = " => Background Polynomial Parameters ==>";
    if (sw.Listing) {
      Triples(Listing_Unit, "(A,/,(5X,3G12.5))", s, 14, 19, head);
      if (nba == -3) Triples(Listing_Unit, "(5X,3G12.5)", s, 20, 25);
    }
    if (sw.Final) {
      Pairs(Summary_Unit, "(A,/,(29X,2G12.5))", s, 14, 19, head);
      if (nba == -3) Pairs(Summary_Unit, "(29X,2G12.5)", s, 20, 25);
      units::Write(Summary_Unit, "(A)", " ");
    }
    if (sw.Records) {
      Values(Records_Unit, "(A,6G12.4)", s, 14, 19, "BACK ");
      Deviations(Records_Unit, "(A,6G12.4)", s, 14, 19, "SIGM ");
      if (nba == -3) {
        // Both records of the second set carry the (value, deviation) pairs.
        Pairs(Records_Unit, "(A,12G12.4)", s, 20, 25, "BACK ");
        Pairs(Records_Unit, "(A,12G12.4)", s, 20, 25, "SIGM ");
      }
    }
    // The six Bc lie in slots 26 to 31 and their six d in 32 to 37.
    if (nba == -1) {
      if (sw.Listing) {
        fortio::Items it(" => Background Debye-Parameters ==>",
                         "     Bc       DBc       SBc           d       Dd        Sd");
        // Bc and d are interleaved so that each printed line holds one term: k 1 joins slots 26
        // and 32, k 6 joins 31 and 37. The six numbers added per turn match the 3F10.4,2X,3F10.4
        // group, which is reused for each line.
        for (int k = 1; k <= 6; ++k) {
          Add_Triple(it, s, 25 + k);
          Add_Triple(it, s, 31 + k);
        }
        Write_Out(Listing_Unit, "(/,A,/,/,A,/,/,(3F10.4,2X,3F10.4))", it);
      }
      if (sw.Final) {
        fortio::Items it(" => Background Debye-Parameters ==>", "      Bc        SBc            d       Sd");
        for (int k = 1; k <= 6; ++k) {
          Add_Pair(it, s, 25 + k);
          Add_Pair(it, s, 31 + k);
        }
        Write_Out(Summary_Unit, "(/,A,/,/,A,/,/,(2F10.4,2X,2F10.4))", it);
        units::Write(Summary_Unit, "(A)", " ");
      }
      // The records keep the two halves apart instead, under BACQ and BACD, each followed by its
      // deviations.
      if (sw.Records) {
        Values(Records_Unit, "(A,6G12.4)", s, 26, 31, "BACQ ");
        Deviations(Records_Unit, "(A,6G12.4)", s, 26, 31, "SIGM ");
        Values(Records_Unit, "(A,6G12.4)", s, 32, 37, "BACD ");
        Deviations(Records_Unit, "(A,6G12.4)", s, 32, 37, "SIGM ");
      }
    }
  } else if (nba == -4) {
    model_block(" =>  Cosine Fourier Background Parameters ==>", " => Cosine Fourier Background Parameters ==>", 31, 20);
  } else if (nba == -5) {
    model_block(" =>  Chebychev Polynomials Background Parameters ==>",
                " => Chebychev Polynomials Background Parameters ==>", 37, 20);
  }

  // Independent of the model chosen above: these coefficients are printed in addition to it.
  if (v.in->MORE == 2 || v.in->MORE == 3) {
    static constexpr const char* head =
        " => Additional background coefficients (linear combination of user-given profiles)";
    // The count sets the range: three profiles use slots 291 to 293.
    const int np = v.in->Background_Profile_Count;
    if (sw.Listing) Triples(Listing_Unit, "(A,/,(5X,3F15.6))", s, 291, 290 + np, head);
    if (sw.Final) Pairs(Summary_Unit, "(A,/,(29X,2F15.6))", s, 291, 290 + np, head);
  }

  // A positive Nba of 1 is too small for interpolation and is kept out of the polynomial branch by
  // its sign, so slots 14 to 17 are printed here as a, b, c and d.
  if (c == 1 && !negative) {
    if (sw.Listing)
      Triples(Listing_Unit, "(/,A,/,(10X,3F16.6))", s, 14, 17, " => Background transforming coefficients ==>");
    if (sw.Final) {
      fortio::Items it(" => Background transforming coefficients  ==>",
                       "         a/Sa          b/Sb          c/Sc          d/Sd ");
      // All four values are added before the four deviations, because the format prints them as
      // two rows under the a/Sa to d/Sd heads.
      for (int k = 14; k <= 17; ++k) it.Add(s.V(k));
      for (int k = 14; k <= 17; ++k) it.Add(s.D(k));
      Write_Out(Summary_Unit, "(/,A,/,/,A,/,/,4(F14.5),/,4(F14.5))", it);
      units::Write(Summary_Unit, "(A)", " ");
    }
    if (sw.Records) {
      Values(Records_Unit, "(A,6G12.4)", s, 14, 17, "BACT ");
      Deviations(Records_Unit, "(A,6G12.4)", s, 14, 17, "SIGM ");
    }
  }
}

}  // namespace rivano
