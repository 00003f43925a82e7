#include "refine/sfac/nuclear_structure_factor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rivano {

namespace {

constexpr double Pi_Strf = 3.1415927;
constexpr double Electron_Factor = 0.023934;   // Mott-Bethe constant, angstrom

// The beta slots 13..18 and the index pairs they multiply.
constexpr std::array<std::array<int, 2>, 6> Beta_Pairs{{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};

// Operator sums of one atom and, per slot, their derivatives.
struct Atom_Sums {
  double a = 0, app = 0;                 // occ D f and occ D f''
  double f_unit = 0, fpp_unit = 0;       // the same at unit occupancy
  double Cre = 0, Cim = 0, Sre = 0, Sim = 0;
};

// Per-thread work storage: per atom, four derivative rows of 64 slots.
struct Strf_Scratch {
  std::vector<Atom_Sums> sums;
  std::vector<double> dsum;   // atom-major: [atom][which 0..3][slot]
  std::vector<double> dslot;
  // The amplitudes f and f'' of each species at the reflection, computed at the first atom
  // of the species that needs them (every atom of a species has the same): they are those
  // of the reflection when their stamp is the reflection's. (A reflection summed at two
  // values of s^2 keeps those of the second in amp_b, under the same stamp.)
  std::vector<std::array<double, 2>> amp, amp_b;
  // Per operator h R and the products h_i t_i, formed for every operator at the start of a
  // reflection (every atom sums the same).
  struct Op_Terms {
    std::array<double, 3> hr;
    std::array<double, 3> ht;
  };
  std::vector<Op_Terms> ops;
  std::vector<std::uint64_t> amp_stamp, amp_b_stamp;
  std::uint64_t stamp = 0;
  void Size(std::size_t nat, bool deriv) {
    sums.assign(nat, Atom_Sums{});
    if (deriv) dsum.assign(nat * 4 * Atom_Slots, 0.0);
  }
  double* D(std::size_t atom, int which) { return dsum.data() + (atom * 4 + static_cast<std::size_t>(which)) * Atom_Slots; }
};

Strf_Scratch& Scratch() {
  thread_local Strf_Scratch s;
  return s;
}

// The operators an atom is summed over, of the n_ops of the list: the identity, then operators
// s_lo..s_hi (2..n_ops, or In+1..Fin within the list); Op(q) is the q-th of the count as an
// index into Ops.
struct Operator_Range {
  int count = 0, s_lo = 2;
  int Op(int q) const { return q == 0 ? 0 : s_lo - 2 + q; }
};

inline Operator_Range Operators_Of(int n_ops, const Strf_Atom& at) {
  Operator_Range r;
  if (n_ops == 0) return r;
  int s_hi = n_ops;
  r.count = 1;
  if (at.In != 0 && at.Fin != 0) {
    if (at.Fin < at.In) r.count = 0;
    r.s_lo = std::max(at.In + 1, 2);
    s_hi = std::min(at.Fin, n_ops);
  }
  if (r.count > 0 && s_hi >= r.s_lo) r.count += s_hi - r.s_lo + 1;
  return r;
}

template <class F>
void For_Each_Operator(int n_ops, const Strf_Atom& at, F&& fn) {
  const Operator_Range r = Operators_Of(n_ops, at);
  for (int q = 0; q < r.count; ++q) fn(r.Op(q));
}

// The cosine and the sine of a phase, taken side by side: the compiler forms the pair with
// one sincos call (each of the two has the bits that cos and sin give alone).
struct Cos_Sin {
  double c, s;
};
inline Cos_Sin Phase_Factor(double phi) { return {std::cos(phi), std::sin(phi)}; }

// F at +h (sigma = 1) or at -h by Friedel's rule on the sums (sigma = -1) of one atom
// from its operator sums: A = a Cre - a s Sim - a'' s Sre - a'' Cim,
// B = a'' Cre - a'' s Sim + a s Sre + a Cim.
inline void Atom_F(double a, double app, double Cre, double Cim, double Sre, double Sim,
                   double sigma, double& A, double& B) {
  A = a * Cre - sigma * (a * Sim + app * Sre) - app * Cim;
  B = app * Cre - sigma * app * Sim + sigma * a * Sre + a * Cim;
}

struct F_Pair {
  double Ap = 0, Bp = 0, Am = 0, Bm = 0;
};

// Starts a reflection h: forms the operator terms and takes a new stamp for the species
// amplitudes, which it returns.
std::uint64_t Start_Reflection(const Strf_Phase& ph, const std::array<double, 3>& h, Strf_Scratch& w) {
  const std::size_t nsym = ph.Ops.size();
  if (w.ops.size() < nsym) w.ops.resize(nsym);
  for (std::size_t k = 0; k < nsym; ++k) {
    const Strf_Operator& o = ph.Ops[k];
    Strf_Scratch::Op_Terms& t = w.ops[k];
    for (int c = 0; c < 3; ++c) t.hr[c] = h[0] * o.R[0][c] + h[1] * o.R[1][c] + h[2] * o.R[2][c];
    for (int c = 0; c < 3; ++c) t.ht[c] = h[c] * o.t[c];
  }
  const std::size_t nsp = ph.Species.size();
  for (auto* a : {&w.amp, &w.amp_b})
    if (a->size() < nsp) a->resize(nsp);
  for (auto* a : {&w.amp_stamp, &w.amp_b_stamp})
    if (a->size() < nsp) a->resize(nsp, 0);
  return ++w.stamp;
}

// The amplitudes f and f'' of an atom at the reflection whose stamp is `stamp`: those of a
// species are formed at its first atom and kept in amp for the others (every atom of a
// species has the same).
// (nsp is the number of the phase's species.)
inline void Atom_Amplitudes(const Strf_Phase& ph, std::size_t nsp, const Strf_Atom& at, double ss, std::uint64_t stamp,
                            std::vector<std::array<double, 2>>& amp, std::vector<std::uint64_t>& amp_stamp,
                            double& f, double& fpp) {
  if (at.Species >= 1 && static_cast<std::size_t>(at.Species) <= nsp) {
    const auto J = static_cast<std::size_t>(at.Species - 1);
    if (amp_stamp[J] != stamp) {
      Scattering_Amplitude(ph, at, ss, amp[J][0], amp[J][1]);
      amp_stamp[J] = stamp;
    }
    f = amp[J][0];
    fpp = amp[J][1];
  } else {
    Scattering_Amplitude(ph, at, ss, f, fpp);
  }
}

// True when a beta of the atom is non-zero.
inline bool Has_Betas(const Strf_Atom& at) {
  return at.Slot[12] != 0.0 || at.Slot[13] != 0.0 || at.Slot[14] != 0.0 || at.Slot[15] != 0.0 ||
         at.Slot[16] != 0.0 || at.Slot[17] != 0.0;
}

// The anisotropic factor of an atom at the turned reflection h': without betas the sum is
// zero and exp(-0) is 1 exactly.
inline double Beta_Factor(const Strf_Atom& at, bool betas, const std::array<double, 3>& hr) {
  if (!betas) return 1.0;
  double q = 0;
  for (int b = 0; b < 6; ++b) {
    const double cab = b < 3 ? 1.0 : 2.0;
    q += cab * at.Slot[12 + b] * hr[Beta_Pairs[b][0]] * hr[Beta_Pairs[b][1]];
  }
  return q != 0.0 ? std::exp(-q) : 1.0;
}

// The phase 2 pi (h' x + h t) of an atom under one operator.
inline double Phase_Of(const Strf_Atom& at, const Strf_Scratch::Op_Terms& t) {
  const std::array<double, 3>& hr = t.hr;
  return Two_Pi_Strf * (hr[0] * at.Slot[0] + hr[1] * at.Slot[1] + hr[2] * at.Slot[2] + t.ht[0] + t.ht[1] + t.ht[2]);
}

// Fills the operator sums of every atom at reflection h (and their slot derivatives).
void Atom_Terms(const Strf_Phase& ph, const std::array<double, 3>& h, double ss, bool deriv,
                Strf_Scratch& w) {
  const std::size_t nat = ph.Atoms.size();
  w.Size(nat, deriv);
  const bool acentric = ph.Cen == 1;
  // The form-factor slot derivatives of one operator: cleared before each use.
  std::array<double, Atom_Slots> dgr, dgi;
  const int n_ops = static_cast<int>(ph.Ops.size());
  const std::size_t nsp = ph.Species.size();
  const std::uint64_t stamp = Start_Reflection(ph, h, w);
  for (std::size_t j = 0; j < nat; ++j) {
    const Strf_Atom& at = ph.Atoms[j];
    Atom_Sums& s = w.sums[j];
    double f = 1, fpp = 0;
    Atom_Amplitudes(ph, nsp, at, ss, stamp, w.amp, w.amp_stamp, f, fpp);
    const double D = std::exp(-ss * at.Slot[3]);
    s.f_unit = f * D;
    s.fpp_unit = fpp * D;
    s.a = s.f_unit * at.Slot[4];
    s.app = s.fpp_unit * at.Slot[4];
    const bool model_ff = at.Species < 0 && static_cast<bool>(ph.Form_Factor);
    const bool aniso = Has_Betas(at);
    const bool slots_13 = deriv && at.N_t > 1;
    double* dCre = deriv ? w.D(j, 0) : nullptr;
    double* dCim = deriv ? w.D(j, 1) : nullptr;
    double* dSre = deriv ? w.D(j, 2) : nullptr;
    double* dSim = deriv ? w.D(j, 3) : nullptr;
    For_Each_Operator(n_ops, at, [&](int op) {
      const Strf_Scratch::Op_Terms& t = w.ops[static_cast<std::size_t>(op)];
      const std::array<double, 3>& hr = t.hr;
      const double T = Beta_Factor(at, aniso, hr);
      const Cos_Sin e = Phase_Factor(Phase_Of(at, t));
      const double cp = e.c, sp = e.s;
      Form_Factor_Value g;
      if (model_ff) {
        if (slots_13) {
          dgr.fill(0.0);
          dgi.fill(0.0);
        }
        g = ph.Form_Factor(static_cast<int>(j), hr, ss, slots_13 ? &dgr : nullptr,
                           slots_13 ? &dgi : nullptr);
      }
      s.Cre += T * g.re * cp;
      s.Cim += T * g.im * cp;
      if (acentric) {
        s.Sre += T * g.re * sp;
        s.Sim += T * g.im * sp;
      }
      if (!deriv) return;
      for (int p = 0; p < 3; ++p) {
        const double k = Two_Pi_Strf * hr[p] * T;
        dCre[p] -= k * g.re * sp;
        dCim[p] -= k * g.im * sp;
        if (acentric) {
          dSre[p] += k * g.re * cp;
          dSim[p] += k * g.im * cp;
        }
      }
      if (!slots_13) return;
      for (int b = 0; b < 6; ++b) {
        const double cab = b < 3 ? 1.0 : 2.0;
        const double dT = -cab * hr[Beta_Pairs[b][0]] * hr[Beta_Pairs[b][1]] * T;
        dCre[12 + b] += dT * g.re * cp;
        dCim[12 + b] += dT * g.im * cp;
        if (acentric) {
          dSre[12 + b] += dT * g.re * sp;
          dSim[12 + b] += dT * g.im * sp;
        }
      }
      if (!model_ff) return;
      // The form-factor slots: every operator contributes (a part of g that happens to
      // vanish at one h' still has a derivative there).
      for (int p = 18; p < Atom_Slots; ++p) {
        dCre[p] += T * cp * dgr[p];
        dCim[p] += T * cp * dgi[p];
        if (acentric) {
          dSre[p] += T * sp * dgr[p];
          dSim[p] += T * sp * dgi[p];
        }
      }
    });
  }
}

// The operator sums of one atom for the value-only pass, with the operations of Atom_Terms
// in its order. Each kind of phase has its own loop: an acentric one takes the cosine and
// the sine of every phase as a pair (one sincos call, as the derivative pass makes), a
// centric one the cosine alone (the bits of the cosine of the pair).
template <bool Acentric>
[[gnu::always_inline]] inline void Value_Sums(const Strf_Phase& ph, const Strf_Atom& at, std::size_t j, Operator_Range ops,
                                              double ss, bool model_ff, bool aniso, const Strf_Scratch& w, double& Cre,
                                              double& Cim, double& Sre, double& Sim) {
  for (int q = 0; q < ops.count; ++q) {
    const Strf_Scratch::Op_Terms& t = w.ops[static_cast<std::size_t>(ops.Op(q))];
    const std::array<double, 3>& hr = t.hr;
    const double T = Beta_Factor(at, aniso, hr);
    const double phi = Phase_Of(at, t);
    Form_Factor_Value g;
    if constexpr (Acentric) {
      const Cos_Sin e = Phase_Factor(phi);
      if (model_ff) g = ph.Form_Factor(static_cast<int>(j), hr, ss, nullptr, nullptr);
      Cre += T * g.re * e.c;
      Cim += T * g.im * e.c;
      Sre += T * g.re * e.s;
      Sim += T * g.im * e.s;
    } else {
      const double cp = std::cos(phi);
      if (model_ff) g = ph.Form_Factor(static_cast<int>(j), hr, ss, nullptr, nullptr);
      Cre += T * g.re * cp;
      Cim += T * g.im * cp;
    }
  }
}

// The value-only sums of Atom_Terms (no derivatives, -h by Friedel's rule), with the same
// operations in the same order: each atom's F(h) and F(-h) are added to F as its sums
// are complete. With two values of s^2 (N = 2, a phase without a form-factor model, whose
// operator sums do not depend on s^2) the sums of each atom serve both, and F[k] is the F
// of ss[k] alone.
template <bool Acentric, std::size_t N>
void Atom_Values_Of(const Strf_Phase& ph, const std::array<double, 3>& h, const std::array<double, N>& ss,
                    Strf_Scratch& w, std::array<F_Pair, N>& F) {
  static_assert(N == 1 || N == 2);
  const std::size_t nat = ph.Atoms.size();
  const bool form_factor = static_cast<bool>(ph.Form_Factor);
  const int n_ops = static_cast<int>(ph.Ops.size());
  const std::size_t nsp = ph.Species.size();
  const std::uint64_t stamp = Start_Reflection(ph, h, w);
  // The amplitudes a, a'' of an atom at s^2 ss (its species' f, f'' kept in amp) and what it
  // adds to F(h) and F(-h) from its operator sums.
  struct Amplitudes {
    double a, app;
  };
  auto amplitudes = [&](const Strf_Atom& at, double s, std::vector<std::array<double, 2>>& amp,
                        std::vector<std::uint64_t>& amp_stamp) {
    double f = 1, fpp = 0;
    Atom_Amplitudes(ph, nsp, at, s, stamp, amp, amp_stamp, f, fpp);
    const double D = std::exp(-s * at.Slot[3]);
    return Amplitudes{f * D * at.Slot[4], fpp * D * at.Slot[4]};
  };
  auto add = [](const Amplitudes& m, double Cre, double Cim, double Sre, double Sim, F_Pair& f) {
    double A, B;
    Atom_F(m.a, m.app, Cre, Cim, Sre, Sim, 1.0, A, B);
    f.Ap += A;
    f.Bp += B;
    Atom_F(m.a, m.app, Cre, Cim, Sre, Sim, -1.0, A, B);
    f.Am += A;
    f.Bm += B;
  };
  for (std::size_t j = 0; j < nat; ++j) {
    const Strf_Atom& at = ph.Atoms[j];
    const Amplitudes m0 = amplitudes(at, ss[0], w.amp, w.amp_stamp);
    Amplitudes m1{};
    if constexpr (N == 2) m1 = amplitudes(at, ss[1], w.amp_b, w.amp_b_stamp);
    const bool model_ff = at.Species < 0 && form_factor;
    const bool aniso = Has_Betas(at);
    double Cre = 0, Cim = 0, Sre = 0, Sim = 0;
    Value_Sums<Acentric>(ph, at, j, Operators_Of(n_ops, at), ss[0], model_ff, aniso, w, Cre, Cim, Sre, Sim);
    add(m0, Cre, Cim, Sre, Sim, F[0]);
    if constexpr (N == 2) add(m1, Cre, Cim, Sre, Sim, F[1]);
  }
}

template <std::size_t N>
void Atom_Values(const Strf_Phase& ph, const std::array<double, 3>& h, const std::array<double, N>& ss,
                 Strf_Scratch& w, std::array<F_Pair, N>& F) {
  if (ph.Cen == 1)
    Atom_Values_Of<true, N>(ph, h, ss, w, F);
  else
    Atom_Values_Of<false, N>(ph, h, ss, w, F);
}

// F(h) and F(-h) summed over the atoms. In `minus`, the second pass (explicit F(-h))
// is used for -h; otherwise Friedel's rule on the first.
F_Pair Sum_F(const Strf_Scratch& wp, const Strf_Scratch* wm) {
  F_Pair F;
  for (std::size_t j = 0; j < wp.sums.size(); ++j) {
    const Atom_Sums& s = wp.sums[j];
    double A, B;
    Atom_F(s.a, s.app, s.Cre, s.Cim, s.Sre, s.Sim, 1.0, A, B);
    F.Ap += A;
    F.Bp += B;
    if (wm != nullptr) {
      const Atom_Sums& m = wm->sums[j];
      Atom_F(m.a, m.app, m.Cre, m.Cim, m.Sre, m.Sim, 1.0, A, B);
    } else {
      Atom_F(s.a, s.app, s.Cre, s.Cim, s.Sre, s.Sim, -1.0, A, B);
    }
    F.Am += A;
    F.Bm += B;
  }
  return F;
}

// dF/dslot p of one atom at +h (sigma 1) or at -h by Friedel's rule (sigma -1), for the
// slots that move the operator sums (positions, betas, form-factor slots).
inline void Slot_dF(const Atom_Sums& s, const double* dCre, const double* dCim, const double* dSre,
                    const double* dSim, double sigma, int p, double& dA, double& dB) {
  Atom_F(s.a, s.app, dCre[p], dCim[p], dSre[p], dSim[p], sigma, dA, dB);
}

bool Exact_Hkl(const Strf_Phase& ph) { return std::abs(ph.Irf) == 4 && std::abs(ph.Int_Data_Type) < 2; }

bool Needs_Explicit_Minus(const Strf_Phase& ph) {
  if (ph.Cen != 1 || !ph.Form_Factor) return false;
  return std::any_of(ph.Atoms.begin(), ph.Atoms.end(), [](const Strf_Atom& a) { return a.Species < 0; });
}

// The result of a reflection from F (F(h) and F(-h) summed over the atoms): the fixed
// contribution asfa, bsfa added to F when the phase has one, then A, B, ASFA, BSFA, the phase
// when asked for and fc2.
Strf_Result Value_Of(const Strf_Phase& ph, F_Pair& F, double asfa, double bsfa) {
  Strf_Result r;
  const bool fixed = ph.Irf == 3 || ph.Irf == -4;
  if (fixed && ph.K != 0) {
    // The fixed contribution is the structure factor of a known part: its real part keeps
    // its sign from h to -h, its imaginary part changes it.
    F.Ap += asfa / ph.K;
    F.Bp += bsfa / ph.K;
    F.Am += asfa / ph.K;
    F.Bm -= bsfa / ph.K;
  }
  r.A = F.Ap;
  r.B = F.Bp;
  if (fixed) {
    r.ASFA = asfa;
    r.BSFA = bsfa;
  } else {
    r.ASFA = ph.K * r.A;
    r.BSFA = ph.K * r.B;
  }
  if (ph.Want_Phase) {
    const double H = r.A * r.A + r.B * r.B;
    double t = H < 1e-5 ? 0.0 : std::clamp(r.B / std::sqrt(H), -1.0, 1.0);
    const double m = H >= 1e-6 ? std::asin(t) : 0.0;
    double psi = r.A < 0 ? Pi_Strf - m : m;
    if (psi < 0) psi += 2 * Pi_Strf;
    r.FHASEN = psi;
    r.Phase_Set = true;
  }
  const bool exact = Exact_Hkl(ph);
  const double I = exact ? F.Ap * F.Ap + F.Bp * F.Bp
                         : 0.5 * (F.Ap * F.Ap + F.Bp * F.Bp + F.Am * F.Am + F.Bm * F.Bm);
  r.fc2 = static_cast<double>(ph.K2) * I;
  return r;
}

// The shared body: value, and d fc2/d slot for every (atom, slot) into w.dslot.
Strf_Result Compute(const Strf_Phase& ph, const std::array<double, 3>& hkl, double ss, double asfa,
                    double bsfa, bool deriv) {
  Strf_Scratch& wp = Scratch();
  thread_local Strf_Scratch wm_store;
  const bool explicit_minus = Needs_Explicit_Minus(ph);
  F_Pair F;
  Strf_Scratch* wm = nullptr;
  if (!deriv && !explicit_minus) {
    std::array<F_Pair, 1> F1;
    Atom_Values<1>(ph, hkl, {ss}, wp, F1);
    F = F1[0];
  } else {
    Atom_Terms(ph, hkl, ss, deriv, wp);
    if (explicit_minus) {
      Atom_Terms(ph, {-hkl[0], -hkl[1], -hkl[2]}, ss, deriv, wm_store);
      wm = &wm_store;
    }
    F = Sum_F(wp, wm);
  }
  const Strf_Result r = Value_Of(ph, F, asfa, bsfa);
  if (!deriv) return r;
  const bool exact = Exact_Hkl(ph);
  const double K2 = static_cast<double>(ph.K2);

  const std::size_t nat = ph.Atoms.size();
  wp.dslot.assign(nat * Atom_Slots, 0.0);
  for (std::size_t j = 0; j < nat; ++j) {
    const Strf_Atom& at = ph.Atoms[j];
    const Atom_Sums& sp = wp.sums[j];
    const Atom_Sums& sm = wm ? wm->sums[j] : wp.sums[j];
    const double sig = wm ? 1.0 : -1.0;
    const int last = at.N_t > 1 ? Atom_Slots : 5;
    double* out = wp.dslot.data() + j * Atom_Slots;
    for (int p = 0; p < last; ++p) {
      if (p >= 5 && p < 12) continue;
      double dAp, dBp, dAm, dBm;
      if (p == 3 || p == 4) {
        // Biso and Occ move the amplitudes a and a'' alone (the undivided products).
        const double kp = p == 3 ? -ss : 0.0;
        const double da_p = p == 3 ? kp * sp.a : sp.f_unit, dapp_p = p == 3 ? kp * sp.app : sp.fpp_unit;
        const double da_m = p == 3 ? kp * sm.a : sm.f_unit, dapp_m = p == 3 ? kp * sm.app : sm.fpp_unit;
        Atom_F(da_p, dapp_p, sp.Cre, sp.Cim, sp.Sre, sp.Sim, 1.0, dAp, dBp);
        Atom_F(da_m, dapp_m, sm.Cre, sm.Cim, sm.Sre, sm.Sim, sig, dAm, dBm);
      } else {
        const double* P[4] = {wp.D(j, 0), wp.D(j, 1), wp.D(j, 2), wp.D(j, 3)};
        Slot_dF(sp, P[0], P[1], P[2], P[3], 1.0, p, dAp, dBp);
        if (wm) {
          const double* Q[4] = {wm->D(j, 0), wm->D(j, 1), wm->D(j, 2), wm->D(j, 3)};
          Slot_dF(sm, Q[0], Q[1], Q[2], Q[3], 1.0, p, dAm, dBm);
        } else {
          Slot_dF(sp, P[0], P[1], P[2], P[3], -1.0, p, dAm, dBm);
        }
      }
      const double dI = exact ? 2 * (F.Ap * dAp + F.Bp * dBp)
                              : F.Ap * dAp + F.Bp * dBp + F.Am * dAm + F.Bm * dBm;
      out[p] = K2 * dI;
    }
  }
  return r;
}

}  // namespace

double Interpolate_Scattering_Table(const Strf_Species& sp, double x) {
  const auto& t = sp.Table;
  if (t.empty()) return 0.0;
  if (x <= t.front()[0]) return t.front()[1];
  if (x >= t.back()[0]) return t.back()[1];
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (x <= t[i][0]) {
      const double dx = t[i][0] - t[i - 1][0];
      if (dx <= 0) return t[i][1];
      return t[i - 1][1] + (t[i][1] - t[i - 1][1]) * (x - t[i - 1][0]) / dx;
    }
  }
  return t.back()[1];
}

void Scattering_Amplitude(const Strf_Phase& ph, const Strf_Atom& at, double ss, double& f,
                          double& fpp) {
  f = 1;
  fpp = 0;
  const int J = at.Species;
  if (J < 1 || static_cast<std::size_t>(J) > ph.Species.size()) return;
  const Strf_Species& sp = ph.Species[static_cast<std::size_t>(J - 1)];
  fpp = sp.Dfpp;
  if (ph.Nsc < 0 && J <= -ph.Nsc && !sp.Table.empty()) {
    f = Interpolate_Scattering_Table(sp, 2000.0 * std::sqrt(std::max(ss, 0.0))) + sp.Dfp;
    return;
  }
  const auto& c = sp.Coeff;
  // A neutron species has no Gaussian terms (all eight coefficients +0): each term is then
  // +0 * exp(0) = +0 exactly, and the sum the same as below without the exponentials.
  // (By their bits: the A's +0 alone, the B's +0 or -0.)
  std::uint64_t a_bits = 0, b_bits = 0;
  for (int k = 0; k < 8; k += 2) {
    std::uint64_t u, v;
    std::memcpy(&u, &c[static_cast<std::size_t>(k)], sizeof u);
    std::memcpy(&v, &c[static_cast<std::size_t>(k) + 1], sizeof v);
    a_bits |= u;
    b_bits |= v << 1;
  }
  const bool no_gaussians = (a_bits | b_bits) == 0 && std::isfinite(ss);
  if (no_gaussians) {
    f = 0.0 + c[8] + sp.Dfp;
  } else {
    f = c[0] * std::exp(-c[1] * ss) + c[2] * std::exp(-c[3] * ss) + c[4] * std::exp(-c[5] * ss) +
        c[6] * std::exp(-c[7] * ss) + c[8] + sp.Dfp;
  }
  // Electron amplitudes (Mott-Bethe); at s = 0 the formula has no value and the atom
  // is left at its X-ray amplitude rather than dividing by zero.
  if (std::abs(ph.Jtyp) == 4 && ss > 0) f = Electron_Factor * (sp.Z - f) / ss;
}

Strf_Result Calc_Strf_Nuclear_Slots(const Strf_Phase& ph, const std::array<double, 3>& hkl,
                                    double ss, double asfa, double bsfa,
                                    std::span<double> dslot) {
  const bool deriv = ph.Derivatives && dslot.size() == ph.Atoms.size() * Atom_Slots;
  Strf_Result r = Compute(ph, hkl, ss, asfa, bsfa, deriv);
  if (deriv) std::copy(Scratch().dslot.begin(), Scratch().dslot.end(), dslot.begin());
  return r;
}

Strf_Result Calc_Strf_Nuclear(const Strf_Phase& ph, const std::array<double, 3>& hkl, double ss,
                              double asfa, double bsfa, std::span<float> deriv) {
  const bool want = ph.Derivatives && !deriv.empty();
  Strf_Result r = Compute(ph, hkl, ss, asfa, bsfa, want);
  if (!want) return r;
  const std::vector<double>& d = Scratch().dslot;
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const Strf_Atom& at = ph.Atoms[j];
    const int last = at.N_t > 1 ? Atom_Slots : 5;
    for (int p = 0; p < last; ++p) {
      const int n = at.Number[static_cast<std::size_t>(p)];
      if (n <= 0 || static_cast<std::size_t>(n) > deriv.size()) continue;
      // A shift of parameter n moves the slot by m times the shift: the derivative with
      // respect to the parameter carries the multiplier's value, not only its sign.
      deriv[static_cast<std::size_t>(n - 1)] +=
          static_cast<float>(at.Multiplier[static_cast<std::size_t>(p)] * d[j * Atom_Slots + static_cast<std::size_t>(p)]);
    }
  }
  return r;
}

std::array<Strf_Result, 2> Calc_Strf_Nuclear_Two(const Strf_Phase& ph, const std::array<double, 3>& hkl,
                                                double ss_a, double ss_b) {
  if (ph.Form_Factor)
    return {Compute(ph, hkl, ss_a, 0.0, 0.0, false), Compute(ph, hkl, ss_b, 0.0, 0.0, false)};
  std::array<F_Pair, 2> F;
  Atom_Values<2>(ph, hkl, {ss_a, ss_b}, Scratch(), F);
  return {Value_Of(ph, F[0], 0.0, 0.0), Value_Of(ph, F[1], 0.0, 0.0)};
}

void Calc_Strf_Nuclear_List(const Strf_Phase& ph, std::span<const std::array<double, 3>> hkl,
                            std::span<const double> ss, std::span<Strf_Result> out,
                            std::span<float> deriv, int nparam, int threads) {
  const std::size_t n = std::min({hkl.size(), ss.size(), out.size()});
  const bool want = !deriv.empty() && nparam > 0 &&
                    deriv.size() >= n * static_cast<std::size_t>(nparam);
  auto run = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      std::span<float> row;
      if (want) row = deriv.subspan(i * static_cast<std::size_t>(nparam), static_cast<std::size_t>(nparam));
      out[i] = Calc_Strf_Nuclear(ph, hkl[i], ss[i], 0.0, 0.0, row);
    }
  };
  Run_In_Ranges(n, threads, run);
}

}  // namespace rivano
