// The resolution part of the run listing: what the section of each pattern gave.
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/resolution_file.h"

namespace rivano {

namespace {

// Unit 7 is the run listing; the helpers below write to it and nowhere else.
constexpr int kListing = 7;

// A call with text alone picks this overload over the template, so headings go out as a record and
// their brackets, as in "Shift(us)", are not taken for a format.
void Put(std::string_view text) { units::Write_Record(kListing, text); }

template <class... A>
void Put(std::string_view fmt, const A&... a) {
  units::Write(kListing, fmt, a...);
}

// The law text takes the place of the closing bar on the StE1 line, so the formula stands beside
// the middle of the three coefficients.
void Energy_Lines(const Tof_Resolution& t, std::string_view law) {
  Put(" => The resolution function is for Energy Dispersive mode");
  Put("(A,F10.5,A)", " =>    Zero-inst: ", t.Zero_i, " |");
  Put("(A,F10.5,A)", " =>    StE1-inst: ", t.Dtt1_i, law);
  Put("(A,F10.5,A)", " =>    StE2-inst: ", t.Dtt2_i, " |");
}

// Rows of the table: the abscissa with fmt_x, then the named columns.
void Rows(const Resolution_Data& d, std::string_view fmt, std::initializer_list<const std::vector<float>*> cols) {
  // The format must cover the abscissa as well as the columns: "(F12.4,4X,F12.6,3X,F12.6)" serves
  // the abscissa and two columns. An empty table writes no rows, leaving just the headings of the
  // caller.
  for (int i = 0; i < d.Res_Npoints(); ++i) {
    fortio::Items it(d.Res_Tab_X[static_cast<std::size_t>(i)]);
    // The abscissa alone sets the row count. A column that is shorter, or was never filled, prints
    // 0 in its missing rows instead of being read past its end.
    for (const auto* c : cols) it.Add(i < static_cast<int>(c->size()) ? (*c)[static_cast<std::size_t>(i)] : 0.0f);
    units::Write_Items(kListing, fmt, it.view());
  }
}

// Shared by kinds 5 and 6. It prints what the structure holds at the time of the call, so it has
// to run before any zeroing.
void Sigma_Gamma_Blocks(const Tof_Resolution& t) {
  Put("");
  Put("        Sig2_i        Sig1_i        Sig0_i");
  Put("(3F14.5)", t.Sig2_i, t.Sig1_i, t.Sig0_i);
  Put("");
  Put("      Gamma2_i      Gamma1_i      Gamma0_i");
  Put("(3F14.5)", t.Gamma2_i, t.Gamma1_i, t.Gamma0_i);
}

void Alpha_Beta_Block(const Tof_Resolution& t) {
  Put("");
  Put("      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
  Put("(4F14.5)", t.Alpha0_i, t.Beta0_i, t.Alpha1_i, t.Beta1_i);
  Put("");
}

// The caller sends just kinds 4 and 8 here, so the else branch below is kind 8, which adds the S_L
// and D_L columns.
void Tabulated(const Resolution_Data& d, int res, int uni) {
  if (uni == 2) Energy_Lines(d.Tof, "  > En(k)= Zero-inst + StE1-inst * S + StE2-inst * S^2");
  Put("");
  if (res == 4) {
    Put("   2-Theta/Energy    Gaussian-HW   Lorentzian-HW");
    Put("");
    Rows(d, "(F12.4,4X,F12.6,3X,F12.6)", {&d.Res_Tab_G, &d.Res_Tab_L});
  } else {
    Put("   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
    Put("");
    Rows(d, "(F12.4,2X,4(2X,F12.6))", {&d.Res_Tab_G, &d.Res_Tab_L, &d.Res_Tab_SL, &d.Res_Tab_DL});
  }
  Put(" ");
}

// The data is taken by non-const reference because kind 5 may clear coefficients in the stored
// pattern. Kinds other than 5 and 6 print at most the range line.
void Time_Of_Flight(Resolution_Data& d, int res, int npr) {
  Tof_Resolution& t = d.Tof;
  if (res == 5) {
    Put("");
    Put("        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i");
    Put("(4F14.5)", t.Dtt1_i, t.Dtt2_i, t.TwoThetaBank, t.Zero_i);
    // Printed before the branches below clear these values, so the listing shows the coefficients
    // as read. A second report of the same pattern would show zeros where a table replaced them.
    Sigma_Gamma_Blocks(t);
    // For profile 7 this whole block is skipped: no table is listed and no coefficient is cleared.
    if (npr != 7) {
      if (npr == 13) {
        Put("");
        Put("      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i");
      }
      // t refers to the stored pattern, so these two helpers change what later users of
      // Resolution_Files() see, not a local copy.
      auto zero_sg = [&] { t.Sig2_i = t.Sig1_i = t.Sig0_i = t.Gamma2_i = t.Gamma1_i = t.Gamma0_i = 0; };
      auto zero_ab = [&] { t.Alpha0_i = t.Beta0_i = t.Alpha1_i = t.Beta1_i = 0; };
      // The case with both tables comes first because either single test below would also accept
      // it and would then list and clear just one half.
      if (d.Res_List_AlfBet && d.Res_List_SigGam) {
        zero_sg();
        zero_ab();
        Put("");
        Put("      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:");
        Put("          d-spacing           Sigma          Gamma           Alpha           Beta       Shift(us)");
        // The shift column is listed without a look at Res_List_Shift; with no shifts stored it
        // prints as 0.
        Rows(d, "(F19.5,5(2X,F14.6))", {&d.Res_Tab_G, &d.Res_Tab_L, &d.Res_Tab_Alpha, &d.Res_Tab_Beta, &d.Res_Tab_Shift});
        Put(" ");
        Put("  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put to zero! ");
        Put("  The calculation of the instrumental parameters are done by interpolating the above  values for each reflection");
      } else if (d.Res_List_AlfBet) {
        zero_ab();
        Put("");
        Put("      Variation of alpha and beta decay parameters with d-spacing:");
        Put("          d-spacing          Alpha            Beta");
        Rows(d, "(F19.5,2(2X,F14.6))", {&d.Res_Tab_Alpha, &d.Res_Tab_Beta});
        Put(" ");
        Put("  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! ");
        Put("  The calculation of the instrumental Alpha and Beta are done by interpolating the above  values for each reflection");
      } else if (d.Res_List_SigGam) {
        // Only sigma and gamma are cleared here; the alpha and beta coefficients keep their
        // values.
        zero_sg();
        Put("");
        Put("      Variation of Sigma and Gamma FWHM parameters with d-spacing:");
        Put("          d-spacing          Sigma            Gamma");
        Rows(d, "(F19.5,2(2X,F14.6))", {&d.Res_Tab_G, &d.Res_Tab_L});
        Put(" ");
        Put("  The instrumental coefficients: sig_i and gamma_i have been put to zero! ");
        Put("  The calculation of the instrumental Sigma and Gamma are done by interpolating the above  values for each reflection");
      } else {
        // With no table flagged, the parametric coefficients stay in force and are printed
        // unchanged.
        Alpha_Beta_Block(t);
      }
    }
  } else if (res == 6) {
    Put("");
    Put("        Dtt1_i  TwoThetaBank");
    Put("(2F14.5)", t.Dtt1_i, t.TwoThetaBank);
    Put("");
    Put("       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i");
    Put("(4F14.5)", t.Dtt1t_i, t.Dtt2t_i, t.xcross_i, t.wcross_i);
    Sigma_Gamma_Blocks(t);
    Alpha_Beta_Block(t);
    Put("");
    Put("     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i");
    Put("(4F14.5)", t.Alpha0t_i, t.Beta0t_i, t.Alpha1t_i, t.Beta1t_i);
    Put("");
  }
  // [bound: tof-range-report]
  if (d.Res_Has_Range) {
    // This stands outside the kind tests, so a range is reported for whichever kind reaches this
    // function.
    Put("");
    Put("(A,F12.2,A,F12.2,A)", "  => Time of flight limited to the range: [", t.Tof_min, " , ", t.Tof_max,
        "] microseconds");
  }
}

void Parametric(const Resolution_Data& d, int res, int uni, int npr) {
  if (uni == 2) {
    Energy_Lines(d.Tof, "  > En = Zero-inst + StE1_inst * S + StE2_inst * S^2");
    Put("    The U,V,W parameters correspond to HG^2 = U * En^2 + V * En + W");
    Put("    The X,Y,Z parameters correspond to HL = X * En + Y  (Z is not used)");
    if (npr == 7) Put("    Strains affect U and Sizes affect W in energy space");
  }
  Put("");
  // Kind -1 names the fourth coefficient Eta and moves X to fifth place, so it prints five values;
  // the other kinds print six, with X, Y and Z in places four to six.
  if (res == -1) {
    Put("   U-inst    V-inst     W-inst     Eta-inst    X-inst   ");
    // One row per wavelength index, so two rows appear even if the second set was left at zero.
    for (const auto& u : d.UVWXYZ) Put("(5F11.5)", u[0], u[1], u[2], u[3], u[4]);
  } else {
    Put("     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst");
    for (const auto& u : d.UVWXYZ) Put("(6F11.5)", u[0], u[1], u[2], u[3], u[4], u[5]);
  }
  Put("");
}

}  // namespace

void Write_Resolution_Report(int p) {
  // Resolution_Files()(p) indexes with p - 1 and no check of its own, so a number outside 1..80
  // has to be turned away before the next line.
  if (p < 1 || p > Res_Max_Patterns) return;
  Resolution_Data& d = Resolution_Files()(p);
  const Pattern_Header& ph = pcr::Pat(p);
  Put(" => Instrumental Resolution read from file: " + std::string(ftext::Trim(pcr::Files(p).Resolution_Name)));
  // The title is one string shared by all patterns and belongs to the file opened last. Report a
  // pattern before another file is opened, or the wrong title is printed under its file name.
  Put(" => Title of data: " + std::string(ftext::Trim(Resolution_Files().Res_Title)));
  Put("");
  // The kind and profile come from the pattern header of the control-file model, not from d.Res,
  // and the same header values choose the layout below.
  Put("(A,I4,A,I4)", " => The resolution function is IRESOL:", ph.Res, " for profile function #", ph.Npr);
  Put("    Input resolution parameters:");
  // Tables are tested before the unit, so a pattern with Uni 1 and kind 4 or 8 is listed by
  // Tabulated and gets no time-of-flight lines.
  if (ph.Res == 4 || ph.Res == 8)
    Tabulated(d, ph.Res, ph.Uni);
  else if (ph.Uni == 1)
    Time_Of_Flight(d, ph.Res, ph.Npr);
  else
    Parametric(d, ph.Res, ph.Uni, ph.Npr);
}

}  // namespace rivano
