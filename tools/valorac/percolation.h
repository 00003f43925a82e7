// Percolation of a mobile ion through an energy landscape: on a ladder of levels, the
// isosurface of the map is turned into a graph of nodes and bonds, the pieces inside one
// cell are labelled, joined across the periodic boundary and placed consistently in space;
// a bond that still jumps by more than half a cell means the group reaches its own
// periodic image along that axis.
//
// Binary grid files (.pgrid, .ggrid) of the maps read back into an array.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/array3.h"

namespace valorac {

struct Percol_Node_Type {
  int N_Int = 0, N_Ext = 0;     // interior / exterior neighbours
  int Kind = 0;                 // coordinates at 0 or 1: 0 interior .. 3 vertex
  int Visited = 0, Component = 0;
  std::vector<int> Int_Neigh, Ext_Neigh;   // node numbers from 1; grow as needed
  std::array<float, 3> Pos{};
};

struct Percol_Component_Type {
  int N_Neigh = 0;
  int Visited = 0;
  int Super = 0;
  int Placed = 0;
  std::vector<int> Neigh;
};

// Last-level counts (for the listing and the tests).
struct Percol_Counts {
  int Total = 0, Interior = 0, Face = 0, Edge = 0, Vertex = 0;
  int Int_Bonds = 0, Ext_Bonds = 0;
  int N_Comp = 0, N_Super = 0;
};
extern Percol_Counts Percol_Last;
// Set when the mesh of some level was cut at the mesh routine's point limit: that level
// was analysed on a partial surface. Cleared at each call.
extern bool Percol_Mesh_Cut;
extern std::string Percol_Mesh_Message;

// e_perc(k) is written at the first level where axis k percolates (level - e_min); an axis
// that never does keeps the caller's value. axis (1..3): stop as soon as it percolates.
// lun > 0: progress listing. A step of 0 analyses the first level only.
void PERCOL_ANALYSIS(const gemlat::Array3<float>& rho, float e_min, float e_start, float e_limit,
                     float e_step, std::array<float, 3>& e_perc, const int* axis = nullptr,
                     const int* lun = nullptr);

// The graph of one level (nodes from 1; nodes[0] unused) from mesh points (x, y, z per
// triangle corner); exposed for the tests.
void Percol_Build_Graph(const std::vector<std::array<float, 3>>& points, const std::array<int, 3>& ngrid,
                        std::vector<Percol_Node_Type>& nodes, Percol_Counts& counts);

// Binary grid files: header data of the last read.
struct Grid_Header {
  std::string Header;       // 16 characters
  std::string Title;        // 79 characters
  char Separator = ' ';
  int Na = 0, Nb = 0, Nc = 0;
  std::array<float, 3> Lengths{}, Angles{};
};
extern Grid_Header Grid_File_Header;

// Reads file on unit lun into grid (released first). false with message when the file
// cannot be opened, is short, or its dimensions do not match its size.
bool Read_Grid_Binary(std::string_view file, int lun, gemlat::Array3<float>& grid, std::string& message);

}  // namespace valorac
