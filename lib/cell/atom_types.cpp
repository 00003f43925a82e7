/*
 * Manages the storage of atom lists, saves and restores them as unformatted binary, and builds or
 * compares species pairs taken from atom labels. A binary list is a 32-bit count followed by that
 * many atom groups, with no tags or lengths inside, so Write_Atom_Group and Read_Atom_Group must
 * agree field by field. Reading checks the count against the size of the file before it allocates,
 * then fills the atoms one after another until a read fails. Failures come back through a status,
 * an ok flag or the Allocated member.
 */
#include "lib/cell/atom_types.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

bool Atoms_Error = false;
// Kept as 150 blanks when there is no message, so a test for an error belongs on Atoms_Error, not
// on an empty string.
std::string Atoms_Error_Message(150, ' ');

void Reset_Atoms_Error() {
  Atoms_Error = false;
  Atoms_Error_Message.assign(150, ' ');
}

void Init_Atom(Atom_Type& atom) { atom = Atom_Type{}; }
void Init_Magnetic_Atom(Magnetic_Atom_Type& atom) { atom = Magnetic_Atom_Type{}; }

// A count of zero or less gives an empty array that is still marked Allocated, with N_Atoms left
// at n. When memory runs out, N_Atoms becomes 0, Allocated stays false and status, if given, is
// -1.
void Allocate_Atom_List(int n, Atom_List_Type& list, int* status) {
  list.N_Atoms = n;
  if (status) *status = 0;
  // Swapping with an empty vector gives the old memory back before the new request; clear() would
  // keep the capacity. The old atoms are lost even if the allocation then fails.
  std::vector<Atom_Type>().swap(list.Atoms);
  list.Allocated = false;
  try {
    list.Atoms.resize(static_cast<std::size_t>(std::max(n, 0)));
  } catch (const std::bad_alloc&) {
    std::vector<Atom_Type>().swap(list.Atoms);
    list.N_Atoms = 0;
    if (status) *status = -1;
    return;
  }
  list.Allocated = true;
}

// Only field_strength marks the list as field induced; a direction alone replaces the default (0,
// 0, 1) and leaves Field_Induced false. The direction is stored as given, without normalising.
// There is no status here, so a caller detects lack of memory by Allocated being false.
void Allocate_Magnetic_Atom_List(int n, Magnetic_Atom_List_Type& list, const float* field_strength,
                                 const Vec3f* field_direction) {
  list.N_Atoms = n;
  list.Field_Induced = false;
  list.Mag_Field = 0.0f;
  list.Field_Dir = {0.0f, 0.0f, 1.0f};
  std::vector<Magnetic_Atom_Type>().swap(list.Atoms);
  list.Allocated = false;
  try {
    list.Atoms.resize(static_cast<std::size_t>(std::max(n, 0)));
    list.Allocated = true;
  } catch (const std::bad_alloc&) {
    std::vector<Magnetic_Atom_Type>().swap(list.Atoms);
    list.N_Atoms = 0;
  }
  if (field_strength) {
    list.Field_Induced = true;
    list.Mag_Field = *field_strength;
  }
  if (field_direction) list.Field_Dir = *field_direction;
}

// N_Atoms keeps its value, so code that loops over a list must also respect the size of Atoms.
void Deallocate_Atom_List(Atom_List_Type& list) {
  std::vector<Atom_Type>().swap(list.Atoms);
  list.Allocated = false;
}

void Deallocate_Magnetic_Atom_List(Magnetic_Atom_List_Type& list) {
  std::vector<Magnetic_Atom_Type>().swap(list.Atoms);
  list.Allocated = false;
}

// ---------------------------------------------------------------- binary atom list
namespace {

// Brings the text to exactly width bytes, because the reader finds the next field by width alone.
void Put_Text(int unit, const std::string& s, std::size_t width) {
  const std::string f = ftext::Fixed(s, width);
  units::Write_Bytes(unit, f.data(), width);
}
template <std::size_t N>
void Put_F(int unit, const std::array<float, N>& a) {
  for (float v : a) units::Write_F32(unit, v);
}
template <std::size_t N>
void Put_I(int unit, const std::array<int32_t, N>& a) {
  for (int32_t v : a) units::Write_I32(unit, v);
}

// A change of order, width or type here must be made in Read_Atom_Group as well, and
// kAtom_Bin_Group_Bytes must follow, since the plausibility check divides by it. Files already
// written become unreadable by such a change.
void Write_Atom_Group(int unit, const Atom_Type& a) {
  Put_Text(unit, a.Label, 20);
  Put_Text(unit, a.Chem_Symbol, 2);
  Put_Text(unit, a.Sfac_Symbol, 4);
  units::Write_I32(unit, a.Active ? -1 : 0);
  units::Write_I32(unit, a.Int_Attr);
  units::Write_I32(unit, a.Mult);
  Put_F(unit, a.X);
  Put_F(unit, a.X_Std);
  Put_F(unit, a.X_Mult);
  Put_I(unit, a.X_Code);
  units::Write_F32(unit, a.Occ);
  units::Write_F32(unit, a.Occ_Std);
  units::Write_F32(unit, a.Occ_Mult);
  units::Write_I32(unit, a.Occ_Code);
  units::Write_F32(unit, a.Biso);
  units::Write_F32(unit, a.Biso_Std);
  units::Write_F32(unit, a.Biso_Mult);
  units::Write_I32(unit, a.Biso_Code);
  Put_Text(unit, a.U_Type, 4);
  Put_Text(unit, a.Th_Type, 5);
  Put_F(unit, a.U);
  Put_F(unit, a.U_Std);
  units::Write_F32(unit, a.U_Eq);
  Put_F(unit, a.U_Mult);
  Put_I(unit, a.U_Code);
  units::Write_F32(unit, a.Charge);
  units::Write_F32(unit, a.Moment);
  Put_I(unit, a.Indices);
  units::Write_I32(unit, a.N_Vars);
  Put_F(unit, a.Vars);
  Put_F(unit, a.Vars_Mult);
  Put_I(unit, a.Vars_Code);
  Put_Text(unit, a.Info, 40);
}

// Readers that stop at the first failure: each returns false once a read has failed.
bool Get_Text(int unit, std::string& s, std::size_t width) {
  // Reads into a buffer first, so a failed read leaves s untouched.
  std::string buf(width, ' ');
  if (units::Read_Bytes(unit, buf.data(), width) != 0) return false;
  s = buf;
  return true;
}
bool Get_F(int unit, float& v) { return units::Read_F32(unit, v) == 0; }
bool Get_I(int unit, int32_t& v) { return units::Read_I32(unit, v) == 0; }
template <std::size_t N>
bool Get_F(int unit, std::array<float, N>& a) {
  for (float& v : a)
    if (!Get_F(unit, v)) return false;
  return true;
}
template <std::size_t N>
bool Get_I(int unit, std::array<int32_t, N>& a) {
  for (int32_t& v : a)
    if (!Get_I(unit, v)) return false;
  return true;
}
// Only the lowest bit decides: the -1 written for true has it set, and 0 does not.
bool Get_L(int unit, bool& v) {
  int32_t w;
  if (!Get_I(unit, w)) return false;
  v = (w & 1) != 0;
  return true;
}

// The && chain fixes the reading order from left to right and stops at the first failure; the
// fields after that point keep the values they had.
bool Read_Atom_Group(int unit, Atom_Type& a) {
  return Get_Text(unit, a.Label, 20) && Get_Text(unit, a.Chem_Symbol, 2) &&
         Get_Text(unit, a.Sfac_Symbol, 4) && Get_L(unit, a.Active) && Get_I(unit, a.Int_Attr) &&
         Get_I(unit, a.Mult) && Get_F(unit, a.X) && Get_F(unit, a.X_Std) && Get_F(unit, a.X_Mult) &&
         Get_I(unit, a.X_Code) && Get_F(unit, a.Occ) && Get_F(unit, a.Occ_Std) &&
         Get_F(unit, a.Occ_Mult) && Get_I(unit, a.Occ_Code) && Get_F(unit, a.Biso) &&
         Get_F(unit, a.Biso_Std) && Get_F(unit, a.Biso_Mult) && Get_I(unit, a.Biso_Code) &&
         Get_Text(unit, a.U_Type, 4) && Get_Text(unit, a.Th_Type, 5) && Get_F(unit, a.U) &&
         Get_F(unit, a.U_Std) && Get_F(unit, a.U_Eq) && Get_F(unit, a.U_Mult) &&
         Get_I(unit, a.U_Code) && Get_F(unit, a.Charge) && Get_F(unit, a.Moment) &&
         Get_I(unit, a.Indices) && Get_I(unit, a.N_Vars) && Get_F(unit, a.Vars) &&
         Get_F(unit, a.Vars_Mult) && Get_I(unit, a.Vars_Code) && Get_Text(unit, a.Info, 40);
}

// The most atoms a count read from a unit may announce before it is refused: what the
// file can hold, with room for a truncated tail, or a fixed ceiling when the size of the
// file is unknown.
std::int64_t Plausible_Atom_Count(int unit) {
  constexpr std::int64_t kSlack = 1024;
  constexpr std::int64_t kCeiling = 1 << 20;
  const units::Unit_Info info = units::Inquire_Unit(unit);
  if (!info.name.empty()) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(info.name, ec);
    // Uses the size of the whole file, wherever the list starts in it, so this is an upper bound
    // and not an exact count. A count that passes only through the slack fails later, when a group
    // cannot be read.
    if (!ec) return static_cast<std::int64_t>(size) / kAtom_Bin_Group_Bytes + kSlack;
  }
  return kCeiling;
}

}  // namespace

void Write_Bin_Atom_List(const Atom_List_Type& list, int unit) {
  if (list.N_Atoms <= 0) {
    units::Write_I32(unit, list.N_Atoms);
    return;
  }
  // The count written is the number of groups that follow, so the file stays readable even
  // for a list that counts more atoms than its array holds.
  const int n = std::min<int>(list.N_Atoms, static_cast<int>(list.Atoms.size()));
  units::Write_I32(unit, n);
  for (int i = 0; i < n; ++i) Write_Atom_Group(unit, list.Atoms[i]);
}

// The result is in ok; the list can be changed even when it is false.
void Read_Bin_Atom_List(Atom_List_Type& list, int unit, bool& ok) {
  ok = true;
  int32_t count = 0;
  if (!Get_I(unit, count)) {
    ok = false;
    return;
  }
  list.N_Atoms = count;
  // An empty list is a success, but returns before the array is released: earlier atoms and
  // Allocated stay, and only N_Atoms says 0.
  if (count == 0) return;
  std::vector<Atom_Type>().swap(list.Atoms);
  list.Allocated = false;
  // Checked before resize, so a corrupt count cannot ask for a huge block of memory. Negative
  // counts, which Write_Bin_Atom_List passes on unchanged, are refused here.
  if (count < 0 || count > Plausible_Atom_Count(unit)) {
    list.N_Atoms = 0;
    ok = false;
    return;
  }
  try {
    list.Atoms.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    std::vector<Atom_Type>().swap(list.Atoms);
    list.N_Atoms = 0;
    ok = false;
    return;
  }
  list.Allocated = true;
  // After a failure in a group, N_Atoms still holds the full count: the atoms before it are read,
  // that one may be partly filled and the later ones have their defaults.
  for (int i = 0; i < count; ++i)
    if (!Read_Atom_Group(unit, list.Atoms[i])) {
      ok = false;
      return;
    }
}

// ---------------------------------------------------------------- species pairs
namespace {

// Species of a label: the text before its first "_" (at most 4 characters kept), or the
// first 4 characters when there is none.
std::string Species_Of(std::string_view label) {
  const std::size_t u = label.find('_');
  std::string_view s = u == std::string_view::npos ? label.substr(0, 4) : label.substr(0, u);
  return ftext::Fixed(s.substr(0, std::min<std::size_t>(s.size(), 4)), 4);
}

}  // namespace

// Gives eight characters, four per species, in the order of the labels: "Fe_1" and "O_2" make "Fe
// O   ".
std::string Get_Species_Pair(std::string_view label1, std::string_view label2) {
  return Species_Of(label1) + Species_Of(label2);
}

// Unlike Get_Species_Pair, this needs a "_" in both labels and otherwise returns false. The order
// of the species does not matter: "Fe_1" and "O_2" match "O   Fe  " through the second, swapped
// comparison.
bool Equal_Species_Pair(std::string_view label1, std::string_view label2, std::string_view pair) {
  const std::size_t u1 = label1.find('_'), u2 = label2.find('_');
  if (u1 == std::string_view::npos || u2 == std::string_view::npos) return false;
  // Capped at 4, the width of half a pair, so longer species are compared by their first four
  // characters.
  const std::size_t p = std::min<std::size_t>(u1, 4), q = std::min<std::size_t>(u2, 4);
  const std::string half1 = ftext::Fixed(ftext::Sub(pair, 1, 4), 4);
  const std::string half2 = ftext::Fixed(ftext::Sub(pair, 5, 8), 4);
  auto same = [](std::string_view label, std::size_t n, const std::string& half) {
    return label.substr(0, n) == std::string_view(half).substr(0, n);
  };
  return (same(label1, p, half1) && same(label2, q, half2)) ||
         (same(label1, p, half2) && same(label2, q, half1));
}

}  // namespace gemlat
