#include "lib/tables/bond_valence_tables.h"

#include "lib/tables/bond_valence_rows.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

std::vector<BV_Ion_Type> BV_Ion_Table;
std::vector<BVEL_Type> BVEL_Table;
std::vector<BV_Params_Type> BV_Params_Table;
std::vector<Soft_BV_Type> Soft_BV_Table;

const std::array<std::string, 14> BV_Anion_Keys = {"O-2 ", "F-1 ", "CL-1", "BR-1", "I-1 ",
                                                    "S-2 ", "SE-2", "TE-2", "N-3 ", "P-3 ",
                                                    "AS-3", "H-1 ", "O-1 ", "SE-1"};
const std::array<float, 14> BV_Anion_Radii = bv_rows::Anion_Radius_Rows;

const std::array<std::string, 36>& BV_References() {
  static const std::array<std::string, 36> refs = [] {
    std::array<std::string, 36> r;
    for (int i = 0; i < 36; ++i) r[i] = ftext::Fixed(bv_rows::Reference_Rows[i], 80);
    return r;
  }();
  return refs;
}

std::string BV_Reference_Text(int n) {
  if (n < 0 || n > 35) n = 0;
  return std::string(ftext::Trim(BV_References()[n]));
}

void Init_BV_Species_Table() {
  BV_Ion_Table.resize(kBV_Ion_Records);
  for (int i = 0; i < kBV_Ion_Records; ++i) {
    const auto& r = bv_rows::Ion_Rows[i];
    BV_Ion_Type& t = BV_Ion_Table[i];
    t.atomic_number = r.atomic_number;
    t.symbol = ftext::Fixed(r.symbol, 4);
    t.charge = r.charge;
    t.element_valence = r.element_valence;
    t.mass = r.mass;
    t.principal_qn = r.principal_qn;
    t.group = r.group;
    t.block = r.block;
    t.radius = r.radius;
    t.softness = r.softness;
  }
}

void Deallocate_Ion_Table() { std::vector<BV_Ion_Type>().swap(BV_Ion_Table); }

void Init_BVEL_Table() {
  BVEL_Table.resize(kBVEL_Records);
  for (int i = 0; i < kBVEL_Records; ++i) {
    const auto& r = bv_rows::Bvel_Rows[i];
    BVEL_Type& t = BVEL_Table[i];
    t.symbol = ftext::Fixed(r.symbol, 5);
    t.nc = r.nc;
    t.r0 = r.r0;
    t.rcut = r.rcut;
    t.d0 = r.d0;
    t.rmin = r.rmin;
    t.alpha = r.alpha;
    t.reference = r.reference;
    t.Missing = r.missing;
  }
}

void Deallocate_BVEL_Table() { std::vector<BVEL_Type>().swap(BVEL_Table); }

void Init_BV_Params_Table() {
  BV_Params_Table.resize(kBV_Params_Records);
  for (int i = 0; i < kBV_Params_Records; ++i) {
    const auto& r = bv_rows::Params_Rows[i];
    BV_Params_Type& t = BV_Params_Table[i];
    t.symbol = ftext::Fixed(r.symbol, 4);
    t.d0 = r.d0;
    t.b0 = r.b0;
    t.reference = r.reference;
    t.Missing = r.missing;
  }
}

void Deallocate_BVS_Table() { std::vector<BV_Params_Type>().swap(BV_Params_Table); }

void Init_Soft_BV_Table() {
  Soft_BV_Table.resize(kSoft_BV_Records);
  for (int i = 0; i < kSoft_BV_Records; ++i) {
    const auto& r = bv_rows::Soft_Rows[i];
    Soft_BV_Type& t = Soft_BV_Table[i];
    t.symbol = ftext::Fixed(r.symbol, 4);
    t.r0 = r.r0;
    t.b = r.b;
    t.nc = r.nc;
    t.rcut = r.rcut;
    t.reference = r.reference;
    t.Missing = r.missing;
  }
}

void Deallocate_Soft_BVS_Table() { std::vector<Soft_BV_Type>().swap(Soft_BV_Table); }

namespace {
template <class Table>
int Find_Key(const Table& table, std::string_view key) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (ftext::Equal(table[i].symbol, key)) return static_cast<int>(i) + 1;
  return 0;
}
}  // namespace

int Find_BV_Ion(std::string_view key) { return Find_Key(BV_Ion_Table, key); }
int Find_BVEL(std::string_view key) { return Find_Key(BVEL_Table, key); }
int Find_BV_Params(std::string_view key) { return Find_Key(BV_Params_Table, key); }
int Find_Soft_BV(std::string_view key) { return Find_Key(Soft_BV_Table, key); }

int Find_BV_Anion(std::string_view key) {
  for (int j = 0; j < kBV_Anions; ++j)
    if (ftext::Equal(BV_Anion_Keys[j], key)) return j + 1;
  return 0;
}

}  // namespace gemlat
