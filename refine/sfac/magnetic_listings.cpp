#include "refine/sfac/magnetic_listings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/fortio/fortio.h"

namespace rivano {

namespace {

std::array<double, 3> Q_Of(const Mstf_Phase& ph, const Mstf_Reflection& r) {
  std::array<double, 3> q{static_cast<double>(r.hkl[0]), static_cast<double>(r.hkl[1]), static_cast<double>(r.hkl[2])};
  if (r.Nu >= 1 && static_cast<std::size_t>(r.Nu) <= ph.Kvectors.size())
    for (int i = 0; i < 3; ++i) q[static_cast<std::size_t>(i)] += ph.Kvectors[static_cast<std::size_t>(r.Nu - 1)][static_cast<std::size_t>(i)];
  return q;
}

// M_perp of a real vector v (components along the unit axes) for the scattering vector Q.
std::array<double, 3> Perp(const Mstf_Phase& ph, const std::array<double, 3>& v, const std::array<double, 3>& Q, double d) {
  std::array<double, 3> u{}, e{};
  for (int j = 0; j < 3; ++j) u[j] = d * Q[j];
  for (int i = 0; i < 3; ++i) e[i] = ph.GR[i][0] * u[0] + ph.GR[i][1] * u[1] + ph.GR[i][2] * u[2];
  double s = 0;
  for (int j = 0; j < 3; ++j) s += v[j] / ph.Abc[j] * u[j];
  std::array<double, 3> p{};
  for (int j = 0; j < 3; ++j) p[j] = ph.Abc[j] * (v[j] / ph.Abc[j] - s * e[j]);
  return p;
}

bool Counts_For_RF2(const Mstf_Pattern& pat, double two_theta) {
  const double pos = two_theta + pat.Zero;
  if (!(pos > pat.Thmin && pos < pat.Thmax)) return false;
  for (const auto& [lo, hi] : pat.Excluded)
    if (pos >= lo && pos <= hi) return false;
  return true;
}

}  // namespace

std::string Mstf_File_Name(const std::string& code, int iph) {
  std::string name = code + "_ph" + fortio::Format("(I2)", iph) + ".mstf";
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return name;
}

std::vector<std::string> Mstf_Records(const Mstf_Phase& ph, const Mstf_Pattern& pat,
                                      std::span<const Mstf_Reflection> refl) {
  std::vector<std::string> out;
  if (pat.Ipat != 1 || !ph.Save_Mag_Strf) return out;
  out.push_back("   Magnetic structure factor and Magnetic Interaction vector from Rivano  ");
  out.push_back("   They are calculated per a volume corresponding to the conventional crystallographic cell");
  out.push_back("");
  out.push_back(std::string("                                                  Real-Magnetic Structure Factor      "
                            "Imag-Magnetic Structure Factor       Real-Magnetic Interaction Vector    ") +
                "Imag-Magnetic Interaction Vector");
  out.push_back(std::string("   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         MIx"
                            "         MIy         MIz           MpRx        MpRy        MpRz        MpIx        MpIy") +
                "        MpIz        d-spacing");
  for (const Mstf_Reflection& r : refl) {
    if (r.Phase != ph.Iph) continue;
    const int n = ph.Kvectors.empty() ? 0 : r.Nu;
    Mstf_Reflection rr = r;
    rr.Nu = n;
    const std::array<double, 3> Q = Q_Of(ph, rr);
    std::array<double, 3> re{}, im{};
    for (int i = 0; i < 3; ++i) {
      re[i] = r.Mhv[static_cast<std::size_t>(i)].real();
      im[i] = r.Mhv[static_cast<std::size_t>(i)].imag();
    }
    const std::array<double, 3> pr = Perp(ph, re, Q, r.D), pi = Perp(ph, im, Q, r.D);
    out.push_back(fortio::Format("(4I4,2X,3F9.4,6F12.5,2X,6F12.5,2X,F12.5)", r.hkl[0], r.hkl[1], r.hkl[2], n, Q[0], Q[1],
                                 Q[2], re[0], re[1], re[2], im[0], im[1], im[2], pr[0], pr[1], pr[2], pi[0], pi[1],
                                 pi[2], r.D));
  }
  return out;
}

std::vector<std::string> Magnetic_Reflection_Listing(const Mstf_Phase& ph, const Mstf_Pattern& pat,
                                                     std::span<const Mstf_Reflection> refl, double* rf2_out) {
  std::vector<std::string> out;
  out.push_back(fortio::Format("(A,I3,1X,A30)", "! Phase No: ", ph.Iph, ph.Title));
  // Selected reflections in order, cut into groups of equal position, each group by
  // decreasing calculated F^2.
  std::vector<std::size_t> sel;
  for (std::size_t i = 0; i < refl.size(); ++i)
    if (refl[i].Phase == ph.Iph && refl[i].FF >= 0.001) sel.push_back(i);
  for (std::size_t g = 0; g < sel.size();) {
    std::size_t e = g + 1;
    while (e < sel.size() && std::abs(refl[sel[e]].Two_Theta - refl[sel[g]].Two_Theta) <= 0.001) ++e;
    for (std::size_t p = g; p < e; ++p) {
      std::size_t best = p;
      for (std::size_t q = p + 1; q < e; ++q)
        if (refl[sel[q]].FF > refl[sel[best]].FF) best = q;
      std::swap(sel[p], sel[best]);
    }
    g = e;
  }
  struct Merged {
    std::size_t r;
    double obs, calc;
    int mult;
  };
  std::vector<Merged> merged;
  int c = 0;
  double sum_ff = 0, sum_obs = 0;
  for (std::size_t u = 0; u < sel.size(); ++u) {
    const Mstf_Reflection& a = refl[sel[u]];
    ++c;
    sum_ff += a.FF;
    sum_obs += a.F2_Obs;
    bool close = u + 1 == sel.size();
    if (!close) {
      const Mstf_Reflection& b = refl[sel[u + 1]];
      close = b.Two_Theta - a.Two_Theta >= 0.001 || 200 * std::abs(a.FF - b.FF) / (b.FF + a.FF) >= 0.1;
    }
    if (!close) continue;
    merged.push_back({sel[u], sum_obs, sum_ff, c * a.Mlt});
    c = 0;
    sum_ff = sum_obs = 0;
  }
  double num = 0, den = 0;
  std::vector<bool> counted(merged.size());
  for (std::size_t m = 0; m < merged.size(); ++m) {
    counted[m] = Counts_For_RF2(pat, refl[merged[m].r].Two_Theta);
    if (!counted[m]) continue;
    num += std::abs(merged[m].calc - merged[m].obs);
    den += merged[m].obs;
  }
  if (den < 1e-20) den = 1;
  const double rf2 = 100 * num / den;
  if (rf2_out) *rf2_out = rf2;
  out.push_back(fortio::Format("(2I8,F8.2,A,F6.2)", static_cast<int>(merged.size()), pat.Header_Integer, pat.Temperature,
                               " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = ", rf2));
  const std::string excluded = "Excluded from RF2", blank(17, ' ');
  if (ph.Kvectors.empty()) {
    out.push_back("   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing");
    for (std::size_t m = 0; m < merged.size(); ++m) {
      const Mstf_Reflection& r = refl[merged[m].r];
      out.push_back(fortio::Format("(3I4,I5,2F14.3,F12.5,3X,A)", r.hkl[0], r.hkl[1], r.hkl[2], merged[m].mult,
                                   merged[m].obs, merged[m].calc, r.D, counted[m] ? blank : excluded));
    }
    return out;
  }
  for (const std::string& s : fortio::Write_Records("(A,I3,/,A)", fortio::Items(" Number of propagation vectors:",
                                                                                static_cast<int>(ph.Kvectors.size()),
                                                                                "          Kx        Ky        Kz ")
                                                                     .view()))
    out.push_back(s);
  for (std::size_t k = 0; k < ph.Kvectors.size(); ++k)
    out.push_back(fortio::Format("(I3,2X,3F10.5)", static_cast<int>(k + 1), ph.Kvectors[k][0], ph.Kvectors[k][1],
                                 ph.Kvectors[k][2]));
  out.push_back("   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing");
  for (std::size_t m = 0; m < merged.size(); ++m) {
    const Mstf_Reflection& r = refl[merged[m].r];
    const std::array<double, 3> Q = Q_Of(ph, r);
    out.push_back(fortio::Format("(4I4,I5,2F14.3,2X,3F8.4,F12.5,3X,A)", r.hkl[0], r.hkl[1], r.hkl[2], r.Nu,
                                 merged[m].mult, merged[m].obs, merged[m].calc, Q[0], Q[1], Q[2], r.D,
                                 counted[m] ? blank : excluded));
  }
  return out;
}

Moment_Fourier_Listing Write_Moment_Fourier_Coefficients(const Strf_Mag_Phase& ph,
                                                         const std::vector<std::string>& labels,
                                                         std::span<const float> svalx) {
  Moment_Fourier_Listing L;
  L.Lines = {"", " => Crystallographic components of Fourier Coefficients of Magnetic Moments", "",
             "    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)", ""};
  auto sigma_of = [&](int n) {
    return n >= 0 && static_cast<std::size_t>(n) < svalx.size() && n != 0 ? static_cast<double>(svalx[static_cast<std::size_t>(n)]) : 0.0;
  };
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    Mag_Atom at = ph.Atoms[j];
    Spherical_Moment(ph, at);
    Mag_Atom im = at;
    for (int k = 0; k < 3; ++k) im.Slot[static_cast<std::size_t>(5 + k)] = at.Slot[static_cast<std::size_t>(8 + k)];
    Spherical_Moment(ph, im);
    const std::string label = j < labels.size() ? labels[j] : std::string();
    L.Lines.push_back(fortio::Format("(T6,A,7F10.4)", label, at.R[0], at.R[1], at.R[2], im.R[0], im.R[1], im.R[2],
                                     at.Slot[11]));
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
      s[i] = std::sqrt(a * a + b * b + c * c);
    }
    L.Sigmas.push_back(s);
  }
  return L;
}

}  // namespace rivano
