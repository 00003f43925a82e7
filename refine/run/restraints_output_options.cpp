/*
 * Writes the part of the run report that tells which restraints and outputs are in force, and
 * starts the optional symmetry and run-parameters files. The options routine opens those files
 * first, as the title and the header records go to them straight afterwards. The header is a
 * series of REM records naming columns, followed by tagged records of values for the run or for
 * each pattern. The start date must have been set through its accessor before that, or the date
 * record carries blanks. Settings are read from the control-file model and are not changed here.
 */
#include "refine/run/restraints_output_options.h"

#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/run/pattern_texts.h"
#include "refine/pcr/run_files.h"

namespace rivano {

namespace {

constexpr int kRpa = 2;
constexpr int kSym = 3;
constexpr int kOut = 7;
constexpr int kSum = 8;

void Out(const std::string& line) { units::Write_Record(kOut, line); }
void Rpa(const std::string& line) { units::Write_Record(kRpa, line); }

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}

// Gives exactly n characters: shorter text is filled with blanks, longer text is cut.
std::string Padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string Title_Text() {
  const std::string& t = pcr::H().Title;
  // Only an upper-case COMM at the very start is dropped; a title of just those four characters
  // becomes empty.
  if (t.rfind("COMM", 0) == 0) return std::string(ftext::Trim(t.size() > 4 ? std::string_view(t).substr(4) : ""));
  return std::string(ftext::Trim(t));
}

// The option number selects the file for Open_Run_File and is not a unit number: option 4 opens
// the file written on unit 2.
void Open_Or_Stop(int option) {
  Open_Run_File(option);
  if (Run_Files().Open_Error) Show_Stop_Warning_Box(Run_Files().Open_Error_Message, true);
}

// Integers each as (I5,3X) or (I4,2X) after a record tag.
std::string Ints(const std::string& tag, std::initializer_list<int> v, int width) {
  // The gap stands between values only, so no blanks trail the last one. Values 2 and 0 at width 5
  // give the tag, "    2", three blanks and "    0"; a width other than 5 selects the I4 form.
  std::string s = tag;
  const std::string gap(width == 5 ? 3 : 2, ' ');
  bool first = true;
  for (int x : v) {
    if (!first) s += gap;
    s += width == 5 ? F("(I5)", x) : F("(I4)", x);
    first = false;
  }
  return s;
}

void Write_Rpa_Header() {
  const Run_Header& h = pcr::H();
  Rpa("TITL " + Title_Text());
  Rpa("FILES => PCR-file : " + ftext::Trimmed_Both(Pcr_Context().Code));
  std::string dat = "FILES => DAT-files: ";
  // Each name fills 512 characters, so names can be found by position: the tag takes 20, the first
  // name starts at character 21 and the second at 533.
  for (int n = 1; n <= h.NPATT; ++n) dat += Padded(pcr::Files(n).Data_Name, 512);
  Rpa(dat);
  Rpa("DATE & TIME " + Padded(Run_Start_Date_Text(), 70));
  Rpa("REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
  Rpa(Ints("GLB1 ", {h.Nph, h.Dum, h.Ias, h.Nre, h.Cry}, 5));
  Rpa("REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI");
  for (int n = 1; n <= h.NPATT; ++n) {
    const Pattern_Header& p = pcr::Pat(n);
    // The sign of Nba is lost here: a background kind of -3 is recorded as 3.
    Rpa(Ints("GLB1 ", {p.Job, p.Npr, std::abs(p.Nba), p.Nex, p.Nsc, p.Nor}, 5));
  }
  Rpa("REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR ");
  for (int n = 1; n <= h.NPATT; ++n) {
    const Pattern_Header& p = pcr::Pat(n);
    Rpa(Ints("GLB2 ", {p.Iwg, p.Ilo, p.Res, p.Ste, p.Uni, p.Cor}, 5));
  }
  Rpa(std::string("REM  ") + " IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF");
  for (int n = 1; n <= h.NPATT; ++n) {
    const Pattern_Header& p = pcr::Pat(n);
    // Mat, Pcr and NLI belong to the whole run and are repeated on the record of every pattern.
    Rpa(Ints("OUT1 ", {p.Ipr, p.Ppl, p.Ioc, h.Mat, h.Pcr, p.Ls1, p.Ls2, p.Ls3, h.NLI, p.Prf}, 4));
  }
  Rpa(std::string("REM  ") + " instr  JCIL  JSY  jlkh  jfou ISHOR ianaly");
  for (int n = 1; n <= h.NPATT; ++n) {
    const Pattern_Header& p = pcr::Pat(n);
    Rpa(Ints("OUT2 ", {p.Ins, h.Rpa, h.Sym, p.Hkl, p.Fou, h.Sho, p.Ana}, 4));
  }
  // From here the tags OUT1 and OUT2 come again with other columns, so a reader has to go by the
  // REM record before them and not by the tag alone.
  Rpa("REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR ");
  Rpa(Ints("OUT1 ", {h.Mat, h.Pcr, h.NLI, h.Rpa, h.Sym, h.Sho}, 4));
  Rpa("REM    IOT   IPL   IPC  LST1  LST2  LST3  ");
  for (int n = 1; n <= h.NPATT; ++n) {
    const Pattern_Header& p = pcr::Pat(n);
    Rpa(Ints("OUT2 ", {p.Ipr, p.Ppl, p.Ioc, p.Ls1, p.Ls2, p.Ls3}, 4));
  }
  Rpa("REM  PL_PRF INSTR  JLKH JFOU  IANALY");
  for (int n = 1; n <= h.NPATT; ++n) {
    const Pattern_Header& p = pcr::Pat(n);
    Rpa(Ints("OUT3 ", {p.Prf, p.Ins, p.Hkl, p.Fou, p.Ana}, 4));
  }
}

}  // namespace

std::string& Run_Start_Date_Text() {
  static std::string text;
  return text;
}

void Write_Linear_Restraints() {
  const Run_Header& h = pcr::H();
  const auto& lin = Restraints_Tail().Tail.Linear;
  // NLI is the announced number; taking the smaller of it and the stored restraints keeps the loop
  // inside the list.
  const int nli = std::min<int>(h.NLI, static_cast<int>(lin.size()));
  if (nli < 1) return;
  Out(" ==>  GLOBAL LINEAR RESTRAINTS");
  Out(F("(A,I2,A)", " =>  A set of ", nli, " linear restraints have been provided:"));
  for (int k = 0; k < nli; ++k) {
    const Linear_Restraint& r = lin[static_cast<std::size_t>(k)];
    const std::size_t terms = std::min(r.Coefficients.size(), r.Parameters.size());
    Out(F("(A,A8,A,I3,A)", "    Restraint named: ", Padded(r.Identifier, 8), " with ", static_cast<int>(terms),
          " coefficients"));
    std::string text;
    for (std::size_t t = 0; t < terms; ++t)
      text += F("(F8.4,A,I3,A)", r.Coefficients[t], " * Par(", r.Parameters[t], ") +");
    // A term takes 21 characters, so 12 whole terms fit; a longer restraint is shortened in the
    // report only.
    if (text.size() > 256) text.resize(256);
    // The final "+" and the blank after it become the arrow.
    const std::size_t last = ftext::Len_Trim(text);
    if (last > 0) {
      // The text normally ends in "+", so a place must be added for the ">" before it is written.
      text.resize(std::max(text.size(), last + 1), ' ');
      text[last - 1] = '-';
      text[last] = '>';
    }
    Out(std::string(ftext::Trim(text)) + F("(F10.5,A,F10.5)", r.Value, "+/-", r.Sigma));
  }
}

void Write_Output_Options() {
  Run_Header& h = pcr::H();
  if (h.Sym >= 1) Open_Or_Stop(3);
  if (h.Rpa >= 1) Open_Or_Stop(4);
  Out(" ==> INPUT/OUTPUT OPTIONS:");
  // A Sym above 1 also opens the file but writes no title to it here.
  if (h.Sym == 1) units::Write_Record(kSym, Title_Text());
  if (h.Rpa >= 1) Write_Rpa_Header();

  if (h.Cry == 0) {
    for (int n = 1; n <= h.NPATT; ++n) {
      const Pattern_Header& p = pcr::Pat(n);
      if (p.Int) continue;
      if (p.Ipr != 0) Out(" => Output Obs and Calc intensities on last cycle");
      if (p.Ppl >= 1 && p.Ppl <= 3) Write_Plot_Option_Text(n);
      if (p.Prf != 0) Out(" => Generate file *.PRF for plot");
      if (p.Ioc != 0) Out(" => Output Integrated Intensities");
      if (p.Ls1 != 0) Out(" => Print reflection list");
    }
  }
  // A correlation needs two parameters, so with fewer refined the line is left out even when Mat
  // asks for it.
  if (h.Mat != 0 && h.Refined_Parameter_Count >= 2) Out(" => Output Correlation Matrix");
  if (h.Pcr != 0) Out(" => Generate new input file *.PCR");

  // What follows describes observed patterns and is reported for Cry 0 alone.
  if (h.Cry != 0) return;
  for (int n = 1; n <= h.NPATT; ++n) {
    Pattern_Header& p = pcr::Pat(n);
    if (p.Int) continue;
    // Data format, then (a one-phase run has no merged list) the listing options.
    Write_Data_Format_Lines(n);
    if (p.Ls3 != 0) Out(" => Print merged reflection list");
    if (p.Uni == 0) Write_Wavelength_Block(n);
    if (p.Uni != 0) {
      const std::string l = F("(A,I3)", " => Absorption correction type:", pcr::Inst(n).Iabscor);
      units::Write_Record(kOut, l);
      units::Write_Record(kSum, l);
    }
    const std::string base = F("(A,F8.4)", " => Base of peaks: 2.0*HW*", pcr::Inst(n).Wdt);
    units::Write_Record(kOut, base);
    units::Write_Record(kSum, base);
  }
}

}  // namespace rivano
