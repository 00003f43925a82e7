/*
 * Reports how well the calculated profile of a pattern agrees with the observed one, running the
 * same block twice: first for set A, then for set B. A block formats its lines once and sends them
 * to the listing, the summary and the screen as the flags ask, with the screen lines written for
 * set A only. The sums and factors come from the pattern's shared statistics; the conventional
 * expected factor and Chi2 are worked out midway and stored there, before the lines that print
 * them.
 */
#include "refine/run/reliability_report.h"

#include <cmath>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/lsq/pattern_statistics.h"

namespace rivano {

namespace {

constexpr int kRpa = 2;
constexpr int kListing = 7;
constexpr int kSummary = 8;

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}

void Both(bool listing, bool summary, const std::string& line) {
  if (listing) units::Write_Record(kListing, line);
  if (summary) units::Write_Record(kSummary, line);
}

// The expected R-factor and the Chi2 of the conventional (background-subtracted) factors; 0,
// as the other factors of the set, for a set without points (a calculated pattern beside
// refined ones), where they are no number.
void Conventional_Expected(Point_Set_Statistics& s) {
  // With dof 400 and SumwYnetSQ 1000000 the expected factor is 100*sqrt(0.0004) = 2; a cRwp of 6
  // then gives a Chi2 of (6/2)^2 = 9. Testing both values for being positive keeps the division
  // and the root defined.
  s.cRexp = s.SumwYnetSQ > 0.0f && s.dof > 0.0f ? 100.0f * std::sqrt(s.dof / s.SumwYnetSQ) : 0.0f;
  s.cChi2 = s.cRexp > 0.0f ? (s.cRwp / s.cRexp) * (s.cRwp / s.cRexp) : 0.0f;
}

// The goodness-of-fit index of the set, sqrt(Residual/N) (0 without points).
float Gof_Index(const Point_Set_Statistics& s) {
  // A Residual of 900 over 400 points gives sqrt(2.25) = 1.5.
  return s.N > 0 ? std::sqrt(s.Residual / static_cast<float>(s.N)) : 0.0f;
}

void Block(int p, bool set_a, bool listing, bool summary, int cycle, const std::string& kind,
           const Reliability_Report_Context& ctx) {
  Pattern_Statistics& st = Pattern_Stats(p);
  // A reference, not a copy, so that the conventional factors computed below stay in the pattern's
  // statistics.
  Point_Set_Statistics& s = set_a ? st.A : st.B;
  // Each pattern is charged an equal share of the refined parameters, by integer division: with
  // 1000 points, 31 parameters and 3 patterns the share is 10 and n_p is 990. An NPATT of 0 or
  // less charges all of them and avoids dividing by zero.
  const int n_p = s.N - (ctx.NPATT > 0 ? ctx.npar / ctx.NPATT : ctx.npar);
  const std::string title =
      F("(A,I3)", set_a ? " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:"
                        : " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:", p);
  const std::string r_line = F("(A,2G10.3,A,G10.3,A,F8.4,A,I3)", " => R-Factors: ", s.Rp, s.Rwp, " Chi2:", s.Chi2,
                               " DW-Stat.:", s.DW, "   Patt#:", p);
  // The 26 blanks bring DW_exp to about the column of DW in the record above.
  const std::string e_line =
      F("(A,G10.3,A,F8.4)", " => Expected :          ", s.Rexp, std::string(26, ' '), s.DW_exp);
  if (listing) {
    units::Write_Record(kListing, "");
    units::Write_Record(kListing, title);
    units::Write_Record(kListing, "");
    units::Write_Record(kListing, r_line);
    units::Write_Record(kListing, e_line);
    units::Write_Record(kListing, F("(A,G10.3,A,G11.4)", " => Deviance :", s.Deviance, "     Dev*: ", s.Dev_Star));
    units::Write_Record(kListing, F("(A,G9.2,A)", " => GoF-index:", Gof_Index(s),
                                    "     Sqrt(Residual/N)"));
  }
  if (set_a) {
    Write_Screen_Line(r_line.substr(0, 132));
    Write_Screen_Line(e_line.substr(0, 132));
  }
  if (summary) {
    units::Write_Record(kSummary, "");
    units::Write_Record(kSummary, title);
    units::Write_Record(kSummary, "");
    if (set_a) units::Write(kSummary, "(A,I3,A,I3)", "  => Cycle:", cycle, " => MaxCycle:", ctx.NCY);
  }
  Both(listing, summary, F("(A,I5)", " => N-P+C: ", n_p));
  if (listing) {
    units::Write_Record(kListing, "");
    units::Write_Record(kListing, " =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition");
    units::Write(kListing, "(1X,6G14.4)", s.SumYdif, s.SumYobs, s.SumYcal, s.SumwYobsSQ, s.Residual, ctx.Condition);
    units::Write_Record(kListing, "");
  }
  // Done whatever the flags say, since the screen lines and the stored statistics need the values
  // even when neither listing nor summary is asked for. It must stay ahead of every line that
  // prints cRexp or cChi2.
  Conventional_Expected(s);
  if (listing) {
    units::Write_Record(kListing, "");
    units::Write(kListing, "(A,3G10.3,G11.4)", " => Conventional Rietveld Rp,Rwp,Re and Chi2: ", s.cRp, s.cRwp,
                 s.cRexp, s.cChi2);
    units::Write_Record(kListing, " => (Values obtained using Ynet, but true sigma(y))");
    units::Write(kListing, "(A,2G14.4)", " =>  SumYnet, Sum(w Ynet**2): ", s.SumYnet, s.SumwYnetSQ);
    units::Write_Record(kListing, "");
  }
  if (set_a) {
    Write_Screen_Values(" Conventional Rietveld R-factors for Pattern:", p, 0.0f, 1);
    Write_Screen_Line(F("(A,G10.3,A,G10.3,A,F8.2,A,G10.3)", " => Rp:", s.cRp, " Rwp:", s.cRwp, " Rexp:", s.cRexp,
                        "                        Chi2:", s.cChi2));
  }
  // Without the summary the block ends here, so the run-parameters records and the N-sigma line
  // are skipped as well.
  if (!summary) return;
  units::Write(kSummary, "(A,I3)",
               " =>  R-factors (not corrected for background) for Pattern:", p);
  units::Write(kSummary, "(A,G10.3,A,G10.3,A,F8.2,A,G10.3,A)", " => Rp:", s.Rp, " Rwp:", s.Rwp, " Rexp:", s.Rexp,
               " Chi2:", s.Chi2, "  " + kind + " refinement");
  units::Write(kSummary, "(A,I3)", " => Conventional Rietveld R-factors for Pattern:", p);
  units::Write(kSummary, "(A,G10.3,A,G10.3,A,F8.2,A,G10.3)", " => Rp:", s.cRp, " Rwp:", s.cRwp, " Rexp:", s.cRexp,
               " Chi2:", s.cChi2);
  units::Write(kSummary, "(A,G10.3,A,G11.4)", " => Deviance: ", s.Deviance, "     Dev*  : ", s.Dev_Star);
  units::Write(kSummary, "(A,F9.4,A,F10.4)", " => DW-Stat.: ", s.DW, "     DW-exp: ", s.DW_exp);
  // Three records for each set, told apart by the A or B in the tag; the two blocks together give
  // the six of a pattern.
  if (ctx.Rpa > 0) {
    units::Write(kRpa, "(A,4G11.4)", set_a ? "RFAR " : "RFBR ", s.Rp, s.Rwp, s.Rexp, s.Chi2);
    units::Write(kRpa, "(A,4G11.4,I8)", set_a ? "RFAC " : "RFBC ", s.cRp, s.cRwp, s.cRexp, s.cChi2, n_p);
    units::Write(kRpa, "(A,4G11.4)", set_a ? "DEVA " : "DEVB ", s.Deviance, s.Dev_Star, s.DW, s.DW_exp);
  }
  const std::string ns = F(set_a ? "(A,F8.3)" : "(A,F12.3)", " => N-sigma of the GoF: ", s.N_sigma);
  units::Write_Record(kListing, ns);
  units::Write_Record(kSummary, ns);
}

}  // namespace

void Write_Reliability_Factors(int p, bool listing, bool summary, int cycle, const std::vector<std::string>& kinds,
                               const Reliability_Report_Context& ctx) {
  if (p < 1 || p > kMax_Stat_Patterns) return;
  // A pattern beyond the end of kinds is reported as "L.S."; the text is then cut or padded to
  // exactly 4 characters.
  std::string kind = static_cast<std::size_t>(p) <= kinds.size() ? kinds[static_cast<std::size_t>(p - 1)] : "L.S.";
  kind.resize(4, ' ');
  Block(p, true, listing, summary, cycle, kind, ctx);
  Block(p, false, listing, summary, cycle, kind, ctx);
}

}  // namespace rivano
