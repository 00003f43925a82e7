/*
 * Builds a text table with a row for each atom's real and imaginary moment components, and
 * collects the real components with their sigmas for the atoms that pass a type test. The phase is
 * only read, since the work is done on copies of its atoms.
 */
#include "refine/sfac/magnetic_listings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/fortio/fortio.h"

namespace rivano {

Moment_Fourier_Listing Write_Moment_Fourier_Coefficients(const Strf_Mag_Phase& ph,
                                                         const std::vector<std::string>& labels,
                                                         std::span<const float> svalx) {
  Moment_Fourier_Listing L;
  L.Lines = {"", " => Crystallographic components of Fourier Coefficients of Magnetic Moments", "",
             "    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)", ""};
  // Parameter number 0, a negative one or one past the end of svalx yields sigma 0.
  auto sigma_of = [&](int n) {
    return n >= 0 && static_cast<std::size_t>(n) < svalx.size() && n != 0 ? static_cast<double>(svalx[static_cast<std::size_t>(n)]) : 0.0;
  };
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    Mag_Atom at = ph.Atoms[j];
    Spherical_Moment(ph, at);
    Mag_Atom im = at;
    // Slots 8 to 10 take the place of 5 to 7 in the copy, so the same routine yields the imaginary
    // part while at.R stays real.
    for (int k = 0; k < 3; ++k) im.Slot[static_cast<std::size_t>(5 + k)] = at.Slot[static_cast<std::size_t>(8 + k)];
    Spherical_Moment(ph, im);
    const std::string label = j < labels.size() ? labels[j] : std::string();
    L.Lines.push_back(fortio::Format("(T6,A,7F10.4)", label, at.R[0], at.R[1], at.R[2], im.R[0], im.R[1], im.R[2],
                                     at.Slot[11]));
    // Skipped atoms keep their row, so Components and Sigmas, which stay parallel, may not follow
    // atom indices.
    const bool magnetic = at.N_t == 1 || (at.N_t == 3 && (ph.Jbt == -1 || ph.Jbt == -10));
    if (!magnetic) continue;
    L.Components.push_back(at.R);
    const double sm = sigma_of(at.Number[5]);
    const double sf = sigma_of(at.Number[6]) * Deg_To_Rad_Strf, st = sigma_of(at.Number[7]) * Deg_To_Rad_Strf;
    // dR[1], dR[2] are per degree; the sigmas of the angles are in radians here.
    std::array<double, 3> s{};
    for (int i = 0; i < 3; ++i) {
      const double a = at.dR[0][i] * sm;
      const double b = at.dR[1][i] / Deg_To_Rad_Strf * sf;
      const double c = at.dR[2][i] / Deg_To_Rad_Strf * st;
      // Summed in quadrature without covariances: contributions 0.3, 0.4 and 0 give 0.5.
      s[i] = std::sqrt(a * a + b * b + c * c);
    }
    L.Sigmas.push_back(s);
  }
  return L;
}

}  // namespace rivano
