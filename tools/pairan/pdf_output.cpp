/*
 * Builds the three result texts and puts each in its file. A text function returns the whole
 * content without touching a file; its writer settles the name, hands the content to
 * osys::Write_File_Atomically and stops the run if that fails. The pairs list and the profile also
 * read the shared tables, so the input and the calculation must be done first.
 */
#include "tools/pairan/pdf_output.h"

#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "tools/pairan/pdf_stops.h"

namespace pairan {

namespace {

std::string F(const char* fmt, float v) { return fortio::Format(fmt, v); }

}  // namespace

// The histogram must come from the same pattern and phase as ipat and iph: kind k takes its name,
// factors and weight from entry k - 1 of that pair table.
std::string Pairs_List_Text(int ipat, int iph, const Pair_Histogram_Type& pairs) {
  const PDF_Phase_Type& ph = Phases[static_cast<std::size_t>(iph - 1)];
  const Pair_Table_Type& tab = Pair_Tables[static_cast<std::size_t>(ipat - 1)][static_cast<std::size_t>(iph - 1)];
  std::string t;
  t += "# List of generated pairs for given compound of formula: " + ftext::Trimmed_Both(ph.Formula) + "\n";
  t += "# Number of different kind of pairs: " + fortio::Format("(I5)", pairs.NKinds) + "\n";
  t += "# Number of distances for each kind: \n";
  // Kinds count from 1, names from 0. A kind without a name gets blanks, so its line and block are
  // still written.
  auto name = [&](int k) {
    return k - 1 < static_cast<int>(tab.Names.size()) ? tab.Names[static_cast<std::size_t>(k - 1)]
                                                       : std::string(20, ' ');
  };
  for (int k = 1; k <= pairs.NKinds; ++k)
    t += fortio::Format("(I8)", pairs.Kinds[static_cast<std::size_t>(k - 1)].NDist) + "      " +
         ftext::Trimmed_Both(name(k)) + "\n";
  for (int k = 1; k <= pairs.NKinds; ++k) {
    const Pair_Kind_Type& kind = pairs.Kinds[static_cast<std::size_t>(k - 1)];
    // Cut or padded to exactly eight characters, which keeps the columns after the label in place.
    std::string n8 = name(k);
    n8.resize(8, ' ');
    // The length of Factors decides for the weight too, so Weights must be at least as long. A
    // kind beyond it prints zeros.
    const bool have = k - 1 < static_cast<int>(tab.Factors.size());
    const float f1 = have ? tab.Factors[static_cast<std::size_t>(k - 1)][0] : 0.0f;
    const float f2 = have ? tab.Factors[static_cast<std::size_t>(k - 1)][1] : 0.0f;
    const float w = have ? tab.Weights[static_cast<std::size_t>(k - 1)] : 0.0f;
    t += "# Label      bi          bj           amp\n";
    t += "  " + n8 + F("(F12.6)", f1) + F("(F12.6)", f2) + " " + F("(F12.6)", w) + "\n";
    t += "#   Num   Rij         fwhm        mult\n";
    // NDist sets the number of rows; Dist, FWHM and Mult must each hold that many values.
    for (int g = 0; g < kind.NDist; ++g)
      t += fortio::Format("(I6,2F12.6,1X,I5)", g + 1, kind.Dist[static_cast<std::size_t>(g)],
                          kind.FWHM[static_cast<std::size_t>(g)], kind.Mult[static_cast<std::size_t>(g)]) +
           "\n";
  }
  return t;
}

std::string Calculated_PDF_Text(const PDF_Pattern& pat) {
  std::string t;
  t += "XYDATA\n";
  t += "TITLE Calculated PDF(r) for ''\n";
  t += "Scattering variable: Distance\n";
  t += "# R           Gcalc(R)\n";
  t += "NPOINTS: " + fortio::Format("(I6)", pat.NPoints) + "\n";
  t += "Legend_X    Distance\n";
  t += "Legend_Y      G(R)\n";
  for (int k = 0; k < pat.NPoints; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    // Keeping ten of the twelve characters drops the last two decimals without rounding: 1.23456
    // is written as 1.234.
    const std::string r = F("(F12.5)", i < pat.R.size() ? pat.R[i] : 0.0f).substr(0, 10);
    // A column shorter than NPoints is filled up with zeros, so the number of rows agrees with the
    // NPOINTS line.
    t += "  " + r + F("(F13.6)", i < pat.G_Calc.size() ? pat.G_Calc[i] : 0.0f) +
         F("(F13.6)", i < pat.Sigma.size() ? pat.Sigma[i] : 0.0f) + "\n";
  }
  return t;
}

std::string PRF_Text(const PDF_Pattern& pat) {
  std::string t;
  t += "Title: Observed-Calculated PDF(r) for " + ftext::Trimmed_Both(pat.Data_File) + "\n";
  t += "# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n";
  // Each phase gets its line, also one with no pairs file, where nothing follows the colon.
  for (int n = 0; n < NPhase; ++n)
    t += "Pairs file for phase '" + ftext::Trimmed_Both(Phases[static_cast<std::size_t>(n)].Title) + "' : " +
         ftext::Trimmed_Both(Phases[static_cast<std::size_t>(n)].Pairs_File) + "\n";
  t += "NPOINTS: " + fortio::Format("(I6)", pat.NPoints) + "\n";
  t += "Legend_X    Distance(Angstroms)\n";
  t += "Legend_Y      G(R)\n";
  auto at = [](const std::vector<float>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0f; };
  for (int k = 0; k < pat.NPoints; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    // Nine of the ten characters are kept, so r loses its last decimal unrounded: 1.23456 becomes
    // 1.2345. Sigma stands between the observed and the calculated value, as in the heading.
    t += "  " + F("(F10.5)", at(pat.R, i)).substr(0, 9) + F("(F12.6)", at(pat.G_Obs, i)) +
         F("(F12.6)", at(pat.Sigma, i)) + F("(F12.6)", at(pat.G_Calc, i)) + "\n";
  }
  return t;
}

void Write_Pairs_List(int ipat, int iph, const Pair_Histogram_Type& pairs, const std::string& file) {
  const std::string name = ftext::Trimmed_Both(file);
  if (!osys::Write_File_Atomically(name, Pairs_List_Text(ipat, iph, pairs)))
    Terminate_With_Message("Error opening the file: " + name +
                           " ... Check if the file is already opened in another process! (" + osys::Last_Error() + ")");
}

void Write_Calculated_PDF(const PDF_Pattern& pat, const std::string& file) {
  const std::string name = ftext::Trimmed_Both(file);
  if (!osys::Write_File_Atomically(name, Calculated_PDF_Text(pat)))
    Terminate_With_Message("Error opening the file: " + name + " (" + osys::Last_Error() + ")");
}

void Write_PRF_File(const PDF_Pattern& pat, const std::string& file) {
  std::string name = ftext::Trimmed_Both(file);
  // "ni" becomes ni.prf and "ni.dat" becomes ni.dat.prf, since no other extension is removed.
  if (name.find(".prf") == std::string::npos) name += ".prf";
  if (!osys::Write_File_Atomically(name, PRF_Text(pat)))
    Terminate_With_Message("Error opening the file: " + name + " (" + osys::Last_Error() + ")");
}

}  // namespace pairan
