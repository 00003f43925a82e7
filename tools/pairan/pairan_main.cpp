/*
 * Drives one run from the arguments or a typed name to the result files. The shared tables are
 * reset first; then the code is settled, the listing opened on Lun_Out, the input read and the
 * pair tables built, each step relying on the ones before. The run then splits on the refinement
 * switch: one branch hands over to Run_Refinement, the other lays an r grid for pattern 1,
 * computes phase 1 on it and writes the pairs list and profiles. Both branches finish with the
 * closing messages, close the listing and return 0.
 */
#include "tools/pairan/pairan_main.h"

#include <algorithm>
#include <cmath>

#include "lib/text/text_utilities.h"
#include "platform/os/command_line.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/pairan/distance_sharpening.h"
#include "tools/pairan/gmx_input.h"
#include "tools/pairan/pair_tables.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/pdf_output.h"
#include "tools/pairan/pdf_stops.h"
#include "tools/pairan/phase_pdf.h"
#include "tools/pairan/refined_gmx.h"
#include "tools/pairan/refinement_run.h"

namespace pairan {

namespace {

// Sends a line to the screen and to the listing, so it may be called only while Lun_Out is open.
void Both(const std::string& text) {
  units::Write_Record(units::STDOUT_UNIT, text);
  units::Write_Record(Lun_Out, text);
}

// The position of the last "." of the file-name part of a path, or npos.
std::size_t Extension_Dot(const std::string& s) {
  // A dot before the last slash belongs to a directory, not to an extension: "run.1/ni" gives
  // npos, "run.1/ni.gmx" gives 8.
  const std::size_t slash = s.find_last_of('/');
  const std::size_t dot = s.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

}  // namespace

std::string Numbered_Copy_Name(const std::string& file_code) {
  const std::string code = ftext::Trimmed_Both(file_code);
  std::string name;
  // The name is built before it is tested, so the loop leaves the last one tried in place. With
  // ni000.gmx and ni001.gmx present, the third pass finds ni002.gmx free and stops.
  for (int m = 0; m <= 999; ++m) {
    name = code + fortio::Format("(I3.3)", m) + ".gmx";
    if (!osys::File_Exists(name)) break;
  }
  return name;
}

void Write_Banner(int unit) {
  units::Write_Record(unit, "");
  units::Write_Record(unit, "");
  units::Write_Record(unit, "                      ------ PROGRAM: Pairan  ------");
  units::Write_Record(unit, "                    ---- Version 0.7 October 2016 ----");
  units::Write_Record(unit, "    **********************************************************************");
  units::Write_Record(unit, "    *       Refinement of PDF patterns from *.GMX and *.GR  files        *");
  units::Write_Record(unit, "    *              with Restraints on distances and angles               *");
  units::Write_Record(unit, "    **********************************************************************");
  units::Write_Record(unit, "");
}

int Run_Pairan(const std::vector<std::string>& args) {
  // Clears what an earlier run in the same process left. It also sets the switches and Lun_Out, so
  // it has to come before the arguments are looked at.
  Reset_PDF_Data();
  const double t_start = osys::Cpu_Seconds();
  Time_Unit = " seconds";
  Write_Banner();

  if (args.size() > 2)
    Terminate_With_Message("You need 0, 1 (gmx file) or 2 (gmx file and 'calc' keyword) variables");
  if (args.empty()) {
    units::Write_Partial(units::STDOUT_UNIT, " => Code of the file xx.gmx (give xx): ");
    units::Flush(units::STDOUT_UNIT);
    std::string line;
    // A failed read, such as at end of input, and a blank line are treated alike: the run stops
    // with the usage status before any file is touched.
    if (units::Read_Record(units::STDIN_UNIT, line) != 0 || ftext::Trimmed_Both(line).empty()) {
      units::Write_Record(units::STDOUT_UNIT, "");
      return osys::Usage_Error("Pairan", "no input file given");   // nothing to run
    }
    File_Code = line;
    while (!File_Code.empty() && File_Code.back() == ' ') File_Code.pop_back();
  } else {
    File_Code = args[0];
    // The argument may carry its extension: "data/ni.gmx" and "data/ni" both give the code
    // "data/ni".
    const std::size_t dot = Extension_Dot(File_Code);
    if (dot != std::string::npos) File_Code = File_Code.substr(0, dot);
  }
  // The keyword is looked at before any file is opened: a wrong one writes nothing.
  if (args.size() == 2) {
    Second_Arg = args[1];
    // A substring is enough, so "calcp" selects the calculation too; its p is looked for again
    // further down, where it asks for the extra file of the calculated G(r).
    if (Second_Arg.find("calc") != std::string::npos) {
      refinement = false;
    } else if (Second_Arg.find("new") != std::string::npos) {
      New_Copies = true;
    } else {
      units::Write_Record(units::STDOUT_UNIT, " => ERROR! the keyword is wrong. Try again. ");
      units::Flush(units::STDOUT_UNIT);
      return osys::Usage_Error("Pairan",
                               "unknown keyword " + ftext::Trimmed_Both(Second_Arg) + " (calc, calcp or new)");
    }
  }
  Gmx_File = ftext::Trimmed_Both(File_Code) + ".gmx";
  if (!osys::File_Exists(Gmx_File)) Abort_Program(" File: " + Gmx_File + " doesn't exist!");
  // Results of a refined copy go under the name before "_new": the code ni_new writes ni_pdf.out,
  // while the input is still read from ni_new.gmx.
  const std::size_t pnew = File_Code.find("_new");
  Out_Code = pnew == std::string::npos ? File_Code : File_Code.substr(0, pnew);

  units::Open_Options opt;
  opt.status = "replace";
  opt.action = "write";
  if (units::Open(Lun_Out, ftext::Trimmed_Both(Out_Code) + "_pdf.out", opt) != 0)
    Terminate_With_Message("Error opening the file: " + ftext::Trimmed_Both(Out_Code) +
                           "! Check if the file is opened in another process!");
  // The screen had its banner at the start; the listing can get one only now that its unit is
  // open.
  Write_Banner(Lun_Out);

  bool ok = false;
  Read_GMX_Input(File_Code, "GMX", ok);
  if (!ok) Abort_Program("Error reading the GMX file!" + (Gmx_Refusal().empty() ? std::string() : " " + Gmx_Refusal()));
  // Takes no arguments and works from the shared tables, so it must follow the read that fills
  // them.
  if (!Set_Pair_Tables()) Terminate_With_Message("Don't understand the radiation type");

  if (refinement) {
    Run_Refinement();
    const double elapsed = osys::Cpu_Seconds() - t_start;
    // factor and Time_Unit belong together: the seconds are multiplied by the one and printed with
    // the other, so both must come from the same call.
    float factor = 1.0f;
    Set_Time_Unit(static_cast<float>(elapsed), factor, Time_Unit);
    if (Show_Cpu_Times)
      Both(fortio::Format("(A,F10.4,A)", std::string(" => CPU-time used for everything: "),
                          static_cast<float>(elapsed) * factor, Time_Unit));
    // The copy is numbered after File_Code, not Out_Code: a run of ni_new starts at ni_new000.gmx
    // although its listing is ni_pdf.out.
    if (New_Copies) Write_Refined_GMX(Numbered_Copy_Name(File_Code));
    Both(" => Pairan Finished! ");
    units::Close(Lun_Out);
    Wait_For_Enter();
    return 0;
  }

  // Calculation only: the r grid of pattern 1.
  PDF_Pattern& pat = Patterns[0];
  // The profile step at the end passes over inactive patterns, so pattern 1 is switched on here.
  // The input must have given at least one pattern and one phase, since element 0 of each is used
  // directly.
  Pattern_Active[0] = true;
  Exp_Data = false;
  // Limits left at zero get usable values: RMax 20, RMin 0.1, DR 0.01. RMax is compared with RMin
  // only after both are settled, and DR is replaced before it divides the range.
  if (pat.RMax < 1.01f) pat.RMax = 20.0f;
  pat.RMin = std::max(pat.RMin, 0.1f);
  if (pat.DR < 0.005f) pat.DR = 0.01f;
  if (pat.RMax < pat.RMin) pat.RMax = pat.RMin;
  // Rounds to the nearest step, since the float quotient can fall just short of a whole number,
  // and adds one to count both ends: 0.1 to 20 by 0.01 is 1990 steps, 1991 points. The count stays
  // a double until the limit is checked, because converting a value too large for int is
  // undefined.
  const double npts = std::floor(static_cast<double>((pat.RMax - pat.RMin) / pat.DR) + 0.5) + 1.0;
  if (npts > 10000000.0) Terminate_With_Message("The r grid of pattern 1 has too many points");
  pat.NPoints = static_cast<int>(npts);
  pat.R.assign(static_cast<std::size_t>(pat.NPoints), 0.0f);
  pat.G_Obs.assign(pat.R.size(), 0.0f);
  pat.G_Calc.assign(pat.R.size(), 0.0f);
  pat.Sigma.assign(pat.R.size(), 0.0f);
  // Each r comes from its index; adding DR again and again would pile up rounding errors along the
  // grid.
  for (int k = 0; k < pat.NPoints; ++k)
    pat.R[static_cast<std::size_t>(k)] = pat.RMin + static_cast<float>(k) * pat.DR;
  // No data file is read for this grid, so the output code takes its place; the profile's title
  // and the name of the "_cmp_gr.dat" file are made from it.
  pat.Data_File = ftext::Trimmed_Both(Out_Code);
  Phases[0].Write_Pairs = true;
  Phases[0].Pairs_File = ftext::Trimmed_Both(Out_Code) + "_pairs.lst";

  if (std::any_of(Sharp_Active.begin(), Sharp_Active.end(), [](bool b) { return b; }))
    Set_Distance_Sharpening(Sharp_Dist_Mode, Out_Code, Write_Sharp_List);
  std::string error;
  // Pattern and phase count from 1 here, so (1, 1) goes with Patterns[0] and Phases[0]. G_Calc and
  // the shared Pairs_PDF are used right below, so a failure has to stop the run.
  if (!Compute_Phase_PDF(1, 1, pat, &error)) Terminate_With_Message(error);
  // There is no measured curve in this branch: the calculated one is copied as observed, and the
  // two curves of the profile coincide.
  pat.G_Obs = pat.G_Calc;
  units::Write_Record(units::STDOUT_UNIT, " => Writing pairs-file in " + Phases[0].Pairs_File);
  Write_Pairs_List(1, 1, Pairs_PDF, Phases[0].Pairs_File);
  if (Second_Arg.find('p') != std::string::npos) {
    std::string base = ftext::Trimmed_Both(pat.Data_File);
    const std::size_t dot = Extension_Dot(base);
    if (dot != std::string::npos) base = base.substr(0, dot);
    const std::string name = base + "_cmp_gr.dat";
    units::Write_Record(units::STDOUT_UNIT, " => Writing calculated PDF in file: " + name);
    Write_Calculated_PDF(pat, name);
  }

  // Sizes of the nanocrystals.
  if (std::any_of(Phases.begin(), Phases.end(), [](const PDF_Phase_Type& p) { return p.Diameter > 0.1f; })) {
    units::Write_Record(Lun_Out, "");
    units::Write_Record(Lun_Out, "");
    units::Write_Record(Lun_Out, "   INFORMATION ABOUT SIZE OF NANOCRYSTALS FOR THE DIFFERENT PHASES");
    units::Write_Record(Lun_Out, "   ===============================================================");
    for (int n = 0; n < NPhase; ++n) {
      const PDF_Phase_Type& ph = Phases[static_cast<std::size_t>(n)];
      if (ph.Diameter < 0.1f) continue;
      // With t = NSize + 1 the lines below give t*D and t*D/sqrt(t) = sqrt(t)*D, the mean and
      // standard deviation of a gamma distribution of shape t and scale D. For NSize = 3 and D =
      // 10 they are 40 and 20. The sigmas are scaled by the same factors.
      const float t = static_cast<float>(ph.NSize + 1);
      std::string a, b, c;
      gemlat::Format_Value_Sigma(ph.Diameter, ph.Diameter_Sigma, a);
      gemlat::Format_Value_Sigma(t * ph.Diameter, t * ph.Diameter_Sigma, b);
      gemlat::Format_Value_Sigma(t * ph.Diameter / std::sqrt(t), t * ph.Diameter_Sigma / std::sqrt(t), c);
      units::Write_Record(Lun_Out, fortio::Format("(A,I3)", std::string(" => Phase number "), n + 1));
      units::Write_Record(Lun_Out, "         Refined  D-value: " + ftext::Trimmed_Both(a) + " Angstroms");
      units::Write_Record(Lun_Out, "         Average diameter: " + ftext::Trimmed_Both(b) + " Angstroms");
      units::Write_Record(Lun_Out, "    Width of distribution: " + ftext::Trimmed_Both(c) + " Angstroms");
      units::Write_Record(Lun_Out, "");
      units::Write_Record(Lun_Out, "");
    }
  }

  // Profiles.
  if (NPatt == 1) {
    if (Pattern_Active[0]) Write_PRF_File(Patterns[0], ftext::Trimmed_Both(Out_Code));
  } else {
    for (int n = 0; n < NPatt; ++n)
      if (Pattern_Active[static_cast<std::size_t>(n)] && Patterns[static_cast<std::size_t>(n)].NPoints > 0)
        Write_PRF_File(Patterns[static_cast<std::size_t>(n)],
                       ftext::Trimmed_Both(Out_Code) + fortio::Format("(A,I2.2)", std::string("_NP"), n + 1));
  }

  const double elapsed = osys::Cpu_Seconds() - t_start;
  float factor = 1.0f;
  Set_Time_Unit(static_cast<float>(elapsed), factor, Time_Unit);
  if (Show_Cpu_Times)
    Both(fortio::Format("(A,F10.4,A)", std::string(" => CPU-time used for everything: "),
                        static_cast<float>(elapsed) * factor, Time_Unit));
  Both(" => Pairan Finished! ");
  // Closed after the last message to the listing and before the wait for Enter.
  units::Close(Lun_Out);
  Wait_For_Enter();
  return 0;
}

}  // namespace pairan
