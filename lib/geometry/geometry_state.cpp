/*
 * Holds the geometry module's shared state, an error flag with its fixed-width message and one
 * global table of neighbours per central atom. Allocate_Coordination_Arrays has to size the table
 * before Store or Set_Count can take effect, because both ignore atoms outside it. Readers go
 * through Entry and Count, which answer zero for a bad index. The point set routines work on the
 * caller's record and touch none of these globals.
 */
#include "lib/geometry/geometry_state.h"

#include <algorithm>
#include <cmath>

#include "platform/text/fixed_text.h"

namespace gemlat {

bool Geometry_Error = false;
std::string Geometry_Error_Message(kGeometry_Error_Message_Len, ' ');

Neighbour_Table_Type Neighbour_Table;

void Reset_Geometry_Error() {
  Geometry_Error = false;
  Geometry_Error_Message.assign(kGeometry_Error_Message_Len, ' ');
}

void Set_Geometry_Error(std::string_view message) {
  Geometry_Error = true;
  Geometry_Error_Message = ftext::Fixed(message, kGeometry_Error_Message_Len);
}

namespace {
const Neighbour_Entry kZero_Entry{};
}

// The result refers to the table itself or to one shared zero entry. Copy it before calling Store
// for the same atom or re-allocating, since either can move the storage it points to.
const Neighbour_Entry& Neighbour_Table_Type::Entry(int n, int i) const {
  if (i < 1 || i > static_cast<int>(Entries.size())) return kZero_Entry;
  const auto& v = Entries[i - 1];
  if (n < 1 || n > static_cast<int>(v.size())) return kZero_Entry;
  return v[n - 1];
}

int Neighbour_Table_Type::Count(int i) const {
  if (i < 1 || i > static_cast<int>(Neighbour_Count.size())) return 0;
  return Neighbour_Count[i - 1];
}

bool Neighbour_Table_Type::Store(int n, int i, const Neighbour_Entry& e) {
  if (i < 1 || i > static_cast<int>(Entries.size()) || n < 1 || n > Max_Neighbours) return false;
  auto& v = Entries[i - 1];
  // Growth does not touch Neighbour_Count, and a shorter list stored later leaves old entries
  // behind it, so loops must stop at Count.
  if (static_cast<int>(v.size()) < n) v.resize(n);
  v[n - 1] = e;
  return true;
}

void Neighbour_Table_Type::Set_Count(int i, int count) {
  if (i >= 1 && i <= static_cast<int>(Neighbour_Count.size())) Neighbour_Count[i - 1] = count;
}

void Allocate_Coordination_Arrays(int n, int multip, float dmax, int& capacity) {
  Deallocate_Coordination_Arrays();
  const float q = dmax / 0.4f;
  const float cube = q * q * q;
  // The cube is truncated; values beyond the integer range are clamped.
  long long from_dmax = 0;
  // Tested before the cast because converting a NaN or an out-of-range float to an integer is
  // undefined. With dmax = 4 the cube is 1000; 20 atoms times 8 give 160, so the capacity is 1000.
  if (std::isfinite(cube) && cube > 0.0f)
    from_dmax = cube >= 2147483647.0f ? 2147483647LL : static_cast<long long>(cube);
  long long from_atoms = static_cast<long long>(n) * static_cast<long long>(multip);
  long long cap = std::max(from_atoms, from_dmax);
  cap = std::clamp(cap, 0LL, 2147483647LL);
  capacity = static_cast<int>(cap);
  Neighbour_Table.Atom_Count = n;
  Neighbour_Table.Max_Neighbours = capacity;
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  Neighbour_Table.Neighbour_Count.assign(count, 0);
  Neighbour_Table.Entries.assign(count, {});
}

void Deallocate_Coordination_Arrays() {
  Neighbour_Table.Atom_Count = 0;
  Neighbour_Table.Max_Neighbours = 0;
  // Swapping with an empty temporary hands the memory back, which clear() would not.
  std::vector<int32_t>().swap(Neighbour_Table.Neighbour_Count);
  std::vector<std::vector<Neighbour_Entry>>().swap(Neighbour_Table.Entries);
}

void Allocate_Point_Set(int n, Point_Set_Type& p, int& status) {
  if (n <= 0) {
    status = 1;
    return;
  }
  status = 0;
  if (p.Label.empty()) p.Label.resize(n);
  if (p.Tag.empty()) p.Tag.resize(n);
  if (p.Position.empty()) p.Position.resize(n);
  p.Count = 0;
  for (auto& l : p.Label) l.assign(12, ' ');
  std::fill(p.Tag.begin(), p.Tag.end(), 0);
  std::fill(p.Position.begin(), p.Position.end(), Vec3f{});
}

void Deallocate_Point_Set(Point_Set_Type& p) {
  std::vector<std::string>().swap(p.Label);
  std::vector<int32_t>().swap(p.Tag);
  std::vector<Vec3f>().swap(p.Position);
}

}  // namespace gemlat
