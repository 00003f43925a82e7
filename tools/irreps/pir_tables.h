// The tables of physically irreducible representations of the 230 space groups, read from
// PIR_data.txt (which the user supplies in the suite's folder): compact per-irrep tables,
// pools of k-vectors and operators as signed bytes and matrix entries as one-byte indices
// into 17 constants; the space-group index; the compact symbol of a space group; and the
// loaded tables written back as PIR_data2.txt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modanaw {

inline constexpr int PIR_MAX_IRREPS = 10294;
inline constexpr int PIR_MAX_OPS = 48;
inline constexpr int PIR_MAX_DIM = 48;
inline constexpr int PIR_KPOOL = 350000;
inline constexpr int PIR_OPPOOL = 2000000;
inline constexpr int PIR_MATPOOL = 9000000;
inline constexpr double PIR_TOLERANCE = 1e-4;

extern const std::array<double, 17> pir_constants;

// The tables; per-irrep vectors indexed by the irrep number (slot 0 unused), pools from 1
// (element 0 unused).
struct Pir_Tables {
  std::vector<int32_t> irrep_aux, irrep_dim, irrep_kind, irrep_arms, irrep_nk, irrep_nops, irrep_kstart;
  std::vector<std::string> irrep_group_symbol, irrep_label;   // 10 and 8 characters
  std::vector<bool> irrep_kfixed;
  std::vector<std::array<int32_t, PIR_MAX_OPS>> irrep_opstart, irrep_matstart;
  std::vector<std::array<std::array<int32_t, 4>, PIR_MAX_OPS>> irrep_extra_translation;
  std::vector<int8_t> pir_kvector_pool, pir_operator_pool;
  std::vector<uint8_t> pir_matrix_pool;
  int k_used = 0, op_used = 0, mat_used = 0;   // positions filled in each pool
  bool loaded = false;
};
Pir_Tables& Pir();

// Compact symbol and first and last irrep number of space group g (1..230).
const std::string& pir_group_symbol(int g);
std::array<int, 2> pir_group_irreps(int g);

// Loads directory + "PIR_data.txt" (the current directory without one). false, with
// message, when the file cannot be read or holds a block that does not fit the tables (an
// irrep number outside 1..10294, more than 48 operators, a dimension outside 1..48, a
// k-vector count that does not divide the dimension, an integer outside -128..127, a value
// that is none of the 17 constants, a pool that overflows, a block cut short): the tables
// are then left unloaded.
bool pir_data_read(const std::string* directory, std::string& message);
// mode 1: x = pir_constants(index); otherwise index = the constant within 1e-4 of x
// (false when there is none).
bool pir_data_constant(int mode, uint8_t& index, double& x);
// "P 42/m n m" -> "P4_2/mnm", blank-padded or cut to len characters.
std::string pir_data_compact_symbol(const std::string& symbol, std::size_t len = 10);
// The loaded tables to file (PIR_data2.txt by default), replaced whole.
bool pir_data_write(std::string& message, const std::string& file = "PIR_data2.txt");

}  // namespace modanaw
