/*
 * Prints the refined profile values of one phase by pairing lists of numbers with Fortran-style
 * layouts. Values are picked by slot number from the slot source, as value, shift and deviation
 * for the listing and as value and deviation for the summary and the records. A layout and its
 * list are built apart and must agree in count and order, so a change to one needs the same change
 * in the other. The summary writer also calls the three record writers between its own blocks,
 * which fixes the order of the records.
 */
#include "refine/lsq/profile_report.h"

#include <cstdlib>
#include <string>

#include "platform/units/units.h"

namespace rivano {
namespace {

// The values of the main block in their order; pairs for the summary, triples for the
// listing. The cell triples stand between the widths and the preferred orientation in the
// listing only.
void Main_Block_Values(const Profile_Report_Input& in, fortio::Items& it, bool triples, bool cell) {
  const Slot_Source& s = in.Slots;
  auto add = [&](int slot) { triples ? Add_Triple(it, s, slot) : Add_Pair(it, s, slot); };
  // Without strain left out, the listing gets 6 + 6 + 8 + 3 + 2 = 25 triples, or 75 numbers, and
  // the summary, which has no cell here, 19 pairs, or 38 numbers. Both layouts are laid out for
  // these counts.
  for (int slot : {1, 17, 2, 3, 4, 5}) add(slot);
  if (cell)
    for (int i = 0; i < 6; ++i) it.Add(in.Cell[static_cast<std::size_t>(i)])
                                    .Add(in.Cell_Shift[static_cast<std::size_t>(i)])
                                    .Add(in.Cell_Deviation[static_cast<std::size_t>(i)]);
  for (int slot : {12, 13, 14, 35, 36, 37, 15, 16}) add(slot);
  // The strain slots go in only for Str = 0, the same test that adds the strain line to both
  // layouts. If the two tests differed, the size values would be printed under the strain title.
  if (in.Str == 0)
    for (int slot : {18, 19, 20}) add(slot);
  add(34);
  add(51);
}

std::string Listing_Layout(const Profile_Report_Input& in) {
  std::string f;
  // Both branches take the same slots in the same order; a time-of-flight pattern changes the
  // titles, not the list.
  if (in.Tof) {
    f = "(/' => Overall scale factor: ',3F16.9/' => T.O.F. extinct. parameter : ',3F12.6/";
    f += "' => Overall tem. factor: ',3f12.6/";
    f += "' => T.O.F. FWHM: sig2,sig1,sig0: ',/,3(5X,3F12.6,/),";
    f += "' => Cell parameters: ',/,6(4x,3F12.6,/),";
    f += "' => Preferred orientation: ',/,2(5X,3F12.6,/),";
    f += "' => T.O.F. shape a0,b0,a1,b1/kappa: ',/,4(5X,3F12.6,/),";
    f += "' => Xtof and Ytof parameters: ',/,2(5X,3F12.6,/),";
    if (in.Str == 0) f += "' => Strain parameters s2,s1,s0: ',/,3(5X,3F12.6,/),";
    f += "' => Size   parameters z1,z0: ',2(/5X,3F12.6) )";
  } else {
    // The two forms differ only in the width of the shape values, F10.6 against F12.6.
    f = in.Str == 0 ? "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F10.6/"
                    : "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F12.6/";
    f += "' => Overall tem. factor: ',3f12.6/";
    f += "' => Halfwidth parameters: ',/,3(5X,3F12.6,/),";
    f += "' => Cell parameters: ',/,6(4x,3F12.6,/),";
    f += "' => Preferred orientation: ',/,2(5X,3F12.6,/),";
    f += "' => Asymmetry parameters: ',/,4(5X,3F12.6,/),";
    f += "' => X and Y parameters: ',/,2(5X,3F12.6,/),";
    if (in.Str == 0) f += "' => Strain parameters: ',/,3(5x,3F12.6,/),";
    f += "' => Size   parameters (G,L): ',2(/5x,3F12.6) )";
  }
  return f;
}

std::string Summary_Layout(const Profile_Report_Input& in) {
  std::string f;
  if (in.Tof) {
    // Each title is 27 characters long, so the 27X of the lines that follow puts their values
    // under the first one.
    f = "(' => Overall scale factor : ',2F16.9/,' => T.O.F. extinction    : ',2F10.5/,";
    f += "' => Overall tem. factor  : ',2F10.5/,";
    f += "' => T.O.F. FWHM sig-2,1,0: ',2F10.5/2(27X,2F10.5,/),";
    f += "' => Preferred orientation: ',2F10.5/27X,2F10.5/,";
    f += "' => T.O.F.   a0,b0,a1,b1 : ',2F10.5/3(27X,2F10.5,/),";
    f += "' => Xtof and ytof params : ',2F10.5/27X,2F10.5/,";
    // Must stay on the same condition as slots 18 to 20 in Main_Block_Values.
    if (in.Str == 0) f += "' => Strain par. s2,s1,s0 : ',2F10.5/2(27X,2F10.5/),";
    f += "' => Size parameters z1,z0: ',2F10.5/27X,2F10.5)";
  } else {
    f = "(' => overall scale factor : ',2F16.9/,' => Eta(p-v) or m(p-vii) : ',2F10.5/,";
    f += "' => Overall tem. factor  : ',2F10.5/,";
    f += "' => Halfwidth parameters : ',2F10.5/2(27X,2F10.5,/),";
    f += "' => Preferred orientation: ',2F10.5/27X,2F10.5/,";
    f += "' => Asymmetry parameters : ',2F10.5/3(27X,2F10.5,/),";
    f += "' => X and y parameters   : ',2F10.5/27X,2F10.5/,";
    if (in.Str == 0) f += "' => Strain parameters    : ',2F10.5/2(27X,2F10.5,/),";
    f += "' => Size parameters (G,L): ',2F10.5/27X,2F10.5)";
  }
  return f;
}

// Guards the profile listing, the summary and the records; the propagation vector listing and the
// phase shift report do without it.
bool Powder(const Profile_Report_Input& in) { return !in.Integrated && std::abs(in.Jtyp) != 4; }

int Vector_Count(const Profile_Report_Input& in) {
  // Takes the smallest of Nvk and the three array sizes, so that an index below the count is valid
  // in each array. A negative Nvk stays negative and the loops over vectors do not run.
  int n = in.Nvk;
  for (std::size_t c : {in.Vector.size(), in.Vector_Shift.size(), in.Vector_Deviation.size()})
    n = std::min(n, static_cast<int>(c));
  return n;
}

bool K_Equivalent(const Profile_Report_Input& in, int v) {
  const auto i = static_cast<std::size_t>(v - 1);
  // v counts from 1; a vector without a flag is treated as not equivalent to its opposite.
  return i < in.K_Equivalent.size() && in.K_Equivalent[i] == 1;
}

const char* Title_Further(const Profile_Report_Input& in, bool listing) {
  // Time of flight is tested first, because slots 41 and 42 then carry absorption parameters
  // whatever Npr is.
  if (in.Tof) return " => Absorption parameters: ";
  if (!listing) return " => Add. shape parameters: ";
  return in.Npr == 7 ? " => Further shape parameters (S_L and D_L): " : " => Further shape parameters : ";
}

}  // namespace

void Write_Powder_Profile_Listing(const Profile_Report_Input& in) {
  if (!Powder(in)) return;
  const Slot_Source& s = in.Slots;
  {
    fortio::Items it;
    Main_Block_Values(in, it, true, true);
    Write_Out(Listing_Unit, Listing_Layout(in), it);
  }
  if (in.Str == 0) {
    // Slots 46 and up have two uses: the right-hand widths and shape of the split profile here,
    // the gamma widths and the strain parameter for time of flight below.
    if (in.Npr == 11) {
      fortio::Items it;
      Add_Triples(it, s, 46, 50);
      Write_Out(Listing_Unit, "(' => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ',5(/5X,3F12.6))", it);
    }
    if (in.Tof) {
      fortio::Items it;
      Add_Triples(it, s, 46, 49);
      Write_Out(Listing_Unit,
                "(/' => T.O.F. FWHM: GAM2,GAM1,GAM0: ',/,3(5X,3F12.6,/),' => STRAIN PARAMETER  LSTR : ',/,"
                "(5X,3F12.6,/) )",
                it);
    }
  }
  if (in.Second_Wavelength_Widths) {
    fortio::Items it(" => U,V,W for Lambda(2): ");
    Add_Triples(it, s, 43, 45);
    Write_Out(Listing_Unit, "(A,3(/,5X,3F8.5))", it);
  }
  // Slots 41 and 42 are printed for the shapes that satisfy this test, Npr 11 among them, so a
  // split profile gets this block as well as its own. The summary repeats the test and must keep
  // in step.
  if (in.Npr == 4 || in.Npr >= 7) {
    fortio::Items it(Title_Further(in, true));
    Add_Triples(it, s, 41, 42);
    Write_Out(Listing_Unit, "(A,2(/,5X,3F10.6))", it);
  }
}

namespace {

std::string Vector_Comment(const Profile_Report_Input& in, int v, bool listing) {
  // With |Jbt| = 5 the remark on equivalence is blank but keeps its 50 characters, so the line has
  // the same length.
  if (std::abs(in.Jbt) == 5) return Padded("", 50);
  if (K_Equivalent(in, v)) return Padded(listing ? " -> K equivalent to -K " : " K equivalent to -K ", 50);
  return Padded(listing ? " -> K non-equivalent to -K (1/2 * Fourier_C)" : "K non-equivalent to -K (1/2 * Fourier_C)",
                50);
}

}  // namespace

void Write_Propagation_Vector_Listing(const Profile_Report_Input& in) {
  const int nvk = Vector_Count(in);
  bool heading = false;
  for (int v = 1; v <= nvk; ++v) {
    // In the second half of the vectors those equivalent to their opposites are left out: with Nvk
    // = 4, vectors 3 and 4 are skipped when flagged, 1 and 2 are listed in any case. The half is
    // taken from Nvk, not from the count limited by the arrays.
    if (v > in.Nvk / 2 && K_Equivalent(in, v)) continue;
    // Written with the first vector that is listed, so a phase without one gets no heading.
    if (!heading) {
      units::Write(Listing_Unit, "(/,35X,A)",
                   "Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz");
      heading = true;
    }
    const auto i = static_cast<std::size_t>(v - 1);
    fortio::Items it(" => Propagation Vector", v, " [K]=");
    // Component, shift and deviation alternate, as the three groups of the layout and the heading
    // expect.
    for (std::size_t c = 0; c < 3; ++c) it.Add(in.Vector[i][c]).Add(in.Vector_Shift[i][c]).Add(in.Vector_Deviation[i][c]);
    const std::string comment = Vector_Comment(in, v, true);
    it.Add(comment);
    Write_Out(Listing_Unit, "(A,I3,A,3(3F8.4,1X),A)", it);
  }
}

void Write_Cell_Records(const Profile_Report_Input& in) {
  // Records are written only for a positive Rpa; each record writer tests this itself, so the
  // summary can call them without a condition.
  if (in.Rpa <= 0 || !Powder(in)) return;
  units::Write(Records_Unit, "(A,6F10.5)", "CELL ", in.Cell);
  units::Write(Records_Unit, "(A,6F10.5)", "SIGM ", in.Cell_Deviation);
  // Writes Nvk as it stands, with its sign, even when it is zero or negative and no vector record
  // follows.
  units::Write(Records_Unit, "(A,I5)", "NNVK ", in.Nvk);
}

void Write_Vector_Records(const Profile_Report_Input& in) {
  if (in.Rpa <= 0 || !Powder(in)) return;
  const int nvk = Vector_Count(in);
  // Unlike the listing, this loop leaves out no equivalent vector.
  for (int v = 1; v <= nvk; ++v) {
    const auto i = static_cast<std::size_t>(v - 1);
    units::Write(Records_Unit, "(A,I2,3F10.5,/,A,3F10.5)", "VECK", v, in.Vector[i], "SIGM ", in.Vector_Deviation[i]);
  }
}

void Write_Profile_Record(const Profile_Report_Input& in) {
  if (in.Rpa <= 0 || !Powder(in)) return;
  fortio::Items it;
  const Slot_Source& s = in.Slots;
  // 14 pairs fill the 28 numbers from SCAL to XYPA: 2 + 2 + 2 + 6 + 4 + 8 + 4.
  for (int slot : {1, 17, 2, 3, 4, 5, 12, 13, 14, 35, 36, 37, 15, 16}) Add_Pair(it, s, slot);
  // The size slots 34 and 51 depend on Str here together with the strain slots, while the main
  // block prints them for any Str.
  if (in.Str == 0)
    for (int slot : {18, 19, 20, 34, 51}) Add_Pair(it, s, slot);
  Write_Out(Records_Unit,
            "('SCAL ',2F14.9/, 'SHAP ',2F9.5/,'BOVE ',2F9.4/, 'HUVW ',6F9.4/, 'PREF ',4F9.4/, "
            "'ASYM ',8F9.4/,'XYPA ',4F9.4/, 'STRA ',6F9.4/,'SIZE ',4F9.4)",
            it);
}

void Write_Powder_Profile_Summary(const Profile_Report_Input& in) {
  if (!Powder(in)) return;
  const Slot_Source& s = in.Slots;
  units::Write(Summary_Unit, "(/,A)", " => Cell parameters      :");
  for (int i = 0; i < 6; ++i)
    units::Write(Summary_Unit, "(27X,2F10.5)", in.Cell[static_cast<std::size_t>(i)],
                 in.Cell_Deviation[static_cast<std::size_t>(i)]);
  units::Write(Summary_Unit, "(A)", " ");
  Write_Cell_Records(in);
  // A negative Nvk writes the title but no vector, as the count below is then negative too.
  if (in.Nvk != 0) {
    units::Write(Summary_Unit, "(/,A,/)", " => Propagation vectors [K]:");
    const int nvk = Vector_Count(in);
    for (int v = 1; v <= nvk; ++v) {
      const auto i = static_cast<std::size_t>(v - 1);
      const std::string comment = Vector_Comment(in, v, false);
      units::Write(Summary_Unit, "(I5,3F10.5,' ->',A,/,5X,3F10.5)", v, in.Vector[i], comment, in.Vector_Deviation[i]);
    }
    Write_Vector_Records(in);
    units::Write(Summary_Unit, "(A)", " ");
  }
  {
    fortio::Items it;
    // The cell is left out because it already stands at the top of the summary.
    Main_Block_Values(in, it, false, false);
    Write_Out(Summary_Unit, Summary_Layout(in), it);
  }
  if (in.Str == 0) {
    if (in.Npr == 11) {
      fortio::Items it;
      Add_Pairs(it, s, 46, 50);
      Write_Out(Summary_Unit, "(' => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ',5(/27X,2F10.5) )", it);
    }
    if (in.Tof) {
      fortio::Items it;
      Add_Pairs(it, s, 46, 49);
      Write_Out(Summary_Unit,
                "(/' => T.O.F. FWHM gam-2,1,0: ',2F10.5/2(27X,2F10.5/),' => Strain parameter LSTR: ',2F10.5 )", it);
    }
  }
  // Comes after the split and time-of-flight blocks and does not depend on them; a phase without
  // records passes through it without output.
  Write_Profile_Record(in);
  if (in.Second_Wavelength_Widths) {
    fortio::Items it(" => U,V,W for Lambda(2)  : ");
    Add_Pairs(it, s, 43, 45);
    Write_Out(Summary_Unit, "(A,/,3(27X,2F10.5,/),/)", it);
  }
  if (in.Npr == 4 || in.Npr >= 7) {
    fortio::Items it(Title_Further(in, false));
    Add_Pairs(it, s, 41, 42);
    Write_Out(Summary_Unit, "(/,A,/,2(27X,2F10.5,/),/)", it);
  }
}

void Write_Phase_Shift_Report(const Profile_Report_Input& in, const Report_Switches& sw) {
  // The only condition on the phase: integrated-intensity phases report their shifts too.
  if (in.Ph_Shift == 0) return;
  static constexpr const char* labels[3] = {"       Zero_Ph: ", "      SyCos_Ph: ", "      SySin_Ph: "};
  const Slot_Source& s = in.Slots;
  if (sw.Listing) {
    units::Write(Listing_Unit, "(/,/,A)", " =>  Phase-dependent shift parameters ");
    for (int i = 0; i < 3; ++i) {
      fortio::Items it(labels[i]);
      // Slots 95, 96 and 97 follow the order of the labels, so the two must be changed together.
      Add_Triple(it, s, 95 + i);
      Write_Out(Listing_Unit, "(A,3F14.6)", it);
    }
  }
  if (sw.Final) {
    units::Write(Summary_Unit, "(/,/,A)", " =>  Phase-dependent shift parameters ");
    for (int i = 0; i < 3; ++i) {
      fortio::Items it(labels[i]);
      Add_Pair(it, s, 95 + i);
      Write_Out(Summary_Unit, "(A,2F14.6)", it);
    }
  }
}

}  // namespace rivano
