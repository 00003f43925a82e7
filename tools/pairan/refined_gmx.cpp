/*
 * Rebuilds the input file with the current model in place of the values read. The stored input
 * lines serve as a template: a pass over each pattern's lines and one over each phase's lines
 * replace values by those in Patterns and Phases, and a last pass over the whole input appends
 * lines whose keyword neither block handles. Pattern_Start and Phase_Start, which hold line
 * numbers counted from 1, set the limits of the blocks. The text is complete in memory before
 * Write_Refined_GMX puts it in the file.
 */
#include "tools/pairan/refined_gmx.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/io/gmx_writer.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/pdf_stops.h"
#include "tools/pairan/text_utils.h"

namespace pairan {

namespace {

// The working line of a file line: left-adjusted, upper case, 132 characters; its keyword.
std::string Work(const std::string& line) {
  // The cut to 132 characters affects only the recognition of keywords; lines that are copied come
  // from the raw text.
  const std::string t = ftext::Trimmed_Both_Tabs(line);
  return ftext::Upper(t.substr(0, std::min<std::size_t>(132, t.size())));
}
std::string Key(const std::string& work) {
  const std::size_t b = work.find(' ');
  return b == std::string::npos ? work : work.substr(0, b);
}
// The refined file is the model the run used: a value written alone has the digits that read
// back as it (1/48 is 0.020833334, not 0.02083), a value with its deviation is value(sigma).
std::string Sigma_Text(float v, float s) {
  std::string t;
  gemlat::Format_Value_Sigma_Exact(v, s, t);
  return ftext::Trimmed_Both_Tabs(t);
}
// A value in its fixed field (F12.5, "(2F12.5)" ...), each one that the field's decimals do not
// give back in its shortest form, right-aligned in the field's width or led by a blank.
std::string Fields(const std::string& fmt, std::initializer_list<float> values, int width = 12) {
  std::string out;
  for (float v : values) {
    const std::string field = fortio::Format("(" + fmt + ")", v);
    // The field is read back and kept only if it gives the same float: 0.25 passes in F12.5. A
    // number too large for the field prints as asterisks, fails the test and is written in its
    // shortest form instead. Values that are not finite keep the field as it is.
    if (std::strtof(field.c_str(), nullptr) == v || !std::isfinite(v)) {
      out += field;
      continue;
    }
    const std::string exact = gemlat::Shortest_Real_Text(v);
    // A text as wide as the field or wider gets a leading blank, or it would run into the number
    // before it. The width has to agree with the one in fmt.
    out += exact.size() < static_cast<std::size_t>(width) ? std::string(static_cast<std::size_t>(width) - exact.size(), ' ') + exact
                                                          : " " + exact;
  }
  return out;
}

}  // namespace

// Makes a GVARY or GFIX line fit its block: phase parameter names are taken out in a pattern
// block, pattern names in a phase block. "GVARY scalef delta1 qdamp" becomes "gvary scalef qdamp"
// in the first and "gvary delta1" in the second, so a global line met in either block does not
// repeat the other block's names.
std::string Filter_Global_Line(const std::string& line, bool pattern_block) {
  std::string t;
  Lower_Outside_Quotes(ftext::Trimmed_Both_Tabs(line), t);
  static const char* phase_names[] = {"xfract", "delta1", "delta2", "cell", "size", "sharpf", "model_sharpf"};
  static const char* pattern_names[] = {"scalef", "qdamp", "qbroad"};
  auto remove_word = [&](const std::string& w) {
    // The first occurrence as a whole name (sharpf is not taken out of model_sharpf).
    std::size_t at = 0;
    while ((at = t.find(w, at)) != std::string::npos) {
      const bool left = at == 0 || t[at - 1] == ' ' || t[at - 1] == '\t';
      const bool right = at + w.size() >= t.size() || t[at + w.size()] == ' ' || t[at + w.size()] == '\t';
      if (left && right) {
        t.erase(at, w.size());
        return;
      }
      at += w.size();
    }
  };
  if (pattern_block)
    for (const char* w : phase_names) remove_word(w);
  else
    for (const char* w : pattern_names) remove_word(w);
  // Runs of blanks become one.
  std::string squeezed;
  for (char c : ftext::Trimmed_Both_Tabs(t)) {
    if ((c == ' ' || c == '\t') && !squeezed.empty() && squeezed.back() == ' ') continue;
    squeezed += (c == '\t') ? ' ' : c;
  }
  const std::string key = Key(ftext::Upper(squeezed));
  // Only the keyword is left, so the result is empty and the caller writes no line; a bare GVARY
  // or GFIX in the input disappears in the same way.
  if (ftext::Trimmed_Both_Tabs(squeezed).size() == key.size()) return {};
  return squeezed;
}

// Reads the shared model and changes none of it. The order of the blocks is fixed as patterns,
// phases, fit information, whatever the order of the lines in the input.
std::string Refined_GMX_Text(std::optional<float> chi2) {
  std::string t;
  auto line = [&](const std::string& s) { t += s + "\n"; };
  const auto& lines = Input_Lines.Line;
  const int nlines = Input_Lines.Nlines;
  const osys::Date_Time now = osys::Now();
  line("! Automatic gmx file with refined parameters");
  char date[64];
  std::snprintf(date, sizeof date, "! Created on %02d.%02d.%04d at %02d:%02d", now.day, now.month, now.year, now.hour,
                now.minute);
  line(date);
  if (chi2) line("! => Current Chi2: " + fortio::Format("(G12.5)", *chi2));
  line("");
  line("! Patterns and general info block");
  line("");
  for (int i = 0; i < NPatt; ++i) {
    const PDF_Pattern& p = Patterns[static_cast<std::size_t>(i)];
    line(fortio::Format("(A,I2.2,A,F6.2)", std::string("PATTERN_"), i + 1, std::string("  "), p.Weight));
    const int first = Pattern_Start[static_cast<std::size_t>(i)];
    int last;
    if (i + 1 < NPatt) last = Pattern_Start[static_cast<std::size_t>(i + 1)] - 1;
    else if (Phase_Start[0] > 1) last = Phase_Start[0] - 1;
    else last = nlines;
    for (int l = first; l <= last; ++l) {
      const std::string& raw = lines[static_cast<std::size_t>(l - 1)];
      const std::string w = Work(raw);
      // Lines led by # are copied as they stand, while ! comments are dropped; this pass writes
      // its own headings.
      if (!w.empty() && w[0] == '#') line(ftext::Trim_Line(raw));
      if (w.empty() || w[0] == '!' || w[0] == '#') continue;
      const std::string k = Key(w);
      if (k == "TITLE") line("TITLE  " + ftext::Trimmed_Both_Tabs(p.Title));
      else if ((k == "NO_WRITE_SIGMA" || k == "JUST_CALC") && i == 0) line(k);
      else if (k == "GLOBAL_ITERATIONS" && i == 0) line(k + "  " + fortio::Format("(I3)", Global_Iterations));
      else if (k == "SCALE_FACTOR" || k == "DAMP" || k == "BROAD") {
        const float v = k == "SCALE_FACTOR" ? p.Scale : k == "DAMP" ? p.QDamp : p.QBroad;
        const float s = k == "SCALE_FACTOR" ? p.Scale_Sigma : k == "DAMP" ? p.QDamp_Sigma : p.QBroad_Sigma;
        // No_Write_Sigma chooses between plain numbers and value(sigma) here and in the phase
        // block.
        line(No_Write_Sigma ? k + " " + Fields("F12.5", {v}) : k + "   " + Sigma_Text(v, s));
      } else if (k == "QMAX") {
        line(k + Fields("F12.6", {p.QMax}));
      } else if (k == "PDF_RANGE") {
        // In full: a step of 0.005 written with two decimals would come back as 0.00 or 0.01.
        line(k + "  " + gemlat::Shortest_Real_Text(p.RMin) + "  " + gemlat::Shortest_Real_Text(p.DR) + "  " +
             gemlat::Shortest_Real_Text(p.RMax));
      } else if (k == "JOBTYPE" || k == "PDFGETFILE" || k == "PDFFORMAT" || k == "PATT_NOACTIVE") {
        line(ftext::Trim_Line(raw));
      } else if (k == "GVARY" || k == "GFIX") {
        const std::string f = Filter_Global_Line(raw, true);
        if (!f.empty()) line(f);
      }
    }
    line("");
    line("");
  }
  line("! Phases info block");
  line("");
  for (int k = 0; k < NPhase; ++k) {
    PDF_Phase_Type& ph = Phases[static_cast<std::size_t>(k)];
    // A copy, as is the cell below: the deviations are cleared in it for the writers, and the
    // shared atoms must keep theirs.
    gemlat::Atom_List_Type atoms = Asym_Atoms[static_cast<std::size_t>(k)];
    // The cell read, not the super-cell that SUPCEL made of it (the SUPCEL line follows).
    gemlat::Cell_Type cell = Unit_Cells[static_cast<std::size_t>(k)];
    if (No_Write_Sigma) {
      for (auto& a : atoms.Atoms) {
        a.X_Std = {};
        a.Occ_Std = a.Biso_Std = 0.0f;
        a.U_Std = {};
      }
      cell.Lengths_Std = {};
      cell.Angles_Std = {};
      line(fortio::Format("(A,I2.2,A)", std::string("PHASE_"), k + 1, std::string("  ")) + Fields("F12.5", {ph.Concentration}));
    } else {
      line(fortio::Format("(A,I2.2,A)", std::string("PHASE_"), k + 1, std::string("  ")) +
           Sigma_Text(ph.Concentration, ph.Conc_Sigma));
    }
    // The structure as the library's writer puts it.
    for (const std::string& h : gemlat::io_detail::Gmx_Header_Lines(cell, Space_Groups[static_cast<std::size_t>(k)],
                                                                    ftext::Trimmed_Both_Tabs(ph.Title), true))
      line(ftext::Trim_Line(h));
    for (const std::string& a : gemlat::io_detail::Gmx_Atom_Lines(atoms.Atoms, atoms.N_Atoms, nullptr, true))
      line(ftext::Trim_Line(a));
    const int first = Phase_Start[static_cast<std::size_t>(k)];
    // Unlike a pattern's range, this one includes the line where the next phase starts; the PHASE_
    // test below passes over that line, so it is not written twice.
    const int last = k + 1 < NPhase ? Phase_Start[static_cast<std::size_t>(k + 1)] : nlines;
    for (int l = first; l <= last && l <= nlines; ++l) {
      const std::string& raw = lines[static_cast<std::size_t>(l - 1)];
      const std::string w = Work(raw);
      if (!w.empty() && w[0] == '#') line(ftext::Trim_Line(raw));
      // TITLE, CELL, SPGR and ATOM lines match no branch below, because the structure was already
      // written from the model above.
      if (w.empty() || w[0] == '!' || w[0] == '#' || w.rfind("PHASE_", 0) == 0 || w.rfind("PATTERN_", 0) == 0) continue;
      const std::string key = Key(w);
      // Refined values come from the phase, not from the input line, whose numbers are those from
      // before the fit.
      if (key == "DELTAS") {
        line(No_Write_Sigma ? key + " " + Fields("F12.5", {ph.Delta1, ph.Delta2})
                            : key + "  " + Sigma_Text(ph.Delta1, ph.Delta1_Sigma) + "  " + Sigma_Text(ph.Delta2, ph.Delta2_Sigma));
      } else if (key == "SPSIZE" || key == "SPHSIZE") {
        line(No_Write_Sigma ? key + " " + fortio::Format("(I5)", ph.NSize) + Fields("F12.5", {ph.Diameter})
                            : key + fortio::Format("(I5)", ph.NSize) + "  " + Sigma_Text(ph.Diameter, ph.Diameter_Sigma));
      } else if (key == "SHARPF") {
        line(No_Write_Sigma ? key + " " + Fields("F12.5", {ph.Sharp_Factor})
                            : key + " " + Sigma_Text(ph.Sharp_Factor, ph.Sharp_Sigma));
      } else if (key == "CHEM_FORM") {
        line(key + "  " + ftext::Trimmed_Both_Tabs(ph.Formula));
      } else if (key == "DNS") {
        line(key + "  " + Fields("F12.6", {ph.Mass_Density}));
      } else if (key == "MODEL_SHARPF" || key == "SUPCEL" || key == "PAIRFILE" || key == "SRATIO" || key == "RCUT" ||
                 key == "RESTR_FILE" || key == "NOREST_ANGL" || key == "NOREST_DIST" || key == "VARY" || key == "FIX" ||
                 key == "EQUAL" || key == "LMV_CMD") {
        line(ftext::Trim_Line(raw));
      } else if (key == "GVARY" || key == "GFIX") {
        const std::string f = Filter_Global_Line(raw, false);
        if (!f.empty()) line(f);
      }
    }
    line("");
    line("");
  }
  line("! Fit info block");
  line("");
  // Each keyword that the two blocks above write has to stand in this list, or its line would
  // appear a second time in the fit block. A keyword listed here but written in neither block
  // would be lost from the file.
  static const char* handled[] = {"TITLE", "ATOM", "SPGR", "CELL", "SUPCEL", "CHEM_FORM", "DNS", "RCUT", "SRATIO", "DELTAS",
                                  "SPSIZE", "SPHSIZE", "MODEL_SHARPF", "SHARPF", "PAIRFILE", "SCALE_FACTOR", "DAMP",
                                  "BROAD", "QMAX", "PDF_RANGE", "JOBTYPE", "PDFGETFILE", "RESTR_FILE", "NOREST_ANGL",
                                  "NOREST_DIST", "PATT_NOACTIVE", "PDFFORMAT", "GVARY", "VARY", "GFIX", "FIX", "EQUAL",
                                  "LMV_CMD", "GLOBAL_ITERATIONS", "NO_WRITE_SIGMA", "JUST_CALC"};
  // Goes over the whole input, not just the lines after the phases, so a keyword unknown to both
  // blocks is kept wherever it stood.
  for (int l = 1; l <= nlines; ++l) {
    const std::string& raw = lines[static_cast<std::size_t>(l - 1)];
    const std::string w = Work(raw);
    if (w.empty() || w[0] == '!' || w[0] == '#' || w.rfind("PHASE_", 0) == 0 || w.rfind("PATTERN_", 0) == 0) continue;
    const std::string key = Key(w);
    bool skip = false;
    for (const char* h : handled) skip = skip || key == h;
    if (!skip) line(ftext::Trim_Line(raw));
  }
  return t;
}

void Write_Refined_GMX(const std::string& file, std::optional<float> chi2) {
  const std::string name = ftext::Trimmed_Both_Tabs(file);
  // A failed write ends the run with the system's reason and does not return to the caller.
  if (!osys::Write_File_Atomically(name, Refined_GMX_Text(chi2)))
    Terminate_With_Message("Error opening the file: " + name + " (" + osys::Last_Error() + ")");
}

}  // namespace pairan
