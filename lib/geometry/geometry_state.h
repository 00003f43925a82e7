// Geometry module: its error state, the coordination tables that a distance listing
// fills and the bond-valence routines read afterwards, and the labelled point set.
//
// The coordination tables keep, for every central atom, its neighbours in growable
// storage: the capacity Max_Neighbours is the limit past which a listing reports "Too
// many distances", not the size reserved for every atom. Neighbour n of central atom i
// (both counted from 1) is read with the accessors; an entry beyond the ones stored
// reads as zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

constexpr std::size_t kGeometry_Error_Message_Len = 150;
extern bool Geometry_Error;
extern std::string Geometry_Error_Message;   // 150 characters, blank-padded

void Reset_Geometry_Error();
// Sets the flag and the message (cut or padded to 150 characters).
void Set_Geometry_Error(std::string_view message);

struct Neighbour_Entry {
  int32_t Atom = 0;          // number of the atom in the caller's list whose image it is
  int32_t Operator = 0;      // space-group operator that produced the image
  float Distance = 0.0f;     // angstrom
  float Sigma = 0.0f;        // standard deviation of the distance
  Vec3f Translation{};       // cell translation (plus centring vector) added to the image
};

struct Neighbour_Table_Type {
  int32_t Atom_Count = 0;
  int32_t Max_Neighbours = 0;
  std::vector<int32_t> Neighbour_Count;                 // [i-1]
  std::vector<std::vector<Neighbour_Entry>> Entries;    // [i-1][n-1], at most Max_Neighbours

  // Entry n of central atom i; a zero entry beyond the stored ones or outside the table.
  const Neighbour_Entry& Entry(int n, int i) const;
  int Count(int i) const;
  int Neighbour_Atom(int n, int i) const { return Entry(n, i).Atom; }
  int Neighbour_Operator(int n, int i) const { return Entry(n, i).Operator; }
  float Neighbour_Distance(int n, int i) const { return Entry(n, i).Distance; }
  float Neighbour_Sigma(int n, int i) const { return Entry(n, i).Sigma; }
  const Vec3f& Neighbour_Translation(int n, int i) const { return Entry(n, i).Translation; }

  // Stores entry n of central atom i, growing that atom's storage up to n (entries in
  // between read as zero). False, with nothing stored, when i is outside the table or n
  // outside 1..Max_Neighbours.
  bool Store(int n, int i, const Neighbour_Entry& e);
  void Set_Count(int i, int count);
};

extern Neighbour_Table_Type Neighbour_Table;

// Re-sizes and clears the tables for n central atoms. Capacity: the larger of
// n * multip and the integer part of (dmax / 0.4)^3 (single precision).
void Allocate_Coordination_Arrays(int n, int multip, float dmax, int& capacity);
void Deallocate_Coordination_Arrays();

struct Point_Set_Type {
  int32_t Count = 0;
  std::vector<std::string> Label;   // 12 characters each
  std::vector<int32_t> Tag;
  std::vector<Vec3f> Position;
};

// status 1 when n <= 0 (nothing changes); otherwise arrays sized to n when empty, kept
// in size when already allocated, and cleared.
void Allocate_Point_Set(int n, Point_Set_Type& p, int& status);
void Deallocate_Point_Set(Point_Set_Type& p);

}  // namespace gemlat
