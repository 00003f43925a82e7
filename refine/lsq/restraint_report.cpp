/*
 * Prints the restraints of a cycle and prepares the records to print. Distance_Report_Block,
 * Angle_Report_Block and Linear_Report_Lines join the control-file definitions with the values and
 * statistics left by the restraint step, so that step has to run first. The Write_ functions then
 * format these records for the listing, the summary or both, as the report switches say. Distances
 * and angles share Write_Block and differ in their texts and number of labels.
 */
#include "refine/lsq/restraint_report.h"

#include <algorithm>

#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/restraints.h"
#include "refine/lsq/shift_application.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {
namespace {

// A label that is absent becomes six blanks, so the columns after it stay aligned.
std::string Label(const Restraint_Line& l, std::size_t i) {
  return Padded(i < l.Labels.size() ? l.Labels[i] : std::string(), 6);
}

// The texts break off where a number follows: mean ends in "/" before N, and rms leaves its brace
// open for Write_Sums to close with "}=" after N.
struct Sum_Texts {
  const char* title;
  const char* mean;
  const char* sm;
  const char* s2;
  const char* rms;
};

void Write_Sums(int unit, const Restraint_Block& b, float chi2, float s2, const Sum_Texts& t) {
  const float sm = static_cast<float>(b.N) * chi2 * b.M;
  const float ratio = sm / s2;
  units::Write(unit, "(/,A,/,A,I3,A,G12.3,4X,A,F12.5,/,A,G12.3,/,A,G12.3)", t.title, t.mean, b.N, " =", b.M,
               " SM/S2 =", ratio, t.sm, sm, t.s2, s2);
  units::Write(unit, "(A,I3,A,F10.4)", t.rms, b.N, "}=", b.Rms);
}

void Write_Block(int unit, const Restraint_Block& b, float chi2, float s2, const char* head, bool angles,
                 const Sum_Texts& t) {
  units::Write(unit, "(/,A,/)", head);
  if (b.Count > 0)
    for (const Restraint_Line& l : b.Lines) {
      const float diff = (l.Obs - l.Calc) / l.Sigma;
      if (angles) {
        const std::string a = Label(l, 0), c = Label(l, 1), d = Label(l, 2);
        units::Write(unit, "(3(A,A),A,2F10.2,F12.5)", "    (", a, " - ", c, " - ", d, "):", l.Obs, l.Calc, diff);
      } else {
        const std::string a = Label(l, 0), c = Label(l, 1);
        units::Write(unit, "(A,A,A,A,A,2F10.5,F12.5)", "    (", a, " - ", c, "):       ", l.Obs, l.Calc, diff);
      }
    }
  Write_Sums(unit, b, chi2, s2, t);
}

}  // namespace

void Write_Distance_Restraints(const Restraint_Block& b, float chi2, float s2, const Report_Switches& sw) {
  // Zero alone silences the block. A negative count goes on to Write_Block, which then skips the
  // table.
  if (b.Count == 0) return;
  static constexpr Sum_Texts t{" => Restraints(dist):", "         Sum{W(Dobs-Dcal)**2}/",
                               "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =", "    S2=      Sum{w(yobs-ycal)**2} =",
                               "   Rms=Sqrt{Sum[Dobs-Dcal]**2/"};
  static constexpr const char* head = " => Distance  restraints:      Dobs     Dcalc  diff/sigma";
  if (sw.Listing) Write_Block(Listing_Unit, b, chi2, s2, head, false, t);
  if (sw.Final) Write_Block(Summary_Unit, b, chi2, s2, head, false, t);
}

void Write_Angle_Restraints(const Restraint_Block& b, float chi2, float s2, const Report_Switches& sw) {
  if (b.Count == 0) return;
  static constexpr Sum_Texts t{" => Restraints(Angles):", "         Sum{W(Angobs-Angcal)**2}/",
                               "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =",
                               "    S2=      Sum{w(yobs-ycal)**2}     =", "   Rms=Sqrt{Sum[Angobs-Angcal]**2/"};
  static constexpr const char* head = " => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    ";
  if (sw.Listing) Write_Block(Listing_Unit, b, chi2, s2, head, true, t);
  if (sw.Final) Write_Block(Summary_Unit, b, chi2, s2, head, true, t);
}

// Each term is appended with a plus after it, so two terms read "c1*v1+c2*v2+" until the last plus
// is cut off.
std::string Linear_Restraint_Equation(int r, const Linear_Restraint_Line& line) {
  std::string buf = fortio::Format("(a,i2,a)", "    - Equation#", r, " -> ");
  for (const Linear_Restraint_Term& t : line.Terms)
    buf += fortio::Format("(f10.5,a,f10.5,a)", t.Coefficient, "*", t.Value_Before, "+");
  // The closing " = calc  Obs: obs" replaces the last "+".
  const std::size_t last = buf.find_last_not_of(' ');
  // Resizing to the index of the plus drops the plus itself; the trim further down uses end + 1
  // because there the last character has to stay.
  buf.resize(last == std::string::npos ? 0 : last);
  // Ten terms and the closing part exceed 256 characters: the line is kept whole.
  buf += fortio::Format("(2(A,F10.5))", " = ", line.Calc, "        Obs:", line.Obs);
  const std::size_t end = buf.find_last_not_of(' ');
  buf.resize(end == std::string::npos ? 0 : end + 1);
  return buf;
}

void Write_Linear_Restraints(const std::vector<Linear_Restraint_Line>& lines, float lr, float chi2, float s2,
                             const Report_Switches& sw) {
  const int nli = static_cast<int>(lines.size());
  // Returning on an empty list also keeps nli out of the division for the mean below.
  if (nli < 1) return;
  if (sw.Listing) {
    units::Write(Listing_Unit, "(/,/,A,/)", " ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm");
    for (int r = 1; r <= nli; ++r) {
      const Linear_Restraint_Line& l = lines[static_cast<std::size_t>(r - 1)];
      const std::string id = Padded(l.Identifier, 8);
      units::Write(Listing_Unit, "(A,A,A,2F10.5,F12.5)", "    Indentifier: ", id, "      ", l.Obs, l.Calc,
                   (l.Obs - l.Calc) / l.Sigma);
      units::Write(Listing_Unit, "(A)", Linear_Restraint_Equation(r, l));
    }
  }
  // Each term of lr carries the factor chi2, so dividing by it as well as by the count leaves the
  // mean of (diff/sigma)^2. Two restraints with lr = 12 and chi2 = 3 give 2.
  const float m = lr / static_cast<float>(nli) / chi2;
  const float ratio = lr / s2;
  // The summary receives these sums alone; the table and the equations above go to the listing.
  auto sums = [&](int unit) {
    units::Write(unit, "(/,A,/,A,I3,A,G12.3,4X,A,F12.5,/,A,G12.3,/,A,G12.3)", " => Sum Restraints(linear):",
                 "         Sum{W(Vobs-Vcal)**2}/", nli, " =", m, " LR/S2 =", ratio,
                 "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =", lr, "    S2=      Sum{w(yobs-ycal)**2} =", s2);
  };
  if (sw.Listing) sums(Listing_Unit);
  if (sw.Final) sums(Summary_Unit);
}

float Value_Before_Cycle(const Cycle_Shift_Pass& pass, int k) {
  const auto& par = Dims().Arrays.Refinable_Parameters;
  // The bound treats entry 0 as part of the extent, so the last k accepted is Extent(0) - 1.
  // Outside that range, or with VALX not allocated, the result is 0.
  if (k <= 0 || !par.VALX.Allocated() || k > par.VALX.Extent(0) - 1) return 0.0f;
  const auto kk = static_cast<std::size_t>(k);
  // A parameter beyond the recorded shifts counts as not shifted and is returned as it stands.
  // With value 1.25 and shift 0.05 the result is 1.20.
  const float shift = kk < pass.Recorded_Shift.size() ? pass.Recorded_Shift[kk] : 0.0f;
  // The cast serves the element access; nothing is written through it.
  return const_cast<Refinable_Parameters_Type&>(par).VALX(k) - shift;
}

namespace {

// A result list shorter than the list of restraints reads as 0 past its end.
float At(const std::vector<float>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0f; }

void Statistics(Restraint_Block& b, const Restraint_Statistics& st) {
  b.N = st.N;
  b.M = st.Mean_Weighted;
  b.Rms = st.Rms;
}

}  // namespace

// Every distance of the control file gets a line, even one the restraint step passed over: that
// one shows a calculated value of 0 and is not part of N. Count comes from the caller and is not
// derived from the lines.
Restraint_Block Distance_Report_Block(int dis, const Phase_Restraints& r, const Phase_Restraint_Results& res) {
  Restraint_Block b;
  b.Count = dis;
  for (std::size_t j = 0; j < r.Distances.size(); ++j) {
    const Distance_Restraint& d = r.Distances[j];
    b.Lines.push_back({{d.Labels[0], d.Labels[1]}, d.Distance, At(res.Distance, j), d.Sigma});
  }
  Statistics(b, res.Distances);
  return b;
}

Restraint_Block Angle_Report_Block(int ang, const Phase_Restraints& r, const Phase_Restraint_Results& res) {
  Restraint_Block b;
  b.Count = ang;
  for (std::size_t j = 0; j < r.Angles.size(); ++j) {
    const Angle_Restraint& a = r.Angles[j];
    b.Lines.push_back({{a.Labels[0], a.Labels[1], a.Labels[2]}, a.Angle, At(res.Angle, j), a.Sigma});
  }
  Statistics(b, res.Angles);
  return b;
}

std::vector<Linear_Restraint_Line> Linear_Report_Lines(const std::vector<Linear_Restraint>& lr,
                                                       const Cycle_Shift_Pass& pass) {
  std::vector<Linear_Restraint_Line> out;
  for (const Linear_Restraint& r : lr) {
    // The calculated value was stored by the restraint step, before the shift, so the terms are
    // taken back to their values before the shift as well.
    Linear_Restraint_Line l{r.Identifier, r.Value, r.Linear_Restraint_Value, r.Sigma, {}};
    // Coefficients and parameters are paired up to the shorter list, as Apply_Linear_Restraints
    // does.
    const std::size_t m = std::min(r.Coefficients.size(), r.Parameters.size());
    for (std::size_t t = 0; t < m; ++t) l.Terms.push_back({r.Coefficients[t], Value_Before_Cycle(pass, r.Parameters[t])});
    out.push_back(l);
  }
  return out;
}

}  // namespace rivano
