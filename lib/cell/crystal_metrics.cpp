/*
 * Turns cell lengths and angles in degrees into volume, reciprocal parameters, metric tensors and
 * Cartesian matrices, in single precision except for the check in Cell_Params_Give_Volume. The
 * calculations on bare arrays leave the shared error state alone. Set_Cell_From_Params clears that
 * state, then fills a cell step by step and stops at the first step that fails. Members set by
 * later steps then keep their earlier values, so a caller has to look at Metrics_Error before
 * using the cell.
 */
#include <cmath>

#include "lib/cell/cell_maths.h"
#include "lib/cell/cell_types.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace cell_maths;

bool Metrics_Error = false;
std::string Metrics_Error_Message(kMetrics_Error_Message_Len, ' ');

void Reset_Metrics_Error() {
  Metrics_Error = false;
  Metrics_Error_Message.assign(kMetrics_Error_Message_Len, ' ');
}

void Set_Metrics_Error(std::string_view message) {
  Metrics_Error = true;
  Metrics_Error_Message = ftext::Fixed(message, kMetrics_Error_Message_Len);
}

namespace {

constexpr const char* kBad_Cell = " Bad cell parameters ";

struct Trig {
  float ca, cb, cg, sa, sb, sg;
};

Trig Trig_Of(const Vec3f& ang) {
  return {Cosd_sp(ang[0]), Cosd_sp(ang[1]), Cosd_sp(ang[2]),
          Sind_sp(ang[0]), Sind_sp(ang[1]), Sind_sp(ang[2])};
}

// Steps shared by the setter and the bare-array calculations: volume, reciprocal lengths
// and the cosines of the reciprocal angles.
void Reciprocal(const Vec3f& len, const Trig& t, float& v, Vec3f& rlen, Vec3f& rcos) {
  // Squared volume of a cell with unit edges: 1 for three right angles, 0.75 for 90, 90, 120. The
  // absolute value taken below keeps the root real when the angles cannot close a cell, so a
  // finite v does not prove the angles valid.
  const float q = 1.0f - t.ca * t.ca - t.cb * t.cb - t.cg * t.cg + 2.0f * t.ca * t.cb * t.cg;
  v = len[0] * len[1] * len[2] * std::sqrt(std::fabs(q));
  rlen[0] = len[1] * len[2] * t.sa / v;
  rlen[1] = len[2] * len[0] * t.sb / v;
  rlen[2] = len[0] * len[1] * t.sg / v;
  rcos[0] = (t.cb * t.cg - t.ca) / (t.sb * t.sg);
  rcos[1] = (t.ca * t.cg - t.cb) / (t.sa * t.sg);
  rcos[2] = (t.ca * t.cb - t.cg) / (t.sa * t.sb);
}

bool Is_Frame_A(std::optional<char> frame) { return frame && (*frame == 'A' || *frame == 'a'); }

}  // namespace

// Column j holds cell axis j in Cartesian coordinates. Frame 'A' puts a along x and b in the xy
// plane (upper triangle); any other frame, or none, puts c along z and b in the yz plane (lower
// triangle).
void Calc_Cr_Orth_Matrix(const Vec3f& len, const Vec3f& ang, Mat3f& m, std::optional<char> frame) {
  const Trig t = Trig_Of(ang);
  m = Mat3f{};
  if (Is_Frame_A(frame)) {
    const float cas = (t.cb * t.cg - t.ca) / (t.sb * t.sg);
    const float sas = std::sqrt(1.0f - cas * cas);
    m[0][0] = len[0];
    m[0][1] = len[1] * t.cg;
    m[0][2] = len[2] * t.cb;
    m[1][1] = len[1] * t.sg;
    m[1][2] = -len[2] * t.sb * cas;
    m[2][2] = len[2] * t.sb * sas;
  } else {
    const float cgs = (t.ca * t.cb - t.cg) / (t.sa * t.sb);
    const float sgs = std::sqrt(1.0f - cgs * cgs);
    m[0][0] = len[0] * t.sb * sgs;
    m[1][0] = -len[0] * t.sb * cgs;
    m[1][1] = len[1] * t.sa;
    m[2][0] = len[0] * t.cb;
    m[2][1] = len[1] * t.ca;
    m[2][2] = len[2];
  }
}

Mat3f Calc_Metric_Tensor(const Vec3f& len, const Vec3f& ang) {
  const Trig t = Trig_Of(ang);
  Mat3f g{};
  g[0][0] = len[0] * len[0];
  g[1][1] = len[1] * len[1];
  g[2][2] = len[2] * len[2];
  g[0][1] = g[1][0] = len[0] * len[1] * t.cg;
  g[0][2] = g[2][0] = len[0] * len[2] * t.cb;
  g[1][2] = g[2][1] = len[1] * len[2] * t.ca;
  return g;
}

void Calc_Reciprocal_Cell(const Vec3f& len, const Vec3f& ang, Vec3f& rlen, Vec3f& rang, float& v,
                          float& rv) {
  Vec3f rcos;
  Reciprocal(len, Trig_Of(ang), v, rlen, rcos);
  for (int i = 0; i < 3; ++i) rang[i] = Acosd_sp(rcos[i]);
  rv = 1.0f / v;
}

void Calc_Volume_And_Sigma(const Vec3f& len, const Vec3f& ang, const Vec3f& slen, const Vec3f& sang,
                           float& v, float& sv) {
  const Trig t = Trig_Of(ang);
  const float q = 1.0f - t.ca * t.ca - t.cb * t.cb - t.cg * t.cg + 2.0f * t.ca * t.cb * t.cg;
  const float sq = std::sqrt(q);
  const float a = len[0], b = len[1], c = len[2];
  v = a * b * c * sq;
  sv = 0.0f;
  const float sum_l = std::fabs(slen[0]) + std::fabs(slen[1]) + std::fabs(slen[2]);
  const float sum_a = std::fabs(sang[0]) + std::fabs(sang[1]) + std::fabs(sang[2]);
  // Without uncertainties sv stays exactly 0 and the divisions by sq below are skipped.
  if (sum_l < 1.0e-5f && sum_a < 1.0e-5f) return;
  const float to_rad = 0.017453292519943295f;
  const float s_al = sang[0] * to_rad, s_be = sang[1] * to_rad, s_ga = sang[2] * to_rad;
  const float abc = a * b * c;
  const float t1 = b * c * sq * slen[0];
  const float t2 = a * c * sq * slen[1];
  const float t3 = a * b * sq * slen[2];
  // Derivative of the volume by alpha times the sigma in radians; the three angle terms vanish
  // when all angles are 90. A cube of edge 10 with sigma 0.01 on each length then has three terms
  // of 1, so sv is 1.73.
  const float t4 = abc * t.sa * (t.ca - t.cb * t.cg) / sq * s_al;
  const float t5 = abc * t.sb * (t.cb - t.ca * t.cg) / sq * s_be;
  const float t6 = abc * t.sg * (t.cg - t.ca * t.cb) / sq * s_ga;
  sv = std::sqrt(t1 * t1 + t2 * t2 + t3 * t3 + t4 * t4 + t5 * t5 + t6 * t6);
}

bool Cell_Params_Give_Volume(const Vec3f& lengths, const Vec3f& angles) {
  // The negated form also refuses a NaN angle, for which every comparison is false.
  for (int i = 0; i < 3; ++i)
    if (!(std::isfinite(lengths[i]) && lengths[i] > 0.0f && angles[i] > 0.0f && angles[i] < 180.0f)) return false;
  const double d = M_PI / 180.0;
  const double ca = std::cos(angles[0] * d), cb = std::cos(angles[1] * d), cg = std::cos(angles[2] * d);
  // With angles 90, 90 and gamma this is the squared sine of gamma: 0.2 degrees gives about 1.2e-5
  // and passes, 0.1 degrees gives about 3e-6 and is refused.
  const double v2 = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;   // (V / abc)^2
  // Flatter cells than this are lost in the single-precision metric (its volume can come out 0).
  return v2 > 1e-5;
}

void Set_Cell_From_Params(const Vec3f& lengths, const Vec3f& angles, Cell_Type& cell,
                          std::optional<char> frame, const Vec3f* lengths_std,
                          const Vec3f* angles_std) {
  Reset_Metrics_Error();
  // Both pointers are needed: one alone is ignored, and the uncertainties and parameter codes are
  // zeroed. With both, the codes keep their values.
  if (lengths_std && angles_std) {
    cell.Lengths_Std = *lengths_std;
    cell.Angles_Std = *angles_std;
  } else {
    cell.Lengths_Std = Vec3f{};
    cell.Angles_Std = Vec3f{};
    cell.Param_Codes.fill(0);
  }
  cell.Lengths = lengths;
  // A zero or negative angle counts as not given and becomes 90. A NaN passes unchanged and is
  // caught by the next loop.
  for (int i = 0; i < 3; ++i) cell.Angles[i] = angles[i] < 1.0e-5f ? 90.0f : angles[i];

  // An angle of 180 degrees or more has no sine to divide by: no cell can be built.
  for (int i = 0; i < 3; ++i)
    if (!(cell.Angles[i] < 180.0f)) {
      Set_Metrics_Error(kBad_Cell);
      return;
    }

  const Vec3f& len = cell.Lengths;
  const Trig t = Trig_Of(cell.Angles);
  Vec3f rcos;
  float v;
  Reciprocal(len, t, v, cell.Recip_Lengths, rcos);
  cell.Direct_Volume = v;
  cell.Recip_Volume = 1.0f / v;
  for (int i = 0; i < 3; ++i) cell.Recip_Angles[i] = Acosd_sp(rcos[i]);

  Calc_Cr_Orth_Matrix(len, cell.Angles, cell.Cr_Orth_cel, frame);
  cell.Cartesian_Frame = frame ? *frame : 'C';

  if (!Invert_Matrix3(cell.Cr_Orth_cel, cell.Orth_Cr_cel)) {
    Set_Metrics_Error(kBad_Cell);
    return;
  }

  cell.GD = Calc_Metric_Tensor(len, cell.Angles);

  const Vec3f& rl = cell.Recip_Lengths;
  const float cas = Cosd_sp(cell.Recip_Angles[0]);
  const float cbs = Cosd_sp(cell.Recip_Angles[1]);
  const float cgs = Cosd_sp(cell.Recip_Angles[2]);
  Mat3f& gr = cell.GR;
  gr[0][0] = rl[0] * rl[0];
  gr[1][1] = rl[1] * rl[1];
  gr[2][2] = rl[2] * rl[2];
  gr[0][1] = gr[1][0] = rl[0] * rl[1] * cgs;
  gr[0][2] = gr[2][0] = rl[0] * rl[2] * cbs;
  gr[1][2] = gr[2][1] = rl[1] * rl[2] * cas;

  // The rows of Orth_Cr_cel are the reciprocal axes, so its transpose holds them as columns. The
  // inverse of that transpose is the transpose of Cr_Orth_cel, which saves a second inversion.
  if (cell.Cartesian_Frame == 'C') {
    cell.BL_M = Transpose(cell.Orth_Cr_cel);
    cell.BL_Minv = Transpose(cell.Cr_Orth_cel);
    return;
  }
  Mat3f& bl = cell.BL_M;
  bl = Mat3f{};
  // Here a* lies along x and b* in the xy plane, so the matrix is upper triangular and needs an
  // inversion of its own.
  bl[0][0] = rl[0];
  bl[0][1] = rl[1] * cgs;
  bl[0][2] = rl[2] * cbs;
  bl[1][1] = rl[1] * Sind_sp(cell.Recip_Angles[2]);
  bl[1][2] = -rl[2] * Sind_sp(cell.Recip_Angles[1]) * t.ca;
  bl[2][2] = 1.0f / len[2];
  if (!Invert_Matrix3(cell.BL_M, cell.BL_Minv)) Set_Metrics_Error(kBad_Cell);
}

}  // namespace gemlat
