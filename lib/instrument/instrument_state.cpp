// The current instrument and orientation matrix.
#include "lib/instrument/instrument_state.h"

#include <cmath>

#include "lib/instrument/numor_records.h"
#include "lib/math/geometry_3d.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

Diffractometer_Type Current_Instrument;
bool Current_Instrument_Set = false;
UB_Orientation_Type Current_Orientation;

// These are references, so a write through a short name changes the record itself. Assigning
// Current_UB alone leaves Current_UB_Inv belonging to the old matrix; Set_Current_UB_Matrix
// replaces both.
Diffractometer_Type& Current_Instrm = Current_Instrument;
float& Current_Wavelength = Current_Orientation.wavelength;
Mat3f& Current_UB = Current_Orientation.ub;
Mat3f& Current_UB_Inv = Current_Orientation.ub_inverse;
Mat3f& Current_Setting = Current_Orientation.setting_matrix;

bool Err_Diffractometer = false;
std::string Err_Diffractometer_Mess(150, ' ');

void Set_Current_UB_Matrix(float wave, const Mat3f& ub, const std::optional<Mat3f>& setting) {
  const Mat3f s = setting.value_or(Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  Mat3f m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float v = 0;
      // The setting matrix multiplies from the left; the reverse order gives another orientation
      // unless the two matrices commute.
      for (int k = 0; k < 3; ++k) v += s[i][k] * ub[k][j];
      m[i][j] = v;
    }
  const float det = Determinant3_sp(m);
  // Written as a negated >= so that a NaN determinant is refused too; a plain "< 1.0e-5f" is false
  // for NaN and would let it through.
  if (!(std::fabs(det) >= 1.0e-5f)) {
    // A singular product changes nothing: the setting matrix stays with the orientation it
    // belongs to.
    Err_Diffractometer = true;
    Err_Diffractometer_Mess = ftext::Fixed("Singular UB or Setting Matrix", 150);
    Set_Numor_Error("Singular UB or Setting Matrix");
    return;
  }
  Current_Orientation.setting_matrix = s;
  Current_Orientation.wavelength = wave;
  Current_Orientation.ub = m;
  Current_Orientation.ub_inverse = Get_Inverse_Matrix3(m);
  Current_Orientation.is_set = true;
}

}  // namespace gemlat
