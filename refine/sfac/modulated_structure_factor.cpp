/*
 * Sums the structure factor of a phase whose atoms are displaced by waves, cell by cell over a
 * finite supercell. The propagation vectors first fix the supercell; if none can be found, the
 * calculation reports this and returns before any sum. Otherwise each atom's phase is summed over
 * operators and cells, with the wave displacements evaluated from the atom's slots by the small
 * helpers below. The per-atom sums are then weighted by the scattering amplitudes to give F, the
 * intensity and, on request, the intensity's derivatives by slot. The phase view is modified on
 * the way: slot 11 is reduced once, and flags record that and the refusal message.
 */
#include "refine/sfac/modulated_structure_factor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>

#include "lib/math/general_maths.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/sfac/magnetic_structure_factor.h"

namespace rivano {

namespace {

// Index pairs of the six anisotropic terms in slots 12 to 17. The mixed pairs carry a factor 2
// because the quadratic form contains them twice.
constexpr std::array<std::array<int, 2>, 6> Beta_Pairs{{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
constexpr std::array<double, 6> Beta_Factor{1, 1, 1, 2, 2, 2};
constexpr double Pi_Strf = 3.1415927;

// The denominator of a component: the first m/l (m = 1..500, l = 2..1000) within 0.001 of
// its fractional part, 1 for integers; 0 when there is none.
int Denominator(double x) {
  // The sign is dropped since a wave and its negative repeat after the same number of cells. For x
  // = 0.4, m = 1 fails (1/2 is too large, 1/3 too small), then m = 2 reaches l = 5 and 5 is
  // returned.
  const double a = std::abs(x);
  if (gemlat::Is_Integer_Real(static_cast<float>(a))) return 1;
  const double f = a - std::floor(a);
  if (f < 1e-6 || f > 1 - 1e-6) return 1;
  for (int m = 1; m <= 500; ++m) {
    // m / l is within 0.001 of f for l between m / (f + 0.001) and m / (f - 0.001).
    const double lo = m / (f + 0.001);
    // Rounding down starts the scan at or just below the smallest l that can match, so the bound
    // itself is not missed.
    int l = std::max(2, static_cast<int>(std::floor(lo)));
    for (; l <= 1000; ++l) {
      const double d = static_cast<double>(m) / l - f;
      if (std::abs(d) < 0.001) return l;
      if (d < -0.001) break;   // m / l only decreases from here
    }
  }
  return 0;
}

// The cosine and sine are kept beside the displacement because the derivatives by amplitude and by
// phase need them again.
struct Wave_Term {
  double c = 0, s = 0;   // cos and sin of 2 pi x
  std::array<double, 3> u{};
};

// Wave w owns seven slots from 18 + 7w: three cosine amplitudes, three sine amplitudes and a
// phase, so wave 1 uses 25 to 31. x is in turns, not radians. Dividing by the cell lengths turns
// the amplitudes into cell fractions that can be multiplied by h; the lengths must therefore be
// non-zero.
Wave_Term Wave_At(const std::array<double, Atom_Slots>& slot, int w, double x, const std::array<double, 3>& cell) {
  Wave_Term t;
  t.c = std::cos(Two_Pi_Strf * x);
  t.s = std::sin(Two_Pi_Strf * x);
  const std::size_t b = static_cast<std::size_t>(18 + 7 * w);
  for (int i = 0; i < 3; ++i)
    t.u[static_cast<std::size_t>(i)] =
        (slot[b + static_cast<std::size_t>(i)] * t.c + slot[b + 3 + static_cast<std::size_t>(i)] * t.s) / cell[static_cast<std::size_t>(i)];
  return t;
}

// An object's slots from 18 on belong to its form factor and must not be read as amplitudes. The
// clamp keeps w inside the arrays of Max_Waves entries used in the sum.
int Waves_Of(const Strf_Modulated_Phase& ph, std::size_t j) {
  if (j >= ph.Waves.size() || ph.Base.Atoms[j].Species < 0) return 0;   // objects carry no waves
  return std::clamp(ph.Waves[j].N_Waves, 0, Max_Waves);
}

// Vector numbers count from 1. A number outside the list gives null, and callers then skip that
// wave.
const std::array<double, 3>* Wave_K(const Strf_Modulated_Phase& ph, std::size_t j, int w) {
  const int k = ph.Waves[j].Kvec[static_cast<std::size_t>(w)];
  if (k < 1 || static_cast<std::size_t>(k) > ph.Kvectors.size()) return nullptr;
  return &ph.Kvectors[static_cast<std::size_t>(k - 1)];
}

// The phase, in turns, that operator s adds to the wave. Set numbers count from 1; an absent set
// or a short row adds nothing.
double Wave_Psi(const Strf_Modulated_Phase& ph, std::size_t j, int w, int s) {
  const int d = ph.Waves[j].Set[static_cast<std::size_t>(w)];
  if (d < 1 || static_cast<std::size_t>(d) > ph.Displacement_Phase.size()) return 0.0;
  const auto& row = ph.Displacement_Phase[static_cast<std::size_t>(d - 1)];
  return static_cast<std::size_t>(s) < row.size() ? row[static_cast<std::size_t>(s)] : 0.0;
}

// Operator 0 leaves the displacement as it is, whatever the tables hold. For other operators an
// unknown set gives the zero matrix, so the wave does not move those copies.
M3 Wave_D(const Strf_Modulated_Phase& ph, std::size_t j, int w, int s) {
  if (s == 0) return M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const int d = ph.Waves[j].Set[static_cast<std::size_t>(w)];
  if (d < 1 || static_cast<std::size_t>(d) > ph.Displacement_Code.size()) return M3{};
  const auto& row = ph.Displacement_Code[static_cast<std::size_t>(d - 1)];
  return Proper_Rotation_Matrix(static_cast<std::size_t>(s) < row.size() ? row[static_cast<std::size_t>(s)] : 0);
}

// Since h.(D u) equals (h D).u, this product can be formed once per operator and reused in the
// supercell's cells.
std::array<double, 3> Row_Times(const std::array<double, 3>& h, const M3& D) {
  std::array<double, 3> r{};
  for (int c = 0; c < 3; ++c) r[c] = h[0] * D[0][c] + h[1] * D[1][c] + h[2] * D[2][c];
  return r;
}

}  // namespace

// The multiplier along an axis is the least common multiple of the denominators found there:
// components 1/2 and 1/4 need 4 cells. On failure Ok is false, Message gives the reason, and N may
// be partly filled and must not be used.
Supercell Calc_Supercell_Multipliers(const Strf_Modulated_Phase& ph) {
  Supercell sc;
  std::size_t nk = ph.Kvectors.size();
  // The -k copies occupy the second half of the list and have the same denominators as their
  // partners.
  if (ph.Minus_K_Added) nk /= 2;
  for (std::size_t k = 0; k < nk; ++k) {
    // Vectors flagged as carrying moments do not enlarge the supercell; a vector beyond the end of
    // the flag list counts as unflagged.
    if (k < ph.Kvec_Magnetic.size() && ph.Kvec_Magnetic[k] != 0) continue;
    for (int i = 0; i < 3; ++i) {
      const double x = ph.Kvectors[k][static_cast<std::size_t>(i)];
      // A NaN or infinite component is refused here, before Denominator would convert it to an
      // integer.
      const int q = std::isfinite(x) ? Denominator(x) : 0;
      if (q == 0) {
        sc.Ok = false;
        sc.Message = " => Propagation vector " + std::to_string(k + 1) +
                     " is not commensurate: no supercell for the modulated structure";
        return sc;
      }
      // q is at most 1000 and N at most Max_Supercell_Cells: their multiple fits an int.
      const long n = gemlat::Get_LCM(sc.N[i], q);
      // Testing each axis before narrowing keeps the value within an int and bounds the next
      // multiple. The product of the three axes still needs its own test after the loop.
      if (n > Max_Supercell_Cells) {
        sc.Ok = false;
        sc.Message = " => Supercell of the modulated structure too large";
        return sc;
      }
      sc.N[i] = static_cast<int>(n);
    }
  }
  if (static_cast<long>(sc.N[0]) * sc.N[1] * sc.N[2] > Max_Supercell_Cells) {
    sc.Ok = false;
    sc.Message = " => Supercell of the modulated structure too large";
  }
  return sc;
}

// Displacement, in cell fractions, of the copy of atom j made by operator s in cell t; an atom
// number out of range gives zero. The wave phase and matrix are composed exactly as in the
// structure-factor sum, so the two must be changed together. The inverted partner of a centric
// group is not covered.
std::array<double, 3> Calc_Modulated_Displacement(const Strf_Modulated_Phase& ph, int j, int s,
                                                  const std::array<int, 3>& t) {
  std::array<double, 3> d{};
  const std::size_t uj = static_cast<std::size_t>(j);
  if (j < 0 || uj >= ph.Base.Atoms.size()) return d;
  const auto& slot = ph.Base.Atoms[uj].Slot;
  for (int w = 0; w < Waves_Of(ph, uj); ++w) {
    const std::array<double, 3>* k = Wave_K(ph, uj, w);
    if (k == nullptr) continue;
    const double x = (*k)[0] * t[0] + (*k)[1] * t[1] + (*k)[2] * t[2] + slot[static_cast<std::size_t>(24 + 7 * w)] +
                     Wave_Psi(ph, uj, w, s);
    const Wave_Term wt = Wave_At(slot, w, x, ph.Cell);
    const M3 D = Wave_D(ph, uj, w, s);
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 3; ++c) d[i] += D[i][c] * wt.u[c];
  }
  return d;
}

// Derivatives are formed only if the phase asks for them and dslot has exactly Atom_Slots entries
// per atom; any other size silently turns them off. When the supercell is refused, dslot is left
// untouched.
Modulated_Result Calc_Strf_Modulated(Strf_Modulated_Phase& ph, const std::array<double, 3>& h,
                                     double ss, double asfa, double bsfa, std::span<double> dslot) {
  Modulated_Result res;
  const Strf_Phase& b = ph.Base;
  // Whole turns are removed from slot 11 where it has a parameter number, keeping the sign: 1.25
  // becomes 0.25 and -1.25 becomes -0.25. This writes to the view's own slots, and the flag limits
  // it to the first call.
  if (!ph.Moments_Prepared) {
    for (Strf_Atom& a : ph.Base.Atoms)
      if (a.Number[11] != 0) a.Slot[11] -= std::trunc(a.Slot[11]);
    ph.Moments_Prepared = true;
  }
  res.Cells = Calc_Supercell_Multipliers(ph);
  if (!res.Cells.Ok) {
    // The phase then scatters nothing: say so once, on the screen and in the listing.
    static std::mutex report_lock;
    // The flag is tested and set under one lock, so threads sharing the phase print the message
    // once between them.
    const std::lock_guard<std::mutex> hold(report_lock);
    if (!ph.Refusal_Reported) {
      ph.Refusal_Reported = true;
      Write_Screen_Line(res.Cells.Message);
      units::Write_Record(7, res.Cells.Message);
    }
    return res;
  }
  const int* N = res.Cells.N;
  const int cen = b.Cen == 2 ? 2 : 1;
  // Averages over the supercell and the inverted partners, so the result refers to one cell: 2 x 1
  // x 1 cells with a centre give 1/4.
  const double norm = 1.0 / (static_cast<double>(N[0]) * N[1] * N[2] * cen);
  const std::size_t nat = b.Atoms.size();
  const bool deriv = b.Derivatives && dslot.size() == nat * Atom_Slots;
  // The buffers survive between calls on a thread to avoid reallocation, which is why they are
  // cleared before use. They hold the derivatives of A[j] and Bs[j] by slot.
  thread_local std::vector<double> dA, dB;
  if (deriv) {
    dA.assign(nat * Atom_Slots, 0.0);
    dB.assign(nat * Atom_Slots, 0.0);
  }
  std::vector<double> A(nat, 0.0), Bs(nat, 0.0), W(nat, 0.0), Y(nat, 0.0), Wu(nat, 0.0), Yu(nat, 0.0);
  const std::size_t nop = b.Ops.size();
  std::array<double, Atom_Slots> dgr{}, dgi{};
  for (std::size_t j = 0; j < nat; ++j) {
    const Strf_Atom& at = b.Atoms[j];
    const auto& sl = at.Slot;
    double f, fpp;
    Scattering_Amplitude(b, at, ss, f, fpp);
    // Slot 3 is the isotropic displacement factor and slot 4 the occupancy. Wu and Yu leave the
    // occupancy out so that its derivative stays available when the occupancy is zero.
    const double DW = std::exp(-sl[3] * ss);
    Wu[j] = f * DW;
    Yu[j] = fpp * DW;
    W[j] = Wu[j] * sl[4];
    Y[j] = Yu[j] * sl[4];
    const int nw = Waves_Of(ph, j);
    const bool object = at.Species < 0 && static_cast<bool>(b.Form_Factor);
    double* a_d = deriv ? dA.data() + j * Atom_Slots : nullptr;
    double* b_d = deriv ? dB.data() + j * Atom_Slots : nullptr;
    for (std::size_t s = 0; s < nop; ++s) {
      const Strf_Operator& o = b.Ops[s];
      std::array<double, 3> hr = h;
      double ht = 0;
      // The first operator is taken to be the identity without reading it, so the list must start
      // with it.
      if (s > 0) {
        for (int c = 0; c < 3; ++c) hr[c] = h[0] * o.R[0][c] + h[1] * o.R[1][c] + h[2] * o.R[2][c];
        ht = h[0] * o.t[0] + h[1] * o.t[1] + h[2] * o.t[2];
      }
      double q = 0;
      // For a rotated index (1,1,0) this gives slot 12 + slot 13 + 2 x slot 15.
      for (int k = 0; k < 6; ++k) q += Beta_Factor[k] * sl[12 + k] * hr[Beta_Pairs[k][0]] * hr[Beta_Pairs[k][1]];
      double T0 = std::exp(-q), g = 1;
      if (object) {
        if (deriv) {
          dgr.fill(0.0);
          dgi.fill(0.0);
        }
        g = b.Form_Factor(static_cast<int>(j), hr, ss, deriv ? &dgr : nullptr, deriv ? &dgi : nullptr).re;
      }
      const double T = T0 * g;
      std::array<std::array<double, 3>, Max_Waves> hD{};
      std::array<double, Max_Waves> psi{};
      std::array<const std::array<double, 3>*, Max_Waves> kv{};
      // These quantities depend on the operator but not on the cell, so they are prepared outside
      // the triple loop.
      for (int w = 0; w < nw; ++w) {
        hD[static_cast<std::size_t>(w)] = Row_Times(h, Wave_D(ph, j, w, static_cast<int>(s)));
        psi[static_cast<std::size_t>(w)] = Wave_Psi(ph, j, w, static_cast<int>(s));
        kv[static_cast<std::size_t>(w)] = Wave_K(ph, j, w);
      }
      const double hr_r = hr[0] * sl[0] + hr[1] * sl[1] + hr[2] * sl[2];
      double sumc = 0;   // cos terms (value and partner), for the betas and form factor
      double sums = 0;
      for (int t1 = 0; t1 < N[0]; ++t1)
        for (int t2 = 0; t2 < N[1]; ++t2)
          for (int t3 = 0; t3 < N[2]; ++t3) {
            // Without displacements this phase makes fractional indices cancel: for h = (0.5,0,0)
            // and two cells along a, the phases 0 and pi sum to zero. The waves spoil that
            // cancellation and give the satellite its intensity.
            const double ht_cell = h[0] * t1 + h[1] * t2 + h[2] * t3;
            double disp = 0, disp_p = 0;
            std::array<Wave_Term, Max_Waves> wt{}, wp{};
            for (int w = 0; w < nw; ++w) {
              const auto uw = static_cast<std::size_t>(w);
              if (kv[uw] == nullptr) continue;
              const auto& k = *kv[uw];
              const double x = k[0] * t1 + k[1] * t2 + k[2] * t3 + sl[static_cast<std::size_t>(24 + 7 * w)] + psi[uw];
              wt[uw] = Wave_At(sl, w, x, ph.Cell);
              disp += hD[uw][0] * wt[uw].u[0] + hD[uw][1] * wt[uw].u[1] + hD[uw][2] * wt[uw].u[2];
              if (cen == 2) {
                // The inverted partner reads the wave one cell back along each axis, and its
                // displacement enters the phase with a minus sign. With k = (1/4,0,0), x drops by
                // 0.25. The partner is summed explicitly because its displacement differs from the
                // direct atom's.
                wp[uw] = Wave_At(sl, w, x - (k[0] + k[1] + k[2]), ph.Cell);
                disp_p += hD[uw][0] * wp[uw].u[0] + hD[uw][1] * wp[uw].u[1] + hD[uw][2] * wp[uw].u[2];
              }
            }
            const double Phi = Two_Pi_Strf * (hr_r + ht + ht_cell + disp);
            const double cP = std::cos(Phi), sP = std::sin(Phi);
            double cQ = 0, sQ = 0;
            if (cen == 2) {
              const double Phi2 = Two_Pi_Strf * (-hr_r - ht + ht_cell - disp_p);
              cQ = std::cos(Phi2);
              sQ = std::sin(Phi2);
            }
            A[j] += T * (cP + cQ) * norm;
            Bs[j] += T * (sP + sQ) * norm;
            if (!deriv) continue;
            // Kept without T and the normalisation, since the derivatives by beta and by
            // form-factor slot replace T with its own derivative.
            sumc += cP + cQ;
            sums += sP + sQ;
            // d/dp of cos(Phi) + cos(Phi') and of sin: -sin dPhi, cos dPhi.
            auto add = [&](int p, double dPhi, double dPhi2) {
              a_d[p] += T * norm * (-sP * dPhi - sQ * dPhi2);
              b_d[p] += T * norm * (cP * dPhi + cQ * dPhi2);
            };
            for (int i = 0; i < 3; ++i) add(i, Two_Pi_Strf * hr[i], cen == 2 ? -Two_Pi_Strf * hr[i] : 0.0);
            for (int w = 0; w < nw; ++w) {
              const auto uw = static_cast<std::size_t>(w);
              if (kv[uw] == nullptr) continue;
              const int base = 18 + 7 * w;
              double dphi = 0, dphi2 = 0;
              for (int i = 0; i < 3; ++i) {
                // Phase change per unit of amplitude along axis i; this k hides the propagation
                // vector of the same name.
                const double k = Two_Pi_Strf * hD[uw][static_cast<std::size_t>(i)] / ph.Cell[static_cast<std::size_t>(i)];
                add(base + i, k * wt[uw].c, cen == 2 ? -k * wp[uw].c : 0.0);
                add(base + 3 + i, k * wt[uw].s, cen == 2 ? -k * wp[uw].s : 0.0);
                const double Ai = sl[static_cast<std::size_t>(base + i)], Bi = sl[static_cast<std::size_t>(base + 3 + i)];
                // The second factor of 2 pi arises because the phase slot is in turns: the
                // derivative of A cos + B sin by x is 2 pi (-A sin + B cos).
                dphi += k * Two_Pi_Strf * (-Ai * wt[uw].s + Bi * wt[uw].c);
                if (cen == 2) dphi2 -= k * Two_Pi_Strf * (-Ai * wp[uw].s + Bi * wp[uw].c);
              }
              add(base + 6, dphi, dphi2);
            }
          }
      if (!deriv) continue;
      for (int k = 0; k < 6; ++k) {
        const double dT = -Beta_Factor[k] * hr[Beta_Pairs[k][0]] * hr[Beta_Pairs[k][1]] * T;
        a_d[12 + k] += dT * sumc * norm;
        b_d[12 + k] += dT * sums * norm;
      }
      // The form-factor slots, also where g itself happens to vanish (its derivative need not).
      if (object)
        for (int p = 18; p < Atom_Slots; ++p) {
          // T0 is used instead of T because g itself is being differentiated. Objects have no
          // waves, so nothing else has written to these slots.
          a_d[p] += T0 * dgr[static_cast<std::size_t>(p)] * sumc * norm;
          b_d[p] += T0 * dgr[static_cast<std::size_t>(p)] * sums * norm;
        }
    }
  }
  // With amplitude f + i f'' and geometry A + i B, the product is (O - Nn) + i (M + P). The four
  // sums stay separate because the averaged intensity below needs them individually.
  double O = 0, M = 0, P = 0, Nn = 0;
  for (std::size_t j = 0; j < nat; ++j) {
    O += W[j] * A[j];
    M += Y[j] * A[j];
    P += W[j] * Bs[j];
    Nn += Y[j] * Bs[j];
  }
  Strf_Result& r = res.F;
  // Adding the fixed part to O and P, not to the finished A and B, lets it enter both intensity
  // forms. In this case ASFA and BSFA return the fixed part alone.
  if (b.Irf == 3 || b.Irf == -4) {
    // The fixed part: its real part keeps its sign from h to -h, its imaginary part turns.
    O += asfa;
    P += bsfa;
    r.ASFA = asfa;
    r.BSFA = bsfa;
  } else {
    r.ASFA = O - Nn;
    r.BSFA = M + P;
  }
  r.A = O - Nn;
  r.B = M + P;
  if (b.Want_Phase) {
    // The arcsine covers half the circle; a negative A mirrors it through pi, and negative results
    // gain a full turn. A = -1, B = 1 gives 0.785, then 2.356. Below the threshold the phase is 0
    // or pi according to the sign of A.
    const double H = r.A * r.A + r.B * r.B;
    const double t = H < 1e-5 ? 0.0 : std::clamp(r.B / std::sqrt(H), -1.0, 1.0);
    const double m = H >= 1e-5 ? std::asin(t) : 0.0;
    double psi = r.A >= 0 ? m : Pi_Strf - m;
    if (psi < 0) psi += 2 * Pi_Strf;
    r.FHASEN = psi;
    r.Phase_Set = true;
  }
  // The exact form is the intensity of h alone; the other is the mean of h and -h, in which the
  // cross terms cancel. With O = 3, Nn = 1 and the rest zero, the two reflections give 4 and 16,
  // and the mean 10 equals 9 + 1.
  const bool exact = std::abs(b.Irf) == 4 && std::abs(b.Int_Data_Type) < 2;
  r.fc2 = exact ? r.A * r.A + r.B * r.B : O * O + Nn * Nn + M * M + P * P;
  if (!deriv) return res;
  std::fill(dslot.begin(), dslot.end(), 0.0);
  for (std::size_t j = 0; j < nat; ++j) {
    double* out = dslot.data() + j * Atom_Slots;
    auto put = [&](int p, double dAj, double dBj, double w, double y) {
      // Chain rule through the four sums; it must follow the same choice of intensity as fc2.
      // Slots that nothing above has differentiated come out as zero.
      const double dO = w * dAj, dM = y * dAj, dP = w * dBj, dN = y * dBj;
      out[p] = exact ? 2 * (r.A * (dO - dN) + r.B * (dM + dP)) : 2 * (O * dO + Nn * dN + M * dM + P * dP);
    };
    for (int p = 0; p < Atom_Slots; ++p) {
      // Slots 3 and 4 act through the weights and not through A and Bs, so they are handled after
      // the loop with the weights differentiated instead.
      if (p == 3 || p == 4) continue;
      put(p, dA[j * Atom_Slots + static_cast<std::size_t>(p)], dB[j * Atom_Slots + static_cast<std::size_t>(p)], W[j], Y[j]);
    }
    put(3, A[j], Bs[j], -ss * W[j], -ss * Y[j]);
    put(4, A[j], Bs[j], Wu[j], Yu[j]);   // the undivided occupancy term
  }
  return res;
}

}  // namespace rivano
