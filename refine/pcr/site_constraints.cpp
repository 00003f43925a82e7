#include "refine/pcr/site_constraints.h"

#include <cmath>
#include <cstdlib>

#include "lib/math/general_maths.h"
#include "lib/symmetry/site_symmetry.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

using gemlat::Mat3i;
using gemlat::Space_Group_Type;
using gemlat::Vec3f;

Site_Stabilizer Stabilizer_Of(const Vec3f& x, const Space_Group_Type& spg, const Site_Stabilizer* given) {
  if (given) return *given;
  Site_Stabilizer s;
  gemlat::Get_Stabilizer(gemlat::Reduce_Modulo_Lattice(x), spg, s.N, s.ptr, s.atr);
  return s;
}

const Mat3i& Rotation(const Space_Group_Type& spg, const Site_Stabilizer& s, int k) {
  return spg.Operators[static_cast<std::size_t>(s.ptr[static_cast<std::size_t>(k)] - 1)].Rot;
}

// Splits a code into its parameter number and multiplier.
void Split(float c, int& n, float& m) {
  const float q = std::fabs(c) / 10.0f;
  n = q < 2.0e9f ? static_cast<int>(q) : 0;
  m = (std::fabs(c) - 10.0f * static_cast<float>(n)) * (c < 0.0f ? -1.0f : 1.0f);
}

float Code(int n, float m, float zero_below) {
  if (std::fabs(m) < zero_below) return 0.0f;
  return (m < 0.0f ? -1.0f : 1.0f) * (std::fabs(m) + 10.0f * static_cast<float>(n));
}

// The site's linear relations: free[i] is true for a free coordinate; a coordinate that
// is not free is coeff[i][f] times the free coordinates f.
struct Site_Relations {
  std::array<bool, 3> free{};
  std::array<std::array<double, 3>, 3> coeff{};
};

Site_Relations Relations(const Space_Group_Type& spg, const Site_Stabilizer& s) {
  // Rows of R - I for every operator; columns ordered z, y, x so that the reduction picks
  // its pivots from the last coordinates and leaves the first ones free.
  std::vector<std::array<double, 3>> rows;
  for (int k = 1; k < s.N; ++k) {
    const Mat3i& R = Rotation(spg, s, k);
    for (int i = 0; i < 3; ++i) {
      std::array<double, 3> r{};
      for (int c = 0; c < 3; ++c) r[static_cast<std::size_t>(c)] = R[i][2 - c] - (i == 2 - c ? 1.0 : 0.0);
      rows.push_back(r);
    }
  }
  std::array<int, 3> pivot_row{-1, -1, -1};   // by column
  std::size_t lead = 0;
  for (int col = 0; col < 3 && lead < rows.size(); ++col) {
    std::size_t best = lead;
    for (std::size_t r = lead; r < rows.size(); ++r)
      if (std::fabs(rows[r][static_cast<std::size_t>(col)]) > std::fabs(rows[best][static_cast<std::size_t>(col)])) best = r;
    if (std::fabs(rows[best][static_cast<std::size_t>(col)]) < 1.0e-9) continue;
    std::swap(rows[best], rows[lead]);
    const double p = rows[lead][static_cast<std::size_t>(col)];
    for (double& v : rows[lead]) v /= p;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == lead) continue;
      const double f = rows[r][static_cast<std::size_t>(col)];
      if (f == 0.0) continue;
      for (std::size_t c = 0; c < 3; ++c) rows[r][c] -= f * rows[lead][c];
    }
    pivot_row[static_cast<std::size_t>(col)] = static_cast<int>(lead);
    ++lead;
  }
  Site_Relations rel;
  for (int col = 0; col < 3; ++col) {
    const int i = 2 - col;   // coordinate of this column
    rel.free[static_cast<std::size_t>(i)] = pivot_row[static_cast<std::size_t>(col)] < 0;
  }
  for (int col = 0; col < 3; ++col) {
    const int r = pivot_row[static_cast<std::size_t>(col)];
    if (r < 0) continue;
    const int i = 2 - col;
    for (int fc = 0; fc < 3; ++fc) {
      if (pivot_row[static_cast<std::size_t>(fc)] >= 0) continue;
      double v = -rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(fc)];
      if (std::fabs(v) < 1.0e-9) v = 0.0;
      rel.coeff[static_cast<std::size_t>(i)][static_cast<std::size_t>(2 - fc)] = v;
    }
  }
  return rel;
}

std::string Coefficient_Text(double c, char letter) {
  const std::string l(1, letter);
  if (std::fabs(c - 1.0) < 1e-6) return "  " + l;
  if (std::fabs(c + 1.0) < 1e-6) return " -" + l;
  if (std::fabs(c - 2.0) < 1e-6) return " 2" + l;
  if (std::fabs(c + 2.0) < 1e-6) return "-2" + l;
  if (std::fabs(c - 0.5) < 1e-6) return l + "/2";
  if (std::fabs(c + 0.5) < 1e-6) return "-" + l + "/2";
  return " *" + l;
}

// One row of the beta case table.
struct Beta_Case {
  const char* text;
  std::array<float, 6> mult;
};
constexpr Beta_Case kGeneral{"abcdef", {1, 1, 1, 1, 1, 1}};

Beta_Case Beta_Table(long B11, long B22, long B33, long B12, long B13, long B23) {
  const bool all3eq = B12 == B13 && B13 == B23;
  if (B11 == B22 && B11 != B33) {
    if (B12 == 0 && B13 == 0 && B23 == 0) return {"aac000", {1, 1, 1, 0, 0, 0}};
    if (B13 != B23 && B13 + B23 != 0) return kGeneral;
    if (B13 != B23) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    if (B13 != 0) return {"aacdee", {1, 1, 1, 1, 1, 1}};
    if (B12 != B11 / 2) return {"aacd00", {1, 1, 1, 1, 0, 0}};
    return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
  }
  if (B11 == B22 && B22 == B33) {
    if (B12 + B13 == 0 && B12 + B23 == 0 && !all3eq) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
    if (B12 + B13 == 0 && B12 == B23 && !all3eq) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
    if (B12 == B13 && B12 + B23 == 0 && !all3eq) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
    if (!all3eq) return kGeneral;
    if (B12 != 0) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
    return {"aaa000", {1, 1, 1, 0, 0, 0}};
  }
  if (B11 != B22 && B22 != B33 && B11 != B33) {
    if (B12 == 0 && B13 == 0 && B23 != 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
    if (B12 == 0 && B13 == 0 && B23 == 0) return {"abc000", {1, 1, 1, 0, 0, 0}};
    if (B13 == 0 && B23 == 0 && B12 == B11 / 2) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
    if (B13 == 0 && B23 == 0 && B12 != B22 / 2) return {"abcd00", {1, 1, 1, 1, 0, 0}};
    if (B13 == 0 && B23 == 0 && B12 == B22 / 2) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
    if (B12 == 0 && B23 == 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
    if (B12 == B11 / 2 && B13 == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
    if (B12 == B22 / 2 && B23 == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
    if (B12 == B22 / 2 && B13 == B23 / 2) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
    if (B12 == B11 / 2 && B23 == B13 / 2) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
    return kGeneral;
  }
  if (B11 != B22 && B22 == B33) {
    if (B13 != B12 && B13 + B12 != 0) return kGeneral;
    if (B13 == -B12 && B12 != 0) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    if (B13 == B12 && B12 != 0) return {"abbddf", {1, 1, 1, 1, 1, 1}};
    if (B12 == 0 && B13 == 0 && B23 != 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
    return {"abb000", {1, 1, 1, 0, 0, 0}};
  }
  if (B11 != B22 && B11 == B33) {
    if (B12 != B23 && B12 + B23 != 0) return kGeneral;
    if (B23 == -B12 && B12 != 0) return {"abaded", {1, 1, 1, 1, 1, -1}};
    if (B12 == B23 && B12 != 0) return {"abaded", {1, 1, 1, 1, 1, 1}};
    if (B12 == 0 && B23 == 0 && B13 != 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
    return {"aba000", {1, 1, 1, 0, 0, 0}};
  }
  return kGeneral;
}

}  // namespace

void Get_atompos_ctr(const Vec3f& x, const Space_Group_Type& spg, int& maximum_lcode, Vec3f& codes,
                     const Site_Stabilizer* stabilizer, std::array<std::string, 3>* report) {
  const Site_Stabilizer s = Stabilizer_Of(x, spg, stabilizer);
  std::array<int, 3> n{};
  std::array<float, 3> m{};
  for (int i = 0; i < 3; ++i) {
    Split(codes[static_cast<std::size_t>(i)], n[static_cast<std::size_t>(i)], m[static_cast<std::size_t>(i)]);
    if (n[static_cast<std::size_t>(i)] == 0 && std::fabs(m[static_cast<std::size_t>(i)]) > 0.001f)
      n[static_cast<std::size_t>(i)] = ++maximum_lcode;
  }
  const Site_Relations rel = Relations(spg, s);
  std::array<int, 3> nn = n;
  std::array<float, 3> mm = m;
  std::array<std::string, 3> text;
  for (std::size_t i = 0; i < 3; ++i) {
    if (rel.free[i]) {
      text[i] = std::string("  ") + static_cast<char>('a' + i);
      continue;
    }
    // A coordinate that follows one free coordinate takes its parameter; the relations of
    // crystallographic sites never tie one coordinate to two free ones, and such a
    // coordinate would have no single code: it is then fixed.
    int from = -1, count = 0;
    for (std::size_t f = 0; f < 3; ++f)
      if (rel.coeff[i][f] != 0.0) {
        from = static_cast<int>(f);
        ++count;
      }
    if (count == 1) {
      const double c = rel.coeff[i][static_cast<std::size_t>(from)];
      nn[i] = n[static_cast<std::size_t>(from)];
      mm[i] = static_cast<float>(c * m[static_cast<std::size_t>(from)]);
      text[i] = Coefficient_Text(c, static_cast<char>('a' + from));
    } else {
      nn[i] = 0;
      mm[i] = 0.0f;
      text[i] = "  0";
    }
  }
  for (std::size_t i = 0; i < 3; ++i) codes[i] = Code(nn[i], mm[i], 0.001f);
  if (report) *report = text;
}

void get_atombet_ctr(const Vec3f& x, std::array<float, 6>& betas, const Space_Group_Type& spg, int& maximum_lcode,
                     std::array<float, 6>& codes, const Site_Stabilizer* stabilizer, std::string* report) {
  std::array<int, 6> n{};
  std::array<float, 6> m{};
  float total = 0.0f;
  for (std::size_t j = 0; j < 6; ++j) total += std::fabs(codes[j]);
  for (std::size_t j = 0; j < 6; ++j) {
    Split(codes[j], n[j], m[j]);
    if (n[j] == 0 && std::fabs(m[j]) > 0.01f) n[j] = ++maximum_lcode;
  }
  if (total < 0.01f) return;
  const Site_Stabilizer s = Stabilizer_Of(x, spg, stabilizer);
  const double T[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};
  double B[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) B[i][j] = T[i][j];
  for (int k = 1; k < s.N; ++k) {
    const Mat3i& R = Rotation(spg, s, k);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double v = 0;
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) v += R[i][p] * T[p][q] * R[j][q];
        B[i][j] += v;
      }
  }
  auto I = [](double v) { return std::lround(1000.0 * v); };
  const Beta_Case row = Beta_Table(I(B[0][0]), I(B[1][1]), I(B[2][2]), I(B[0][1]), I(B[0][2]), I(B[1][2]));
  const std::array<float, 6> in_betas = betas;
  for (std::size_t j = 0; j < 6; ++j) {
    const char L = row.text[j];
    if (L == '0') {
      betas[j] = 0.0f;
      codes[j] = 0.0f;
      continue;
    }
    const std::size_t home = static_cast<std::size_t>(L - 'a');
    if (home != j) betas[j] = row.mult[j] * in_betas[home];
    codes[j] = std::fabs(m[j]) < 0.01f ? 0.0f : Code(n[home], row.mult[j], 0.0f);
  }
  if (report) *report = row.text;
}

void Convert_Biso_To_Betas(int phase, float biso, float biso_code, std::array<float, 6>& betas,
                           std::array<float, 6>& codes) {
  const gemlat::Cell_Type& cell = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)].Cell;
  const auto& G = cell.GR;
  const float g[6] = {G[0][0], G[1][1], G[2][2], G[0][1], G[0][2], G[1][2]};
  for (std::size_t j = 0; j < 6; ++j) betas[j] = biso * g[j] / 4.0f;
  if (std::fabs(biso_code) > 1.0e-5f) codes = {biso_code, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  else codes = {};
}

}  // namespace rivano
