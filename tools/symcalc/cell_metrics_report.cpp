/*
 * Lays out a cell's parameters, volumes, metric tensors and Busing-Levy matrices as fixed-column
 * text, and makes or transforms the cell that such a report shows. A cell can be built from typed
 * values, taken to another setting and then reported. Numbers pass through one width-checked
 * formatter so that the columns stay aligned. The two functions that change a cell work on a local
 * one and hand it over only when no error was raised.
 */
#include "tools/symcalc/cell_metrics_report.h"

#include <cstdio>

#include "lib/cell/cell_reduction.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "tools/symcalc/symcalc_text.h"

namespace symcalc {

namespace {

// Right-aligned in w columns; a number that needs more becomes w asterisks, so neighbouring
// columns do not shift. F(12345.678, 8, 4) needs ten characters and gives eight asterisks.
std::string F(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  std::string s = b;
  return static_cast<int>(s.size()) > w ? std::string(w, '*') : s;
}

std::string Row(const gemlat::Mat3f& m, int i, int d) { return F(m[i][0], 12, d) + F(m[i][1], 12, d) + F(m[i][2], 12, d); }

}  // namespace

std::string Cell_Metrics_Report(const gemlat::Cell_Type& c) {
  std::string t;
  auto line = [&](const std::string& s) { t += std::string(ftext::Trim(s)) + "\r\n"; };
  auto blank = [&]() { t += "\r\n"; };
  line(" => Direct cell parameters:");
  line("         a = " + F(c.Lengths[0], 12, 4) + "      b = " + F(c.Lengths[1], 12, 4) + "      c = " + F(c.Lengths[2], 12, 4));
  line("     alpha = " + F(c.Angles[0], 12, 3) + "   beta = " + F(c.Angles[1], 12, 3) + "  gamma = " + F(c.Angles[2], 12, 3));
  line("                        Direct Cell Volume = " + F(c.Direct_Volume, 12, 4));
  blank();
  line(" => Reciprocal cell parameters:");
  line("         a*= " + F(c.Recip_Lengths[0], 12, 6) + "      b*= " + F(c.Recip_Lengths[1], 12, 6) + "      c*= " +
       F(c.Recip_Lengths[2], 12, 6));
  line("     alpha*= " + F(c.Recip_Angles[0], 12, 3) + "   beta*= " + F(c.Recip_Angles[1], 12, 3) + "  gamma*= " +
       F(c.Recip_Angles[2], 12, 3));
  line("                    Reciprocal Cell Volume = " + F(c.Recip_Volume, 12, 8));
  blank();
  line(" => Direct and Reciprocal Metric Tensors:");
  line("                   GD                                       GR");
  // The reciprocal tensor gets 6 decimals against 4 because its values are much smaller: an axis
  // of 10 with right angles gives 100 in GD and 0.01 in GR.
  for (int i = 0; i < 3; ++i) line(Row(c.GD, i, 4) + "      " + Row(c.GR, i, 6));
  blank();
  line(c.Cartesian_Frame == 'A' ? " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   "
                                : " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
  line("     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  line("              Cr_Orth_cel                               Orth_Cr_cel  ");
  for (int i = 0; i < 3; ++i) line(Row(c.Cr_Orth_cel, i, 4) + "      " + Row(c.Orth_Cr_cel, i, 6));
  blank();
  line("     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
  line("                BL_M                                      BL_Minv  ");
  for (int i = 0; i < 3; ++i) line(Row(c.BL_M, i, 6) + "      " + Row(c.BL_Minv, i, 4));
  // A cut here can end the text in the middle of a line, without its CR LF.
  if (t.size() > Max_Output_Text) t.resize(Max_Output_Text);
  return t;
}

std::optional<std::string> Cell_From_Typed_Parameters(const std::vector<float>& axes, const std::vector<float>& angles,
                                       gemlat::Cell_Type& cell) {
  // An angle of 0 is no absent angle here, and a flat cell no cell.
  if (!gemlat::Cell_Params_Give_Volume({axes[0], axes[1], axes[2]}, {angles[0], angles[1], angles[2]}))
    return std::string("Bad cell parameters");
  gemlat::Cell_Type c;
  // The library reports failure through a shared flag, so it is cleared first; an error left by an
  // earlier call would otherwise be taken for one of this cell.
  gemlat::Metrics_Error = false;
  gemlat::Set_Cell_From_Params({axes[0], axes[1], axes[2]}, {angles[0], angles[1], angles[2]}, c);
  if (gemlat::Metrics_Error) return ftext::Trimmed_Both(gemlat::Metrics_Error_Message);
  cell = c;
  return std::nullopt;
}

std::optional<std::string> Cell_In_Setting(std::string_view setting, gemlat::Cell_Type& cell) {
  if (Is_Standard_Setting(setting)) return std::nullopt;
  gemlat::Mat3f m{};
  gemlat::Vec3f o{};
  gemlat::Get_Setting_Transformation(setting, m, o);
  if (gemlat::Strings_Error) return ftext::Trimmed_Both(gemlat::Strings_Error_Message);
  gemlat::Cell_Type t;
  gemlat::Metrics_Error = false;
  // The result goes into t because cell is the input and must survive a failed transformation.
  gemlat::Transform_Cell(cell, m, t);
  if (gemlat::Metrics_Error) return ftext::Trimmed_Both(gemlat::Metrics_Error_Message);
  cell = t;
  return std::nullopt;
}

}  // namespace symcalc
