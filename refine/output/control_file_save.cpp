/*
 * Ends a run by saving the refined model, listing the refined parameters and adding the run's
 * block to a sequential summary. The save picks its target through the shared Pcr flag, clears the
 * reader's error state before the write and reports and clears it afterwards. The parameter list
 * and the summary block are first built as vectors of text lines and then sent to their units, so
 * their layout is separate from the output. Refined_Parameter_Lines joins the run's arrays with
 * the null directions of Final_Solution(), which must therefore hold the last solution by then.
 */
#include "refine/output/control_file_save.h"

#include <algorithm>
#include <cmath>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_access.h"
#include "refine/base/output_failure.h"
#include "refine/output/correlation_report.h"

namespace rivano {

namespace {

constexpr int Listing_Unit_Out = 7;
constexpr int Sequential_Unit = 35;

// Appends the records the format makes of the items: a slash gives several, so "(/,5X,A)" adds an
// empty line before the text. Where the writer returns no record, one empty line is added, so a
// call lengthens out by at least one line.
void Put(std::vector<std::string>& out, std::string_view fmt, const fortio::Items& it) {
  auto recs = fortio::Write_Records(fmt, it.view());
  if (recs.empty()) recs.emplace_back();
  for (auto& r : recs) out.push_back(std::move(r));
}

// Pads or cuts to exactly 20 characters, which keeps the value columns aligned after names of
// different lengths.
std::string Name20(std::string s) {
  s.resize(20, ' ');
  return s;
}

}  // namespace

bool Divert_To_New_File(const Control_Save_Inputs& in) {
  if (in.Pcr == 0 || in.Pcr == 2) return false;
  if (std::abs(in.Cry) >= 2 || !in.All_Refined_Patterns || in.Sequential_Mode) return false;
  // Single precision, and a chi-square that is not a number diverts too.
  const float limit = 1.2f * in.Chi2_Initial;
  // The negated comparison is what catches NaN, for which a plain ">=" would be false. With an
  // initial chi-square of 10 the limit is about 12: a final 11 overwrites the control file, 13
  // goes to the new one.
  return !(limit > in.Chi2_Final);
}

void Report_Control_Save_Faults() {
  if (gemlat::FindFMT_Error_Code == 0) return;
  const gemlat::Error_Lines_Type& e = gemlat::FindFMT_Messages;
  // Bounded by the size of Lines as well as by Count, so a count larger than the table reads
  // nothing past its end.
  for (int i = 0; i < e.Count && i < static_cast<int>(e.Lines.size()); ++i) {
    const std::string_view line = ftext::Trim(e.Lines[static_cast<std::size_t>(i)]);
    Write_Screen_Line(line);
    if (units::Inquire_Unit(Listing_Unit_Out).opened) units::Write_Record(Listing_Unit_Out, line);
  }
  gemlat::FindFMT_Error_Code = 0;
}

void Save_Refined_Control_File(const Control_Save_Inputs& in, Deferred_Control_Save* deferred) {
  // Held by reference: the value 2 set below has to reach the shared flag, since
  // Write_Control_File is passed nothing else that tells of the diversion.
  int& pcr = pcr::H().Pcr;
  if (pcr == 0) return;
  // A run that lost part of its output ends with an error: its model replaces nothing.
  if (const std::string failure = Output_Failure(); !failure.empty()) {
    Write_Screen_Line(" => The control file is not written: an output of the run could not be written");
    return;
  }
  // A fault of the save (a value too wide for its field, a file that cannot be written) is
  // told, not left in the reader's error state.
  gemlat::FindFMT_Error_Code = 0;
  if (Divert_To_New_File(in)) {
    // Must come before the write, which would otherwise run with the flag of a normal save.
    pcr = 2;
    Write_Control_File(deferred);
    Report_Control_Save_Faults();
    Write_Screen_Line(" W A R N I N G! ");
    Write_Screen_Line(" Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ");
    Write_Screen_Line(" Current parameters are saved in a file of extension NEW ");
    return;
  }
  Write_Control_File(deferred);
  Report_Control_Save_Faults();
}

std::vector<Refined_Parameter_Line> Refined_Parameter_Lines(int npar) {
  std::vector<Refined_Parameter_Line> out;
  auto& rp = Dims().Arrays.Refinable_Parameters;
  if (!rp.VALX.Allocated() || !rp.SVALX.Allocated() || !rp.NAMPAR.Allocated()) return out;
  // The largest k that all three arrays can serve; VALX and SVALX count for one less than their
  // extent.
  const int room = static_cast<int>(std::min({rp.NAMPAR.Extent(0), rp.VALX.Extent(0) - 1, rp.SVALX.Extent(0) - 1}));
  // With room for 100 parameters, npar 120 gives 100 lines, and a negative npar gives none.
  const int n = std::clamp(npar, 0, room);
  for (int k = 1; k <= n; ++k) {
    const auto& f = rp.NAMPAR(k);
    Refined_Parameter_Line l;
    l.Name = std::string(f.View());
    // NUL characters in the name become blanks, so they do not end up in the text output and the
    // length stays the same.
    std::replace(l.Name.begin(), l.Name.end(), '\0', ' ');
    l.Value = rp.VALX(k);
    l.Sigma = rp.SVALX(k);
    // One null direction that lists k is enough to mark the parameter; the numbers in d.Parameters
    // count from 1, like k.
    for (const Null_Direction& d : Final_Solution().Null_Directions)
      l.Undetermined = l.Undetermined || std::find(d.Parameters.begin(), d.Parameters.end(), k) != d.Parameters.end();
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<std::string> Refined_Parameter_List(const std::vector<Refined_Parameter_Line>& pars, int cry) {
  std::vector<std::string> out;
  if (cry == 3) {
    const std::string rule(87, '-');
    Put(out, "(/,5X,A)", fortio::Items(rule));
    Put(out, "(5X,A)",
        fortio::Items(" SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED ANNEALING:"));
    Put(out, "(5X,A,/)", fortio::Items(rule));
  } else {
    const std::string rule(65, '-');
    Put(out, "(/,5X,A)", fortio::Items(rule));
    Put(out, "(5X,A)", fortio::Items(" SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:"));
    Put(out, "(5X,A,/)", fortio::Items(rule));
  }
  int k = 0;
  for (const auto& p : pars) {
    ++k;
    // The 16-character text is right-justified in A18, the width of the G18.8 it replaces, so the
    // closing bracket stays in its column.
    if (p.Undetermined)
      Put(out, "(5X,A,I4,A,A,G18.8,A,A18,A)",
          fortio::Items(" ->  Parameter number ", k, " : ", Name20(p.Name), p.Value, "( +/-", "  not determined", " )"));
    else
      Put(out, "(5X,A,I4,A,A,G18.8,A,G18.8,A)",
          fortio::Items(" ->  Parameter number ", k, " : ", Name20(p.Name), p.Value, "( +/-", p.Sigma, " )"));
  }
  return out;
}

void Write_Refined_Parameter_List(int npar, int cry) {
  // The heading is written even when there are no parameters, since Refined_Parameter_List adds it
  // before looking at them.
  for (const auto& l : Refined_Parameter_List(Refined_Parameter_Lines(npar), cry))
    units::Write_Record(Listing_Unit_Out, l);
}

std::vector<std::string> Sequential_Summary_Block(const Sequential_Block_Inputs& in) {
  std::vector<std::string> out;
  Put(out, "(A)", fortio::Items("NEW_REFINEMENT       " + ftext::Trimmed(in.Data_Name)));
  Put(out, "(A,I5)", fortio::Items("NUMPAR ", in.Npar));
  Put(out, "(A,I5)", fortio::Items("N_PATT ", in.Npatt));
  Put(out, "(A,I5)", fortio::Items("NPHASE ", in.Nph));
  fortio::Items pv("PARVAL ", in.Run_Counter);
  for (int n = 0; n < in.Npatt; ++n) {
    const auto u = static_cast<std::size_t>(n);
    // A vector shorter than Npatt is filled up with 0, so the line holds one pair for each
    // pattern.
    pv.Add(u < in.Tsamp.size() ? in.Tsamp[u] : 0.0f).Add(u < in.Numor.size() ? in.Numor[u] : 0);
  }
  Put(out, "(A,I5,2X,25(F10.4,I9))", pv);
  Put(out, "(A,G17.6)", fortio::Items("GLOBAL_CHI_2 ", in.Chi2));
  // Gives 0 for a phase the vector does not reach, so each phase keeps its three lines whatever
  // the lengths of the input vectors.
  auto at = [](const std::vector<float>& v, int k) {
    return static_cast<std::size_t>(k) < v.size() ? v[static_cast<std::size_t>(k)] : 0.0f;
  };
  for (int k = 0; k < in.Nph; ++k) {
    Put(out, "(I6,A,2G18.8)", fortio::Items(k + 1, "         R_Bragg(%):", at(in.R_Bragg, k), at(in.R_F, k)));
    Put(out, "(I6,A,2G18.8)",
        fortio::Items(k + 1, "   Unit_Cell_Volume:", at(in.Volume, k), at(in.Volume_Sigma, k)));
    Put(out, "(I6,A,2G18.8)",
        fortio::Items(k + 1, "    Weight_Fraction:", at(in.Weight_Fraction, k), at(in.Weight_Sigma, k)));
  }
  int j = 0;
  // Each value with its own deviation, whatever their sizes: a value smaller than its
  // deviation is still the run's value.
  for (const auto& p : in.Pars) {
    ++j;
    // Undetermined is not looked at here: the second number is Sigma as stored, and both columns
    // stay numeric.
    Put(out, "(I6,A,2G18.8)", fortio::Items(j, Name20(p.Name), p.Value, p.Sigma));
  }
  return out;
}

bool Sequential_Summary_Wanted(int rpa) { return rpa < -1; }

bool Write_Sequential_Summary(const std::string& code, int& rpa, const Sequential_Block_Inputs& in) {
  const std::string name = ftext::Trimmed(code) + ".seq";
  units::Open_Options o;
  o.action = "write";
  // Both values start a new file once: the switch to -2 goes back to the caller, and -2 still
  // satisfies Sequential_Summary_Wanted. With -3, the first run replaces the file and the next
  // one, called with -2, appends.
  if (rpa == -5 || rpa == -3) {
    o.status = "replace";
    o.position = "rewind";
    rpa = -2;
  } else {
    o.status = "unknown";
    o.position = "append";
  }
  if (units::Open(Sequential_Unit, name, o) != 0) {
    // The run's block is lost: the run ends with the error, as for any output not written.
    const std::string why = " => Error opening file: " + name + " Unit:" + std::to_string(Sequential_Unit) + " (" +
                            units::Last_Message() + ")";
    Write_Screen_Line(why);
    Note_Output_Failure(why);
    return false;
  }
  bool ok = true;
  // The write stands before "&& ok" so that it is tried for each line, even after an earlier one
  // failed; the other order would skip the rest of the block.
  for (const auto& l : Sequential_Summary_Block(in)) ok = units::Write_Record(Sequential_Unit, l) == 0 && ok;
  units::Close(Sequential_Unit);
  return ok;
}

}  // namespace rivano
