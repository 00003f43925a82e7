#include "refine/sfac/form_factors.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>

#include "lib/math/general_maths.h"
#include "lib/reflections/harmonics.h"
#include "lib/reflections/reflections.h"
#include "platform/fortio/fortio.h"

namespace rivano {

namespace {

using cd = std::complex<double>;

constexpr double Four_Pi = 12.566370614359172;
constexpr double Two_Sqrt_Pi = 3.544907701811032;
constexpr double Pi_D = 3.141592653589793;
constexpr double Electron_Factor = 0.023934;

double Species_F(const Strf_Species& sp, double ss) {
  const auto& c = sp.Coeff;
  return c[0] * std::exp(-c[1] * ss) + c[2] * std::exp(-c[3] * ss) + c[4] * std::exp(-c[5] * ss) +
         c[6] * std::exp(-c[7] * ss) + c[8];
}

// f(s) + f', or its electron amplitude.
double Atom_F(const Strf_Species& sp, int Jtyp, double ss) {
  double f = Species_F(sp, ss) + sp.Dfp;
  if (std::abs(Jtyp) == 4 && ss > 0) f = Electron_Factor * (sp.Z - f) / ss;
  return f;
}

// The shape functions and their derivatives, by series near the origin where the closed
// forms lose their digits. Each is a function of w (the square of its argument).
constexpr int Series_Terms = 14;
using Series_Coeff = std::array<double, Series_Terms>;

void Series(const Series_Coeff& c, double w, double& v, double& dv) {
  v = 0;
  dv = 0;
  double p = 1;   // w^(k-1) for the derivative, w^k for the value below
  for (int k = 0; k < Series_Terms; ++k) {
    if (k > 0) {
      dv += k * c[static_cast<std::size_t>(k)] * p;
      p *= w;
    }
    v += c[static_cast<std::size_t>(k)] * (k == 0 ? 1.0 : p);
  }
}

double Factorial(int n) {
  double f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

template <class F>
Series_Coeff Make_Series(F coeff) {
  Series_Coeff c{};
  for (int k = 0; k < Series_Terms; ++k) c[static_cast<std::size_t>(k)] = coeff(k);
  return c;
}

double Alt(int k) { return k % 2 == 0 ? 1.0 : -1.0; }

// sin y / y and its derivative with respect to y.
void Sinc(double y, double& v, double& dv) {
  static const Series_Coeff c = Make_Series([](int k) { return Alt(k) / Factorial(2 * k + 1); });
  if (std::abs(y) < 0.5) {
    double dw;
    Series(c, y * y, v, dw);
    dv = dw * 2 * y;
    return;
  }
  v = std::sin(y) / y;
  dv = (std::cos(y) - v) / y;
}

// Phi(x) = 3 (sin x - x cos x) / x^3 of w = x^2, and dPhi/dw.
void Sphere_Shape(double w, double& v, double& dv) {
  static const Series_Coeff c =
      Make_Series([](int k) { return Alt(k) * 3.0 * 2 * (k + 1) / Factorial(2 * k + 3); });
  if (w < 0.25) {
    Series(c, w, v, dv);
    return;
  }
  const double x = std::sqrt(w);
  const double s = std::sin(x), co = std::cos(x);
  v = 3 * (s - x * co) / (x * w);
  const double dx = 3 * (w * s - 3 * s + 3 * x * co) / (w * w);
  dv = dx / (2 * x);
}

// V(x) / x^5 with V = 60 (2x + x cos x - 3 sin x), of w = x^2, and its derivative.
void Profile2_Shape(double w, double& v, double& dv) {
  static const Series_Coeff c =
      Make_Series([](int k) { return Alt(k) * 60.0 * (2 * k + 2) / Factorial(2 * k + 5); });
  if (w < 1.0) {
    Series(c, w, v, dv);
    return;
  }
  const double x = std::sqrt(w);
  const double V = 60 * (2 * x + x * std::cos(x) - 3 * std::sin(x));
  const double dV = 60 * (2 - 2 * std::cos(x) - x * std::sin(x));
  const double x5 = w * w * x;
  v = V / x5;
  dv = (dV - 5 * V / x) / x5 / (2 * x);
}

// A(u) = 2 J1(u) / u, the amplitude of a disc, of w = u^2, and dA/dw.
void Disc_Shape(double w, double& v, double& dv) {
  static const Series_Coeff c = Make_Series(
      [](int k) { return Alt(k) / (std::pow(4.0, k) * Factorial(k) * Factorial(k + 1)); });
  if (w < 1.0) {
    Series(c, w, v, dv);
    return;
  }
  const double u = std::sqrt(w);
  const double j0 = gemlat::Bessel_J0(static_cast<float>(u)), j1 = gemlat::Bessel_J1(static_cast<float>(u));
  v = 2 * j1 / u;
  dv = (j0 * u - 2 * j1) / (u * u * u);
}

M3 Rot_Z(double a, bool d) {
  const double c = std::cos(a), s = std::sin(a);
  if (d) return M3{{{-s, -c, 0}, {c, -s, 0}, {0, 0, 0}}};
  return M3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

M3 Rot_Y(double a, bool d) {
  const double c = std::cos(a), s = std::sin(a);
  if (d) return M3{{{-s, 0, c}, {0, 0, 0}, {-c, 0, -s}}};
  return M3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

M3 Mul3(const M3& a, const M3& b) { return Matrix_Product(a, b); }

std::array<double, 3> Mul_T(const M3& m, const std::array<double, 3>& v) {
  std::array<double, 3> r{};
  for (int i = 0; i < 3; ++i) r[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
  return r;
}

// An oriented object's value and gradient in the direction n of the scattering vector in
// the object's frame (n1, n2, n3 free variables; the angle derivatives follow n on the
// unit sphere), and its derivatives with respect to sizes and densities (slot index).
struct Object_Value {
  double g = 0;
  std::array<double, 3> dn{};
  Slot_Array ds{};
};

Object_Value Cylinder(const Slot_Array& s, double Q, const std::array<double, 3>& n) {
  // Parts of radius Rint and Rext, half-height L along the local z axis: the amplitude
  // pi R^2 L (2 J1(u)/u) sinc(Q L n3), u = Q R sin(theta); it is continuous along and
  // across the axis.
  Object_Value o;
  const double L = s[20];
  const double rho2 = n[0] * n[0] + n[1] * n[1];
  double S, dS;
  Sinc(Q * L * n[2], S, dS);
  for (int k = 0; k < 2; ++k) {
    const double R = s[static_cast<std::size_t>(18 + k)], D = s[static_cast<std::size_t>(28 + k)];
    const double w = Q * Q * R * R * rho2;
    double A, dA;
    Disc_Shape(w, A, dA);
    const double base = Pi_D * R * R * L;
    o.g += D * base * A * S;
    o.ds[static_cast<std::size_t>(28 + k)] = base * A * S;
    o.ds[static_cast<std::size_t>(18 + k)] = D * Pi_D * L * S * (2 * R * A + R * R * dA * 2 * Q * Q * R * rho2);
    o.ds[20] += D * Pi_D * R * R * (A * S + L * A * dS * Q * n[2]);
    const double dw = D * base * S * dA * Q * Q * R * R * 2;
    o.dn[0] += dw * n[0];
    o.dn[1] += dw * n[1];
    o.dn[2] += D * base * A * dS * Q * L;
  }
  return o;
}

Object_Value Boxes(const Slot_Array& s, double Q, const std::array<double, 3>& n) {
  // Two boxes of half-edges (XL, YL, ZL): 8 abc sinc(Q a n1) sinc(Q b n2) sinc(Q c n3).
  Object_Value o;
  for (int k = 0; k < 2; ++k) {
    const std::size_t b = static_cast<std::size_t>(18 + 3 * k);
    const double e[3] = {s[b], s[b + 1], s[b + 2]};
    const double D = s[static_cast<std::size_t>(28 + k)];
    double v[3], dv[3];
    for (int i = 0; i < 3; ++i) Sinc(Q * e[i] * n[static_cast<std::size_t>(i)], v[i], dv[i]);
    const double vol = 8 * e[0] * e[1] * e[2];
    const double P = vol * v[0] * v[1] * v[2];
    o.g += D * P;
    o.ds[static_cast<std::size_t>(28 + k)] = P;
    for (int i = 0; i < 3; ++i) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      const double others = 8 * e[i1] * e[i2] * v[i1] * v[i2];
      o.ds[b + static_cast<std::size_t>(i)] = D * others * (v[i] + e[i] * dv[i] * Q * n[static_cast<std::size_t>(i)]);
      o.dn[static_cast<std::size_t>(i)] += D * others * e[i] * dv[i] * Q * e[i];
    }
  }
  return o;
}

Object_Value Ellipsoids(const Slot_Array& s, double Q, const std::array<double, 3>& n) {
  // Three ellipsoids of revolution of radii R_k and eccentricity nu along the local z:
  // (4 pi / 3) nu sum D_k R_k^3 Phi(Q R_k eta), eta^2 = nu^2 n3^2 + n1^2 + n2^2.
  Object_Value o;
  constexpr double F43 = 4.1887902047863905;
  const double nu = s[21];
  const double eta2 = nu * nu * n[2] * n[2] + n[0] * n[0] + n[1] * n[1];
  for (int k = 0; k < 3; ++k) {
    const double R = s[static_cast<std::size_t>(18 + k)], D = s[static_cast<std::size_t>(28 + k)];
    const double w = Q * Q * R * R * eta2;
    double P, dP;
    Sphere_Shape(w, P, dP);
    const double R3 = R * R * R;
    o.g += F43 * nu * D * R3 * P;
    o.ds[static_cast<std::size_t>(28 + k)] = F43 * nu * R3 * P;
    o.ds[static_cast<std::size_t>(18 + k)] = F43 * nu * D * (3 * R * R * P + R3 * dP * 2 * Q * Q * R * eta2);
    o.ds[21] += F43 * D * R3 * (P + nu * dP * Q * Q * R * R * 2 * nu * n[2] * n[2]);
    const double dw = F43 * nu * D * R3 * dP * Q * Q * R * R;
    o.dn[0] += dw * 2 * n[0];
    o.dn[1] += dw * 2 * n[1];
    o.dn[2] += dw * 2 * nu * nu * n[2];
  }
  return o;
}

}  // namespace

Form_Factor_Value Calc_Sash_Form_Factor(const Sash_Definition& def, const Strf_Species& sp, int Jtyp,
                                        const gemlat::Cell_Type& cell, const Slot_Array& slot,
                                        double ss, const std::array<double, 3>& h_rot,
                                        Slot_Array* dg_re, Slot_Array* dg_im) {
  Form_Factor_Value g;
  if (dg_re) dg_re->fill(0.0);
  if (dg_im) dg_im->fill(0.0);
  const double f = Atom_F(sp, Jtyp, ss);
  const cd F0 = Two_Sqrt_Pi * cd(f, sp.Dfpp);
  const cd F = slot[19] * F0;
  const double Q = Four_Pi * std::sqrt(std::max(ss, 0.0));
  const double x = slot[18] * Q;
  const gemlat::Vec3f hf{static_cast<float>(h_rot[0]), static_cast<float>(h_rot[1]), static_cast<float>(h_rot[2])};
  const gemlat::Vec3f u = gemlat::Calc_Unit_Cartesian_Hkl(hf, cell);
  gemlat::Vec3f ul{};
  for (int i = 0; i < 3; ++i)
    ul[i] = static_cast<float>(def.M[i][0] * u[0] + def.M[i][1] * u[1] + def.M[i][2] * u[2]);
  const int n = std::clamp(def.N, 0, 12);
  // The Bessel functions up to the largest order of the terms, whatever their order.
  int lmax = 0;
  for (int i = 0; i < n; ++i) lmax = std::max(lmax, std::max(def.Index[static_cast<std::size_t>(i)][0], 0));
  thread_local std::vector<double> sj, dj;
  int nm = -1;
  gemlat::Calc_Spher_Bessel(lmax, x, nm, sj, dj);
  cd P = 0, dP = 0;
  std::array<cd, 12> term{};
  for (int i = 0; i < n; ++i) {
    const auto& ix = def.Index[static_cast<std::size_t>(i)];
    const int l = std::max(ix[0], 0);
    const double Y = def.Ylmp ? gemlat::Calc_Real_Spher_Harm(l, ix[1], ix[2], ul)
                              : gemlat::Calc_Cubic_Harmonic(l, ix[1], ul);
    static const cd il[4] = {cd(1, 0), cd(0, 1), cd(-1, 0), cd(0, -1)};
    const cd a = il[l % 4] * Y;
    const double jl = l <= nm ? sj[static_cast<std::size_t>(l)] : 0.0;
    const double djl = l <= nm ? dj[static_cast<std::size_t>(l)] : 0.0;
    const double c = slot[static_cast<std::size_t>(20 + i)];
    P += a * c * jl;
    dP += a * c * djl;
    term[static_cast<std::size_t>(i)] = a * jl;
  }
  const cd G = F * P;
  g.re = G.real();
  g.im = G.imag();
  if (dg_re == nullptr || dg_im == nullptr) return g;
  auto put = [&](int p, cd v) {
    (*dg_re)[static_cast<std::size_t>(p)] = v.real();
    (*dg_im)[static_cast<std::size_t>(p)] = v.imag();
  };
  put(18, Q * F * dP);
  put(19, F0 * P);
  for (int i = 0; i < n; ++i) put(20 + i, F * term[static_cast<std::size_t>(i)]);
  return g;
}

Form_Factor_Value Calc_Object_Form_Factor(const std::string& typ, const Strf_Species& sp, int Jtyp,
                                          const M3& orth_cr, const Slot_Array& s, double ss,
                                          const std::array<double, 3>& h_rot, Slot_Array* dg_re,
                                          Slot_Array* dg_im) {
  Form_Factor_Value g;
  if (dg_re) dg_re->fill(0.0);
  if (dg_im) dg_im->fill(0.0);
  const double Q = Four_Pi * std::sqrt(std::max(ss, 0.0));
  const std::string t = typ.substr(0, 4);
  if (t == "ANOM") {
    g.re = Species_F(sp, ss) + s[18];
    g.im = s[19];
    if (dg_re) (*dg_re)[18] = 1;
    if (dg_im) (*dg_im)[19] = 1;
    return g;
  }
  if (t == "SPHS") {
    const double f = Atom_F(sp, Jtyp, ss);
    double v, dv;
    Sinc(Q * s[18], v, dv);
    g.re = f * s[19] * v;
    g.im = sp.Dfpp;
    if (dg_re) {
      (*dg_re)[18] = f * s[19] * dv * Q;
      (*dg_re)[19] = f * v;
    }
    return g;
  }
  if (t == "SPHE") {
    const int code = std::isfinite(s[20]) ? static_cast<int>(std::trunc(std::clamp(s[20], -1e6, 1e6))) : 0;
    const double x = Q * s[18];
    double v = 1, dv = 0;
    if (code == 1) {
      Sphere_Shape(x * x, v, dv);
    } else if (code == 2) {
      Profile2_Shape(x * x, v, dv);
    } else {
      return g;
    }
    g.re = s[19] * v;
    if (dg_re) {
      (*dg_re)[19] = v;
      (*dg_re)[18] = s[19] * dv * 2 * x * Q;
    }
    return g;
  }
  const bool cyl = t == "CYLI", box = t == "PARA", ell = t == "ELLI";
  if (!cyl && !box && !ell) return g;   // point atoms and multipolar atoms: g = 1
  // The direction of h' in the Cartesian frame (the reciprocal vector's components are
  // h' times the inverse of the Cartesian-to-crystal matrix), then in the object's frame.
  const std::array<double, 3> u = Mul_T(orth_cr, h_rot);
  const M3 Rz1 = Rot_Z(s[25], false), Ry = Rot_Y(s[26], false), Rz2 = Rot_Z(s[27], false);
  const M3 R = Mul3(Mul3(Rz1, Ry), Rz2);
  std::array<double, 3> v = Mul_T(R, u);
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  std::array<double, 3> n{0, 0, 1};
  if (len > 0) n = {v[0] / len, v[1] / len, v[2] / len};
  const Object_Value o = cyl ? Cylinder(s, Q, n) : box ? Boxes(s, Q, n) : Ellipsoids(s, Q, n);
  g.re = o.g;
  if (dg_re == nullptr) return g;
  *dg_re = o.ds;
  if (len > 0) {
    // Angle derivatives: n = R^T u / |u|, and |R^T u| = |u| does not depend on the angles.
    const M3 dR[3] = {Mul3(Mul3(Rot_Z(s[25], true), Ry), Rz2), Mul3(Mul3(Rz1, Rot_Y(s[26], true)), Rz2),
                      Mul3(Mul3(Rz1, Ry), Rot_Z(s[27], true))};
    for (int a = 0; a < 3; ++a) {
      const std::array<double, 3> dv = Mul_T(dR[a], u);
      (*dg_re)[static_cast<std::size_t>(25 + a)] = (o.dn[0] * dv[0] + o.dn[1] * dv[1] + o.dn[2] * dv[2]) / len;
    }
  }
  return g;
}

std::vector<std::string> Object_Setup_Listing(const std::string& label, const std::string& typ,
                                              const Slot_Array& s) {
  const std::string t = typ.substr(0, 4);
  std::vector<std::pair<const char*, int>> items;   // name, slot index
  if (t == "PARA") {
    items = {{"XL1", 18}, {"YL1", 19}, {"ZL1", 20}, {"XL2", 21}, {"YL2", 22}, {"ZL2", 23}};
  } else if (t == "CYLI") {
    items = {{"Rint.", 18}, {"Rext.", 19}, {"Height", 20}};
  } else if (t == "ELLI") {
    items = {{"R1", 18}, {"R2", 19}, {"R3", 20}, {"Exc.", 21}};
  } else {
    return {};
  }
  items.insert(items.end(), {{"Th.", 26}, {"Phi", 25}, {"Chi", 27}, {"D.Sh1", 28}, {"D.sh2", 29}});
  if (t == "ELLI") items.push_back({"D.sh3", 30});
  std::string line = " ==> " + label + fortio::Format("(3F10.5)", s[0], s[1], s[2]);
  for (const auto& [name, k] : items) line += fortio::Format("(3X,A,'=',F10.5)", name, s[static_cast<std::size_t>(k)]);
  return {"Form factor option", std::string(52, '='), line};
}

Form_Factor_Fn Make_Form_Factor(const Strf_Phase& ph, Strf_Form_Factors model) {
  const Strf_Phase* p = &ph;
  return [p, model = std::move(model)](int atom, const std::array<double, 3>& h_rot, double ss,
                                       Slot_Array* dg_re, Slot_Array* dg_im) -> Form_Factor_Value {
    if (atom < 0 || static_cast<std::size_t>(atom) >= p->Atoms.size() ||
        static_cast<std::size_t>(atom) >= model.Atoms.size())
      return {};
    const Form_Factor_Atom& fa = model.Atoms[static_cast<std::size_t>(atom)];
    static const Strf_Species none{};
    const Strf_Species& sp = fa.Species >= 1 && static_cast<std::size_t>(fa.Species) <= p->Species.size()
                                 ? p->Species[static_cast<std::size_t>(fa.Species - 1)]
                                 : none;
    const Slot_Array& slot = p->Atoms[static_cast<std::size_t>(atom)].Slot;
    if (fa.Typ.substr(0, 4) == "SASH") {
      if (fa.Sash < 1 || static_cast<std::size_t>(fa.Sash) > model.Sash.size()) {
        if (dg_re) dg_re->fill(0.0);
        if (dg_im) dg_im->fill(0.0);
        return {};
      }
      return Calc_Sash_Form_Factor(model.Sash[static_cast<std::size_t>(fa.Sash - 1)], sp, model.Jtyp, model.Cell,
                                   slot, ss, h_rot, dg_re, dg_im);
    }
    return Calc_Object_Form_Factor(fa.Typ, sp, model.Jtyp, model.Orth_Cr, slot, ss, h_rot, dg_re, dg_im);
  };
}

}  // namespace rivano
