#include "refine/output/cif_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/lsq/refined_cell.h"
#include "refine/lsq/shift_application.h"
#include "refine/dims/dims_state.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/rigid/rigid_ort_file.h"
#include "refine/model/atom_sites.h"

namespace rivano {

namespace {

constexpr double Eight_Pi2 = 78.95683520871486;

Phase_Record& Phase(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }

}  // namespace

std::string Cif_Value_Text(float v, float s) {
  std::string t;
  if (!std::isfinite(v)) v = 0.0f;
  if (!std::isfinite(s) || s < 0.0f) s = 0.0f;
  gemlat::Format_Value_Sigma(v, s, t);
  t = ftext::Trimmed(t);
  if (t.empty() || t[0] != '-') t = " " + ftext::Trimmed_Left(t);
  return t;
}

std::string Cif_HM_Name(const std::string& hm, const std::string& setting) {
  std::string name = hm;
  const std::size_t colon = name.find(':');
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(name[i]);
    name[i] = static_cast<char>(i > 0 && i < colon ? std::tolower(ch) : std::toupper(ch));
  }
  if (colon == std::string::npos && !setting.empty() && (setting[0] == '1' || setting[0] == '2'))
    name += std::string(" :") + setting[0];
  return name;
}

std::string Cif_Occupancy_Text(float value, float sigma, int site_multiplicity, int group_multiplicity) {
  const double ratio = site_multiplicity > 0 && group_multiplicity > 0
                           ? static_cast<double>(group_multiplicity) / site_multiplicity
                           : 1.0;
  float occ = static_cast<float>(value * ratio);
  const float s = std::isfinite(sigma) ? static_cast<float>(std::fabs(sigma) * ratio) : 0.0f;
  // The rounding of the five decimals of the control file, through the factor, never takes a
  // full site over 1 (0.16667 on a site of 2 in a group of 12 is 1, not 1.00002): a CIF
  // occupancy lies within 0 and 1.
  if (s > 0.0f) return Cif_Value_Text(occ, s);
  if (occ > 1.0f && occ - 1.0 <= 0.5e-5 * ratio + 1e-6) occ = 1.0f;
  // The digits the value has, with the five decimals of the column.
  char text[64];
  std::snprintf(text, sizeof text, "%.5f", std::isfinite(occ) ? static_cast<double>(occ) : 0.0);
  std::string t = text;
  if (t[0] == '-' && t.find_first_not_of("-0.") == std::string::npos) t.erase(0, 1);   // no -0.0000
  return t[0] == '-' ? t : " " + t;
}

float Cif_Valx(int c) {
  auto& par = Dims().Arrays.Refinable_Parameters;
  if (c <= 0 || !par.VALX.Allocated() || c >= par.VALX.Extent(0)) return 0.0f;
  return par.VALX(c);
}

float Cif_Svalx(int c) {
  auto& par = Dims().Arrays.Refinable_Parameters;
  if (c <= 0 || !par.SVALX.Allocated() || c >= par.SVALX.Extent(0)) return 0.0f;
  return par.SVALX(c);
}

float Cif_Item_Sigma(int k, float code) {
  if (k <= 0) return 0.0f;
  // The code cell holds the multiplier while the codes are decoded, the code word once the
  // control file's save has encoded them again.
  const float m = Codes_Decoded ? code : (code < 0.0f ? -1.0f : 1.0f) * (std::fabs(code) - 10.0f * static_cast<float>(k));
  const float s = Cif_Svalx(k);
  const float recorded = Recorded_Multiplier(k);
  if (recorded > 0.0f) {
    if (m == recorded) return std::fabs(s);
    // The product of two floats is exact in double: the same multiplier gives SVALX back.
    return static_cast<float>(std::fabs(static_cast<double>(s) * m / recorded));
  }
  return m == 1.0f ? s : std::fabs(s * m);
}

namespace {

// The refinement code of cell parameter j (0 for a) of phase p in pattern n: 0 when the
// parameter is not refined, or its deviation is not written (the angles on hexagonal axes).
int Cell_Code(int p, int n, int j) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  const Phase_Record& ph = Phase(p);
  const bool hexagonal = ph.Laue >= 8 && ph.Laue <= 12;
  const int code = n <= pp.patterns ? pp.N(p, phase_slot::Cell + j, n) : 0;
  return code > 0 && !(hexagonal && j >= 3) ? code : 0;
}

bool Hexagonal_Axes(int p) { return Phase(p).Laue >= 8 && Phase(p).Laue <= 12; }

}  // namespace

std::array<std::string, 6> Cif_Cell_Texts(int p, int n, bool refined) {
  const std::array<float, 6> cell = Refined_Cell(p, n);
  std::array<std::string, 6> t;
  for (int j = 0; j < 6; ++j) {
    const int code = refined ? Cell_Code(p, n, j) : 0;
    t[static_cast<std::size_t>(j)] =
        code > 0 ? Cif_Value_Text(Cif_Valx(code), Cif_Svalx(code)) : Cif_Value_Text(cell[static_cast<std::size_t>(j)], 0.0f);
  }
  if (Hexagonal_Axes(p)) t[1] = t[0];
  return t;
}

std::array<float, 6> Cif_Cell_Sigmas(int p, int n) {
  std::array<float, 6> s{};
  for (int j = 0; j < 6; ++j) {
    const int code = Cell_Code(p, n, j);
    const float v = code > 0 ? Cif_Svalx(code) : 0.0f;
    s[static_cast<std::size_t>(j)] = std::isfinite(v) ? std::abs(v) : 0.0f;
  }
  if (Hexagonal_Axes(p)) s[1] = s[0];
  return s;
}

gemlat::Cell_Type Cif_Cell(int p, int n) {
  const std::array<float, 6> cv = Refined_Cell(p, n);
  gemlat::Cell_Type cell = Phase(p).Cell;
  if (cv[0] > 0.0f && cv[1] > 0.0f && cv[2] > 0.0f)
    gemlat::Set_Cell_From_Params({cv[0], cv[1], cv[2]}, {cv[3], cv[4], cv[5]}, cell);
  return cell;
}

std::array<std::string, 3> Cif_Coordinate_Texts(int p, int i) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
  const bool modes = std::abs(Phase(p).Jbt) == 6;
  std::array<std::string, 3> out;
  for (int j = atom_slot::X; j <= atom_slot::Z; ++j) {
    const float v = ap.V(i, j);
    const int code = ap.N(i, j);
    float s = code != 0 ? Cif_Item_Sigma(code, ap.C(i, j)) : 0.0f;
    if (modes) {
      double sum = 0.0;
      for (const Mode_Vector& mv : Modes_Of(p).Vectors) {
        if (ftext::Fixed(mv.Atm, 6) != ftext::Fixed(a.Label, 6) || mv.Nm < 1 || 97 + mv.Nm > lim::MPAR) continue;
        const float vj = mv.V[static_cast<std::size_t>(j - 1)];
        const int cc = pp.N(p, phase_slot::Further_Base + mv.Nm, 1);
        if (cc == 0) continue;
        const double t = static_cast<double>(mv.Coeff) * vj * Cif_Svalx(cc);
        sum += t * t;
      }
      s = static_cast<float>(std::sqrt(sum));
    }
    out[static_cast<std::size_t>(j - 1)] = Cif_Value_Text(v, s);
  }
  return out;
}

bool Cif_Density_Model(std::string_view type) {
  const std::string up = gemlat::To_Upper_Case(ftext::Trim(type));
  return up == "DIPO" || up == "QUAD" || up == "HXAP" || up == "OCTU" || up == "DISP" || up == "MULT" || up == "MPOL";
}

std::string Cif_Type_Symbol(const Atom_Record& a, bool magnetic_phase) {
  const std::string sp = ftext::Fixed(a.Type, 4);
  std::string t;
  if (Cif_Density_Model(sp)) {
    t = ftext::Fixed(a.Label, 2);
    if (std::isdigit(static_cast<unsigned char>(t[1]))) t[1] = ' ';
  } else {
    t = sp;
  }
  t = ftext::Fixed(t, 6);
  if (magnetic_phase && (a.N_t == 1 || a.N_t == 3)) {
    t = ftext::Fixed(sp.substr(1, 2), 6);
    if (std::isdigit(static_cast<unsigned char>(t[1]))) t[1] = ' ';
  }
  t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  t[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
  return t;
}

Cif_Displacement Cif_Atom_Displacement(int i, const gemlat::Cell_Type& cell, int p) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
  Cif_Displacement d;
  if (p >= 1 && std::abs(Phase(p).Jbt) == 4 && Rigid_Tls_Group_Of(i) != 0) {
    const std::array<double, 6> b = Rigid_Tls_Betas(i, p);
    gemlat::Tensor6 beta{};
    for (std::size_t j = 0; j < 6; ++j) beta[j] = static_cast<float>(b[j]);
    d.Adp = "Uani";
    d.Uij = gemlat::Convert_Beta_To_U(beta, cell);
    d.U = gemlat::Calc_Ueq_From_U(cell, d.Uij);
    return d;
  }
  // The atom's own Biso, and its own deviation: atoms that share a code move by their
  // multipliers, each from its own value.
  const int cb = ap.N(i, atom_slot::Biso);
  const float biso = ap.V(i, atom_slot::Biso);
  const float sb = cb != 0 ? Cif_Item_Sigma(cb, ap.C(i, atom_slot::Biso)) : 0.0f;
  if (a.N_t == 0 || a.N_t == 1 || a.N_t == 4) {
    d.Adp = "Uiso";
    d.U = static_cast<float>(biso / Eight_Pi2);
    d.Sigma = static_cast<float>(sb / Eight_Pi2);
  } else if (a.N_t == 2 || a.N_t == 3 || a.N_t == 5) {
    d.Adp = "Uani";
    gemlat::Tensor6 beta{}, sbeta{};
    for (int j = 0; j < 6; ++j) {
      beta[static_cast<std::size_t>(j)] = ap.V(i, atom_slot::Beta + j);
      const int cj = ap.N(i, atom_slot::Beta + j);
      sbeta[static_cast<std::size_t>(j)] = cj != 0 ? Cif_Item_Sigma(cj, ap.C(i, atom_slot::Beta + j)) : 0.0f;
    }
    // The equivalent isotropic U of the betas (on orthogonal axes the mean of the diagonal),
    // its deviation from the diagonal deviations the same way.
    const gemlat::Tensor6 ub = gemlat::Convert_Beta_To_U(sbeta, cell);
    const float sigma_betas = gemlat::Calc_Ueq_From_U(cell, {std::abs(ub[0]), std::abs(ub[1]), std::abs(ub[2]), 0.0f, 0.0f, 0.0f});
    // The isotropic term of the model on top of the betas (none added for a Biso of 0, so
    // that such a tensor is the betas' to the bit).
    if (biso != 0.0f || cb != 0) {
      const gemlat::Tensor6 iso = gemlat::Convert_Biso_To_Beta(biso, cell);
      const gemlat::Tensor6 unit = gemlat::Convert_Biso_To_Beta(1.0f, cell);
      for (std::size_t k = 0; k < 6; ++k) {
        beta[k] += iso[k];
        sbeta[k] = std::sqrt(sbeta[k] * sbeta[k] + (sb * unit[k]) * (sb * unit[k]));
      }
    }
    d.Uij = gemlat::Convert_Beta_To_U(beta, cell);
    d.Sij = gemlat::Convert_Beta_To_U(sbeta, cell);
    d.U = gemlat::Calc_Ueq_From_U(cell, d.Uij);
    // U_eq is that of the betas plus Biso/8pi^2 exactly: the two deviations add in quadrature.
    d.Sigma = sb != 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(sigma_betas) * sigma_betas +
                                                        std::pow(static_cast<double>(sb) / Eight_Pi2, 2)))
                         : gemlat::Calc_Ueq_From_U(cell, {std::abs(d.Sij[0]), std::abs(d.Sij[1]), std::abs(d.Sij[2]), 0.0f,
                                                          0.0f, 0.0f});
  }
  return d;
}

void Append_F_Field(std::string& text, float value, int w, int d) {
  // A float times 10^d (d <= 6) is exact in double, so rounding that product to the nearest
  // integer (ties to even, as the formatted writer rounds) gives the digits of the field.
  static constexpr double Pow10[7] = {1, 10, 100, 1000, 1e4, 1e5, 1e6};
  if (std::isfinite(value) && d >= 1 && d <= 6 && std::abs(value) < 1.0e9f) {
    const double q = std::nearbyint(static_cast<double>(value) * Pow10[d]);
    auto mag = static_cast<unsigned long long>(std::abs(q));
    const auto scale = static_cast<unsigned long long>(Pow10[d]);
    char digits[40];
    int n = 0;
    unsigned long long frac = mag % scale, whole = mag / scale;
    for (int k = 0; k < d; ++k) {
      digits[n++] = static_cast<char>('0' + frac % 10);
      frac /= 10;
    }
    digits[n++] = '.';
    do {
      digits[n++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    if (std::signbit(value)) digits[n++] = '-';
    if (n <= w) {
      if (w <= 64) {
        // The field is formed whole and appended at once.
        char field[64];
        std::fill(field, field + (w - n), ' ');
        for (int k = 0; k < n; ++k) field[w - 1 - k] = digits[k];
        text.append(field, static_cast<std::size_t>(w));
      } else {
        text.append(static_cast<std::size_t>(w - n), ' ');
        for (int k = n - 1; k >= 0; --k) text.push_back(digits[k]);
      }
      return;
    }
  }
  // Whatever the short form cannot show exactly goes through the formatted writer.
  text += fortio::Format("(F" + std::to_string(w) + "." + std::to_string(d) + ")", value);
}

std::vector<std::string> Cif_Row_Lines(const std::string& row) {
  constexpr std::size_t width = 132;
  std::vector<std::string> out;
  std::string rest = row;
  while (rest.size() > width) {
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = rest.find(' ', width);
    if (cut == std::string::npos) break;   // one value longer than a line: kept whole
    out.push_back(ftext::Trimmed(rest.substr(0, cut)));
    rest = " " + ftext::Trimmed_Left(rest.substr(cut));
  }
  out.push_back(rest);
  return out;
}

Cif_Site_Occupancy Cif_Chemical_Occupancy(int i, int group_multiplicity) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const int mult = i >= 1 && i <= NATS ? Atom_Site_Data().Mult[static_cast<std::size_t>(i - 1)] : 0;
  const double f = mult > 0 && group_multiplicity > 0 ? static_cast<double>(group_multiplicity) / mult : 1.0;
  const int code = ap.N(i, atom_slot::Occ);
  const float sigma = code != 0 ? Cif_Item_Sigma(code, ap.C(i, atom_slot::Occ)) : 0.0f;
  return {static_cast<float>(ap.V(i, atom_slot::Occ) * f), std::isfinite(sigma) ? static_cast<float>(sigma * f) : 0.0f};
}

}  // namespace rivano
