/*
 * Writes two text files for a maximum-entropy run as fixed sequences of records, mostly constant
 * text with a few values from the setup put in. Both functions build their names from the same
 * trimmed Code, so the preference file names the data file the other one makes. They differ in how
 * they end: the data file's unit is handed back open for the reflection lines, while the
 * preference file is flushed and closed here. A file that cannot be created is reported through
 * the return value.
 */
#include "refine/reflections/mem_exports.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/reflections/export_files.h"

namespace rivano {

namespace {

// 4 nint(10 x), halves away from zero, clamped to the integer range.
int Grid(float x) {
  // The product is rounded first and multiplied by 4 afterwards, so the grid is divisible by 4:
  // 5.43 gives 54.3, then 54, then 216.
  const double v = std::round(10.0 * static_cast<double>(x));
  // This has to come before the clamp and the cast, because a NaN passes through a clamp and its
  // conversion to int is undefined.
  if (!std::isfinite(v)) return 0;
  // The limit of 5.0e8 leaves room for the factor 4: 2.0e9 still fits a 32-bit int.
  return 4 * static_cast<int>(std::clamp(v, -5.0e8, 5.0e8));
}

}  // namespace

// A number that is not in the list, the default 0 included, gives 1. So 227 gives 2 and 225 gives
// 1.
int Mem_Origin_Choice(int n) {
  for (int g : {48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138, 141, 142, 201, 203, 222, 224,
                227, 228})
    if (n == g) return 2;
  return 1;
}

// The number written under NREF1 is Reflection_Count as given, before a single reflection is
// written, so the caller has to write just that many lines to the returned unit.
int Write_Mem_Data_File(const Mem_Setup& s) {
  const int u = Create_Export_File(std::string(ftext::Trim(s.Code)) + "_dys.mem");
  if (u < 0) return -1;
  auto w = [u](const std::string& t) { units::Write_Record(u, t); };
  std::string title(ftext::Trim(s.Title));
  // Only a leading COMM is cut, and the blank after it stays: "COMM Silicon" becomes " Silicon". A
  // title shorter than four characters compares unequal, so substr is not reached for it.
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  w("# Title ( up to 70 character )");
  w(title);
  w("#        a         b         c     alpha      beta     gamma");
  w(fortio::Format("(6F10.5)", s.Cell[0], s.Cell[1], s.Cell[2], s.Cell[3], s.Cell[4], s.Cell[5]));
  w("# P.O. correction (not necessary for NEUTRON)");
  w("# When TORAYA & MARUMO type function is used, add P option.");
  w("# IPTYP : -1 = No Correction, 0 = Plate Like, 1 = Needle Like");
  w("#          POP1           POP2  IPTYP  JPH  JPK  JPL");
  // IPTYP is fixed at -1, no correction, so the zeros of the other columns have no effect.
  w("      0.0000000      0.0000000     -1    0    0    0     P");
  w("# SPG  ORG   NX   NY   NZ    <- Only standard settings are admissible");
  w(fortio::Format("(5I5)", s.Space_Group_Number, Mem_Origin_Choice(s.Space_Group_Number), Grid(s.Cell[0]),
                   Grid(s.Cell[1]), Grid(s.Cell[2])));
  w("# Total scattering amplitude in barns (for NEUTRON)");
  w("# positive     negative      lambda");
  w("  40.00000   -40.000000     0.0100000");
  w("# NREF1");
  w(fortio::Format("(I7)", s.Reflection_Count));
  w("#  h   k   l      Fo(R)          Fo(I)        sigma(F)");
  return u;
}

bool Write_Mem_Preferences(const Mem_Setup& s) {
  const std::string code(ftext::Trim(s.Code));
  const int u = Create_Export_File(code + "_dys.prf");
  if (u < 0) return false;
  auto w = [u](const std::string& t) { units::Write_Record(u, t); };
  // Single answers go out as two-column integers, right-justified: 1 is written as " 1".
  auto i2 = [&](int v) { w(fortio::Format("(I2)", v)); };
  const std::string blank = " ";
  w("$PREFERENCES");
  w(blank);
  w("# The name of the MEM data set file (*.fos, *.mem, *.fcf, *.BayMEM) or condition file (*.prf).");
  for (const char* ext : {"_dys.mem", "_dys.out", "_dys.pgrid", "_dys.fba", "_dys_eps.raw"}) w(code + ext);
  w(blank);
  w("# The type of the MEM data set file.");
  w("# 0. (a) X-ray diffraction data or (b) neutron diffraction data of a compound");
  w("#    containing no element with a negative bc value.");
  w("# 1. Neutron diffraction data of a compound containing at least one element");
  w("#    with a negative bc value.");
  // The sign of Job is dropped, so -1 and 1 give the same answer.
  i2(std::abs(s.Job));
  w(blank);
  w("# From which densities will you start?");
  w("# 0. Uniform densities.");
  w("# 1. Restart from densities recorded in the 3D densities file (*.pgrid).");
  i2(0);
  w(blank);
  w("# Optimization algorithm.");
  w("# 0. 0th order single-pixel approximation (ZSPA).");
  w("# 1. The Limited-memory BFGS algorithm (L-BFGS).");
  w("# 2. The Cambridge algorithm (Obsolete).");
  i2(1);
  w(blank);
  w("# Will you use the G-constraint?.");
  w("# (This option is a dummy to keep backward compatibility with PRIMA.)");
  i2(1);
  w("");
  w("# Which initial Lagrangian multiplier will you use (LM_type)?");
  w("# 0. The value written in this file.");
  w("# 1. The value calculated by Dysnomia.");
  w("# 2. The value written in the MEM data set file.");
  i2(1);
  w(blank);
  w("# The initial Lagrangian multiplier, lambda (dummy if LM_type = 1 or 2), and");
  w("# A parameter x to impose weighting factors on the basis of");
  w("# lattice-plane spacing.");
  // LM_type was answered with 1 above, which makes the 0.001 a dummy; the 0 is the weighting
  // parameter x. Changing that answer to 0 would bring the 0.001 into use.
  w("0.001 0");
  w(blank);
  w("# The coefficient, t, to adjust the Lagrangian multiplier.");
  w(fortio::Format("(F8.3)", 0.05f));
  w(blank);
  w("# The coefficient, E, to adjust estimated standard uncertainty of");
  w("# structure factors.");
  i2(1);
  w(blank);
  w("# Will you save a feedback data file?");
  w("# 0. Yes (output only individual F data).");
  w("# 1. Yes (output all the F data including those for grouped reflections");
  w("#    and estimated for unobserved reflections).");
  w("# 2. No.");
  i2(2);
  w(blank);
  w("# Will you save a e(GAUSS) distribution data file?");
  w("# 0. Yes (raw data file, * eps.raw).");
  w("# 1. No.");
  i2(1);
  w(blank);
  w("# Maximum number of cycles.");
  w(fortio::Format("(I4)", 800));
  w(blank);
  w("# Save output files (dummy)");
  i2(1);
  w("");
  w("# Fractions of lambda for generalized constraints.");
  w("# (8 parameters; l_2, l_4, l_6, l_8, l_10, l_12, l_14, l_16)");
  w(fortio::Format("(8I3)", 1, 1, 1, 1, 1, 1, 1, 1));
  w(blank);
  w("# Which prior densities will you use?");
  w("# 0. Uniform densities.");
  w("# 1. Densities recorded in the 3D densities file (*_prior.pgrid).");
  i2(0);
  units::Flush(u);
  units::Close(u);
  return true;
}

}  // namespace rivano
