// The flipping ratio of a phase with density-model magnetic form factors.
#include "refine/spin/multipole_flipping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/model/scattering_tables.h"
#include "refine/spin/aspherical_atoms.h"
#include "refine/spin/flipping_extinction.h"
#include "refine/spin/flipping_ratio.h"
#include "refine/spin/multipole_form_factors.h"
#include "refine/spin/spin_density_map.h"

namespace rivano {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kFirstCoefficient = 19;   // values 19..64: the form-factor coefficients
// 19 + 46 - 1 = 64, so the last coefficient is the last element of Ff_Derivatives, at index 63.
constexpr int kCoefficients = 46;
constexpr int Out_Unit = 7;   // the run's listing

// One flag per phase and kind of warning, so that a condition met by many reflections is reported
// once until the flags are reset.
struct Warnings {
  std::array<bool, NPHT> Scale{}, Amplitude{};
};
Warnings& Told() {
  static Warnings w;
  return w;
}

// The scale slot of the scale integer: 1..5 their own, 6 slot 12; 0 for any other.
int Scale_Slot(int icod) {
  // The sign is dropped, so -3 selects slot 3 like 3 does. Slot 0 makes the caller flag the code
  // and use a zero scale.
  const int k = std::abs(icod);
  if (k >= 1 && k <= 5) return k;
  if (k == 6) return 12;
  return 0;
}

// Adds to the element rather than setting it, so parameters that share a number sum their
// contributions. The array is not cleared in this module. A number of 0 or beyond the span is
// ignored.
void Add(std::span<float> deriv, int number, double v) {
  if (number >= 1 && static_cast<std::size_t>(number) <= deriv.size())
    deriv[static_cast<std::size_t>(number - 1)] += static_cast<float>(v);
}

// The sums of one atom over the operators, with their coefficient derivatives.
struct Atom_Sums {
  double Rr = 0, Ri = 0, Sr = 0, Si = 0;   // magnetic: cos and sin sums of f_op
  double ar = 0, ai = 0;                   // the atomic factor with Tiso and Occ
  // Derivatives of the atomic factor divided by that factor, filled for MPOL atoms only. Being
  // relative, they can later multiply sums that already hold ar or ai.
  std::array<double, kCoefficients> rho_re{}, rho_im{};
  // Operator sums of the factor's coefficient derivatives, weighted by the cosine (Gc) or the sine
  // (Gs) of the phase; _re and _im name the part of the factor.
  std::array<double, kCoefficients> Gc_re{}, Gs_re{}, Gc_im{}, Gs_im{};
  bool Coefficients = false;               // N_t >= 4: its coefficients take derivatives
  int Row = 0;
};

void Write_Warning(const std::string& text) {
  Write_Screen_Line(text);
  // The listing is written only while its unit is open; the screen line goes out either way.
  if (units::Inquire_Unit(Out_Unit).opened) units::Write(Out_Unit, "(A)", text);
}

}  // namespace

void Reset_Multipole_Flipping_Warnings() { Told() = Warnings{}; }

Multipole_Flipping_Reflection Multipole_Flipping_Reflection_Of(int n, int i, int p, const std::array<float, 3>& H,
                                                               float s2) {
  Multipole_Flipping_Reflection r;
  r.Pattern = n;
  r.Reflection = i;
  r.Phase = p;
  r.H = H;
  r.S2 = s2;
  const auto& ra = Dims().Arrays.Reflection_Arrays;
  // The arrays are 1-based, indexed by reflection and then pattern. One that is not allocated or
  // is too small leaves the field of r at its default.
  auto in = [&](const auto& a) { return a.Allocated() && i >= 1 && i <= a.Extent(0) && n >= 1 && n <= a.Extent(1); };
  if (in(ra.ICOD)) r.Icod = ra.ICOD(i, n);
  if (in(ra.GAM)) r.Q2 = ra.GAM(i, n);
  if (in(ra.FOBS)) r.Fobs = ra.FOBS(i, n);
  if (in(ra.SIGM)) r.Sigma = ra.SIGM(i, n);
  // REFS has the pattern as its third index, so the two-index check above does not fit it. Columns
  // 1 to 3 hold the extinction terms, 5 and 6 the nuclear structure factor.
  if (ra.REFS.Allocated() && i >= 1 && i <= ra.REFS.Extent(0) && n >= 1 && n <= ra.REFS.Extent(2)) {
    for (int k = 0; k < 3; ++k) r.Extinction_Terms[static_cast<std::size_t>(k)] = ra.REFS(i, k + 1, n);
    r.FN_File = {ra.REFS(i, 5, n), ra.REFS(i, 6, n)};
  }
  return r;
}

namespace {

// The value of reflection r; cell_factor null: the phase's factor to one cell formed here.
Multipole_Flipping_Value Form_Factor_Of(const Multipole_Flipping_Reflection& r, std::span<float> deriv,
                                        const double* cell_factor) {
  Multipole_Flipping_Value v;
  const int n = r.Pattern, p = r.Phase;
  // Pattern and phase are checked before anything is indexed with them; a bad number returns the
  // default value and leaves deriv untouched.
  if (n < 1 || n > NPATT || p < 1 || p > NPHT) return v;
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const gemlat::Space_Group_Type& sg = ph.Space_Group;
  if (sg.Operators.empty()) return v;
  const int nops = std::clamp(sg.Num_Reduced_Ops, 1, static_cast<int>(sg.Operators.size()));
  // A Centred of 0 is treated as 1. Only c == 1 accumulates the sine sums below; for any other
  // value they stay 0.
  const int c = std::max(1, sg.Centred);
  const int offset = m.Atom_Offset(p);
  // The clamp keeps offset + nat within the atom table, and makes a negative atom count an empty
  // loop.
  const int nat = std::clamp(ph.Nat, 0, NATS.Value() - offset);
  auto& ap = m.Atom_Parameters;
  auto& pp = m.Phase_Pattern_Parameters;
  const Scattering_Species_Table_Type& st = Scattering_Species_Table();
  const Scattering_Species_Pattern& species = st.Pat[static_cast<std::size_t>(n - 1)];
  const Int_State& ist = Integrated_Intensities();
  const bool fn_from_file = ist.Nuclear_F != 0;
  // Without derivatives the per-atom sums are not kept, and the function returns before the
  // derivative section at its end.
  const bool want = !deriv.empty() && std::abs(m.Head.Cry) < 2;
  const float s2 = r.S2;
  const gemlat::Vec3f h{r.H[0], r.H[1], r.H[2]};

  double FN_re = 0, FN_im = 0, FMu_re = 0, FMu_im = 0;
  std::vector<Atom_Sums> sums(want ? static_cast<std::size_t>(nat) : 0);
  // The per-operator factors of an atom depend on the local direction of h alone: operators
  // that bring h to the same direction (bit for bit) share them when no derivatives of the
  // factor are formed.
  Direction_Terms_Memo seen;
  seen.Reserve(static_cast<std::size_t>(nops));
  for (int j = 1; j <= nat; ++j) {
    const int row = offset + j;
    // The magnitude of g picks the species whose real and imaginary terms enter FN. Its sign picks
    // the magnetic treatment: below 0 an aspherical atom gets a factor per operator, and 1 or more
    // leaves the atomic magnetic factor at 0.
    const int g = st.Scattering_Species[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(n - 1)];
    const Density_Model_Atom model = Density_Model_Of(row);
    const bool aspherical = Is_Aspherical(model.Model) || model.Model == Form_Factor_Model::Octu;
    const bool mpol = g < 1 && model.Model == Form_Factor_Model::Mpol;
    const double tiso = std::exp(-static_cast<double>(ap.V(row, atom_slot::Biso)) * s2);
    const int sidx = std::abs(g);
    double b_re = 0, b_im = 0;
    if (sidx >= 1 && sidx <= Max_Species) {
      b_re = species.Real_Term[static_cast<std::size_t>(sidx - 1)];
      b_im = species.Imag_Term[static_cast<std::size_t>(sidx - 1)];
    }
    float at_re = 0, at_im = 0;
    Ff_Derivatives d_re{}, d_im{};
    std::array<double, kCoefficients> rho_re{}, rho_im{};
    if (mpol) {
      const int entry = -st.Magnetic_Species[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(n - 1)];
      Calc_Magnetic_Jn_Integrals(n, std::abs(entry), row, s2, at_re, at_im, want ? &d_re : nullptr,
                                 want ? &d_im : nullptr);
      if (want)
        for (int k = 0; k < kCoefficients; ++k) {
          const auto q = static_cast<std::size_t>(kFirstCoefficient - 1 + k);
          // A factor near zero is not divided by: its relative derivative stays 0.
          if (std::fabs(at_re) > 1e-6f) rho_re[static_cast<std::size_t>(k)] = d_re[q] / at_re;
          if (std::fabs(at_im) > 1e-6f) rho_im[static_cast<std::size_t>(k)] = d_im[q] / at_im;
        }
    } else if (g < 1) {
      // The atomic factor is neutral here, because the form factor of such an atom enters through
      // the f_re and f_im of its operators.
      at_re = 1;
    }
    Atom_Sums s;
    s.Row = row;
    s.Coefficients = m.Atoms[static_cast<std::size_t>(row - 1)].N_t >= 4;
    const bool per_operator = g < 0 && aspherical;
    const bool coeff = want && s.Coefficients && per_operator;
    // The operators' local directions of h, u = Cr_Orth . R . base.
    const gemlat::Vec3f base =
        per_operator ? Local_Direction_Base(h, ph.Cell, model.Frame) : gemlat::Vec3f{};
    // The remembered terms belong to the model of one atom, so they must not survive into the next
    // one.
    seen.Clear();
    // Cosine and sine sums for FN. Air and Bir would carry an imaginary object factor and stay 0,
    // as that factor is (1, 0).
    double Arr = 0, Air = 0, Brr = 0, Bir = 0;
    // The coefficient derivatives of an operator's factor (Calc_Multipole_Terms clears them).
    Ff_Derivatives o_re{}, o_im{};
    // The atom's position and anisotropic terms, read once for its operators.
    const double x = ap.V(row, atom_slot::X), y = ap.V(row, atom_slot::Y), z = ap.V(row, atom_slot::Z);
    const double b11 = ap.V(row, atom_slot::Beta), b22 = ap.V(row, atom_slot::Beta + 1),
                 b33 = ap.V(row, atom_slot::Beta + 2);
    const double b12 = ap.V(row, atom_slot::Beta + 3), b13 = ap.V(row, atom_slot::Beta + 4),
                 b23 = ap.V(row, atom_slot::Beta + 5);
    for (int k = 0; k < nops; ++k) {
      const gemlat::Sym_Oper_Type& o = sg.Operators[static_cast<std::size_t>(k)];
      double hr[3];
      // The row vector h times the rotation. The phase h.(R x + t) then becomes hr.x + h.t, and
      // the same hr serves the anisotropic exponent.
      for (int q = 0; q < 3; ++q) hr[q] = h[0] * o.Rot[0][q] + h[1] * o.Rot[1][q] + h[2] * o.Rot[2][q];
      const double phi = kTwoPi * (hr[0] * x + hr[1] * y + hr[2] * z +
                                   h[0] * o.Tr[0] + h[1] * o.Tr[1] + h[2] * o.Tr[2]);
      // The Beta slots run 11, 22, 33, 12, 13, 23; each mixed term occurs twice in the symmetric
      // form, hence the 2.
      const double bq = b11 * hr[0] * hr[0] + b22 * hr[1] * hr[1] + b33 * hr[2] * hr[2] +
                        2.0 * (b12 * hr[0] * hr[1] + b13 * hr[0] * hr[2] + b23 * hr[1] * hr[2]);
      const double T = bq == 0.0 ? 1.0 : std::exp(-bq);   // exp(-0) is 1 exactly
      const double tc = T * std::cos(phi), ts = T * std::sin(phi);
      float f_re = mpol ? 1.0f : 0.0f, f_im = 0.0f;
      if (coeff) {
        // The memo returns the factor alone, so an atom whose coefficient derivatives are wanted
        // is evaluated afresh for each operator.
        Calc_Multipole_Terms(n, model, s2, Local_Direction_Through(base, o.Rot, ph.Cell), f_re, f_im, &o_re, &o_im);
      } else if (per_operator) {
        // When the terms do not depend on the direction, the two matrix products that form u are
        // skipped.
        if (seen.Direction_Free()) {
          seen.Free_Terms(f_re, f_im);
        } else {
          const gemlat::Vec3f u = Local_Direction_Through(base, o.Rot, ph.Cell);
          seen.Terms(n, model, s2, u, f_re, f_im);
        }
      }
      if (!fn_from_file) {
        // The density-model keywords have no object form factor: fo = (1, 0).
        Arr += tc;
        if (c == 1) Brr += ts;
      }
      s.Rr += f_re * tc;
      s.Ri += f_im * tc;
      if (c == 1) {
        s.Sr += f_re * ts;
        s.Si += f_im * ts;
      }
      // The coefficient derivatives of the per-operator factor (an MPOL atom's factor is
      // constant: its <j> derivatives enter through the atomic factor alone).
      if (coeff)
        for (int q = 0; q < kCoefficients; ++q) {
          const auto e = static_cast<std::size_t>(kFirstCoefficient - 1 + q);
          const auto u = static_cast<std::size_t>(q);
          s.Gc_re[u] += o_re[e] * tc;
          s.Gc_im[u] += o_im[e] * tc;
          if (c == 1) {
            s.Gs_re[u] += o_re[e] * ts;
            s.Gs_im[u] += o_im[e] * ts;
          }
        }
    }
    const double occ = ap.V(row, atom_slot::Occ);
    const double br = b_re * tiso * occ, bi = b_im * tiso * occ;
    s.ar = at_re * tiso * occ;
    s.ai = at_im * tiso * occ;
    if (!fn_from_file) {
      // The real part of the complex product (br + i bi) times ((Arr - Bir) + i (Brr + Air)),
      // multiplied out; the next line is its imaginary part.
      FN_re += br * Arr - br * Bir - bi * Brr - bi * Air;
      FN_im += bi * Arr - bi * Bir + br * Brr + br * Air;
    }
    // Summing (f_re + i f_im)(tc + i ts) over the operators gives (Rr - Si) + i (Sr + Ri). The
    // atomic factor ar + i ai multiplies that sum.
    FMu_re += s.ar * (s.Rr - s.Si) - s.ai * (s.Sr + s.Ri);
    FMu_im += s.ar * (s.Sr + s.Ri) + s.ai * (s.Rr - s.Si);
    if (want) {
      s.rho_re = rho_re;
      s.rho_im = rho_im;
      sums[static_cast<std::size_t>(j - 1)] = s;
    }
  }
  if (fn_from_file) {
    FN_re = r.FN_File[0];
    FN_im = r.FN_File[1];
  }

  // The scale factor: only FM is scaled.
  const int slot = Scale_Slot(r.Icod);
  const bool pp_ok = n <= pp.patterns;
  // The scale stays 0 for an unusable scale integer or a pattern without parameters. FM is then 0,
  // and no scale derivative is added because sc_number is 0 too.
  float sc = 0.0f;
  int sc_number = 0;
  if (slot == 0) {
    v.Scale_Code_Bad = true;
  } else if (pp_ok) {
    sc = pp.V(p, slot, n);
    sc_number = pp.N(p, slot, n);
  }
  const double FM_re = sc * FMu_re, FM_im = sc * FMu_im;
  // These are the values before Cell_Factor; Store_Multipole_Flipping applies it when it writes
  // them.
  v.FN_re = FN_re;
  v.FN_im = FN_im;
  v.FM_re = FM_re;
  v.FM_im = FM_im;

  // To one conventional cell, with the phase's occupancy normalisation.
  v.Cell_Factor = cell_factor ? *cell_factor : Spin_Density_Cell_Factor(p);

  // The ratio, with the extinction factors of the phase's model.
  const int ext_model = Profile_Of(p).Ext_Model;
  Flipping_Ratio_Input fi;
  fi.FN_re = static_cast<float>(FN_re);
  fi.FN_im = static_cast<float>(FN_im);
  fi.FM_re = static_cast<float>(FM_re);
  fi.FM_im = static_cast<float>(FM_im);
  fi.Q2 = r.Q2;
  fi.P_Plus = ist.Polarp;
  fi.P_Minus = ist.Polarm;
  Flipping_Extinction_Result ex;
  std::array<int, 6> ext_number{};
  if (ext_model != 0) {
    Flipping_Extinction_Input ei;
    ei.H = r.H;
    ei.S2 = s2;
    // The entries run by phase and then pattern, so phase 2, pattern 1 is at index NPATT. A
    // missing entry gives a wavelength of 0, for which the extinction models return factors of 1
    // with the warning.
    ei.Lambda = ist.Data[static_cast<std::size_t>(p - 1) * NPATT + static_cast<std::size_t>(n - 1)]
                    ? ist.Data[static_cast<std::size_t>(p - 1) * NPATT + static_cast<std::size_t>(n - 1)]->Lambda
                    : 0.0f;
    ei.Data_Type = 0;   // the type of data of a flipping-ratio file
    ei.Model = ext_model;
    for (int k = 0; k < 6; ++k) {
      ei.Ext[static_cast<std::size_t>(k)] = pp_ok ? pp.V(p, phase_slot::Extinction + k, n) : 0.0f;
      ext_number[static_cast<std::size_t>(k)] = pp_ok ? pp.N(p, phase_slot::Extinction + k, n) : 0;
    }
    ei.Refined = {ext_number[0] != 0, ext_number[1] != 0};
    ei.Q2 = r.Q2;
    ei.Terms.Q = r.Extinction_Terms[0];
    ei.Terms.A = r.Extinction_Terms[1];
    ei.Terms.B = r.Extinction_Terms[2];
    ei.FN_re = fi.FN_re;
    ei.FN_im = fi.FN_im;
    ei.FM_re = fi.FM_re;
    ei.FM_im = fi.FM_im;
    // This has to come before the ratio, which needs both the y factors and B, their dependence on
    // FM.
    ex = Calc_Flipping_Extinction(ei);
    fi.Extinction = true;
    fi.Y_Plus = ex.Y_Plus;
    fi.Y_Minus = ex.Y_Minus;
    fi.Y_Sf = ex.Y_Sf;
    fi.B = ex.B;
  }
  const Flipping_Ratio_Result fr = Calc_Flipping_Ratio(fi);
  v.R = fr.R;

  // The phase of FM and, from the observed ratio, the magnetic amplitude.
  const int fou = pcr::Pat(n).Fou;
  if (fou != 0) {
    v.Amplitude_Set = true;
    const double fm2 = FM_re * FM_re + FM_im * FM_im;
    if (c == 1) {
      double z = fm2 >= 1e-5 ? FM_im / std::sqrt(fm2) : 0.0;
      z = std::clamp(z, -1.0, 1.0);
      // The arcsine covers only -pi/2 to pi/2, so the sign of FM_re selects the half-plane and the
      // result is moved into 0 to 2 pi. FM = (-1, 1) gives pi/4, then 3 pi/4; FM = (1, -1) gives
      // -pi/4, then 7 pi/4.
      double a = fm2 >= 1e-6 ? std::asin(z) : 0.0;
      if (FM_re < 0) a = 3.141592653589793 - a;
      if (a < 0) a += kTwoPi;
      v.Fhasen = static_cast<float>(a);
      v.Alfi = static_cast<float>(v.Cell_Factor * FM_re);
    } else {
      // FM is treated as real here, so its phase is just its sign: 0 or pi.
      v.Fhasen = FM_re >= 0 ? 0.0f : 3.1415927f;
      v.Alfi = static_cast<float>(v.Cell_Factor * FM_re);
      if (std::abs(fou) == 6) {
        // For this value of Fou the calculated amplitude is dropped in favour of one derived from
        // the observed ratio. It remains 0 if no root can be used.
        v.Alfi = 0.0f;
        const double pP = fi.P_Plus, pM = fi.P_Minus, q2 = r.Q2;
        const double yp = fi.Y_Plus, ym = fi.Y_Minus, ysf = fi.Y_Sf;
        // The same mixtures as in Calc_Flipping_Ratio. The two must stay in step, or the root
        // found here no longer reproduces the observed ratio.
        const double cp = 0.5 * (yp * (1 + pP) + ym * (1 - pP)), dp = 0.5 * (yp * (1 + pP) - ym * (1 - pP));
        const double cm = 0.5 * (yp * (1 - pM) + ym * (1 + pM)), dm = 0.5 * (yp * (1 - pM) - ym * (1 + pM));
        const double Ro = r.Fobs;
        // Ro I- = I+ as a quadratic in g = FM/FN (FN and FM real here):
        // A g^2 + B g + C = 0, C = c- Ro - c+, B = 2 q^2 (d- Ro - d+),
        // A = q^4 C + y_sf q^2 (1 - q^2)(Ro - 1).
        const double C = cm * Ro - cp, B = 2.0 * q2 * (dm * Ro - dp);
        // With all y factors, q2 and both polarisations 1, c+ = d+ = c- = 1 and d- = -1. An
        // observed ratio of 9 then gives C = 8, B = -20, A = 8, D = 12 and the roots 2 and 0.5;
        // FM/FN = 0.5 is the case FN = 2, FM = 1.
        const double A = q2 * q2 * C + ysf * q2 * (1 - q2) * (Ro - 1);
        const double rad = B * B - 4 * A * C;
        const double D = rad > 0 ? std::sqrt(rad) : 0.0;
        // Without an extinction model, with A of 0 or without a real root the amplitude
        // cannot be derived: 0, with the warning.
        if (ext_model == 0 || A == 0.0 || D == 0.0) {
          v.Amplitude_Undefined = true;
        } else {
          // Multiplying g by the nuclear structure factor of one cell turns FM/FN into FM of one
          // cell, and the division by Magnetic_Length_Factor turns that into Bohr magnetons.
          const double ggi = v.Cell_Factor * FN_re;
          const double g1 = (D - B) / (2 * A), g2 = -(B + D) / (2 * A);
          const double r1 = std::fabs(g1 * ggi) / Magnetic_Length_Factor;
          const double r2 = std::fabs(g2 * ggi) / Magnetic_Length_Factor;
          v.Aux = {static_cast<float>(r1), static_cast<float>(r2)};
          const double mc = std::fabs(v.Cell_Factor * FM_re) / Magnetic_Length_Factor;
          double g = g1, pick = r1;
          // Both roots fit the observation, so the one nearer the calculated amplitude is taken,
          // the first on a tie. Aux keeps both magnitudes.
          if (std::fabs(mc - r2) < std::fabs(mc - r1)) {
            g = g2;
            pick = r2;
          }
          v.Alfi = static_cast<float>(pick);
          // The standard deviation through dg/dRo of the quadratic's root.
          const double dF_dRo = (cm * q2 * q2 + ysf * q2 * (1 - q2)) * g * g + 2 * q2 * dm * g + cm;
          const double dF_dg = 2 * A * g + B;
          const double dg = dF_dg != 0.0 ? -dF_dRo / dF_dg : 0.0;
          v.Beti = static_cast<float>(std::fabs(r.Sigma * ggi * dg) / Magnetic_Length_Factor);
        }
      }
    }
  }

  if (!want) return v;
  // The selected scale factor.
  if (sc_number != 0 && sc > 0.0001f)
    Add(deriv, sc_number, (FM_re / sc) * fr.dR_dFM_re + (FM_im / sc) * fr.dR_dFM_im);
  // The extinction parameters.
  if (ext_model != 0)
    for (int k = 0; k < 6; ++k)
      if (ext_number[static_cast<std::size_t>(k)] != 0)
        Add(deriv, ext_number[static_cast<std::size_t>(k)],
            fr.dR_dY_Plus * ex.dY[0][static_cast<std::size_t>(k)] + fr.dR_dY_Minus * ex.dY[1][static_cast<std::size_t>(k)] +
                fr.dR_dY_Sf * ex.dY[2][static_cast<std::size_t>(k)]);
  // The form-factor coefficients, through the scaled FM.
  for (const Atom_Sums& s : sums) {
    if (!s.Coefficients) continue;
    for (int q = 0; q < kCoefficients; ++q) {
      // A coefficient without a parameter number is not refined and contributes nothing.
      const int number = ap.N(s.Row, kFirstCoefficient + q);
      if (number == 0) continue;
      const auto u = static_cast<std::size_t>(q);
      // P and Q are the derivatives of the unscaled FM, real and imaginary part. The rho terms
      // carry the change of the atomic factor, the G terms that of the operators' factors.
      const double P = s.ar * (s.rho_re[u] * (s.Rr - s.Si) + s.Gc_re[u] - s.Gs_im[u]) -
                       s.ai * (s.rho_im[u] * (s.Sr + s.Ri) + s.Gs_re[u] + s.Gc_im[u]);
      const double Q = s.ar * (s.rho_re[u] * (s.Sr + s.Ri) + s.Gs_re[u] + s.Gc_im[u]) +
                       s.ai * (s.rho_im[u] * (s.Rr - s.Si) + s.Gc_re[u] - s.Gs_im[u]);
      // FM is sc times the unscaled sum, hence the factor sc. The extinction's dependence on FM is
      // already inside dR_dFM and must not be added again.
      Add(deriv, number, sc * (fr.dR_dFM_re * P + fr.dR_dFM_im * Q));
    }
  }
  return v;
}

}  // namespace

Multipole_Flipping_Value Calc_Multipole_Form_Factor(const Multipole_Flipping_Reflection& r, std::span<float> deriv) {
  return Form_Factor_Of(r, deriv, nullptr);
}

Multipole_Flipping_Value Calc_Multipole_Form_Factor(const Multipole_Flipping_Reflection& r, std::span<float> deriv,
                                                    double cell_factor) {
  // The address of the by-value argument is enough, as the pointer is used only during this call.
  return Form_Factor_Of(r, deriv, &cell_factor);
}

// Writes the results to the reflection arrays and issues the warnings that the calculation only
// flagged in v.
void Store_Multipole_Flipping(const Multipole_Flipping_Reflection& r, const Multipole_Flipping_Value& v) {
  const int n = r.Pattern, i = r.Reflection, p = r.Phase;
  if (p < 1 || p > NPHT) return;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  auto put = [&](Real_Array& a, double x) {
    if (a.Allocated() && i >= 1 && i <= a.Extent(0) && n >= 1 && n <= a.Extent(1)) a(i, n) = static_cast<float>(x);
  };
  const double f = v.Cell_Factor;
  // The cell factor is applied to these four only; Alfi and Beti already contain it.
  put(ra.GGI, f * v.FN_re);
  put(ra.CCI, f * v.FN_im);
  put(ra.ASFA, f * v.FM_re);
  put(ra.BSFA, f * v.FM_im);
  if (v.Amplitude_Set) {
    put(ra.FHASEN, v.Fhasen);
    put(ra.ALFI, v.Alfi);
    put(ra.BETI, v.Beti);
    Real_Array& aux = ra.Aux_Arr;
    // Unlike the other arrays this one has the reflection as its second index and no pattern
    // index, so the lambda above cannot serve it.
    if (aux.Allocated() && i >= 1 && i <= aux.Extent(1) && aux.Extent(0) >= 2) {
      aux(1, i) = v.Aux[0];
      aux(2, i) = v.Aux[1];
    }
  }
  Warnings& t = Told();
  const auto q = static_cast<std::size_t>(p - 1);
  // The flag is raised together with the message, so later reflections of the phase stay silent
  // until Reset_Multipole_Flipping_Warnings.
  if (v.Scale_Code_Bad && !t.Scale[q]) {
    t.Scale[q] = true;
    Write_Warning("  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.");
  }
  if (v.Amplitude_Undefined && !t.Amplitude[q]) {
    t.Amplitude[q] = true;
    Write_Warning(fortio::Format("(A,I3,A)", " => Phase", p,
                                 ": the magnetic amplitudes of the observed flipping ratios cannot be derived "
                                 "(no extinction model, or no real root): zeros written"));
  }
}

}  // namespace rivano
