// Anisotropic displacement codes from the site's stabiliser.
#include "lib/codes/site_codes.h"

#include <cmath>

namespace gemlat {

void get_atombet_ctr(const Vec3f& x, std::array<float, 6>& betas, const Space_Group_Type& spg,
                     int& numcode, std::array<int32_t, 6>& codes, std::array<float, 6>& mults,
                     const Site_Stabilizer* stabilizer, std::string* letters,
                     std::array<std::array<double, 3>, 3>* beta_tot) {
  std::array<int32_t, 6> work = codes;
  for (std::size_t k = 0; k < 6; ++k)
    if (codes[k] < 1 && std::fabs(mults[k]) > 0.01f) work[k] = ++numcode;
  const Site_Stabilizer s = Site_Stabilizer_Of(x, spg, stabilizer);
  const Beta_Case row = Beta_Constraint_Case(spg, s, beta_tot);
  const std::array<float, 6> in_betas = betas;
  std::array<int32_t, 6> out{};
  for (std::size_t k = 0; k < 6; ++k) {
    const char letter = row.text[k];
    if (letter == '0') {
      betas[k] = 0.0f;
      out[k] = 0;
      continue;
    }
    const std::size_t home = static_cast<std::size_t>(letter - 'a');
    if (home != k) betas[k] = row.mult[k] * in_betas[home];
    out[k] = work[home] > 0 ? work[home] : 0;
  }
  codes = out;
  mults = row.mult;
  if (letters) *letters = row.text;
}

}  // namespace gemlat
