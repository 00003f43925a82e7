/*
 * Finds a unit cell that indexes the observed reciprocal-space points. Determine_Unit_Cell gathers
 * the spots within the limits and their differences, merges nearly parallel ones into averaged
 * vectors and passes these, in order of length, to Search_Cells. That function tries triples of
 * them as reciprocal bases, reduces the fitting ones to a conventional cell and ranks the results
 * by Index_R_Factor. The points, limits and planes come from the shared state St, and only a
 * successful search writes the cell, the indices and the zone axes back to it.
 */
#include "tools/kaleo/kaleo_cell_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/cell/cell_reduction.h"
#include "lib/cell/conventional_cell.h"
#include "lib/cell/lattice_axes.h"
#include "lib/instrument/sxtal_settings.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "tools/kaleo/kaleo_input.h"
#include "tools/kaleo/kaleo_points.h"

namespace kaleo {

namespace {

float Norm(const Vec3f& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

std::string Fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}
// The width is a minimum: a longer number widens the field and is not cut.
std::string Ifmt(int w, long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", w, v);
  return buf;
}
std::string Triple(const Vec3i& v) { return Ifmt(5, v[0]) + Ifmt(5, v[1]) + Ifmt(5, v[2]); }

constexpr long long Max_Vectors = 200000;

}  // namespace

// x turns a vector into its indices h, k, l. The result is the mean, over the vectors, of the
// summed distances of the three indices from whole numbers: (1.02, -0.03, 2.00) contributes 0.05.
// It lies between 0 for a perfect fit and 1.5, and an empty list gives 0.
float Index_R_Factor(const Mat3f& x, const std::vector<Vec3f>& vectors) {
  if (vectors.empty()) return 0;
  double sum = 0;
  for (const Vec3f& v : vectors) {
    const Vec3f h = Mul(x, v);
    for (int c = 0; c < 3; ++c) sum += std::fabs(h[c] - static_cast<float>(Nint(h[c])));
  }
  return static_cast<float>(sum / static_cast<double>(vectors.size()));
}

// Returns false, with a message, when there are too many spots or vectors, and also when
// Search_Cells accepts no cell.
bool Determine_Unit_Cell() {
  const int n = St.N_Space_Points;
  // Counted before any pair is formed, because n spots give n(n-1)/2 differences.
  int spots = 0;
  for (int k = 0; k < n; ++k)
    if (St.Point_In_Limits[k]) ++spots;
  if (spots > Max_Cell_Search_Spots) {
    Error_Message("Too many spots for the unit-cell determination: " + std::to_string(spots) + " (at most " +
                  std::to_string(Max_Cell_Search_Spots) + "); narrow the XYZ limits or raise d_min");
    return false;
  }
  float lmax = 1.0f / St.D_Min;
  // With electron-diffraction planes the upper length limit comes from the last plane, or the
  // tenth if there are more, in place of 1/d_min.
  if (St.ED_Present && St.N_ED_Planes > 0) lmax = St.ED_Planes[std::min(St.N_ED_Planes, 10) - 1].U2_Module;
  std::vector<Vec3f> vec;
  std::vector<float> len;
  auto keep = [&](const Vec3f& v) {
    const float l = Norm(v);
    // The lower bound drops the origin and the differences of nearly coincident spots, whose
    // direction means nothing.
    if (l >= 0.008f && l <= lmax) {
      vec.push_back(v);
      len.push_back(l);
    }
  };
  auto row = [&](int k) { return Vec3f{St.Space_Points[k][0], St.Space_Points[k][1], St.Space_Points[k][2]}; };
  for (int k = 0; k < n; ++k)
    if (St.Point_In_Limits[k]) keep(row(k));
  for (int i = 0; i < n - 1; ++i) {
    if (!St.Point_In_Limits[i]) continue;
    const Vec3f a = row(i);
    for (int j = i + 1; j < n; ++j) {
      if (!St.Point_In_Limits[j]) continue;
      const Vec3f b = row(j);
      // Only one of the two opposite differences is stored; the signed marks below take care of
      // direction.
      keep({a[0] - b[0], a[1] - b[1], a[2] - b[2]});
      if (static_cast<long long>(vec.size()) > Max_Vectors) {
        Error_Message("Too many spot and inter-spot vectors for the unit-cell determination (more than " +
                      std::to_string(Max_Vectors) + ")");
        return false;
      }
    }
  }
  const int m = static_cast<int>(vec.size());
  std::vector<int> idx(std::max(m, 1));
  if (m > 0) gemlat::Sort_Real(len, m, idx);
  std::vector<Vec3f> sv(m);
  std::vector<float> sl(m);
  for (int i = 0; i < m; ++i) {
    // Sort_Real returns positions counted from 1, hence the -1.
    sv[i] = vec[idx[i] - 1];
    sl[i] = len[idx[i] - 1];
  }
  Console_Line(" => Number of spot + inter-spot vectors: " + Ifmt(6, m));
  // parallel groups (positions 1-based in the marks)
  std::vector<int> mark(m, 0), rep;
  // A mark of 0 means not yet grouped, p a vector along vector p, and -p one against it. A vector
  // already marked with a smaller number belongs to an earlier group and opens none. Marks 1, 2,
  // -1 mean that the third vector is antiparallel to the first and the second stands alone.
  for (int p = 1; p <= m - 1; ++p) {
    if (mark[p - 1] == 0) mark[p - 1] = p;
    if (std::abs(mark[p - 1]) < p) continue;
    rep.push_back(p);
    for (int q = p + 1; q <= m; ++q) {
      if (mark[q - 1] != 0) continue;
      const Vec3f& a = sv[p - 1];
      const Vec3f& b = sv[q - 1];
      float c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / sl[p - 1] / sl[q - 1];
      // Rounding can push the cosine just past 1, where acos gives NaN; both angle tests would
      // then fail and a parallel vector would open a group of its own.
      c = std::clamp(c, -1.0f, 1.0f);
      const float angle = static_cast<float>(std::acos(static_cast<double>(c)) * 180.0 / M_PI);
      if (angle < 5.0f) mark[q - 1] = p;
      if (angle > 175.0f) mark[q - 1] = -p;
    }
  }
  const int ng = static_cast<int>(rep.size());
  Console_Line(" => There are " + Ifmt(6, ng) + " non-parallel vectors");
  std::vector<Vec3f> gvec(ng);
  for (int g = 0; g < ng; ++g) {
    const int p = rep[g];
    Vec3f sum{};
    int count = 0;
    double total = 0;
    for (int q = 1; q <= m; ++q) {
      // Only members about as long as the representative are averaged, so with a representative of
      // 0.100 a parallel 0.200 stays out. The representative itself always qualifies, which keeps
      // count above zero.
      if (std::abs(mark[q - 1]) != p || !(std::fabs(sl[q - 1] - sl[p - 1]) < 0.008f)) continue;
      ++count;
      total += sl[q - 1];
      // Antiparallel members are turned round first, or they would cancel the others in the sum.
      const float sgn = mark[q - 1] > 0 ? 1.0f : -1.0f;
      for (int c = 0; c < 3; ++c) sum[c] += sgn * sv[q - 1][c];
    }
    for (int c = 0; c < 3; ++c) gvec[g][c] = sum[c] / count;
    const float glen = static_cast<float>(total / count);
    Console_Line(Ifmt(6, g + 1) + Ifmt(6, count) + Fmt("%10.4f", glen) + ": [" + Fmt("%10.4f", gvec[g][0]) +
                 Fmt("%10.4f", gvec[g][1]) + Fmt("%10.4f", gvec[g][2]) + "]");
  }
  return Search_Cells(gvec);
}

// Expects the vectors shortest first, since i and j run only over the first few and k over all the
// rest. Returns false with St untouched when no cell is accepted.
bool Search_Cells(const std::vector<Vec3f>& gvec) {
  const int ng = static_cast<int>(gvec.size());
  struct Candidate {
    float volume = 0;
    std::array<float, 6> cell{};
    int i = 0, j = 0, k = 0;
  };
  std::vector<Candidate> cand;
  // The three vectors, numbered from 1, become the columns of the matrix, so its inverse turns a
  // vector into indices on that basis.
  auto columns = [&](int i, int j, int k) {
    Mat3f mm{};
    for (int r = 0; r < 3; ++r) {
      mm[r][0] = gvec[i - 1][r];
      mm[r][1] = gvec[j - 1][r];
      mm[r][2] = gvec[k - 1][r];
    }
    return mm;
  };
  bool full = false;
  for (int i = 1; i <= 4 && !full; ++i)
    for (int j = i + 1; j <= i + 5 && !full; ++j)
      for (int k = j + 1; k <= ng && !full; ++k) {
        if (j > ng) break;
        const Mat3f mm = columns(i, j, k);
        const float det = gemlat::Determinant3_sp(mm);
        const float v = 1.0f / std::fabs(det);
        // The determinant is the reciprocal volume, so v is the direct one. The negated test also
        // rejects the infinite volume of three coplanar vectors, and NaN.
        if (!(v <= 8000.0f) || v < 40.0f) continue;
        bool same = false;
        for (const Candidate& c : cand)
          if (std::fabs(v - c.volume) * 100.0f / c.volume < 5.0f) same = true;
        if (same) continue;
        std::array<float, 6> cell{};
        gemlat::Calc_Cell_From_UB(mm, std::nullopt, &cell);
        const float r = Index_R_Factor(gemlat::Get_Inverse_Matrix3(mm), gvec);
        if (r <= 0.2f) {
          cand.push_back({v, cell, i, j, k});
          if (cand.size() == 50) full = true;
        }
      }
  Console_Line(" => A total of " + Ifmt(4, static_cast<long long>(cand.size())) + " different cells has been found");
  struct Accepted {
    std::array<float, 6> cell{};
    float r = 0;
    Mat3f x{};
    std::string kind;
  };
  std::vector<Accepted> acc;
  for (const Candidate& c : cand) {
    std::array<float, 6> params = c.cell;
    gemlat::Cell_Type niggli;
    Mat3f p{};
    // The error flag is global; without the reset, one failed candidate could make the later ones
    // be skipped too.
    gemlat::Reset_Metrics_Error();
    gemlat::Niggli_Cell_From_Params(params, nullptr, &niggli, &p);
    if (gemlat::Metrics_Error) continue;
    std::string line = "Niggli Cell: ";
    for (int q = 0; q < 3; ++q) line += Fmt("%10.4f", niggli.Lengths[q]);
    for (int q = 0; q < 3; ++q) line += Fmt("%10.4f", niggli.Angles[q]);
    Console_Line(line);
    gemlat::Twofold_Axes_List_Type axes;
    gemlat::Get_Twofold_Axes(niggli, 5.0f, axes);
    gemlat::Cell_Type conv;
    Mat3f cm{};
    std::string kind;
    bool ok = false;
    // Without twofold axes the Niggli cell is already the answer. Otherwise the conventional cell
    // comes with an integer matrix relative to the Niggli cell, which is multiplied onto p to lead
    // from the candidate's own basis.
    if (axes.N_Axes == 0) {
      kind = "Triclinic cell (Niggli Cell)";
      conv = niggli;
      cm = p;
      ok = true;
    } else {
      gemlat::Mat3i a{};
      gemlat::Get_Conventional_Cell(axes, conv, a, kind, ok, 0.4f);
      Mat3f af{};
      for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 3; ++q) af[r][q] = static_cast<float>(a[r][q]);
      cm = Mul(af, p);
    }
    if (!ok) continue;
    // Right to left: vector to indices on the candidate's triple, then to indices on the final
    // cell. The change of cell also scales the deviations from whole numbers, so the 0.2 limit is
    // tested again.
    const Mat3f x = Mul(cm, gemlat::Get_Inverse_Matrix3(columns(c.i, c.j, c.k)));
    const float r2 = Index_R_Factor(x, gvec);
    if (r2 <= 0.2f) {
      while (!kind.empty() && kind.back() == ' ') kind.pop_back();
      acc.push_back({{conv.Lengths[0], conv.Lengths[1], conv.Lengths[2], conv.Angles[0], conv.Angles[1],
                      conv.Angles[2]},
                     r2, x, kind});
    }
  }
  if (acc.empty()) return false;
  std::vector<float> rs(acc.size());
  for (std::size_t i = 0; i < acc.size(); ++i) rs[i] = acc[i].r;
  std::vector<int> order(acc.size());
  gemlat::Sort_Real(rs, static_cast<int>(acc.size()), order);
  Console_Line(" => Printing the list of distinct cells");
  for (std::size_t q = 0; q < acc.size(); ++q) {
    const Accepted& a = acc[order[q] - 1];
    std::string line = " -> Cell #" + Ifmt(4, static_cast<long long>(q + 1)) + ": ";
    for (int c = 0; c < 3; ++c) line += Fmt("%8.3f", a.cell[c]);
    for (int c = 3; c < 6; ++c) line += Fmt("%8.2f", a.cell[c]);
    line += "  RFactor: " + Fmt("%8.4f", a.r) + "  Cell-Type: " + a.kind;
    Console_Line(line);
  }
  // From here on St is changed, using the cell with the lowest R factor.
  const Accepted& best = acc[order[0] - 1];
  gemlat::Set_Cell_From_Params({best.cell[0], best.cell[1], best.cell[2]}, {best.cell[3], best.cell[4], best.cell[5]},
                               St.Cells[0]);
  if (static_cast<int>(St.Space_Hkl.size()) < St.N_Space_Points) St.Space_Hkl.resize(St.N_Space_Points);
  // All points receive rounded indices, including those outside the limits.
  for (int q = 0; q < St.N_Space_Points; ++q) {
    const auto& row = St.Space_Points[q];
    const Vec3f h = Mul(best.x, Vec3f{row[0], row[1], row[2]});
    St.Space_Hkl[q] = {Nint(h[0]), Nint(h[1]), Nint(h[2])};
  }
  if (St.ED_Present) {
    for (int p = 0; p < St.N_ED_Planes; ++p) {
      ED_Plane_Type& pl = St.ED_Planes[p];
      // a plane without both of its nodes (hidden, or cut by the resolution) has no basis
      if (pl.Node_U1 < 1 || pl.Node_U2 < 1 || pl.Node_U1 > St.N_Space_Points || pl.Node_U2 > St.N_Space_Points)
        continue;
      if (!St.Point_In_Limits[pl.Node_U2 - 1]) continue;
      pl.U1_Hkl = St.Space_Hkl[pl.Node_U1 - 1];
      pl.U2_Hkl = St.Space_Hkl[pl.Node_U2 - 1];
      // The cross product of two reflections in the plane is its zone axis, then reduced to the
      // smallest whole numbers: (2 0 0) and (0 2 0) give (0 0 4), hence [0 0 1].
      const Vec3i cross = gemlat::Cross_Product_I(pl.U1_Hkl, pl.U2_Hkl);
      Vec3i cop{};
      gemlat::Get_Co_Prime_Vector(cross, cop);
      St.ED_Zone_Axes[p] = cop;
      Console_Line("  Reciprocal plane #" + Ifmt(3, p + 1) + "  basis indices: (" + Triple(pl.U1_Hkl) + ")  (" +
                   Triple(pl.U2_Hkl) + ")    uvw =[" + Triple(cop) + "]");
    }
  }
  return true;
}

}  // namespace kaleo
