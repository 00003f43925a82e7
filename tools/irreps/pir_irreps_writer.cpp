#include "tools/irreps/pir_irreps_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "lib/magnetic/kvector_groups.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "tools/irreps/pir_matrices.h"
#include "tools/irreps/pir_tables.h"

namespace modanaw {

void pir_kvector_fit(int rec, const std::array<float, 3>& k, std::array<double, 3>& param, std::array<double, 3>& kv) {
  const Pir_Tables& t = Pir();
  auto e = [&](int r, int c) { return static_cast<double>(t.pir_kvector_pool[rec + (r - 1) * 4 + (c - 1)]); };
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
  for (int r = 0; r < nu; ++r) param[used[r]] = std::abs(M[r][r]) < 1e-12 ? 0.0 : M[r][nu] / M[r][r];
  for (int i = 0; i < 3; ++i) {
    kv[i] = a[i];
    for (int p = 0; p < 3; ++p) kv[i] += param[p] * b[p][i];
  }
}

namespace {

// The vector of k record rec (1-based pool position) at the parameter values p.
std::array<double, 3> Kvector_At(int rec, const std::array<double, 3>& p) {
  const Pir_Tables& t = Pir();
  auto e = [&](int r, int c) { return static_cast<double>(t.pir_kvector_pool[rec + (r - 1) * 4 + (c - 1)]); };
  auto den = [&](int r) { return e(r, 4) == 0 ? 1.0 : e(r, 4); };
  std::array<double, 3> v{};
  for (int i = 0; i < 3; ++i) {
    v[i] = e(1, i + 1) / den(1);
    for (int q = 0; q < 3; ++q) v[i] += p[q] * e(q + 2, i + 1) / den(q + 2);
  }
  return v;
}

// The space group of a text: its number in the tables (0 when not found) and the library's
// group. false, with message, for a blank text or a group the library cannot build.
bool Find_Group(const std::string& sg_text, std::string& text, int& number, gemlat::Space_Group_Type& spg,
                std::string& message) {
  text = std::string(ftext::Trim(ftext::Adjustl(sg_text)));
  number = 0;
  if (text.empty()) {
    message = "No space group is given";
    return false;
  }
  {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end == '\0') number = v >= 1 && v <= 230 ? static_cast<int>(v) : -1;
  }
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
  return true;
}

// The irreps of the group picked for k, with what the block needs of them.
struct Picked_Irreps {
  std::vector<int> irreps;       // table numbers, in table order
  int divisor = 1;               // of the dimensions, for the extended little group
  int N = 0;                     // operators written
  std::vector<std::string> optext;
  std::vector<std::vector<Pir_Matrix>> mats;   // [m][o]: 48 x 48, row r and column c at r*48 + c
  std::vector<std::array<double, 3>> params;   // the parameters of each picked irrep's k
};

bool Pick_Irreps(int number, const gemlat::Space_Group_Type& spg, const std::array<float, 3>& k, bool extended,
                 Picked_Irreps& out, std::string& message) {
  gemlat::Kvector_Group_Type gk;
  gemlat::Set_Kvector_Group({k[0], k[1], k[2]}, spg, gk);
  const int arms = gk.Num_Arms;
  const Pir_Tables& t = Pir();
  const auto range = pir_group_irreps(number);
  out = Picked_Irreps{};
  for (int i = range[0]; i <= range[1]; ++i) {
    if (t.irrep_nops[i] < 1 || t.irrep_nk[i] < 1 || t.irrep_arms[i] != arms) continue;
    std::array<double, 3> p{}, kv{};
    pir_kvector_fit(t.irrep_kstart[i], k, p, kv);
    if (std::abs(kv[0] - k[0]) + std::abs(kv[1] - k[1]) + std::abs(kv[2] - k[2]) <= static_cast<double>(0.001f)) {
      out.irreps.push_back(i);
      out.params.push_back(p);
    }
  }
  if (out.irreps.empty()) {
    message = "No irrep of the tables belongs to this k-vector";
    return false;
  }
  if (out.irreps.size() > 48) {
    out.irreps.resize(48);
    out.params.resize(48);
  }
  if (extended) {
    out.divisor = gk.K_Equiv_Minus_K ? arms : arms / 2;
    if (out.divisor < 1) {
      message = "The extended little group of a star of " + std::to_string(arms) +
                " arm with k not equivalent to -k has no dimension divisor";
      return false;
    }
  }
  out.N = std::min(t.irrep_nops[range[0]] > 0 ? t.irrep_nops[range[0]] : t.irrep_nops[out.irreps[0]], 48);
  // operator texts and matrices of every picked irrep
  out.optext.assign(static_cast<std::size_t>(out.N), std::string());
  out.mats.assign(out.irreps.size(), {});
  for (std::size_t m = 0; m < out.irreps.size(); ++m) {
    const int i = out.irreps[m];
    out.mats[m].assign(static_cast<std::size_t>(out.N), Pir_Matrix(48 * 48, 0.0));
    for (int o = 1; o <= std::min(out.N, t.irrep_nops[i]); ++o) {
      Pir_Op M{};
      if (!pir_data_unpack_operatormatrix(i, o, M)) {
        message = Pir_Error_Message;
        return false;
      }
      gemlat::Mat3i R{};
      gemlat::Vec3f tr{};
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) R[r][c] = M[r][c] / M[3][3];
        tr[r] = static_cast<float>(M[r][3]) / static_cast<float>(M[3][3]);
      }
      if (m == 0) out.optext[static_cast<std::size_t>(o - 1)] = std::string(ftext::Trim(gemlat::Get_Symop_Text(R, tr)));
      if (!pir_data_get_irmatrix(i, out.params[m], M, out.mats[m][static_cast<std::size_t>(o - 1)], 48)) {
        message = Pir_Error_Message;
        return false;
      }
    }
  }
  return true;
}

// The comment and the header line of the block.
void Block_Head(const Picked_Irreps& pk, const std::string& text, bool extended, std::vector<std::string>& out) {
  const Pir_Tables& t = Pir();
  out.push_back("! Put the number of operators, irreps and dimensions of each irrep   " + text);
  char b[64];
  std::string head = extended ? "EXTENDED_LITTLE_GROUP " : "FULL_GROUP_IR ";
  std::snprintf(b, sizeof b, "%4d%4d", pk.N, static_cast<int>(pk.irreps.size()));
  head += b;
  for (int i : pk.irreps) {
    std::snprintf(b, sizeof b, "%3d", t.irrep_dim[i] / pk.divisor);
    head += b;
  }
  out.push_back(head);
}

// The d x d upper-left block of a matrix, column by column, (1,1), (2,1), ..., (1,2), ...:
// the order in which modana fills the matrix it reads. As integers (I3) when every element
// is integral within the library's tolerance, otherwise as reals (F10.5).
std::string Matrix_Text(const Pir_Matrix& D, int d) {
  gemlat::Matrix<float> block(static_cast<std::size_t>(std::max(d, 0)), static_cast<std::size_t>(std::max(d, 0)));
  for (int r = 0; r < d; ++r)
    for (int c = 0; c < d; ++c)
      block(static_cast<std::size_t>(r), static_cast<std::size_t>(c)) = static_cast<float>(D[static_cast<std::size_t>(r * 48 + c)]);
  const bool integral = gemlat::Is_Integer_Matrix(block);
  std::string line;
  char b[32];
  for (int c = 0; c < d; ++c)
    for (int r = 0; r < d; ++r) {
      const float v = static_cast<float>(D[static_cast<std::size_t>(r * 48 + c)]);
      if (integral) std::snprintf(b, sizeof b, "%3d", static_cast<int>(std::lround(v)));
      else std::snprintf(b, sizeof b, "%10.5f", v);
      line += b;
    }
  return line;
}

// The operator and matrix lines of the block.
void Block_Matrices(const Picked_Irreps& pk, std::vector<std::string>& out) {
  const Pir_Tables& t = Pir();
  char b[16];
  for (int o = 1; o <= pk.N; ++o) {
    out.push_back("SG_SYMM: " + pk.optext[static_cast<std::size_t>(o - 1)]);
    for (std::size_t m = 0; m < pk.irreps.size(); ++m) {
      const int i = pk.irreps[m];
      std::snprintf(b, sizeof b, "%2d", static_cast<int>(m + 1));
      std::string label = "IRREPR#" + std::string(b) + " (" + t.irrep_label[i] + "):";
      std::string nb;
      for (char c : label)
        if (c != ' ') nb += c;
      out.push_back(nb + "  " + Matrix_Text(pk.mats[m][static_cast<std::size_t>(o - 1)], t.irrep_dim[i] / pk.divisor));
    }
  }
}

std::string Vector_Text(const std::array<double, 3>& v) {
  char b[48];
  std::snprintf(b, sizeof b, "%8.4f%8.4f%8.4f", v[0], v[1], v[2]);
  return b;
}

// Every element of a d x d matrix (row r, column c at r*nr + c), column by column, F10.5.
std::string Real_Matrix_Text(const Pir_Matrix& D, int d, int nr) {
  std::string s;
  char b[32];
  for (int c = 0; c < d; ++c)
    for (int r = 0; r < d; ++r) {
      std::snprintf(b, sizeof b, "%10.5f", D[static_cast<std::size_t>(r * nr + c)]);
      s += b;
    }
  return s;
}

// One answer: the next line without its end (false at the end of the input).
bool Answer(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) {
    line.clear();
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

bool pir_data_write_irreps(std::vector<std::string>& lines, const std::string& folder, const std::string& sg_text,
                           const std::array<float, 3>& k, bool& tables_loaded, bool extended, std::string& message) {
  message.clear();
  if (!tables_loaded) {
    if (!pir_data_read(&folder, message)) return false;
    tables_loaded = true;
  }
  std::string text;
  int number = 0;
  gemlat::Space_Group_Type spg;
  if (!Find_Group(sg_text, text, number, spg, message)) return false;
  Picked_Irreps pk;
  if (!Pick_Irreps(number, spg, k, extended, pk, message)) return false;
  std::vector<std::string> out;
  Block_Head(pk, text, extended, out);
  Block_Matrices(pk, out);
  lines.insert(lines.end(), out.begin(), out.end());
  return true;
}

int pir_data_write_irreps_interactive(std::istream& in, std::ostream& screen, std::string* failure) {
  // 1. The tables of the suite's folder (the working folder when RIVANO is not set).
  const std::string suite(ftext::Trim(osys::Get_Env("RIVANO").value_or("")));
  std::string message;
  const std::string folder = suite.empty() ? std::string() : (suite.back() == '/' ? suite : suite + "/");
  if (!pir_data_read(suite.empty() ? nullptr : &folder, message)) {
    screen << " => " << message << "\n";
    if (failure) *failure = message;
    return 1;
  }
  // The file is rewritten whole after every group, so that it always holds complete blocks.
  std::vector<std::string> file;
  auto save = [&] {
    std::string text;
    for (const std::string& l : file) text += l + "\n";
    if (!osys::Write_File_Atomically("smb_file.smb", text)) {
      screen << " => The file smb_file.smb cannot be written\n";
      if (failure) *failure = "the file smb_file.smb cannot be written";
      return false;
    }
    return true;
  };
  if (!save()) return 1;
  const Pir_Tables& t = Pir();
  for (;;) {
    // 2. The space group.
    screen << " => Enter the space Group (HM-symbol or number): " << std::flush;
    std::string answer;
    Answer(in, answer);
    if (answer.size() > 20) answer.resize(20);
    std::string text;
    int number = 0;
    gemlat::Space_Group_Type spg;
    if (!Find_Group(answer, text, number, spg, message)) break;
    // 3. Its symbol in the tables.
    const std::string symbol(ftext::Trim(pir_group_symbol(number)));
    screen << "\n  SPACE GROUP SYMBOL: " << symbol << "\n";
    file.push_back("  SPACE GROUP SYMBOL: " + symbol);
    // 4. Its irreps, free components of k shown at sample values.
    const auto range = pir_group_irreps(number);
    char b[96];
    for (int i = range[0]; i <= range[1]; ++i) {
      std::snprintf(b, sizeof b, " Irrep#%5d: %s Dimension: %2d k-vector: ", i - range[0] + 1, t.irrep_label[i].c_str(),
                    t.irrep_dim[i]);
      screen << b << Vector_Text(t.irrep_nk[i] > 0 ? Kvector_At(t.irrep_kstart[i], {0.123, 0.456, 0.321})
                                                    : std::array<double, 3>{})
             << "\n";
    }
    // 5. k and the kind of irreps.
    screen << " => Enter the propagation vector: " << std::flush;
    float kx = 0, ky = 0, kz = 0;
    if (!Answer(in, answer) || !fortio::Read_List(answer, kx, ky, kz).ok()) {
      screen << "\n => No propagation vector was read\n";
      break;
    }
    screen << " => Extended Little Group (ELG) or Full Irreps (FI): " << std::flush;
    Answer(in, answer);
    const std::string kind = answer.substr(0, std::min<std::size_t>(answer.size(), 3));
    const bool extended = kind == "ELG" || kind == "elg";
    screen << "\n";
    // 6. The irreps of k and the block's head.
    Picked_Irreps pk;
    if (!Pick_Irreps(number, spg, {kx, ky, kz}, extended, pk, message)) {
      screen << " => " << message << "\n";
      break;
    }
    Block_Head(pk, text, extended, file);
    // 7. The star and the matrices of each picked irrep.
    for (std::size_t m = 0; m < pk.irreps.size(); ++m) {
      const int i = pk.irreps[m];
      screen << " => Star of +/-K : \n";
      for (int r = 1; r <= t.irrep_nk[i]; ++r) {
        std::snprintf(b, sizeof b, "    k%2d: ", r);
        screen << b << Vector_Text(Kvector_At(t.irrep_kstart[i] + 16 * (r - 1), pk.params[m])) << "\n";
      }
      screen << " =>  Irrep(" << t.irrep_label[i] << ")\n";
      const int d = t.irrep_dim[i];
      for (int o = 1; o <= std::min(pk.N, t.irrep_nops[i]); ++o) {
        std::snprintf(b, sizeof b, "%3d  ", o);
        screen << b << pk.optext[static_cast<std::size_t>(o - 1)] << "\n";
        Pir_Matrix P(48 * 48, 0.0);
        if (irr_data_unpack_irmatrix_pointoperator(i, o, P, 48))
          screen << "        P(R)-matrix:" << Real_Matrix_Text(P, d, 48) << "\n";
        screen << "  D(g={R|v})-matrix:" << Real_Matrix_Text(pk.mats[m][static_cast<std::size_t>(o - 1)], d, 48) << "\n";
      }
    }
    // 8. The operators and matrices into the file; then the next group.
    Block_Matrices(pk, file);
    if (!save()) return 1;
  }
  // the line of a group that got no block
  return save() ? 0 : 1;
}

}  // namespace modanaw
