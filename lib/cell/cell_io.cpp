/*
 * Prints a cell as a fixed-layout text report, and stores or restores it as a flat binary block.
 * The report goes record by record through Line, with Rows setting two matrices side by side. The
 * block has no tags or field lengths, so Write_Bin_Cell and Read_Bin_Cell must list the same
 * fields in the same order. Both rely on small overloads that break vectors and matrices into
 * single reals.
 */
#include "lib/cell/cell_io.h"

#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

void Line(int unit, const std::string& s) { units::Write_Record(unit, s); }

// Each format must take three reals. With 12-character fields a half is 36 characters wide and the
// second starts after six blanks; the headings in Write_Cell_Metrics are spaced for that layout.
std::string Rows(const Mat3f& a, const char* fa, const Mat3f& b, const char* fb, int i) {
  return fortio::Format(fa, a[i][0], a[i][1], a[i][2]) + "      " + fortio::Format(fb, b[i][0], b[i][1], b[i][2]);
}

}  // namespace

void Write_Cell_Metrics(const Cell_Type& c, int unit) {
  Line(unit, "");
  Line(unit, "        Metric information:");
  Line(unit, "        -------------------");
  Line(unit, "");
  Line(unit, " => Direct cell parameters:");
  Line(unit, "");
  Line(unit, fortio::Format("(a,f12.4,a,f12.4,a,f12.4)", "         a = ", c.Lengths[0], "      b = ", c.Lengths[1],
                            "      c = ", c.Lengths[2]));
  Line(unit, fortio::Format("(a,f12.3,a,f12.3,a,f12.3)", "     alpha = ", c.Angles[0], "   beta = ", c.Angles[1],
                            "  gamma = ", c.Angles[2]));
  Line(unit, fortio::Format("(a,f12.4)", "                        Direct Cell Volume = ", c.Direct_Volume));
  Line(unit, "");
  Line(unit, " => Reciprocal cell parameters:");
  Line(unit, "");
  Line(unit, fortio::Format("(a,f12.6,a,f12.6,a,f12.6)", "         a*= ", c.Recip_Lengths[0], "      b*= ",
                            c.Recip_Lengths[1], "      c*= ", c.Recip_Lengths[2]));
  Line(unit, fortio::Format("(a,f12.3,a,f12.3,a,f12.3)", "     alpha*= ", c.Recip_Angles[0], "   beta*= ",
                            c.Recip_Angles[1], "  gamma*= ", c.Recip_Angles[2]));
  Line(unit, fortio::Format("(a,f12.8)", "                    Reciprocal Cell Volume = ", c.Recip_Volume));
  Line(unit, "");
  Line(unit, " => Direct and Reciprocal Metric Tensors:");
  Line(unit, "");
  Line(unit, "                   GD                                       GR");
  // Reciprocal quantities get six decimals and direct ones four, because they are usually much
  // smaller: a 10 angstrom axis at right angles to the others gives 100 in GD but 0.01 in GR.
  for (int i = 0; i < 3; ++i) Line(unit, Rows(c.GD, "(3f12.4)", c.GR, "(3f12.6)", i));
  Line(unit, "");
  // Any letter other than A or a is reported as the z // c frame, the same split that
  // Get_Cr_Orth_Derivatives makes.
  if (c.Cartesian_Frame == 'A' || c.Cartesian_Frame == 'a')
    Line(unit, " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   ");
  else
    Line(unit, " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
  Line(unit, "");
  Line(unit, "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  Line(unit, "              Cr_Orth_cel                               Orth_Cr_cel  ");
  for (int i = 0; i < 3; ++i) Line(unit, Rows(c.Cr_Orth_cel, "(3f12.4)", c.Orth_Cr_cel, "(3f12.6)", i));
  Line(unit, "");
  Line(unit, "     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
  Line(unit, "                BL_M                                      BL_Minv  ");
  // The decimals swap sides here, since BL_M is the matrix on the reciprocal scale and its inverse
  // the one on the direct scale.
  for (int i = 0; i < 3; ++i) Line(unit, Rows(c.BL_M, "(3f12.6)", c.BL_Minv, "(3f12.4)", i));
}

namespace {

void Put(int unit, const Vec3f& v) {
  for (float x : v) units::Write_F32(unit, x);
}
void Put(int unit, const Mat3f& m) {
  // The column index runs outermost, so m[0][0], m[1][0], m[2][0] come first. The matrix Get must
  // loop the same way, or every matrix would come back transposed.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) units::Write_F32(unit, m[i][j]);
}
// Turns the zero-on-success status of the unit layer into a bool, so that reads can be chained
// with &&.
bool Get(int unit, float& x) { return units::Read_F32(unit, x) == 0; }
bool Get(int unit, Vec3f& v) {
  for (float& x : v)
    if (!Get(unit, x)) return false;
  return true;
}
bool Get(int unit, Mat3f& m) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (!Get(unit, m[i][j])) return false;
  return true;
}

}  // namespace

// Six vectors and six matrices make 18 + 54 reals, and the two volumes bring them to 74. At 4
// bytes each that is 296, plus the frame character: 297, which kCell_Bin_Bytes must follow if a
// field is added.
void Write_Bin_Cell(const Cell_Type& c, int unit) {
  Put(unit, c.Lengths);
  Put(unit, c.Angles);
  Put(unit, c.Lengths_Std);
  Put(unit, c.Angles_Std);
  Put(unit, c.Recip_Lengths);
  Put(unit, c.Recip_Angles);
  Put(unit, c.GD);
  Put(unit, c.GR);
  Put(unit, c.Cr_Orth_cel);
  Put(unit, c.Orth_Cr_cel);
  Put(unit, c.BL_M);
  Put(unit, c.BL_Minv);
  units::Write_F32(unit, c.Direct_Volume);
  units::Write_F32(unit, c.Recip_Volume);
  units::Write_Bytes(unit, &c.Cartesian_Frame, 1);
}

void Read_Bin_Cell(Cell_Type& c, int unit, bool& ok) {
  // The frame is read into a local and stored only on success, so a short block leaves
  // Cartesian_Frame as it was.
  char frame = ' ';
  // The && chain fixes the reading order and stops at the first failure, so later fields are not
  // touched. Callers should discard the cell when ok is false, as it may mix new and old values.
  ok = Get(unit, c.Lengths) && Get(unit, c.Angles) && Get(unit, c.Lengths_Std) && Get(unit, c.Angles_Std) &&
       Get(unit, c.Recip_Lengths) && Get(unit, c.Recip_Angles) && Get(unit, c.GD) && Get(unit, c.GR) &&
       Get(unit, c.Cr_Orth_cel) && Get(unit, c.Orth_Cr_cel) && Get(unit, c.BL_M) && Get(unit, c.BL_Minv) &&
       Get(unit, c.Direct_Volume) && Get(unit, c.Recip_Volume) && units::Read_Bytes(unit, &frame, 1) == 0;
  if (ok) c.Cartesian_Frame = frame;
}

}  // namespace gemlat
