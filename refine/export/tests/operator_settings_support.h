// The reference of every tabulated setting given by its operators (made with cctbx by
// scripts/cctbx-operator-settings.py, in data/operator_settings_reference.txt) and the control
// file of one setting given one way, shared by the in-process sweep and the whole runs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"

namespace rivano::operator_settings {

struct Orbit {
  std::array<int, 3> h{};
  int mult = 0;
  double f2 = 0;
};

struct Reference {
  int row = 0, order = 0, centric = 0, nlat = 0, latt = 0;
  std::string letter, hash, laue_symbol;
  std::array<double, 6> cell{};
  struct Atom {
    std::string el;
    std::array<double, 3> x{};
    int mult = 0;
  };
  std::vector<Atom> atoms;
  std::vector<Orbit> orbits;
};

inline std::vector<Reference> Load_Reference() {
  std::vector<Reference> out;
  std::ifstream f(std::string(RVS_SOURCE_DIR) + "/refine/export/tests/data/operator_settings_reference.txt");
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line.substr(1));
    if (line[0] == 'S') {
      out.emplace_back();
      Reference& r = out.back();
      in >> r.row >> r.order >> r.centric >> r.nlat >> r.letter >> r.latt >> r.hash >> r.laue_symbol;
      std::replace(r.laue_symbol.begin(), r.laue_symbol.end(), '_', ' ');
    } else if (line[0] == 'C') {
      for (double& c : out.back().cell) in >> c;
    } else if (line[0] == 'A') {
      Reference::Atom a;
      while (in >> a.el >> a.x[0] >> a.x[1] >> a.x[2] >> a.mult) out.back().atoms.push_back(a);
    } else if (line[0] == 'H') {
      Orbit o;
      while (in >> o.h[0] >> o.h[1] >> o.h[2] >> o.mult >> o.f2) out.back().orbits.push_back(o);
    }
  }
  return out;
}

inline std::string Control_Text(const std::string& symbol, const std::vector<std::string>& ops, int cen, int laue,
                                const std::vector<Reference::Atom>& atoms, const std::array<double, 3>& shift, int order,
                                const std::array<double, 6>& cell, int hkl = 0) {
  std::ostringstream s;
  s << "COMM operator settings\n"
       "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
       "   3   7   1   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0\n"
       "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
       "   0   0   0   0   0   0   0   0   0   0   0   0   0"
    << (hkl ? "   5" : "   0") << "   0   0   0\n"
       " 1.540560 1.540560  0.00000   70.000 15.0000  0.0000  0.0000   60.00    0.0000  0.0000\n"
       "  1  0.10  1.00  1.00  1.00  1.00     2.0000   0.020000    40.0000   0.000   0.000\n"
       "   0    !Number of refined parameters\n"
       "  0.00000   0.0  0.00000   0.0  0.00000   0.0 0.000000    0.00   0\n"
       "     150.000       0.000       0.000       0.000       0.000       0.000\n"
       "        0.00        0.00        0.00        0.00        0.00        0.00\n"
       "!-------------------------------------------------------------------------------\n"
       "Sweep phase\n";
  char buf[256];
  std::snprintf(buf, sizeof buf, "%4zu   0   0 0.0 0.0 1.0   0   0    3  0   0        100.000   0   7   0\n",
                atoms.size());
  s << buf << "!\n";
  std::snprintf(buf, sizeof buf, "%-26s<--Space group symbol\n", symbol.c_str());
  s << buf;
  std::snprintf(buf, sizeof buf, "%4zu%4d%4d   0\n", ops.size(), cen, laue);
  s << buf;
  for (const std::string& o : ops) s << "SYMM " << o << "\n";
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    const auto& a = atoms[k];
    std::snprintf(buf, sizeof buf, "%-6s %-6s %8.5f %8.5f %8.5f  0.50000 %9.6f   0   0   0    0\n",
                  (a.el + std::to_string(k + 1)).c_str(), a.el.c_str(), a.x[0] + shift[0], a.x[1] + shift[1],
                  a.x[2] + shift[2], static_cast<double>(a.mult) / order);
    s << buf << "                 0.00     0.00     0.00     0.00      0.00\n";
  }
  s << "   0.012500    0.00000   0.00000   0.00000   0.00000   0.00000       0\n"
       "     0.00000     0.000     0.000     0.000     0.000     0.000\n"
       "   0.012000  -0.008000   0.004500   0.000000   0.000000   0.000000   0.000000    0\n"
       "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n";
  std::snprintf(buf, sizeof buf, "%11.6f%11.6f%11.6f%11.6f%11.6f%11.6f\n", cell[0], cell[1], cell[2], cell[3], cell[4],
                cell[5]);
  s << buf << "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
       "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
       "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
  return s.str();
}

// A key of an operator modulo whole translations: its rotation and its translation in 24ths.
inline std::string Key(const gemlat::Mat3i& R, const gemlat::Vec3f& t) {
  std::string k;
  for (const auto& row : R)
    for (int x : row) k += std::to_string(x) + ",";
  k.back() = '|';
  for (int i = 0; i < 3; ++i) {
    const long v = std::lround(24.0 * static_cast<double>(t[static_cast<std::size_t>(i)]));
    k += std::to_string(((v % 24) + 24) % 24) + (i < 2 ? "," : "");
  }
  return k;
}

inline std::string Hash(std::set<std::string> keys) {
  std::string text;
  for (const std::string& k : keys) text += (text.empty() ? "" : "\n") + k;
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// The operator (R, t) of the frame moved by shift (x' = x + shift) back in the frame of the
// table: t - shift + R shift.
inline gemlat::Vec3f Moved_Back(const gemlat::Mat3i& R, const gemlat::Vec3f& t, const std::array<double, 3>& shift) {
  gemlat::Vec3f o{};
  for (int i = 0; i < 3; ++i) {
    double v = t[static_cast<std::size_t>(i)] - shift[static_cast<std::size_t>(i)];
    for (int j = 0; j < 3; ++j) v += R[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * shift[static_cast<std::size_t>(j)];
    o[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  return o;
}

// The largest index triple of the orbit of h under the rotations and Friedel's law.
inline std::array<int, 3> Orbit_Key(const std::array<int, 3>& h, const std::vector<gemlat::Mat3i>& rots) {
  std::array<int, 3> best{-1000000, 0, 0};
  for (const gemlat::Mat3i& r : rots) {
    std::array<int, 3> v{};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) v[static_cast<std::size_t>(j)] += h[static_cast<std::size_t>(i)] * r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    best = std::max(best, v);
    best = std::max(best, std::array<int, 3>{-v[0], -v[1], -v[2]});
  }
  return best;
}

inline std::vector<int> Numbers_After(const std::string& line, std::size_t from) {
  std::vector<int> v;
  std::istringstream in(line.substr(std::min(from, line.size())));
  for (int x; in >> x;) v.push_back(x);
  return v;
}

// sin(theta)/lambda of h in the cell a, b, c, alpha, beta, gamma (degrees).
inline double S_Of(const std::array<int, 3>& h, const std::array<double, 6>& c) {
  const double d2r = std::acos(-1.0) / 180.0;
  const double ca = std::cos(c[3] * d2r), cb = std::cos(c[4] * d2r), cg = std::cos(c[5] * d2r);
  const double G[3][3] = {{c[0] * c[0], c[0] * c[1] * cg, c[0] * c[2] * cb},
                          {c[0] * c[1] * cg, c[1] * c[1], c[1] * c[2] * ca},
                          {c[0] * c[2] * cb, c[1] * c[2] * ca, c[2] * c[2]}};
  const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                     G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
  double Gi[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      Gi[i][j] = (G[i1][j1] * G[i2][j2] - G[i1][j2] * G[i2][j1]) / det;
    }
  double q = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += h[static_cast<std::size_t>(i)] * Gi[i][j] * h[static_cast<std::size_t>(j)];
  return 0.5 * std::sqrt(q);
}

inline constexpr double kSMax = 0.2219850;   // sin(20 degrees) / 1.54056, the end of the range

struct Way {
  std::string name;
  // 0 own symbol, 1 half list with Cen 2, 2 primitive symbol of the Laue class, 3 moved,
  // 4 the whole list of rhombohedral axes under the symbol of hexagonal axes, 5 that list
  // under the primitive symbol of the Laue class on hexagonal axes; a way of any kind with a
  // shift has the origin moved by it
  int kind = 0;
  std::array<double, 3> shift{};
};

// The symbol of a setting on rhombohedral axes without its ":R" (that of its hexagonal
// axes), any other symbol as it is.
inline std::string Hexagonal_Axes_Symbol(const std::string& symbol) {
  return symbol.size() > 2 && symbol.compare(symbol.size() - 2, 2, ":R") == 0 ? symbol.substr(0, symbol.size() - 2)
                                                                               : symbol;
}

// The shift along the unique axis of a setting: b or a or c of a monoclinic one, the
// 3-fold of rhombohedral axes, c otherwise.
inline std::array<double, 3> Axis_Shift(const gemlat::Space_Group_Type& g) {
  for (int k = 0; k < g.Multiplicity; ++k) {
    gemlat::Mat3i R = g.Operators[static_cast<std::size_t>(k)].Rot;
    if (R == gemlat::Mat3i{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}) return {1.0 / 6, 1.0 / 6, 1.0 / 6};
  }
  const std::string_view system = ftext::Trim(g.CrystalSys);
  if (system == "Monoclinic")
    for (int k = 0; k < g.Multiplicity; ++k) {
      const gemlat::Mat3i& R = g.Operators[static_cast<std::size_t>(k)].Rot;
      for (int a = 0; a < 3; ++a) {
        const int d = R[static_cast<std::size_t>(a)][static_cast<std::size_t>(a)];
        const int tr = R[0][0] + R[1][1] + R[2][2];
        if ((tr == -1 && d == 1) || (tr == 1 && d == -1)) {
          std::array<double, 3> s{};
          s[static_cast<std::size_t>(a)] = 1.0 / 6;
          return s;
        }
      }
    }
  return {0, 0, 1.0 / 6};
}

// The operator texts of a way: the whole list or the half list (one of each pair related by
// the centre at the origin), with the origin moved by the way's shift.
inline std::vector<std::string> Way_Operators(const std::vector<gemlat::Sym_Oper_Type>& all, const Way& w) {
  std::vector<std::string> ops;
  std::set<std::string> taken;
  for (const gemlat::Sym_Oper_Type& op : all) {
    if (w.kind == 1) {
      gemlat::Mat3i R = op.Rot;
      for (auto& x : R)
        for (int& e : x) e = -e;
      if (taken.count(Key(R, {-op.Tr[0], -op.Tr[1], -op.Tr[2]}))) continue;
      taken.insert(Key(op.Rot, op.Tr));
    }
    gemlat::Vec3f t = op.Tr;
    if (w.shift != std::array<double, 3>{})
      for (int i = 0; i < 3; ++i) {
        double v = t[static_cast<std::size_t>(i)] + w.shift[static_cast<std::size_t>(i)];
        for (int j = 0; j < 3; ++j)
          v -= op.Rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * w.shift[static_cast<std::size_t>(j)];
        t[static_cast<std::size_t>(i)] = static_cast<float>(v - std::floor(v + 1e-6));
      }
    ops.push_back(ftext::Trimmed(gemlat::Get_Symop_Text(op.Rot, t)));
  }
  return ops;
}

// The symbol a way types: the setting's own, the primitive symbol of its Laue class, or
// either on hexagonal axes.
inline std::string Way_Symbol(const Way& w, const std::string& own, const std::string& laue_symbol) {
  switch (w.kind) {
    case 2: return laue_symbol;
    case 4: return Hexagonal_Axes_Symbol(own);
    case 5: return Hexagonal_Axes_Symbol(laue_symbol);
    default: return own;
  }
}

}  // namespace rivano::operator_settings
