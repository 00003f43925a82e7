/*
 * Prints the anisotropic shift, size and strain parameters with their deviations, reading them by
 * slot number through in.Slots. Write_Anisotropy_Report picks the blocks from the model flags, and
 * its order of calls is the order of the report. The listing receives triples for each parameter,
 * the summary values with deviations, and some strain and size blocks are repeated on the records
 * unit when Rpa is positive. Shift_Rows and Strain_Rows tie each label line to its first slot and
 * slot count, so headings and numbers come from the same row.
 */
#include "refine/lsq/anisotropy_report.h"

#include <string>

#include "platform/units/units.h"

namespace rivano {

// Each row holds the label, its continuation, the first slot and the number of consecutive slots.
// The count has to equal the number of names in the label, since the print layout is built from
// it. The rows start at slots 64, 70, 75 and 80 whatever the model, leaving unused slots between
// them when a row is short.
const std::vector<Label_Row>& Shift_Rows(int mods) {
  // The tables are static, so the returned reference stays valid after the call.
  static const std::vector<Label_Row> t0{
      {" =>        D2_200              D2_020              D2_002              D2_011              D2_101              D2_110", "", 64, 6},
      {" =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ", "", 70, 5},
      {" =>        D4_022                   D4_211                   D4_121                   D4_112                     D4_310", "", 75, 5},
      {" =>        D4_301                   D4_130                   D4_103                   D4_013                     D4_031", "", 80, 5},
  };
  static const std::vector<Label_Row> t1{
      {" =>        D2_200              D2_020              D2_002              D2_101", "", 64, 4},
      {" =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ", "", 70, 5},
      {" =>        D4_022                   D4_121                   D4_301                   D4_103", "", 75, 4},
  };
  // Differs from the table before it in the mixed terms: D2_110, D4_112, D4_310 and D4_130 take
  // the slots that hold D2_101, D4_121, D4_301 and D4_103 there.
  static const std::vector<Label_Row> t2{
      {" =>        D2_200              D2_020              D2_002              D2_110", "", 64, 4},
      {" =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ", "", 70, 5},
      {" =>        D4_022                   D4_112                   D4_310                   D4_130", "", 75, 4},
  };
  static const std::vector<Label_Row> t3{
      {" =>        D2_200              D2_020              D2_002", "", 64, 3},
      {" =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ", "", 70, 5},
      {" =>        D4_022                 ", "", 75, 1},
  };
  // The slot of a coefficient depends on the table: D4_220 is in slot 73 in the first one, 72 here
  // and 71 in the last. A slot number therefore means nothing without mods.
  static const std::vector<Label_Row> t4{
      {" =>        D2_200              D2_002", "", 64, 2},
      {" =>        D4_400                   D4_004                   D4_220                     D4_202 ", "", 70, 4},
  };
  static const std::vector<Label_Row> t5{
      {" =>        D2_200              D2_002", "", 64, 2},
      {" =>        D4_400                   D4_004                   D4_112                    D4_211 ", "", 70, 4},
  };
  static const std::vector<Label_Row> t6{
      {" =>        D2_200              D2_002", "", 64, 2},
      {" =>        D4_400                   D4_004                   D4_112", "", 70, 3},
  };
  static const std::vector<Label_Row> t7{
      {" =>        D2_200", "", 64, 1},
      {" =>        D4_400                   D4_220", "", 70, 2},
  };
  // Returned for a model without a table; a caller looping over the rows then prints no parameter
  // lines.
  static const std::vector<Label_Row> none;
  switch (mods) {
    case 101: return t0;
    case 102: return t1;
    case -102: return t2;
    case 103: return t3;
    case 104: case 105: return t4;
    case 106: case 107: return t5;
    case 108: case 109: case 110: case 111: case 112: return t6;
    case 113: case 114: return t7;
    default: return none;
  }
}

// Grouped like Shift_Rows, with model 1 to 14 and -2 standing where that one has 101 to 114 and
// -102. Slots run on without gaps from 18, up to 32 for model 1. The last string of a row is a
// narrower label for the summary, whose columns hold one number for each name instead of three.
const std::vector<Label_Row>& Strain_Rows(int model) {
  static const std::vector<Label_Row> s0{
      {" =>           S_400                      S_040                      S_004                      S_220                        S_202 ", "", 18, 5, " =>    S_400       S_040       S_004       S_220       S_202 "},
      {" =>           S_022                      S_211                      S_121                      S_112                        S_310", "", 23, 5, " =>    S_022       S_211       S_121       S_112       S_310"},
      {" =>           S_301                      S_130                      S_103                      S_013                        S_031", "", 28, 5, " =>    S_301       S_130       S_103       S_013       S_031"},
  };
  static const std::vector<Label_Row> s1{
      {" =>           S_400                      S_040                      S_004                      S_220                      S_202 ", "", 18, 5, " =>    S_400       S_040       S_004       S_220       S_202 "},
      {" =>           S_022                      S_121                      S_301                      S_103", "", 23, 4, " =>    S_022       S_121       S_301       S_103"},
  };
  static const std::vector<Label_Row> s2{
      {" =>           S_400                      S_040                      S_004                      S_220                        S_202 ", "", 18, 5, " =>    S_400       S_040       S_004       S_220       S_202 "},
      {" =>           S_022                      S_112                      S_310                      S_130", "", 23, 4, " =>    S_022       S_112       S_310       S_130"},
  };
  // The listing label goes on in the second string, which Strain_Models prints on the same line.
  // Six slots, 18 to 23, sit in one row here.
  static const std::vector<Label_Row> s3{
      {" =>            S_400                       S_040                       S_004                       S_220                         ", "S_202                       S_022", 18, 6, " =>    S_400       S_040       S_004       S_220       S_202       S_022"},
  };
  static const std::vector<Label_Row> s4{
      {" =>             S_400                        S_004                        S_220                        S_202", "", 18, 4, " =>    S_400       S_004       S_220       S_202"},
  };
  static const std::vector<Label_Row> s5{
      {" =>             S_400                        S_004                        S_112                        S_211", "", 18, 4, " =>    S_400       S_004       S_112       S_211"},
  };
  // As with the shifts, places move between tables: S_112 is in slot 20 here but in slot 26 for
  // model 1.
  static const std::vector<Label_Row> s6{
      {" =>             S_400                        S_004                        S_112", "", 18, 3, " =>    S_400       S_004       S_112"},
  };
  static const std::vector<Label_Row> s7{
      {" =>             S_400                        S_220", "", 18, 2, " =>    S_400       S_220"},
  };
  static const std::vector<Label_Row> none;
  switch (model) {
    case 1: return s0;
    case 2: return s1;
    case -2: return s2;
    case 3: return s3;
    case 4: case 5: return s4;
    case 6: case 7: return s5;
    case 8: case 9: case 10: case 11: case 12: return s6;
    case 13: case 14: return s7;
    default: return none;
  }
}

namespace {

// Add_Triples takes the last slot inclusively, hence the -1: first 38 with count 3 covers slots 38
// to 40.
void Triples_Line(int unit, const char* layout, const Slot_Source& s, int first, int count) {
  fortio::Items it;
  Add_Triples(it, s, first, first + count - 1);
  Write_Out(unit, layout, it);
}

// Values on one line, deviations on the next.
void Values_Deviations(int unit, const std::string& layout, const Slot_Source& s, int first, int count,
                       const char* key_values = nullptr, const char* key_deviations = nullptr) {
  // The values go in as one group and the deviations as another, so the layout needs count number
  // edits twice. A key precedes its own group, and the layout must have an A edit there exactly
  // when a key is passed.
  fortio::Items it;
  if (key_values) it.Add(key_values);
  for (int k = first; k < first + count; ++k) it.Add(s.V(k));
  if (key_deviations) it.Add(key_deviations);
  for (int k = first; k < first + count; ++k) it.Add(s.D(k));
  Write_Out(unit, layout, it);
}

// Puts the repeat count in front of an edit: 5 and "F12.6)" give "5F12.6)".
std::string Repeat(int n, const char* edit) { return std::to_string(n) + edit; }

void Additional_Shifts(const Anisotropy_Report_Input& in, const Report_Switches& sw) {
  const Slot_Source& s = in.Slots;
  const int m = in.ModS;
  // Models -2 to -10 carry -m reflection conditions, capped by the number stored so that the
  // lookup stays in range; -4 gives at most 4. Other models get 0, which sends table models such
  // as -102 on to Shift_Rows in the listing.
  const int nc = m <= -2 && m >= -10 ? std::min<int>(-m, static_cast<int>(in.Shift_Conditions.size())) : 0;
  // Conditions are numbered from 1: number i is stored at i - 1 and its parameter is in slot 63 +
  // i, so the first uses slot 64. The five numbers alternate with five texts, which the layouts
  // match with 5(I3,A) before three numbers for a triple or two for a pair.
  auto condition = [&](int i, bool triple) {
    const auto& c = in.Shift_Conditions[static_cast<std::size_t>(i - 1)];
    fortio::Items it(c[0], "H + ", c[1], "K + ", c[2], "L = ", c[3], "n +/- ", c[4], "   Shift-param:");
    triple ? Add_Triple(it, s, 63 + i) : Add_Pair(it, s, 63 + i);
    return it;
  };
  if (sw.Listing) {
    units::Write(Listing_Unit, "(/,/,A,/)", " => Additional Shift Parameters");
    if (m == 1 || m == 2) {
      units::Write(Listing_Unit, "(A,A)",
                   "    Shift1   delta   Sigma   Shift2   delta   Sigma   Shift3   delta   Sigma ");
      Triples_Line(Listing_Unit, "(1X,5(3F8.4,1X))", s, 38, 3);
    } else if (nc > 0) {
      for (int i = 1; i <= nc; ++i) Write_Out(Listing_Unit, "(3X,5(I3,A),3F12.5)", condition(i, true));
    } else {
      const auto& rows = Shift_Rows(m);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        units::Write(Listing_Unit, "(A)", rows[r].Label);
        // The first row of model 101 has six triples, so it uses narrower fields: 133 columns
        // instead of the 151 that F8.4 would take. Other rows get their repeat count from the
        // table, for instance "(1X,4(3F8.4,1X))".
        const std::string layout = m == 101 && r == 0 ? "(1X,6(3F7.3,1X))" : "(1X," + Repeat(rows[r].Count, "(3F8.4,1X))");
        Triples_Line(Listing_Unit, layout.c_str(), s, rows[r].First, rows[r].Count);
      }
    }
    units::Write(Listing_Unit, "(/,/)");
  }
  if (sw.Final) {
    units::Write(Summary_Unit, "(/,A,/)", " => Additional Shift Parameters");
    if (m == 1 || m == 2) {
      units::Write(Summary_Unit, "(22X,A)", " Shift1    Shift2    Shift3");
      Values_Deviations(Summary_Unit, "(22X,3F10.5,/,22X,3F10.5)", s, 38, 3);
    } else if (nc > 0) {
      for (int i = 1; i <= nc; ++i) Write_Out(Summary_Unit, "(3X,5(I3,A),2F12.5)", condition(i, false));
    }
  }
}

void Size_Models(const Anisotropy_Report_Input& in, const Report_Switches& sw) {
  const Slot_Source& s = in.Slots;
  const int m = in.Size_Model;
  // The range stops at -9 here, one short of the shift models, which matches the nine slots 51 to
  // 59.
  if (m <= -2 && m >= -9) {
    static constexpr const char* head = " => Size-broadening parameters + hkl-conditions:";
    // Capped by the stored conditions, so a short vector shortens the block instead of being
    // overrun.
    const int nc = std::min<int>(-m, static_cast<int>(in.Size_Conditions.size()));
    // Built like the shift conditions, but from slot 50 + i and with the coefficients printed as
    // F6.2 instead of integers.
    auto condition = [&](int i, bool triple) {
      const auto& c = in.Size_Conditions[static_cast<std::size_t>(i - 1)];
      fortio::Items it(c[0], " H + ", c[1], " K + ", c[2], " L = ", c[3], " n +/- ", c[4], "   Size-param:");
      triple ? Add_Triple(it, s, 50 + i) : Add_Pair(it, s, 50 + i);
      return it;
    };
    if (sw.Listing) {
      units::Write(Listing_Unit, "(/,A)", head);
      for (int i = 1; i <= nc; ++i) Write_Out(Listing_Unit, "(3X,5(F6.2,A),3F12.5)", condition(i, true));
    }
    if (sw.Final) {
      units::Write(Summary_Unit, "(/,A)", head);
      for (int i = 1; i <= nc; ++i) Write_Out(Summary_Unit, "(3X,5(F6.2,A),2F12.5)", condition(i, false));
    }
    return;
  }
  // Models from -1 to 14, and those below -9, print nothing here.
  if (m < 15) return;
  const char* head = m == 30 ? " => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl"
                             : " => Spherical Harmonics coeff.(size):";
  if (sw.Listing) {
    units::Write(Listing_Unit, "(/,A)", head);
    // Nine triples, three to a line over three lines; the summary keeps the same arrangement with
    // pairs.
    Triples_Line(Listing_Unit, "(3(/,3(1X,3F14.6)))", s, 51, 9);
  }
  if (sw.Final) {
    units::Write(Summary_Unit, "(/,A)", head);
    fortio::Items it;
    Add_Pairs(it, s, 51, 59);
    Write_Out(Summary_Unit, "(3(/,3(1X,2F11.5)))", it);
  }
}

void Strain_Models(const Anisotropy_Report_Input& in, const Report_Switches& sw) {
  const Slot_Source& s = in.Slots;
  // The records follow the summary: without sw.Final none are written, even when Rpa is positive.
  const bool records = sw.Final && in.Rpa > 0;
  // A strain model selects the labelled table, and this branch returns. The block further down
  // therefore sees Str 1 or 3 only when Strain_Model is 0, but Str 4 with any model.
  if ((in.Str == 1 || in.Str == 3) && in.Strain_Model != 0) {
    const auto& rows = Strain_Rows(in.Strain_Model);
    if (sw.Listing) {
      units::Write(Listing_Unit, "(/,A,/)", " => Generalized S_HKL strain parameters:");
      for (const Label_Row& r : rows) {
        if (r.Label2[0] != '\0')
          units::Write(Listing_Unit, "(A,A)", r.Label, r.Label2);
        else
          units::Write(Listing_Unit, "(A)", r.Label);
        // The repeat count comes from the row, so the layout always has room for exactly the
        // triples sent: a count of 4 makes "(1X,4(3F12.6,1X))".
        Triples_Line(Listing_Unit, ("(1X," + Repeat(r.Count, "(3F12.6,1X))")).c_str(), s, r.First, r.Count);
      }
    }
    if (sw.Final) {
      units::Write(Summary_Unit, "(/,A,/)", " => Generalized S_HKL strain parameters ==>");
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Label_Row& r = rows[i];
        units::Write(Summary_Unit, "(A)", r.Summary);
        // Values on one line and deviations below in equal columns: a count of 4 makes
        // "(4F12.6,/,4F12.6)".
        std::string layout = "(" + Repeat(r.Count, "F12.6,/,") + Repeat(r.Count, "F12.6)");
        // Two rows of model 1 print one of their two lines with five decimals: the deviations in
        // the first row, the values in the second. The width remains 12, so the columns still line
        // up. The fixed 5s rely on both rows having five slots.
        if (in.Strain_Model == 1 && i == 0) layout = "(5F12.6,/,5F12.5)";
        if (in.Strain_Model == 1 && i == 1) layout = "(5F12.5,/,5F12.6)";
        Values_Deviations(Summary_Unit, layout, s, r.First, r.Count);
      }
    }
    if (records)
      for (const Label_Row& r : rows) {
        // One pair of lines for each table row, GSTR for the values and SIGM for the deviations;
        // model 1 writes three such pairs.
        const std::string n = std::to_string(r.Count);
        Values_Deviations(Records_Unit, "(A," + n + "F12.6,/,A," + n + "F12.6)", s, r.First, r.Count, "GSTR ",
                          "SIGM ");
      }
    return;
  }
  if (in.Str == 1 || in.Str == 3 || in.Str == 4) {
    // False just for Str 4, which changes the headings and the number formats and writes no
    // records.
    const bool general = in.Str != 4;
    if (sw.Listing) {
      units::Write(Listing_Unit, "(/,/,A,/,/)",
                   general ? " => Generalized strain parameters:" : " => Spherical harmonics strain parameters:");
      const char* layout = general ? "(1X,5(3F8.2,1X))" : "(1X,5(3F12.6,1X))";
      // Ten parameters in two lines of five, slots 18 to 22 here and 23 to 27 below; the summary
      // and the records split them in the same way.
      Triples_Line(Listing_Unit, layout, s, 18, 5);
      units::Write(Listing_Unit, "(/,/)");
      Triples_Line(Listing_Unit, layout, s, 23, 5);
    }
    if (sw.Final) {
      units::Write(Summary_Unit, "(/,A,/)",
                   general ? " => Generalized strain parameters ==>" : " => Spherical harmonics strain parameters ==>");
      const char* layout = general ? "(5F10.5,/,5F10.5)" : "(5F12.6,/,5F12.6)";
      Values_Deviations(Summary_Unit, layout, s, 18, 5);
      Values_Deviations(Summary_Unit, layout, s, 23, 5);
      units::Write(Summary_Unit, "(A)", " ");
    }
    if (records && general) {
      Values_Deviations(Records_Unit, "(A,5F10.5,/,A,5F10.5)", s, 18, 5, "GSTR ", "SIGM ");
      Values_Deviations(Records_Unit, "(A,5F10.5,/,A,5F10.5)", s, 23, 5, "GSTR ", "SIGM ");
    }
  }
}

}  // namespace

void Write_Anisotropy_Report(const Anisotropy_Report_Input& in, const Report_Switches& sw) {
  const Slot_Source& s = in.Slots;
  if (in.Additional_Shift) Additional_Shifts(in, sw);
  // Covers strain models above 8 when Str is 0, a value for which Strain_Models prints nothing, so
  // the two strain blocks cannot both appear. It reads slots 21 to 25.
  if (in.Strain_Model > 8 && in.Str == 0) {
    if (sw.Listing) {
      units::Write(Listing_Unit, "(/,/,A,/,/)", " => Additional strain parameters:");
      Triples_Line(Listing_Unit, "(1X,5(3F8.2,1X))", s, 21, 5);
      units::Write(Listing_Unit, "(/,/)");
    }
    if (sw.Final) {
      units::Write(Summary_Unit, "(/,A,/)", " => Additional strain parameters ==>");
      Values_Deviations(Summary_Unit, "(5F10.5,/,5F10.5)", s, 21, 5);
    }
  }
  Size_Models(in, sw);
  Strain_Models(in, sw);
  // Independent of Str: a nonzero strain model with Npr of 7 or more is enough. Slot 33 lies just
  // past the last slot of the longest strain table, which ends at 32.
  if (in.Strain_Model != 0 && in.Npr >= 7) {
    static constexpr const char* head = " =>   Lorentzian-Anisotropic-Strain Mixing Parameter";
    if (sw.Listing) {
      units::Write(Listing_Unit, "(/,A)", head);
      Triples_Line(Listing_Unit, "(5X,3F12.6)", s, 33, 1);
    }
    if (sw.Final) {
      units::Write(Summary_Unit, "(/,A)", head);
      units::Write(Summary_Unit, "(5X,2F12.6)", s.V(33), s.D(33));
    }
  }
  // Str 3 is accepted here and in Strain_Models, so it prints both a strain and a size block.
  // Slots 51 to 56 are the first six of those Size_Models reads.
  if (in.Str == 2 || in.Str == 3) {
    static constexpr const char* head = " => Generalized size parameters ==>";
    if (sw.Listing) {
      units::Write(Listing_Unit, "(/,/,A,/,/)", head);
      // Six triples make 18 numbers, laid out as nine on each of two lines.
      Triples_Line(Listing_Unit, "(2X,9F12.4,/,2X,9F12.4)", s, 51, 6);
    }
    if (sw.Final) {
      units::Write(Summary_Unit, "(/,A,/)", head);
      Values_Deviations(Summary_Unit, "(6F12.6,/,6F12.6)", s, 51, 6);
      units::Write(Summary_Unit, "(A)", " ");
      // These records carry no key in front, unlike the GSTR and SIGM lines, and their layout
      // therefore has no A edit.
      if (in.Rpa > 0) Values_Deviations(Records_Unit, "(6F12.6,/,6F12.6)", s, 51, 6);
    }
  }
}

}  // namespace rivano
