/*
 * Copies the compiled-in bond-valence rows into module-level tables and finds records in them by
 * exact key. The finders scan what a table holds at that moment and load nothing, so the matching
 * Init routine has to run first; an empty table gives 0, the same answer as an unknown key. Record
 * and anion numbers count from 1, so a caller subtracts 1 to index.
 */
#include "lib/tables/bond_valence_tables.h"

#include "lib/tables/bond_valence_rows.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

std::vector<BV_Ion_Type> BV_Ion_Table;
std::vector<BVEL_Type> BVEL_Table;
std::vector<BV_Params_Type> BV_Params_Table;
std::vector<Soft_BV_Type> Soft_BV_Table;

// The position fixes the column in the per-anion arrays and in the Missing masks: CL-1 at index 2
// is column 3, element 2 of d0 and bit 2 of the mask.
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
  // Reference numbers count from 0, unlike record numbers, so 36 already falls back to entry 0.
  if (n < 0 || n > 35) n = 0;
  return std::string(ftext::Trim(BV_References()[n]));
}

namespace {
// Sizes the table to its rows when it is empty and rewrites every record.
template <class Record, class Rows, class Copy>
void Fill(std::vector<Record>& table, const Rows& rows, Copy copy) {
  // A table that already has this size keeps its storage, so a refill overwrites the records in
  // place and discards edits made to them.
  table.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) copy(rows[i], table[i]);
}
}  // namespace

void Init_BV_Species_Table() {
  Fill(BV_Ion_Table, bv_rows::Ion_Rows, [](const bv_rows::Ion_Row& r, BV_Ion_Type& t) {
    // The values are positional and must follow the field order of BV_Ion_Type; exchanging two
    // floats would still compile.
    t = BV_Ion_Type{r.atomic_number, ftext::Fixed(r.symbol, 4), r.charge, r.element_valence, r.mass,
                    r.principal_qn,  r.group,                  r.block,  r.radius,          r.softness};
  });
}

// Swapping with an empty temporary drops the storage as well, which clear() would keep.
void Deallocate_Ion_Table() { std::vector<BV_Ion_Type>().swap(BV_Ion_Table); }

void Init_BVEL_Table() {
  Fill(BVEL_Table, bv_rows::Bvel_Rows, [](const bv_rows::Bvel_Row& r, BVEL_Type& t) {
    t = BVEL_Type{ftext::Fixed(r.symbol, 5), r.nc, r.r0, r.rcut, r.d0, r.rmin, r.alpha, r.reference, r.missing};
  });
}

void Deallocate_BVEL_Table() { std::vector<BVEL_Type>().swap(BVEL_Table); }

void Init_BV_Params_Table() {
  Fill(BV_Params_Table, bv_rows::Params_Rows, [](const bv_rows::Params_Row& r, BV_Params_Type& t) {
    t = BV_Params_Type{ftext::Fixed(r.symbol, 4), r.d0, r.b0, r.reference, r.missing};
  });
}

void Deallocate_BVS_Table() { std::vector<BV_Params_Type>().swap(BV_Params_Table); }

void Init_Soft_BV_Table() {
  Fill(Soft_BV_Table, bv_rows::Soft_Rows, [](const bv_rows::Soft_Row& r, Soft_BV_Type& t) {
    t = Soft_BV_Type{ftext::Fixed(r.symbol, 4), r.r0, r.b, r.nc, r.rcut, r.reference, r.missing};
  });
}

void Deallocate_Soft_BVS_Table() { std::vector<Soft_BV_Type>().swap(Soft_BV_Table); }

namespace {
template <class Table>
int Find_Key(const Table& table, std::string_view key) {
  // The first equal key wins, so row order matters if a key occurs twice.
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
