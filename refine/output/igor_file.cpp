/*
 * Builds the text of an Igor file as a list of records, then writes it to an already opened unit.
 * Igor_File_Lines first scans the points for the largest intensity and difference, and derives
 * from them the spacing that stacks tick rows, excluded-region bars and difference curve below the
 * pattern. The data blocks come next, then the "X" commands, which refer to the waves by the names
 * given in those blocks, so both parts must use the same names and numbers. Write_Igor_File adds
 * the run's date and time, writes the records and closes the unit.
 */
#include "refine/output/igor_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/output/cif_values.h"
#include "refine/output/profile_file.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/reflections/reflection_code.h"
#include "refine/lsq/pattern_statistics.h"
#include "refine/base/run_clock.h"

namespace rivano {

namespace {

// A phase or region number in wave names: one digit below 10, two from 10 (one field for
// every number, so that the waves of phases 10 to 16 do not collide).
std::string Num(int i) { return fortio::Format(i <= 9 ? "(I1)" : "(I2)", i); }

int Trunc_Int(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -2.0e9, 2.0e9));
}

}  // namespace

std::vector<std::string> Igor_File_Lines(int n, int nref, int nph, int np, const std::string& date,
                                         const std::string& time) {
  std::vector<std::string> o;
  // The pattern and phase numbers are forced into range before anything is indexed with them; with
  // nph at 0 the tick loops simply do nothing.
  n = std::clamp(n, 1, NPATT);
  nph = std::clamp(nph, 0, NPHT);
  const auto& pat = pcr::Pat(n);
  const auto& inst = pcr::Inst(n);
  const auto& obs = Pattern_Readers()(n);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  const bool refinement = std::abs(pat.Job) <= 1;
  const bool tof = pat.Job < 0;
  // The plotted range comes from the observed data once points are loaded, otherwise from the
  // limits held in the instrument record.
  const float thmin = obs.NPTS > 0 ? obs.THMIN : inst.Thmin;
  const float thmax = obs.NPTS > 0 ? obs.THMAX : inst.Thmax;
  const float zero =
      n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::Zero, n) : 0.0f;
  // The counts passed in are only upper limits. An array that is not allocated, or has no column
  // for pattern n, turns its count into 0, and the loops below run empty.
  np = std::clamp(np, 0, pa.Y.Allocated() && n <= pa.Y.Extent(1) ? static_cast<int>(pa.Y.Extent(0)) : 0);
  nref = std::clamp(nref, 0, ra.IREFS.Allocated() && n <= ra.IREFS.Extent(1) ? static_cast<int>(ra.IREFS.Extent(0)) : 0);

  double dmax = 0.0, bmax = -99999.0;
  for (int i = 1; i <= np; ++i) {
    const float x = pa.TXV(i, n);
    // Written as a negated test so that an x that is not a number is left out too. Points outside
    // the range do not affect the scaling, though they are still written to the waves.
    if (!(x >= thmin && x <= thmax)) continue;
    dmax = std::max(dmax, static_cast<double>(pa.YC(i, n)));
    if (refinement) {
      dmax = std::max(dmax, static_cast<double>(pa.Y(i, n)));
      bmax = std::max(bmax, static_cast<double>(pa.Y(i, n) - pa.YC(i, n)));
    }
  }
  // g is the tick height, one thirtieth of the highest intensity, and q the gap between rows. With
  // dmax 3000, g is 100 and q is 25.
  const int g = Trunc_Int(dmax / 30.0), q = g / 4;
  // Puts the top of the difference curve below the last tick row. With g 100, q 25, two phases and
  // bmax 50 the offset is -300, so the curve peaks at -250 while the ticks end at -225.
  const int diff_offset = -Trunc_Int(bmax + static_cast<double>(nph) * (g + q));
  // The level of the lower edge of the last tick row: two phases with g 100 and q 25 give -(200 +
  // 25) = -225.
  const int excl_level = -(nph * g + (nph - 1) * q);

  o.push_back("IGOR");
  const char* xname = tof ? "TOF" : "TwoTheta";
  o.push_back(refinement ? std::string("WAVES     ") + xname + ",       Iobs,   Icalc,  Diff"
                         : std::string("WAVES     ") + xname + ",       Icalc");
  o.push_back("BEGIN");
  for (int i = 1; i <= np; ++i) {
    std::string row;
    row.reserve(48);
    Append_F_Field(row, pa.TXV(i, n), 12, 3);
    if (refinement) {
      Append_F_Field(row, pa.Y(i, n), 12, 2);
      Append_F_Field(row, pa.YC(i, n), 12, 2);
      Append_F_Field(row, pa.Y(i, n) - pa.YC(i, n), 12, 2);
    } else {
      Append_F_Field(row, pa.YC(i, n), 12, 2);
    }
    o.push_back(std::move(row));
  }
  o.push_back("END");

  // The ticks of every phase, in reflection order.
  std::vector<std::vector<float>> ticks(static_cast<std::size_t>(nph));
  // One pass sorts the reflections into phases. Codes whose phase lies outside 1 to nph are
  // dropped, and the zero shift is added so that ticks line up with the measured x scale.
  for (int k = 1; k <= nref; ++k) {
    const int p = Decode_Reflection_Code(ra.IREFS(k, n)).phase;
    if (p >= 1 && p <= nph) ticks[static_cast<std::size_t>(p - 1)].push_back(ra.REFS(k, 2, n) + zero);
  }
  for (int i = 1; i <= nph; ++i) {
    o.push_back("WAVES     Phase" + Num(i) + ", tik" + Num(i));
    o.push_back("BEGIN");
    // Each tick is a point at height -g, drawn later as a stick up to zero. A phase without
    // reflections still gets its empty block, because the commands below name its waves.
    for (const float t : ticks[static_cast<std::size_t>(i - 1)]) {
      std::string row;
      Append_F_Field(row, t, 12, 3);
      o.push_back(row + fortio::Format("(1X,I10)", -g));
    }
    o.push_back("END");
  }
  // Nex is not trusted alone: a negative value counts as 0, and it cannot exceed the number of
  // stored regions.
  const int nex = std::min<int>(std::max(pat.Nex, 0), static_cast<int>(inst.Excluded.size()));
  for (int j = 1; j <= nex; ++j) {
    const auto& r = inst.Excluded[static_cast<std::size_t>(j - 1)];
    o.push_back("WAVES Excrg" + Num(j) + ", excl" + Num(j));
    o.push_back("BEGIN");
    // Both ends are cut to the plotted range, so a region from 0 to 12 in a pattern starting at 10
    // is drawn from 10 to 12.
    o.push_back(fortio::Format("(F12.2,1X,I10)", std::max(thmin, r[0]), excl_level));
    o.push_back(fortio::Format("(F12.2,1X,I10)", std::min(thmax, r[1]), excl_level));
    o.push_back("END");
  }
  o.push_back("X Silent 1");
  o.push_back("X DefaultFont Times");
  if (refinement) {
    o.push_back(std::string("X Display Iobs, Icalc, Diff vs ") + xname);
    o.push_back("X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)");
    o.push_back(fortio::Format("(A,F8.2,A,F8.2)", "X SetAxis bottom ", thmin, ", ", thmax));
    o.push_back("X Modify lsize(Iobs)=2");
    o.push_back(fortio::Format("(A,I7,A)", "X Modify offset(Diff)={0,", diff_offset, "}"));
  } else {
    o.push_back("X Display Icalc vs TwoTheta");
  }
  o.push_back("X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)");
  o.push_back("X Modify mirror(left)=2, mirror(bottom)=2");
  o.push_back("X Modify gfSize=12");
  for (int j = 1; j <= nex; ++j) {
    o.push_back("X Append excl" + Num(j) + " vs Excrg" + Num(j));
    // Mode 7 fills from the curve to zero in Igor, which turns the two points at excl_level into a
    // shaded bar.
    o.push_back("X Modify mode(excl" + Num(j) + ")=7, hbFill(excl" + Num(j) + ")=4");
    o.push_back("X Modify rgb(excl" + Num(j) + ")=(6421,62320,64794)");
  }
  for (int i = 1; i <= nph; ++i) {
    o.push_back("X Append tik" + Num(i) + " vs Phase" + Num(i));
    o.push_back("X Modify mode(tik" + Num(i) + ")=1");
  }
  // The first row stays in place and each later one moves down by g + q. With 100 and 25, the
  // sticks of phase 2 run from -125 to -225.
  if (nph > 1)
    for (int j = 2; j <= nph; ++j)
      o.push_back("X Modify offset(tik" + Num(j) + ")={0," + fortio::Format("(I6)", -(j - 1) * (g + q)) + "}");

  std::string phases;
  for (int i = 1; i <= nph; ++i) {
    // The doubled backslash leaves the two characters \r in the file, which Igor reads as a line
    // break inside the text box.
    if (i > 1) phases += "\\r";
    phases += ftext::Trimmed(
        ftext::Fixed(ftext::Trimmed(Pcr_Model_State().Phases[static_cast<std::size_t>(i - 1)].Phase_Name), 30));
  }
  if (phases.size() > 240) phases.resize(240);
  phases = ftext::Trimmed(phases);
  const std::string code = ftext::Trimmed(Pcr_Context().Code);
  const auto& st = Pattern_Stats(std::clamp(n, 1, kMax_Stat_Patterns)).A;
  // Chi2 is the square of Rwp over Rexp: 12 and 6 give 4. A zero Rexp gives 0 instead of a
  // division by zero.
  const float chi2 = st.Rexp != 0.0f ? (st.Rwp / st.Rexp) * (st.Rwp / st.Rexp) : 0.0f;
  std::string box = "X TextBox /F=2/S=3/A=RT \"";
  if (refinement)
    box += "Files: " + code + "\\rDate of fit: \\Z09 " + date + "/ " + time + "\\Z12\\r" + phases + "\\rChi2 = " +
           fortio::Format("(F7.2)", std::isfinite(chi2) ? chi2 : 0.0f) + "\"";
  else if (pcr::H().Dum != 0)
    box += "File:" + code + "\\rPattern calculation: \\Z09 " + date + "/ " + time + "\\Z12\\rRandomized with Poisson noise\\r" +
           phases + "\"";
  else
    box += "File:" + code + "   \\rPattern calculation: \\Z09 " + date + "/ " + time + "\\Z12\\r" + phases + "\"";
  o.push_back(box);
  o.push_back("X Label left \"\\Z14Intensity\"");
  o.push_back(tof ? "X Label bottom \"\\Z14 TOF(in micro-seconds)\"" : "X Label bottom \"\\Z142-Theta (in degrees)\"");
  o.push_back("X TileWindows/O=1/C");
  o.push_back("X ShowInfo");
  std::string title = ftext::Trimmed(pcr::H().Title);
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  o.push_back("X | Title of data set: " + title);
  o.push_back("X | Date of run: " + date + " / " + time);
  o.push_back("X Beep");
  o.push_back("X Beep");
  return o;
}

void Write_Igor_File(int n, int reflections, int phases, int points) {
  std::string d(10, ' '), t(10, ' ');
  Get_Date_Time_Text(d, t);
  // dd/mm/yyyy and hh:mm:ss.s from CCYYMMDD and hhmmss.sss.
  d = ftext::Fixed(d, 10);
  t = ftext::Fixed(t, 10);
  const std::string date = d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4);
  const std::string time = t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 4);
  const std::vector<std::string> lines = Igor_File_Lines(n, reflections, phases, points, date, time);
  // Without an open unit the lines are discarded and nothing is reported.
  if (!units::Inquire_Unit(Profile_Unit).opened) return;
  units::Write_Records(Profile_Unit, lines);
  units::Close(Profile_Unit);
}

}  // namespace rivano
