#include "tools/pairan/refinement_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/codes/listings.h"
#include "lib/codes/refinement_vectors.h"
#include "lib/codes/restraints.h"
#include "lib/io/cif_writers.h"
#include "lib/io/structure_io.h"
#include "lib/optim/lm_fits.h"
#include "lib/optim/lsq_reports.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/pairan/distance_sharpening.h"
#include "tools/pairan/model_gr.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/pdf_output.h"
#include "tools/pairan/pdf_readers.h"
#include "tools/pairan/pdf_stops.h"
#include "tools/pairan/phase_pdf.h"
#include "tools/pairan/refined_gmx.h"
#include "tools/pairan/refinement.h"
#include "tools/pairan/restraints.h"
#include "tools/pairan/vesta_file.h"

namespace pairan {

namespace {

void Screen(const std::string& text) { units::Write_Record(units::STDOUT_UNIT, text); }
void Out(const std::string& text) { units::Write_Record(Lun_Out, text); }
void Both(const std::string& text) {
  Screen(text);
  Out(text);
}

// "point k+1" of a pattern, with its line in the file when known.
std::string Point_Where(const PDF_Pattern& pat, int k) {
  std::string w = "point " + std::to_string(k + 1);
  if (k >= 0 && k < static_cast<int>(pat.Line.size()))
    w += ", line " + std::to_string(pat.Line[static_cast<std::size_t>(k)]);
  return w;
}

// The first point whose r does not rise above the r of the point before it, or lies more
// than 1 % of the median step from one step after it; empty when every step is the grid's.
std::string Grid_Step_Fault(const PDF_Pattern& pat) {
  const int n = pat.NPoints;
  if (n < 3) return {};
  std::vector<float> steps(static_cast<std::size_t>(n - 1));
  for (int k = 1; k < n; ++k)
    steps[static_cast<std::size_t>(k - 1)] = pat.R[static_cast<std::size_t>(k)] - pat.R[static_cast<std::size_t>(k - 1)];
  std::vector<float> sorted = steps;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const float median = sorted[sorted.size() / 2];
  const auto r_text = [](float r) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", static_cast<double>(r));
    return std::string(b);
  };
  for (int k = 1; k < n; ++k) {
    const float step = steps[static_cast<std::size_t>(k - 1)];
    const float r = pat.R[static_cast<std::size_t>(k)];
    const std::string head = "The points of " + pat.Data_File + " are not on a uniform r grid: " + Point_Where(pat, k);
    if (step == 0.0f) return head + " repeats the r of the point before it, " + r_text(r);
    if (step < 0.0f) return head + " (r = " + r_text(r) + ") lies below the point before it (r = " +
                            r_text(pat.R[static_cast<std::size_t>(k - 1)]) + ")";
    if (median > 0.0f && std::fabs(step - median) > 0.01f * median)
      return head + " (r = " + r_text(r) + ") lies " + r_text(step) + " after the point before it, where the step is " +
             r_text(median);
  }
  return {};
}

// Step, extent and checks of a pattern read: the model places its Gaussians on a uniform
// grid starting at the first point, so the points must lie on one.
void Check_Observed_Grid(PDF_Pattern& pat) {
  const int n = pat.NPoints;
  if (n < 2) Terminate_With_Message("The pattern in " + pat.Data_File + " has fewer than two points");
  pat.RMin = pat.R.front();
  pat.RMax = pat.R[static_cast<std::size_t>(n - 1)];
  pat.DR = (pat.RMax - pat.RMin) / static_cast<float>(n - 1);
  // A point repeated, out of order or a step apart from the grid's (the median step) is
  // named where it stands: a record written twice shifts every later point, and the drift
  // alone would name the first point it carries beyond the tolerance.
  if (const std::string fault = Grid_Step_Fault(pat); !fault.empty()) Terminate_With_Message(fault);
  for (int k = 0; k < n; ++k) {
    const float want = pat.RMin + static_cast<float>(k) * pat.DR;
    if (!(pat.DR > 0.0f) || std::fabs(pat.R[static_cast<std::size_t>(k)] - want) > 0.01f * pat.DR)
      Terminate_With_Message("The points of " + pat.Data_File + " are not on a uniform r grid (" + Point_Where(pat, k) + ")");
    if (!std::isfinite(pat.G_Obs[static_cast<std::size_t>(k)]) || !(pat.Sigma[static_cast<std::size_t>(k)] > 0.0f))
      Terminate_With_Message("Point " + std::to_string(k + 1) +
                             (k < static_cast<int>(pat.Line.size()) ? " (line " + std::to_string(pat.Line[static_cast<std::size_t>(k)]) + ")" : std::string()) +
                             " of " + pat.Data_File + " has no positive standard deviation or no finite G(r)");
  }
  pat.G_Calc.assign(static_cast<std::size_t>(n), 0.0f);
}

// The observed G(r) of pattern p by the reader of its format.
void Read_Observed_Pattern(int p) {
  PDF_Pattern& pat = Patterns[static_cast<std::size_t>(p)];
  const std::string fmt = ftext::Upper(ftext::Trimmed_Both(pat.Data_Format));
  bool ok = false;
  std::string msg;
  pat.Data_File = ftext::Trimmed_Both(pat.Data_File);
  if (pat.Data_File.empty()) Terminate_With_Message("Pattern " + std::to_string(p + 1) + " has no PDFGETFILE to refine against");
  if (fmt.empty() || fmt.rfind("PDFGUI", 0) == 0) {
    Screen(" => Reading the data G(r) (PDF_GUI format) file " + pat.Data_File);
    Read_PDFgui_Data(pat, pat.RMin, pat.RMax, ok, &msg);
  } else if (fmt == "XYSIGMA") {
    Screen(" => Reading the data G(r) (XYSIGMA) file " + pat.Data_File);
    Read_XYSigma_Data(pat, ok, &msg);
  } else {
    Screen(" => Reading the data G(r) (ascii format) file " + pat.Data_File);
    std::vector<std::vector<float>> data;
    int rows = 0, cols = 0;
    std::vector<int> row_lines;
    Read_Column_File(pat.Data_File, data, rows, cols, ok, &msg, &row_lines);
    if (ok) {
      Keep_Column_Range(pat, data, rows, cols, &row_lines);
      ok = pat.NPoints > 0;
      if (!ok) msg = "No point of " + pat.Data_File + " lies in the r range of the pattern";
    }
  }
  if (!ok) {
    if (msg.rfind("Error opening the file: ", 0) == 0) Terminate_With_Message(msg);
    if (!msg.empty()) Screen(" => " + msg);
    // The stop names the line and its text too (standard error held only the file's name).
    Abort_Program("Error reading the PDF experimental data file: " + pat.Data_File + (msg.empty() ? "" : ": " + msg));
  }
  Check_Observed_Grid(pat);
  Screen(" => Data is limited to range: " + fortio::Format("(2F8.3)", pat.RMin, pat.RMax) + " for refinement");
}

// The restraint rows of phase f the run applies, with the directives that switch them off.
void Report_Restraint_Directives() {
  for (int f = 0; f < NPhase; ++f) {
    const std::size_t fi = static_cast<std::size_t>(f);
    if (!Restraints_On[fi]) continue;
    const std::string phase = fortio::Format("(I3)", f + 1);
    if (NoRest_Dist[fi]) {
      NDist_Phase[fi] = 0;
      Both(" => Distance restraints not applied because NOREST_DIST directive has been found for phase:" + phase);
    }
    if (NoRest_Angl[fi]) {
      NAng_Phase[fi] = 0;
      Both(" => Angle restraints not applied because NOREST_ANGL directive has been found for phase:" + phase);
    }
    if (NoRest_Dist[fi] && NoRest_Angl[fi]) {
      Restraints_On[fi] = false;
      Both(" => No restraints are applied because NOREST_DIST+NOREST_ANGL directives have been found for phase:" + phase);
    }
  }
}

// Restraint costs of the phases with the refined model, on the listing.
void Write_Restraint_Costs() {
  bool any_rest = false;
  for (int f = 0; f < NPhase; ++f) any_rest = any_rest || Restraints_On[static_cast<std::size_t>(f)];
  if (!any_rest) return;
  for (int f = 0; f < NPhase; ++f) {
    const std::size_t fi = static_cast<std::size_t>(f);
    if (!Restraints_On[fi]) continue;
    float c = 0.0f;
    std::vector<float> scratch(static_cast<std::size_t>(Dist_Stored[fi] + Angle_Stored[fi] + 1), 0.0f);
    if (Dist_Stored[fi] > 0)
      Distance_Restraint_Residuals(Dist_First[fi] + 1, Dist_First[fi] + Dist_Stored[fi], 1, Cells[fi], Asym_Atoms[fi],
                                   Space_Groups[fi], &scratch, &c, nullptr);
    if (Angle_Stored[fi] > 0)
      Angle_Restraint_Residuals(Angle_First[fi] + 1, Angle_First[fi] + Angle_Stored[fi], 1, Cells[fi], Asym_Atoms[fi],
                                Space_Groups[fi], &scratch, &c, nullptr);
  }
  for (std::size_t k = 0; k < Dist_Restraints.size() && k < gemlat::Dist_Restraints.size(); ++k)
    gemlat::Dist_Restraints[k].Calc = Dist_Restraints[k].Calc;
  for (std::size_t k = 0; k < Ang_Restraints.size() && k < gemlat::Angle_Restraints.size(); ++k)
    gemlat::Angle_Restraints[k].Calc = Ang_Restraints[k].Calc;
  for (int f = 0; f < NPhase; ++f)
    if (Restraints_On[static_cast<std::size_t>(f)])
      gemlat::Write_Restraints_Costs(Asym_Atoms[static_cast<std::size_t>(f)], Lun_Out, Phase_Restraints(f));
}

void Write_Profiles() {
  if (NPatt == 1) {
    if (Patterns[0].NPoints > 0) Write_PRF_File(Patterns[0], ftext::Trimmed_Both(Out_Code));
  } else {
    for (int p = 0; p < NPatt; ++p)
      if (Patterns[static_cast<std::size_t>(p)].NPoints > 0)
        Write_PRF_File(Patterns[static_cast<std::size_t>(p)],
                       ftext::Trimmed_Both(Out_Code) + fortio::Format("(A,I2.2)", std::string("_NP"), p + 1));
  }
}

// The global iterations of the fit: each one a Levenberg-Marquardt fit from the values the
// last one left, until Chi2 stops decreasing or GLOBAL_ITERATIONS fits have run. Returns
// the Chi2 of the last fit.
float Run_Global_Iterations(int n) {
  const int npts = Total_Points();
  const int nrest = Restraint_Rows();
  const int m = N_Obs;
  std::vector<float> x(static_cast<std::size_t>(n)), sx(static_cast<std::size_t>(n));
  const gemlat::LM_Der_Model model = [](int mm, int nn, std::span<float> xx, std::span<float> fvec,
                                        gemlat::Matrix<float>& fjac, int& iflag) {
    Pdf_Fit_Function(mm, nn, xx, fvec, fjac, iflag);
  };
  float chi2 = 0.0f, chi2_prev = 1.0e9f;
  bool reached = false;
  int iteration = 0;
  bool again = true;
  while (again) {
    ++iteration;
    const std::string head = " => Applying Levenberg-Marquardt Fit procedure to" + fortio::Format("(I6)", npts) +
                             " G(r) points and " + fortio::Format("(I6)", nrest) +
                             " restraints for GLOBAL ITERATION: " + fortio::Format("(I4)", iteration);
    Screen(head);
    Out("");
    Out(head);
    Out("");
    units::Flush(Lun_Out);
    std::copy_n(gemlat::Ref_Values.begin(), n, x.begin());
    std::string info(256, ' ');
    gemlat::LSQ_Error = false;
    gemlat::Levenberg_Marquardt_Der_Tikhonov(model, m, Lsq_Conditions, x, sx, chi2, true, info);
    if (gemlat::LSQ_Error) Both(" => " + ftext::Trimmed_Both(gemlat::LSQ_Error_Message));
    // The function keeps the best vector in the model: values and deviations from there.
    for (int i = 0; i < n; ++i) gemlat::Ref_Sigmas[static_cast<std::size_t>(i)] = sx[static_cast<std::size_t>(i)];
    std::fill(gemlat::Ref_Shifts.begin(), gemlat::Ref_Shifts.end(), 0.0f);
    Apply_Refined_Vector("v");
    reached = Lsq_Conditions.reached;
    Both(" -> Current Value of Chi2: " + fortio::Format("(E12.5)", chi2) + "    Number of calculated Gaussians: " +
         fortio::Format("(I10)", N_Gauss));
    Info_Msg = ftext::Trimmed_Both(info);
    Both(" => " + Info_Msg);
    again = chi2 < chi2_prev && iteration < Global_Iterations;
    if (chi2 < chi2_prev) chi2_prev = chi2;
  }
  if (!reached)
    Both(" => WARNING: the refinement did NOT reach convergence; the values below are those of the best Chi2 found");
  return chi2;
}

}  // namespace

void Run_Refinement() {
  for (int p = 0; p < NPatt; ++p) {
    if (Pattern_Active[static_cast<std::size_t>(p)]) {
      Read_Observed_Pattern(p);
    } else {
      // A pattern switched off takes no part: its file is not needed.
      PDF_Pattern& pat = Patterns[static_cast<std::size_t>(p)];
      pat.NPoints = 0;
      pat.R.clear(), pat.G_Obs.clear(), pat.G_Calc.clear(), pat.Sigma.clear();
    }
  }
  Exp_Data = true;
  RMin_All = 0.0f;
  RMax_All = 0.0f;
  for (const auto& p : Patterns)
    if (p.NPoints > 0) {
      RMin_All = std::min(RMin_All, p.RMin);
      RMax_All = std::max(RMax_All, p.RMax);
    }

  bool refine = false;
  std::string error;
  int n_vary = 0;
  std::vector<std::string> vary_lines;
  if (!Setup_Refinement(refine, error, Lun_Out, &n_vary, &vary_lines)) Terminate_With_Message(error);
  if (!Model_Codes_Valid()) Terminate_With_Message("Number of Refinable parameters is wrong");
  // Fields tied to one parameter take their values from it before the fit, so that a trial
  // taken back (written as values) gives the model the fit was computing.
  Apply_Refined_Vector("v");

  if (refine) {
    for (int p = 0; p < NPatt; ++p) {
      if (Pattern_Active[static_cast<std::size_t>(p)]) continue;
      const std::string line =
          " => Refinement of G(r) not applied because PATT_NOACTIVE directive has been found for pattern:" +
          fortio::Format("(I2)", p + 1);
      Screen(line);
      Out("");
      Out(line);
    }
    if (Total_Points() == 0) Out(" => Refinement to be performed ONLY on RESTRAINTS");
    Report_Restraint_Directives();
  } else {
    // Nothing to refine: the model is calculated against the observed patterns.
    gemlat::Ref_Count = 0;
    Lsq_Conditions.nfree = 0;
    Screen(" => NO parameter to refine!, putting refinement=.false.");
    Out(" => NO parameter to refine!, Just a calculation will be performed to compare with experiment ...");
    refinement = false;
    Phases[0].Write_Pairs = true;
    Phases[0].Pairs_File = ftext::Trimmed_Both(Out_Code) + "_pairs.lst";
  }

  if (std::any_of(Sharp_Active.begin(), Sharp_Active.end(), [](bool b) { return b; }))
    Set_Distance_Sharpening(Sharp_Dist_Mode, Out_Code, Write_Sharp_List);

  if (!refinement) {
    Calc_Gr_And_Derivatives();
    if (Patterns[0].NPoints > 0) {
      // The pairs of phase 1 on the grid of pattern 1.
      PDF_Pattern first = Patterns[0];
      if (!Compute_Phase_PDF(1, 1, first, &error)) Terminate_With_Message(error);
      Screen(" => Writing pairs-file in " + Phases[0].Pairs_File);
      Write_Pairs_List(1, 1, Pairs_PDF, Phases[0].Pairs_File);
    }
    Write_Profiles();
    return;
  }

  int n = gemlat::Ref_Count;
  const int nrest = Restraint_Rows();
  Screen(" => Total number of restraints: " + fortio::Format("(I6)", nrest));
  N_Obs = nrest + Total_Points();
  Both(" => Total number of free parameters: " + fortio::Format("(I4)", n));
  float chi2 = 0.0f;
  bool fitted = false;
  if (Just_Calc || n < 1) {
    n = 0;
    Both(Just_Calc ? " => Levenberg-Marquardt Fit not applied because the keyword JUST_CALC has been provided"
                   : " => Levenberg-Marquardt Fit not applied because there are no free parameters");
    Calc_Gr_And_Derivatives();
    Both(" => Number of calculated Gaussians: " + std::to_string(N_Gauss));
  } else {
    if (N_Obs < n)
      Terminate_With_Message("Fewer observations (" + std::to_string(N_Obs) + ") than free parameters (" + std::to_string(n) + ")");
    chi2 = Run_Global_Iterations(n);
    Take_Magnitudes_Of_Squared_Parameters();
    fitted = true;
    if (Total_Points() < N_Obs) Write_Restraint_Costs();
    std::vector<float> v(gemlat::Ref_Values.begin(), gemlat::Ref_Values.begin() + n);
    std::vector<float> s(gemlat::Ref_Sigmas.begin(), gemlat::Ref_Sigmas.begin() + n);
    std::vector<std::string> names(gemlat::Ref_Names.begin(), gemlat::Ref_Names.begin() + n);
    gemlat::Write_LSQ_Final_Report(chi2, Lun_Out, Lsq_Conditions, v, s, names);
    List_Model_Parameters(Lun_Out);
    Calc_Gr_And_Derivatives();
  }

  Write_Profiles();
  // Structures of the phases (phase 1 in the run's own CIF, which the 3D-viewer file reads).
  for (int f = 0; f < NPhase; ++f) {
    const std::size_t fi = static_cast<std::size_t>(f);
    const std::string name = f == 0 ? ftext::Trimmed_Both(Out_Code) + ".cif"
                                    : ftext::Trimmed_Both(Out_Code) +
                                          fortio::Format("(A,I2.2,A)", std::string("_ph"), f + 1, std::string(".cif"));
    gemlat::Reset_Structure_IO_Error();
    const bool unit = Phases[fi].Supercell == std::array<int, 3>{1, 1, 1} || Unit_Cells.size() <= fi;
    // The block of phase n is "phase_" and n in two digits (data_phase_01).
    gemlat::Write_Cif_Template(name, 2, fortio::Format("(A,I2.2)", std::string("phase_"), f + 1),
                               unit ? Cells[fi] : Unit_Cells[fi], Space_Groups[fi], Asym_Atoms[fi]);
    if (gemlat::Structure_IO_Error) Terminate_With_Message(ftext::Trimmed_Both(gemlat::Structure_IO_Message));
  }
  Write_Vesta_File(Out_Code);
  if (fitted) Write_Refined_GMX(ftext::Trimmed_Both(Out_Code) + "_new.gmx", chi2);
  else Write_Refined_GMX(ftext::Trimmed_Both(Out_Code) + "_new.gmx");
}

}  // namespace pairan
