// The magnetic space-group database: the 1651 Shubnikov groups in their BNS and OG
// descriptions, read from magnetic_data.txt (the folder Docs of the suite folder that the
// environment variable RIVANO names) or from its binary form magnetic_data.bin.
//
// The tables are held per group and only up to each group's counts, so the loaded
// database takes a few megabytes. Every entry is looked up with the indices of the file's
// tables (all counting from 1):
//   Bns_Op_Point(k) of g          Mag_Db_Group(g).Bns.Ops[k-1].Point
//   Bns_Lattice_Num(:,k) of g     Mag_Db_Group(g).Bns.Lattice[k-1].Num
//   Site_Orbit_Count(j) of g      Mag_Db_Group(g).Sites[j-1].Orbit_Count
//   Bns_Pos_Xyz(i,j) of g         Mag_Db_Group(g).Bns.Positions[j-1][i-1].Xyz
// and likewise for the OG tables through .Og. Matrices hold M(i,j) at [i-1][j-1] in the
// sense of the file (the file writes the position and OG-BNS matrices column by column).
// Lists only grow: entries beyond a group's counts keep what an earlier read left there.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

inline constexpr int Mag_Db_Num_Groups = 1651;
inline constexpr int Mag_Db_Max_Ops = 96;
inline constexpr int Mag_Db_Max_Lattice = 6;
inline constexpr int Mag_Db_Max_Sites = 27;
inline constexpr int Mag_Db_Max_Positions = 96;
inline constexpr int Mag_Db_Nonhex_Ops = 48;
inline constexpr int Mag_Db_Hex_Ops = 24;

struct Mag_Db_Point_Op {
  std::string Symbol = std::string(8, ' ');
  std::string Xyz = std::string(10, ' ');
  Mat3i Matrix{};
};

struct Mag_Db_Operator {
  int Point = 0;
  Vec3i Trans_Num{};
  int Trans_Den = 0;
  int Time = 0;
};

struct Mag_Db_Translation {
  Vec3i Num{};
  int Den = 0;
};

struct Mag_Db_Position {
  Vec3i Num{};
  int Den = 0;
  Mat3i Xyz{};
  Mat3i Moment{};
};

struct Mag_Db_Site {
  int Orbit_Count = 0;
  int Multiplicity = 0;
  char Letter = ' ';
};

// One description (BNS, or the OG one of a type-4 group).
struct Mag_Db_Description {
  std::vector<Mag_Db_Operator> Ops;                         // Op_Count of the group
  int Lattice_Count = 0;
  std::vector<Mag_Db_Translation> Lattice;
  std::vector<std::vector<Mag_Db_Position>> Positions;      // per site, per position
};

struct Mag_Db_Group_Entry {
  std::array<int, 2> Bns_Number_Parts{};
  std::string Bns_Number_Label = std::string(12, ' ');
  std::string Bns_Symbol = std::string(14, ' ');
  std::array<int, 3> Og_Number_Parts{};
  std::string Og_Number_Label = std::string(12, ' ');
  std::string Og_Symbol = std::string(14, ' ');
  int Magnetic_Type = 0;
  Mat3i Og_Bns_Matrix{};
  Vec3i Og_Bns_Origin{};
  int Og_Bns_Origin_Den = 0;
  int Op_Count = 0;                                         // both descriptions
  int Site_Count = 0;                                       // both descriptions
  std::vector<Mag_Db_Site> Sites;                           // shared per-site values
  Mag_Db_Description Bns;
  Mag_Db_Description Og;
};

// Module state.
extern bool Mag_Db_Allocated;
// True while the tables hold a complete database from the last successful read.
extern bool Mag_Db_Loaded;
extern bool Mag_Db_Error;
extern std::string Mag_Db_Message;   // 256 characters

extern std::array<Mag_Db_Point_Op, Mag_Db_Nonhex_Ops> Nonhex_Point_Ops;
extern std::array<Mag_Db_Point_Op, Mag_Db_Hex_Ops> Hex_Point_Ops;

// Group g = 1..1651 of the loaded tables (the tables must exist).
const Mag_Db_Group_Entry& Mag_Db_Group(int g);
Mag_Db_Group_Entry& Mag_Db_Group_Mutable(int g);

// True for the groups whose point operators index the hexagonal table (trigonal and
// hexagonal groups, numbers 1231 to 1502).
bool Mag_Db_Hexagonal_Group(int g);

void Allocate_Magnetic_Database();
void Free_Magnetic_Database();
// Reads %RIVANO%/Docs/magnetic_data.txt; Mag_Db_Error is false when all groups were read.
void Read_Magnetic_Database();
// Reads the database from an explicit file (the reader behind Read_Magnetic_Database).
void Read_Magnetic_Database_File(const std::string& path);
// The path Read_Magnetic_Database opens for a value of RIVANO.
std::string Magnetic_Database_Path(std::string_view rivano);

// The binary form, magnetic_data.bin in the working folder (or the file given).
void Write_Magnetic_Database_Binary(const std::string& path = "magnetic_data.bin");
void Read_Magnetic_Database_Binary(const std::string& path = "magnetic_data.bin");

}  // namespace gemlat
