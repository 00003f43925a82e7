/*
 * Selects tabulated irreps by fitting their k records to the wanted vector, then formats the
 * operators and matrices as text lines. The fit serves twice: its vector decides whether an irrep
 * is picked, and its parameters then go into the matrix calculation. The tables are shared state
 * reached through Pir(), so they must be read before any fit. Failures of the matrix routines
 * arrive in Pir_Error_Message and are copied to the caller's message.
 */
#include "tools/modanaw/pir_irreps_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lib/magnetic/kvector_groups.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"
#include "tools/modanaw/pir_matrices.h"
#include "tools/modanaw/pir_tables.h"

namespace modanaw {

// A record is four rows of four integers: the fixed vector a, then one direction per parameter,
// each with its denominator in column 4. With a = 0 and the single direction (0, 1, 0), k = (0,
// 0.3, 0) gives parameter 0.3 and is met exactly, while (0.3, 0.1, 0) gives 0.1 and the vector (0,
// 0.1, 0), 0.3 away.
void pir_kvector_fit(int rec, const std::array<float, 3>& k, std::array<double, 3>& param, std::array<double, 3>& kv) {
  const Pir_Tables& t = Pir();
  auto e = [&](int r, int c) { return static_cast<double>(t.pir_kvector_pool[rec + (r - 1) * 4 + (c - 1)]); };
  // A zero denominator counts as 1, so an all-zero row gives a zero direction and no division by
  // 0.
  auto den = [&](int r) { return e(r, 4) == 0 ? 1.0 : e(r, 4); };
  double a[3], b[3][3];
  for (int i = 0; i < 3; ++i) a[i] = e(1, i + 1) / den(1);
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 3; ++i) b[p][i] = e(p + 2, i + 1) / den(p + 2);
  // least squares: (B B^T) p = B (k - a), over the parameters whose rows are not zero
  param = {0, 0, 0};
  int used[3], nu = 0;
  for (int p = 0; p < 3; ++p)
    if (b[p][0] != 0 || b[p][1] != 0 || b[p][2] != 0) used[nu++] = p;
  // Normal equations with the right-hand side in column nu; rows and columns count the used
  // parameters only.
  double M[3][4] = {};
  for (int r = 0; r < nu; ++r) {
    for (int c = 0; c < nu; ++c)
      for (int i = 0; i < 3; ++i) M[r][c] += b[used[r]][i] * b[used[c]][i];
    for (int i = 0; i < 3; ++i) M[r][nu] += b[used[r]][i] * (k[i] - a[i]);
  }
  for (int c = 0; c < nu; ++c) {
    int piv = c;
    for (int r = c + 1; r < nu; ++r)
      if (std::abs(M[r][c]) > std::abs(M[piv][c])) piv = r;
    if (std::abs(M[piv][c]) < 1e-12) continue;   // a parameter the others already give
    for (int j = 0; j <= nu; ++j) std::swap(M[c][j], M[piv][j]);
    for (int r = 0; r < nu; ++r) {
      if (r == c) continue;
      const double f = M[r][c] / M[c][c];
      for (int j = 0; j <= nu; ++j) M[r][j] -= f * M[c][j];
    }
  }
  // A column skipped for lack of a pivot has a vanishing diagonal; its parameter is set to 0.
  for (int r = 0; r < nu; ++r) param[used[r]] = std::abs(M[r][r]) < 1e-12 ? 0.0 : M[r][nu] / M[r][r];
  for (int i = 0; i < 3; ++i) {
    kv[i] = a[i];
    for (int p = 0; p < 3; ++p) kv[i] += param[p] * b[p][i];
  }
}

bool pir_data_write_irreps(std::vector<std::string>& lines, const std::string& folder, const std::string& sg_text,
                           const std::array<float, 3>& k, bool& tables_loaded, bool extended, std::string& message) {
  message.clear();
  if (!tables_loaded) {
    if (!pir_data_read(&folder, message)) return false;
    tables_loaded = true;
  }
  const std::string text(ftext::Trim(ftext::Adjustl(sg_text)));
  if (text.empty()) {
    message = "No space group is given";
    return false;
  }
  // Stays 0 unless the whole text is a number: "47" gives 47, "P 21/c" goes on to the symbol
  // search.
  int number = 0;
  {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end == '\0') number = static_cast<int>(v);
  }
  gemlat::Space_Group_Type spg;
  // The flag is global; clearing it keeps an earlier error from being taken for this group's.
  gemlat::Symmetry_Error = false;
  gemlat::Set_SpaceGroup(text, spg);
  if (gemlat::Symmetry_Error || spg.Multiplicity < 1) {
    message = "The space group " + text + " cannot be built";
    return false;
  }
  if (number == 0) {
    const std::string compact = pir_data_compact_symbol(text, 10);
    for (int g = 1; g <= 230 && number == 0; ++g)
      if (compact == pir_group_symbol(g)) number = g;
  }
  if (number < 1 || number > 230) {
    message = "The space group " + text + " is not in the irreps tables";
    return false;
  }
  gemlat::Kvector_Group_Type gk;
  gemlat::Set_Kvector_Group({k[0], k[1], k[2]}, spg, gk);
  const int arms = gk.Num_Arms;
  const Pir_Tables& t = Pir();
  const auto range = pir_group_irreps(number);
  std::vector<int> picked;
  for (int i = range[0]; i <= range[1]; ++i) {
    // The arm count matters because a line (a, 0, 0) also fits (0.5, 0, 0) exactly; it is left out
    // when its star has more arms than that of k.
    if (t.irrep_nops[i] < 1 || t.irrep_nk[i] < 1 || t.irrep_arms[i] != arms) continue;
    std::array<double, 3> p{}, kv{};
    pir_kvector_fit(t.irrep_kstart[i], k, p, kv);
    // k is compared as given, without reducing by lattice vectors: (-0.5, 0, 0) misses a fixed
    // (0.5, 0, 0) by 1.
    if (std::abs(kv[0] - k[0]) + std::abs(kv[1] - k[1]) + std::abs(kv[2] - k[2]) <= static_cast<double>(0.001f))
      picked.push_back(i);
  }
  if (picked.empty()) {
    message = "No irrep of the tables belongs to this k-vector";
    return false;
  }
  if (picked.size() > 48) picked.resize(48);
  int divisor = 1;
  if (extended) {
    // Four arms with k not equivalent to -k give 2; one arm gives 1 / 2 = 0, refused here because
    // the dimensions are divided by it below.
    divisor = gk.K_Equiv_Minus_K ? arms : arms / 2;
    if (divisor < 1) {
      message = "The extended little group of a star of " + std::to_string(arms) +
                " arm with k not equivalent to -k has no dimension divisor";
      return false;
    }
  }
  // Every irrep is written for the same N operators, taken from the group's first irrep or, if
  // that has none, from the first picked one.
  const int N = std::min(t.irrep_nops[range[0]] > 0 ? t.irrep_nops[range[0]] : t.irrep_nops[picked[0]], 48);
  std::vector<std::string> out;
  out.push_back("! Put the number of operators, irreps and dimensions of each irrep   " + text);
  char b[64];
  std::string head = extended ? "EXTENDED_LITTLE_GROUP " : "FULL_GROUP_IR ";
  std::snprintf(b, sizeof b, "%4d%4d", N, static_cast<int>(picked.size()));
  head += b;
  for (int i : picked) {
    std::snprintf(b, sizeof b, "%3d", t.irrep_dim[i] / divisor);
    head += b;
  }
  out.push_back(head);
  // operator texts and matrices of every picked irrep
  std::vector<std::string> optext(N);
  std::vector<std::vector<Pir_Matrix>> mats(picked.size());
  for (std::size_t m = 0; m < picked.size(); ++m) {
    const int i = picked[m];
    std::array<double, 3> p{}, kv{};
    pir_kvector_fit(t.irrep_kstart[i], k, p, kv);
    // Rows are 48 apart whatever the dimension, hence the index r * 48 + c below.
    mats[m].assign(N, Pir_Matrix(48 * 48, 0.0));
    for (int o = 1; o <= std::min(N, t.irrep_nops[i]); ++o) {
      Pir_Op M{};
      if (!pir_data_unpack_operatormatrix(i, o, M)) {
        message = Pir_Error_Message;
        return false;
      }
      // M holds integers over the common denominator M[3][3]: with 2 there, a row 2 0 0 1 means
      // rotation 1 0 0 and translation 0.5.
      gemlat::Mat3i R{};
      gemlat::Vec3f tr{};
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) R[r][c] = M[r][c] / M[3][3];
        tr[r] = static_cast<float>(M[r][3]) / static_cast<float>(M[3][3]);
      }
      // One text serves all irreps, so they must list their operators in the same order.
      if (m == 0) optext[o - 1] = std::string(ftext::Trim(gemlat::Get_Symop_Text(R, tr)));
      if (!pir_data_get_irmatrix(i, p, M, mats[m][o - 1], 48)) {
        message = Pir_Error_Message;
        return false;
      }
    }
  }
  for (int o = 1; o <= N; ++o) {
    out.push_back("SG_SYMM: " + optext[o - 1]);
    for (std::size_t m = 0; m < picked.size(); ++m) {
      const int i = picked[m];
      const int d = t.irrep_dim[i] / divisor;
      std::snprintf(b, sizeof b, "%2d", static_cast<int>(m + 1));
      std::string label = "IRREPR#" + std::string(b) + " (" + t.irrep_label[i] + "):";
      std::string nb;
      // Blanks from the number format and the label go: "IRREPR# 1 (X1):" becomes "IRREPR#1(X1):".
      for (char c : label)
        if (c != ' ') nb += c;
      const Pir_Matrix& D = mats[m][o - 1];
      // One entry 1e-4 or more from an integer, such as -0.5, puts the whole matrix in decimals.
      bool integral = true;
      for (int r = 0; r < d && integral; ++r)
        for (int c = 0; c < d && integral; ++c) {
          const float v = static_cast<float>(D[r * 48 + c]);
          integral = std::abs(v - std::round(v)) < 1e-4f;
        }
      std::string line = nb + "  ";
      // Written in storage order, which is column after column: ((0, -1), (1, 0)) reads 0 1 -1 0.
      for (int r = 0; r < d; ++r)
        for (int c = 0; c < d; ++c) {
          const float v = static_cast<float>(D[r * 48 + c]);
          if (integral) std::snprintf(b, sizeof b, "%3d", static_cast<int>(std::lround(v)));
          else std::snprintf(b, sizeof b, "%10.5f", v);
          line += b;
        }
      out.push_back(line);
    }
  }
  // Appended only once complete, so a failure leaves the caller's lines as they were.
  lines.insert(lines.end(), out.begin(), out.end());
  return true;
}

}  // namespace modanaw
