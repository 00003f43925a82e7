// The current instrument and orientation matrix.
#include "lib/instrument/instrument_state.h"

#include <cmath>

#include "lib/math/geometry_3d.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

Diffractometer_Type Current_Instrm;
float Current_Wavelength = 0.0f;
Mat3f Current_UB{};
Mat3f Current_UB_Inv{};
Mat3f Current_Setting = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
bool Err_Diffractometer = false;
std::string Err_Diffractometer_Mess(150, ' ');

void Set_Current_UB_Matrix(float wave, const Mat3f& ub, const std::optional<Mat3f>& setting) {
  Current_Setting = setting.value_or(Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  Mat3f m = ub;
  if (setting) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        float s = 0;
        for (int k = 0; k < 3; ++k) s += (*setting)[i][k] * ub[k][j];
        m[i][j] = s;
      }
  }
  const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!(std::fabs(det) >= 1.0e-5f)) {
    Err_Diffractometer = true;
    Err_Diffractometer_Mess = ftext::Fixed("Singular UB or Setting Matrix", 150);
    return;
  }
  Current_Wavelength = wave;
  Current_UB = m;
  Current_UB_Inv = Get_Inverse_Matrix3(m);
}

}  // namespace gemlat
