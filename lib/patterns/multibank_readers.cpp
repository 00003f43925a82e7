// Files of several patterns: the dispatcher of multi-pattern files and the ISIS multi-bank
// time-of-flight profiles.
#include <cmath>
#include <vector>

#include "lib/patterns/multibank_readers.h"
#include "lib/patterns/pattern_support.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace patterns_detail;

// Turns one opened file of several BANK sections into one pattern per section. The dispatcher
// opens the file, picks the reader by mode, labels the patterns and closes the unit. The bank
// reader goes through the unit twice: the first pass counts lines per bank to size the arrays, the
// second, after a rewind, takes title and intensity factor from the header and then the points.
// Failures are reported through the patterns error, which the dispatcher resets before it starts.
void Read_Isis_Bank_Patterns(int unit, std::span<Diffraction_Pattern_Type> patterns, int& npat) {
  // Neither the caller's npat nor the length of the span may be exceeded, so the smaller one
  // rules.
  const int cap = std::min<int>(npat, static_cast<int>(patterns.size()));
  float F = 1000.0f;
  std::vector<int> counts;
  std::string line;
  bool too_many = false;
  while (Next_Line(unit, line, 120) == 0) {
    const std::string adj = Left(line);
    if (Starts(adj, "BANK")) {
      if (static_cast<int>(counts.size()) >= cap) {
        too_many = true;
        break;
      }
      counts.push_back(0);
    } else if (!counts.empty()) {
      ++counts.back();
    }
  }
  units::Rewind(unit);
  for (Diffraction_Pattern_Type& p : patterns) {
    p.constant_step = false;
    Clear_Conditions(p);
  }
  const int nb = static_cast<int>(counts.size());
  if (cap < 1 || too_many) {
    Set_Patterns_Error(" Error in Intensity file, wrong number of patterns !");
    return;
  }
  if (nb < 1) {
    Set_Patterns_Error(" Error reading an ISIS profile DATA file: no BANK line");
    return;
  }
  // Until here npat still holds the caller's capacity; an error found later in a bank leaves it at
  // the number of banks.
  npat = nb;
  // Counts include comment and blank lines, so they are upper bounds; npts is set to the points
  // really kept.
  for (int b = 0; b < nb; ++b)
    if (!Allocate_Checked(patterns[b], counts[b])) return;
  bool first = true, ralf = false, bank_found = false;
  while (Next_Line(unit, line, 120) == 0) {
    if (first) {
      Put(patterns[0].title, ftext::Fixed(line, 120));
      first = false;
    }
    // This loop consumes the first BANK line, so the point loop starts on data. RALF on that line
    // holds for all banks.
    if (Starts(line, "BANK")) {
      ralf = Contains(line, "RALF");
      bank_found = true;
      break;
    }
    const std::size_t p = line.find("fac_y");
    if (p != std::string::npos) {
      // Read into f first, so that a factor that cannot be read leaves F as it was.
      float f = 0;
      std::string why;
      if (Free_Values_Why(line.substr(p + 5), why, f))
        F = f;
      else
        Add_Patterns_Warning("line " + std::to_string(units::Line_Reached(unit)) + " of " + File_Name_Of(unit) +
                             ": the intensity factor after fac_y cannot be read (" + why + "): it stays " +
                             fortio::Format("(G0)", F));
    }
  }
  if (!bank_found) {
    Set_Patterns_Error(" Error reading an ISIS profile DATA file: no BANK line");
    return;
  }
  for (int b = 0; b < nb; ++b) {
    Diffraction_Pattern_Type& pat = patterns[b];
    if (b > 0) pat.title = patterns[0].title;
    const int capacity = static_cast<int>(pat.x.size());
    int i = 0, m = 0;
    float V = 0.0f, D = 0.0f;
    // One read more than the lines counted: a bank of 3 lines read to its end takes the next BANK
    // line as its fourth.
    for (int l = 0; l <= counts[b]; ++l) {
      if (Next_Line(unit, line, 132) != 0) break;
      if (Starts(line, "!") || Starts(line, "#")) continue;
      if (Starts(line, "BANK")) break;
      if (ftext::Len_Trim(line) == 0) {
        if (ralf) break;
        Set_Patterns_Error(" Error reading an ISIS profile DATA file");
        return;
      }
      float xv = 0, yv = 0, sv = 0;
      std::string why;
      if (!Free_Values_Why(line, why, xv, yv, sv)) {
        Set_Patterns_Error(" Error reading an ISIS profile DATA file: line " + std::to_string(units::Line_Reached(unit)) +
                           " of " + File_Name_Of(unit) + " holds no x, y and sigma (" + why + ")");
        return;
      }
      if (std::fabs(xv) < 0.1f && yv < 0.1f && sv < 0.1f) break;
      if (i >= capacity) break;   // lines left over from a bank that ended early
      pat.x[i] = xv;
      pat.y[i] = F * yv;
      // sigma holds a variance: with F = 1000, a sigma of 0.002 gives 2 squared, 4. V sums the
      // values before small ones are replaced by F, so it still shows whether the file gave any
      // sigmas.
      const float v = (F * sv) * (F * sv);
      V += v;
      pat.sigma[i] = v < 0.1f ? F : v;
      if (i >= 1) {
        D += pat.x[i] - pat.x[i - 1];
        ++m;
      }
      ++i;
    }
    int kept = i;
    if (ralf) {
      // Intensities become densities per bin width, variances go by its square: abscissae 100,
      // 110, 130 divide the first two by 10 and 20. The last point has no right edge and is
      // dropped.
      for (int j = 0; j < m; ++j) {
        const float w = pat.x[j + 1] - pat.x[j];
        if (w == 0.0f) {
          Set_Patterns_Error(" Error reading an ISIS profile DATA file: two equal abscissae in a RALF bank");
          return;
        }
        pat.y[j] /= w;
        pat.sigma[j] /= w * w;
      }
      kept = i - 1;
    }
    // A bank without a point is no pattern.
    if (kept < 1) {
      pat.npts = 0;
      Set_Patterns_Error(" Error reading an ISIS profile DATA file: a BANK without points");
      return;
    }
    pat.npts = kept;
    pat.xmin = pat.x[0];
    pat.xmax = pat.x[kept - 1];
    const int n = ralf ? m - 1 : m;
    pat.step = n > 0 ? D / static_cast<float>(n) : 0.0f;
    // Without usable sigmas the variance is taken as the intensity itself, as for counts.
    if (V < 0.1f)
      for (int j = 0; j < kept; ++j) pat.sigma[j] = std::fabs(pat.y[j]);
    Y_Extremes(pat, kept);
  }
}

void Read_Diffraction_Patterns(std::string_view filename, std::span<Diffraction_Pattern_Type> patterns, int& npat,
                               std::optional<std::string_view> mode) {
  Reset_Patterns_Error();
  const std::string fname(ftext::Trim(filename));
  const int u = Open_Old_File(fname, " Error opening the file ");
  if (u < 0) return;
  for (Diffraction_Pattern_Type& p : patterns) Split_Pattern_File_Name(fname, p.file_name, p.file_path);
  if (mode) {
    // Only the comparison uses the trimmed upper-case form; the format label keeps the caller's
    // spelling.
    const std::string md(ftext::Trim(To_Upper_Case(*mode)));
    if (md == "ISIS") {
      Read_Isis_Bank_Patterns(u, patterns, npat);
      for (Diffraction_Pattern_Type& p : patterns) {
        Put(p.radiation_kind, "neutrons_tof");
        Put(p.scattering_variable, "TOF");
        Put(p.legend_x, "TOF (micro-seconds)");
        Put(p.legend_y, "Intensity (arb. units)");
        Put(p.format_label, " 14  - " + std::string(*mode));
      }
    } else if (md == "XYSIGMA" || md == "GSAS") {
      // No reader of several patterns exists for these kinds: say so rather than report
      // patterns that were never read.
      Set_Patterns_Error(" Reading several patterns of one file is not available for the mode " + md);
    } else {
      Set_Patterns_Error("Invalid Mode");
    }
  }
  if (units::Close(u) != 0) Set_Patterns_Error(" Problems closing data file");
}

}  // namespace gemlat
