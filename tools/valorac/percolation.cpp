/*
 * Finds the energy above the minimum at which, among the levels tried, an isosurface of an energy
 * grid first joins its own copies in neighbouring cells along each axis. For each level
 * PERCOL_ANALYSIS asks for a triangle mesh, merges its points into a graph, splits the graph into
 * connected pieces, moves the pieces together across the cell walls and looks for bonds that still
 * span the cell. Counts and the mesh warning are left in globals that a later run overwrites.
 * Read_Grid_Binary works apart from this and loads a grid from a binary file.
 */
#include "tools/valorac/percolation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "lib/maps/density_maps.h"
#include "lib/maps/isosurface.h"
#include "lib/math/math_types.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace valorac {

Percol_Counts Percol_Last;
// Set at the first level whose mesh was cut short and cleared at the start of each analysis; the
// message names that first level only.
bool Percol_Mesh_Cut = false;
std::string Percol_Mesh_Message;
// Header of the last grid read in full; a failed read leaves the earlier one.
Grid_Header Grid_File_Header;

namespace {

void Put(const int* lun, const std::string& s) {
  if (lun && *lun > 0) units::Write_Record(*lun, s);
}

std::string Fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Cell key of a position for the merge search: cells of one tolerance per axis, so a
// point within tolerance of another lies in the same or an adjacent cell.
struct Key_Hash {
  std::size_t operator()(const std::array<long long, 3>& k) const {
    return static_cast<std::size_t>(k[0] * 73856093LL ^ k[1] * 19349663LL ^ k[2] * 83492791LL);
  }
};

}  // namespace

// Takes the points three at a time as triangles. Points that coincide become one node, and the
// sides of the triangles become bonds, kept in the lists of both ends; interior bonds stay within
// the cell and exterior ones cross its wall.
void Percol_Build_Graph(const std::vector<std::array<float, 3>>& points, const std::array<int, 3>& ngrid,
                        std::vector<Percol_Node_Type>& nodes, Percol_Counts& counts) {
  counts = Percol_Counts{};
  // Node 0 is a filler: nodes are numbered from 1, so a node number indexes the vector directly.
  nodes.assign(1, Percol_Node_Type{});
  const int np = static_cast<int>(points.size());
  float tol[3];
  // A hundredth of a grid step: 50 points along an axis give 0.0002 of the cell. The lower bound
  // of 1 keeps an empty axis from dividing by zero.
  for (int k = 0; k < 3; ++k) tol[k] = 0.01f / static_cast<float>(std::max(ngrid[k], 1));
  std::vector<std::array<float, 3>> p(points);
  for (auto& q : p)
    for (float& c : q) {
      // Brings a point from a neighbouring cell back into this one, -0.02 to 0.98 for instance.
      // Exactly 0 and exactly 1 are left alone, so points on opposite faces stay separate nodes.
      if (c < 0) c += 1.0f;
      else if (c > 1) c -= 1.0f;
    }
  // The node of point j is that of the nearest earlier point in the backward scan j-1,
  // j-2, ..., 1 that lies within tolerance: the highest-numbered match, found through the
  // cells around the point.
  std::unordered_map<std::array<long long, 3>, std::vector<int>, Key_Hash> cells;
  cells.reserve(static_cast<std::size_t>(np));
  std::vector<int> node_of(np, 0);
  auto key = [&](const std::array<float, 3>& q) {
    return std::array<long long, 3>{static_cast<long long>(std::floor(q[0] / tol[0])),
                                    static_cast<long long>(std::floor(q[1] / tol[1])),
                                    static_cast<long long>(std::floor(q[2] / tol[2]))};
  };
  int n_nodes = 0;
  for (int j = 0; j < np; ++j) {
    const auto kj = key(p[j]);
    int best = -1;
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy)
        for (long long dz = -1; dz <= 1; ++dz) {
          auto it = cells.find({kj[0] + dx, kj[1] + dy, kj[2] + dz});
          if (it == cells.end()) continue;
          const auto& list = it->second;
          // Each list is in rising order, because points are entered as they are numbered. The
          // first match from the back is therefore the highest in its cell, and entries not above
          // best need no test.
          for (auto r = list.rbegin(); r != list.rend() && *r > best; ++r) {
            const auto& q = p[*r];
            if (std::abs(q[0] - p[j][0]) < tol[0] && std::abs(q[1] - p[j][1]) < tol[1] &&
                std::abs(q[2] - p[j][2]) < tol[2]) {
              best = *r;
              break;
            }
          }
        }
    if (best >= 0) {
      node_of[j] = node_of[best];
    } else {
      node_of[j] = ++n_nodes;
      Percol_Node_Type nd;
      nd.Pos = p[j];
      // Counts the coordinates that lie on a cell wall: (0.5, 0.5, 0.5) gives 0, interior; (0,
      // 0.3, 0.7) gives 1, face; (0, 1, 0.3) gives 2, edge; a corner gives 3.
      int kind = 0;
      for (float c : p[j])
        if (std::abs(c) < 1e-6f || std::abs(c - 1.0f) < 1e-6f) ++kind;
      nd.Kind = kind;
      nodes.push_back(std::move(nd));
      if (kind == 0) ++counts.Interior;
      else if (kind == 1) ++counts.Face;
      else if (kind == 2) ++counts.Edge;
      else ++counts.Vertex;
    }
    cells[kj].push_back(j);
  }
  counts.Total = n_nodes;
  const int nt = np / 3;
  for (int t = 0; t < nt; ++t) {
    const int c[3] = {node_of[3 * t], node_of[3 * t + 1], node_of[3 * t + 2]};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        if (a == b) continue;
        Percol_Node_Type& A = nodes[c[a]];
        const int B = c[b];
        // A side shared by two triangles is entered once per end. The counts therefore hold two
        // for each joined pair: a lone triangle inside the cell adds 6 to Int_Bonds.
        if (std::find(A.Int_Neigh.begin(), A.Int_Neigh.end(), B) != A.Int_Neigh.end() ||
            std::find(A.Ext_Neigh.begin(), A.Ext_Neigh.end(), B) != A.Ext_Neigh.end())
          continue;
        bool ext = false;
        // A gap over half a cell along an axis is taken as a side cut by the wrapping: 0.98 and
        // 0.02 differ by 0.96 but are neighbours across the wall.
        for (int k = 0; k < 3; ++k) ext = ext || std::abs(A.Pos[k] - nodes[B].Pos[k]) > 0.5f;
        if (ext) {
          A.Ext_Neigh.push_back(B);
          ++A.N_Ext;
          ++counts.Ext_Bonds;
        } else {
          A.Int_Neigh.push_back(B);
          ++A.N_Int;
          ++counts.Int_Bonds;
        }
      }
  }
}

namespace {

// depth-first spread over the interior bonds, on an explicit stack
void Percol_Visit_Node(std::vector<Percol_Node_Type>& nodes, int start, int comp) {
  std::vector<int> stack{start};
  nodes[start].Visited = 1;
  nodes[start].Component = comp;
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    for (int m : nodes[i].Int_Neigh)
      if (!nodes[m].Visited) {
        nodes[m].Visited = 1;
        nodes[m].Component = comp;
        stack.push_back(m);
      }
  }
}

// The same spread one step up: components joined by exterior bonds get one Super number. Neighbour
// lists run both ways, so the start within a group does not change which components it collects.
void Percol_Visit_Component(std::vector<Percol_Component_Type>& comps, int start, int super) {
  std::vector<int> stack{start};
  comps[start].Visited = 1;
  comps[start].Super = super;
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    for (int m : comps[i].Neigh)
      if (!comps[m].Visited) {
        comps[m].Visited = 1;
        comps[m].Super = super;
        stack.push_back(m);
      }
  }
}

}  // namespace

// Energies in e_perc are relative to e_min, and only the axes found to percolate are written, so
// the caller's values stay for the others. With axis set to 1, 2 or 3 the search ends once that
// axis percolates; otherwise it needs all three, unless the limit comes first.
void PERCOL_ANALYSIS(const gemlat::Array3<float>& rho, float e_min, float e_start, float e_limit,
                     float e_step, std::array<float, 3>& e_perc, const int* axis, const int* lun) {
  Percol_Mesh_Cut = false;
  Percol_Mesh_Message.clear();
  const std::array<int, 3> ngrid{rho.nx(), rho.ny(), rho.nz()};
  // Kept from level to level, so an axis once found holds the energy of its first level.
  bool perc[3] = {false, false, false};
  Put(lun, "              =================================");
  Put(lun, "              ======== PERCOL_ANALYSIS ========");
  Put(lun, "              =================================");
  Put(lun, "       ***********************************************     ");
  Put(lun, "       * Percolation Analysis from Energy Landscapes *     ");
  Put(lun, "       ***********************************************     ");
  Put(lun, "       Version of the bond-valence programs, graph of the isosurface");
  Put(lun, "");
  if (ngrid[0] < 1 || ngrid[1] < 1 || ngrid[2] < 1) return;
  gemlat::Matrix<float> pts(4, gemlat::Max_Points);
  float level = e_start;
  for (;;) {
    Put(lun, "Energy above the minimum = " + Fmt("%10.4f", level - e_min) + " eV");
    Put(lun, "Computing Isosurface....");
    int np = 0;
    gemlat::Err_Maps = false;
    const float lv[1] = {level};
    int npa[1] = {0};
    gemlat::Calc_Isosurface_Mesh(rho, ngrid, 1, lv, "TR", npa, pts);
    np = npa[0];
    if (gemlat::Err_Maps && !Percol_Mesh_Cut) {
      Percol_Mesh_Cut = true;
      Percol_Mesh_Message = " => The isosurface at " + Fmt("%.4f", level - e_min) +
                            " eV above the minimum has more than " + std::to_string(gemlat::Max_Points) +
                            " points: it was analysed on the points kept";
    }
    Put(lun, "Extracting Graph from the Isosurface....");
    Put(lun, "Computing nodes....");
    std::vector<std::array<float, 3>> points(static_cast<std::size_t>(np));
    for (int j = 0; j < np; ++j) points[j] = {pts(0, j), pts(1, j), pts(2, j)};
    std::vector<Percol_Node_Type> nodes;
    Percol_Counts cnt;
    Put(lun, "Storing nodes....");
    Put(lun, "Computing bonds....");
    Percol_Build_Graph(points, ngrid, nodes, cnt);
    Put(lun, "Total    nodes: " + std::to_string(cnt.Total));
    Put(lun, "Interior nodes: " + std::to_string(cnt.Interior));
    Put(lun, "Face     nodes: " + std::to_string(cnt.Face));
    Put(lun, "Edge     nodes: " + std::to_string(cnt.Edge));
    Put(lun, "Vertex   nodes: " + std::to_string(cnt.Vertex));
    Put(lun, "Interior bonds: " + std::to_string(cnt.Int_Bonds));
    Put(lun, "Exterior bonds: " + std::to_string(cnt.Ext_Bonds));
    Put(lun, "Computing connected components (Depth First Search algorithm)....");
    const int nn = cnt.Total;
    int ncomp = 0;
    for (int i = 1; i <= nn; ++i)
      if (!nodes[i].Visited) Percol_Visit_Node(nodes, i, ++ncomp);
    Put(lun, "Number of connected components found before applying boundary conditions: " + std::to_string(ncomp));
    std::vector<Percol_Component_Type> comps(static_cast<std::size_t>(ncomp) + 1);
    for (int i = 1; i <= nn; ++i) {
      const int ci = nodes[i].Component;
      for (int m : nodes[i].Ext_Neigh) {
        const int cm = nodes[m].Component;
        auto& L = comps[ci].Neigh;
        // A component whose exterior bonds lead back to itself is not its own neighbour; such
        // bonds are caught by the span test after the placement.
        if (cm != ci && std::find(L.begin(), L.end(), cm) == L.end()) {
          L.push_back(cm);
          ++comps[ci].N_Neigh;
        }
      }
    }
    int nsuper = 0;
    for (int c = 1; c <= ncomp; ++c)
      if (!comps[c].Visited) Percol_Visit_Component(comps, c, ++nsuper);
    Put(lun, "Number of connected components found after  applying boundary conditions: " + std::to_string(nsuper));
    cnt.N_Comp = ncomp;
    cnt.N_Super = nsuper;
    Percol_Last = cnt;
    Put(lun, "Percolation analysis....");
    if (nsuper > 0) {
      // nodes of each component, in node order
      std::vector<std::vector<int>> members(static_cast<std::size_t>(ncomp) + 1);
      for (int i = 1; i <= nn; ++i) members[nodes[i].Component].push_back(i);
      std::vector<int> left(static_cast<std::size_t>(nsuper) + 1, 0);
      for (int c = 1; c <= ncomp; ++c) ++left[comps[c].Super];
      std::vector<bool> first_done(static_cast<std::size_t>(nsuper) + 1, false);
      for (int c = 1; c <= ncomp; ++c)
        if (!first_done[comps[c].Super]) {
          // The lowest-numbered component of each group stays where it is and serves as the fixed
          // reference for the others; left counts those still to be placed.
          first_done[comps[c].Super] = true;
          comps[c].Placed = 1;
          --left[comps[c].Super];
        }
      // the components of each super-component, in number order: the cyclic visits of
      // the placement skip every other component, so they walk this list alone
      std::vector<std::vector<int>> of_super(static_cast<std::size_t>(nsuper) + 1);
      for (int c = 1; c <= ncomp; ++c) of_super[comps[c].Super].push_back(c);
      // shifts are kept per component (whole cells) and given to its nodes at the end: a
      // bond moves the whole component, so this is the same placement without touching
      // every node of a large component at every bond
      std::vector<std::array<float, 3>> offset(static_cast<std::size_t>(ncomp) + 1, {0, 0, 0});
      for (int s = 1; s <= nsuper; ++s) {
        const auto& list = of_super[s];
        std::size_t at = list.size() - 1;
        int idle = 0;   // visits since a component was last placed: a guard, never reached
        while (left[s] > 0 && idle <= static_cast<int>(list.size())) {
          at = (at + 1) % list.size();
          const int c = list[at];
          ++idle;
          if (comps[c].Placed) continue;
          for (int n : members[c]) {
            for (int m : nodes[n].Ext_Neigh) {
              const int cm = nodes[m].Component;
              // Only a bond to a placed component tells where this one belongs; without one, the
              // component waits for the next round.
              if (!comps[cm].Placed) continue;
              for (int k = 0; k < 3; ++k) {
                // Closes the gap by a whole cell: n at 0.02 and m at 0.98 give d = -0.96, so this
                // component moves by +1 and n stands at 1.02, 0.04 from m.
                const float d = (nodes[n].Pos[k] + offset[c][k]) - (nodes[m].Pos[k] + offset[cm][k]);
                offset[c][k] += d > 0.5f ? -1.0f : d < -0.5f ? 1.0f : 0.0f;
              }
              if (!comps[c].Placed) {
                comps[c].Placed = 1;
                --left[s];
                idle = 0;
              }
            }
          }
        }
      }
      for (int i = 1; i <= nn; ++i)
        for (int k = 0; k < 3; ++k) nodes[i].Pos[k] += offset[nodes[i].Component][k];
      for (int s = 1; s <= nsuper; ++s) {
        Put(lun, "Analysing component " + std::to_string(s));
        // the nodes of s in node order
        std::vector<int> ns;
        for (int c : of_super[s]) ns.insert(ns.end(), members[c].begin(), members[c].end());
        std::sort(ns.begin(), ns.end());
        for (int n : ns) {
          // The placement has moved linked pieces next to each other. A bond that still spans over
          // half a cell joins the surface to its own copy a cell away, which is percolation along
          // that axis.
          for (int m : nodes[n].Ext_Neigh)
            for (int k = 0; k < 3; ++k)
              if (std::abs(nodes[n].Pos[k] - nodes[m].Pos[k]) > 0.5f && !perc[k]) {
                perc[k] = true;
                e_perc[k] = level - e_min;
              }
        }
      }
    }
    if (lun && *lun > 0) {
      Put(lun, "");
      const char* ax = "abc";
      for (int k = 0; k < 3; ++k)
        Put(lun, perc[k] ? std::string("Percolation along ") + ax[k] + ": Yes, Percolation energy: " +
                               Fmt("%10.4f", e_perc[k]) + " eV"
                         : std::string("Percolation along ") + ax[k] + ": No");
    }
    // The step comes before the limit test, so the limit itself is still analysed: from 0 by 0.5
    // up to 1 the levels are 0, 0.5 and 1. The first level is analysed whatever the limit.
    level += e_step;
    if (axis && *axis >= 1 && *axis <= 3) {
      if (perc[*axis - 1]) break;
    } else if (perc[0] && perc[1] && perc[2]) {
      break;
    }
    if (e_step > 0) {
      if (level > e_limit) break;
    } else if (e_step < 0) {
      if (level < e_limit) break;
    } else {
      break;   // a step of 0 would stay on one level for ever
    }
  }
}

// Reads 152 bytes of header and then the values as one block of 4-byte floats. The grid is emptied
// first and filled only on success, and the unit is closed on every way out once it was opened.
bool Read_Grid_Binary(std::string_view file, int lun, gemlat::Array3<float>& grid, std::string& message) {
  grid = gemlat::Array3<float>();
  message.clear();
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  o.access = "stream";
  o.form = "unformatted";
  if (units::Open(lun, file, o) != 0) {
    message = " => Cannot open the grid file " + std::string(file) + ": " + units::Last_Message();
    return false;
  }
  Grid_Header h;
  char head[16], title[80];
  std::int32_t skip[4], n[3], count;
  bool ok = units::Read_Bytes(lun, head, 16) == 0 && units::Read_Bytes(lun, title, 80) == 0;
  for (int i = 0; i < 4 && ok; ++i) ok = units::Read_I32(lun, skip[i]) == 0;
  for (int i = 0; i < 3 && ok; ++i) ok = units::Read_I32(lun, n[i]) == 0;
  ok = ok && units::Read_I32(lun, count) == 0;
  for (int i = 0; i < 3 && ok; ++i) ok = units::Read_F32(lun, h.Lengths[i]) == 0;
  for (int i = 0; i < 3 && ok; ++i) ok = units::Read_F32(lun, h.Angles[i]) == 0;
  if (!ok) {
    units::Close(lun);
    message = " => The grid file " + std::string(file) + " is shorter than its header";
    return false;
  }
  for (int& v : n) v = std::max(v, 0);
  // the product checked against the file before it is formed in integers
  const double total_d = static_cast<double>(n[0]) * n[1] * n[2];
  // Three large 32-bit sizes can exceed a 64-bit integer, so a product of 9e15 or more is replaced
  // by 2^62, which the size test below rejects.
  const long long total = total_d < 9e15 ? static_cast<long long>(total_d) : (1LL << 62);
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(std::filesystem::path(std::string(file)), ec);
  constexpr long long header_bytes = 16 + 80 + 4 * 4 + 3 * 4 + 4 + 6 * 4;
  // The test against 2^31 must stand before the one that forms 4 * total, which would overflow for
  // 2^62. A 2 x 2 x 2 grid needs 152 + 32 = 184 bytes; a longer file is accepted.
  if (ec || total > (1LL << 31) || static_cast<long long>(bytes) < header_bytes + 4 * total) {
    units::Close(lun);
    message = " => The grid file " + std::string(file) + " holds fewer values than its " +
              std::to_string(n[0]) + " x " + std::to_string(n[1]) + " x " + std::to_string(n[2]) + " grid";
    return false;
  }
  // Allocated only now, when the file is known to be long enough for this many values.
  gemlat::Array3<float> g(n[0], n[1], n[2]);
  if (total > 0 && units::Read_Bytes(lun, g.values().data(), static_cast<std::size_t>(4 * total)) != 0) {
    units::Close(lun);
    message = " => The grid file " + std::string(file) + " could not be read";
    return false;
  }
  units::Close(lun);
  h.Header.assign(head, 16);
  h.Title.assign(title, 79);
  h.Separator = title[79];
  h.Na = n[0];
  h.Nb = n[1];
  h.Nc = n[2];
  Grid_File_Header = h;
  grid = std::move(g);
  return true;
}

}  // namespace valorac
