/*
 * Builds a conventional cell from the two-fold axes found for a lattice. The number of axes
 * selects the crystal system, and that branch picks three integer lattice rows as the new basis t.
 * The determinant of t counts the lattice points per cell and so decides the centring named in the
 * message. Successful branches leave the switch for Final_Step, which turns the rows into lengths
 * and angles; failing ones leave through the local `end`, which clears ok.
 */
#include "lib/cell/conventional_cell.h"

#include <cmath>
#include <vector>

#include "lib/cell/cell_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace cell_maths;

namespace {

// Upper bound on the rows kept in the search perpendicular to a single two-fold axis.
constexpr int kMax_Candidates = 48;

// Holds a reference to the axis list, not a copy, so the list must outlive it. sin_tol is the sine
// of the angular tolerance: 3 degrees give about 0.052.
struct Context {
  const Twofold_Axes_List_Type& ax;
  float sin_tol;

  Vec3f Cart(const Vec3i& v) const {
    Vec3f r;
    for (int k = 0; k < 3; ++k) r[k] = v[0] * ax.Cart_A[k] + v[1] * ax.Cart_B[k] + v[2] * ax.Cart_C[k];
    return r;
  }
  // Divides by the stored Axis_Length, which must be the non-zero length of Cart_Axis.
  Vec3f Unit_Axis(int i) const {
    Vec3f u = ax.Cart_Axis[i];
    for (float& x : u) x /= ax.Axis_Length[i];
    return u;
  }
  static Vec3f Unit(const Vec3f& v) {
    Vec3f u = v;
    const float n = Norm(v);
    for (float& x : u) x /= n;
    return u;
  }
  // Both arguments must be unit vectors, since the dot product is taken directly as the cosine.
  static float Angle(const Vec3f& u, const Vec3f& v) { return Acosd_sp(Dot(u, v)); }
  float Axis_Angle(int i, int j) const { return Angle(Unit_Axis(i), Unit_Axis(j)); }
  // For unit vectors the dot product is the cosine, and it stays below sin_tol when the angle is
  // within the tolerance of 90 degrees.
  bool Perpendicular(const Vec3f& u, const Vec3f& v) const { return std::fabs(Dot(u, v)) < sin_tol; }
};

void Put_Message(std::string& dst, const std::string& text) {
  if (dst.empty())
    dst = text;
  else
    ftext::Assign(dst, text);
}

Vec3i Row(const Mat3i& t, int i) { return t[i]; }
Vec3i Sum(const Vec3i& a, const Vec3i& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
void Negate_Row(Mat3i& t, int i) {
  for (int& x : t[i]) x = -x;
}
bool Has_Common_Factor(const Vec3i& v) { return !Is_Co_Prime(v.data(), 3, 3); }

// Centring tests of a determinant-2 basis; returns the letter or 0 when no sum has a common
// factor. with_b adds the test of a' + c' (orthorhombic and cubic cells).
char Centring(const Mat3i& t, bool with_b) {
  const Vec3i a = Row(t, 0), b = Row(t, 1), c = Row(t, 2);
  if (Has_Common_Factor(Sum(b, c))) return 'A';
  if (Has_Common_Factor(Sum(Sum(a, b), c))) return 'I';
  if (Has_Common_Factor(Sum(a, b))) return 'C';
  if (with_b && Has_Common_Factor(Sum(a, c))) return 'B';
  return 0;
}

// The determinant of t, made positive by turning c' round when the basis is left-handed.
int Make_Right_Handed(Mat3i& t) {
  int det = Determinant3_I(t);
  if (det < 0) {
    // Turning one row round flips the sign of the determinant but keeps its length and the
    // lattice. A determinant of 0 passes through for the caller to test.
    Negate_Row(t, 2);
    det = -det;
  }
  return det;
}

// The lattice of an orthorhombic or cubic basis of determinant det (not 0): primitive,
// centred on a face or the body (det 2), else all-face centred.
void Put_Lattice_Message(std::string& message, const std::string& system, const Mat3i& t, int det) {
  if (det == 1)
    Put_Message(message, system + ", Primitive cell");
  else if (det == 2) {
    // When no centring is recognised the message stays as it was.
    if (const char c = Centring(t, true)) Put_Message(message, system + ", " + c + "-centred cell");
  } else
    Put_Message(message, system + ", F-centred cell");
}

// Lattice rows of the candidate enumeration: i1 = -3..3, i2 = -3..3, i3 = 0..3, co-prime.
template <class F>
void For_Each_Row(F&& f) {
  // i3 starts at 0 to skip most opposite rows, but in the plane i3 = 0 both v and -v still come
  // up.
  for (int i1 = -3; i1 <= 3; ++i1)
    for (int i2 = -3; i2 <= 3; ++i2)
      for (int i3 = 0; i3 <= 3; ++i3) {
        const Vec3i v{i1, i2, i3};
        if (!Is_Co_Prime(v.data(), 3, 3)) continue;
        // The callback returns false to end the enumeration and true to go on.
        if (!f(v)) return;
      }
}

void Final_Step(const Context& cx, const Mat3i& t, Cell_Type& cell) {
  Vec3f v[3];
  for (int i = 0; i < 3; ++i) v[i] = cx.Cart(t[i]);
  const Vec3f len{Norm(v[0]), Norm(v[1]), Norm(v[2])};
  // Angles follow the usual order: alpha between b and c, beta between c and a, gamma between a
  // and b.
  const Vec3f ang{Context::Angle(Context::Unit(v[1]), Context::Unit(v[2])),
                  Context::Angle(Context::Unit(v[2]), Context::Unit(v[0])),
                  Context::Angle(Context::Unit(v[0]), Context::Unit(v[1]))};
  Set_Cell_From_Params(len, ang, cell);
}

}  // namespace

// One axis means monoclinic, three orthorhombic or trigonal, five tetragonal, seven hexagonal,
// nine cubic; other counts fail. On failure t may already hold chosen rows, while the cell is left
// untouched, except for a monoclinic determinant above 2, where it is still built with ok false.
void Get_Conventional_Cell(const Twofold_Axes_List_Type& axes, Cell_Type& cell, Mat3i& t, std::string& message,
                           bool& ok, std::optional<float> length_tolerance) {
  t = Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  ok = true;
  const float ltol = length_tolerance.value_or(0.2f);
  const float tol = axes.Tolerance;
  const Context cx{axes, Cosd_sp(90.0f - tol)};
  const int n = axes.N_Axes;
  // Returns void so that a branch can report and leave in one statement; a null text leaves the
  // message alone.
  auto end = [&](const char* text) {
    ok = false;
    if (text) Put_Message(message, text);
  };
  // A determinant of 0 means coplanar rows: no cell can be built from them.
  const char* kCoplanar = "The chosen basis vectors are coplanar: no cell!";

  switch (n) {
    case 1: {
      // The single two-fold axis becomes b; a and c are sought among the rows perpendicular to it.
      t[1] = axes.Direct_Row[0];
      const Vec3f u = cx.Unit_Axis(0);
      std::vector<Vec3i> cand;
      std::vector<float> clen;
      bool overflow = false;
      For_Each_Row([&](const Vec3i& v) {
        const Vec3f c = cx.Cart(v);
        if (!cx.Perpendicular(Context::Unit(c), u)) return true;
        // Parallel rows are dropped, so the two shortest candidates cannot lie on one line.
        for (const Vec3i& w : cand)
          if (Is_Co_Linear_I(v.data(), w.data(), 3)) return true;
        // Tested before the row is stored: 48 candidates are accepted and the next one stops the
        // search.
        if (static_cast<int>(cand.size()) == kMax_Candidates) {
          overflow = true;
          return false;
        }
        cand.push_back(v);
        clen.push_back(Norm(c));
        return true;
      });
      if (overflow) return end("Too many lattice rows perpendicular to the two-fold axis! Lower the tolerance");
      if (cand.size() < 2) return end("Monoclinic basis vectors a-c not found!");
      std::size_t ia = 0;
      for (std::size_t k = 1; k < cand.size(); ++k)
        if (clen[k] < clen[ia]) ia = k;
      // Starts from an index other than ia, so that the loop finds the second shortest row; on
      // equal lengths the earlier one stays.
      std::size_t ic = ia == 0 ? 1 : 0;
      for (std::size_t k = 0; k < cand.size(); ++k)
        if (k != ia && clen[k] < clen[ic]) ic = k;
      t[0] = cand[ia];
      t[2] = cand[ic];
      int det = Determinant3_I(t);
      if (det < 0) {
        // b is turned round here, which keeps it on the two-fold axis and leaves a and c as
        // chosen.
        Negate_Row(t, 1);
        det = -det;
      }
      // Makes beta obtuse: a beta of 80 degrees becomes 100 when c is turned. b turns with it,
      // because two sign changes leave the determinant positive.
      if (Dot(Context::Unit(cx.Cart(t[0])), Context::Unit(cx.Cart(t[2]))) > 0.0f) {
        Negate_Row(t, 1);
        Negate_Row(t, 2);
      }
      if (det == 0) return end(kCoplanar);
      if (det == 1) {
        Put_Message(message, "Monoclinic, primitive cell");
      } else if (det == 2) {
        if (const char c = Centring(t, false)) Put_Message(message, std::string("Monoclinic, ") + c + "-centred cell");
      } else {
        Put_Message(message, "Error in monoclinic cell");
        Final_Step(cx, t, cell);
        ok = false;
        return;
      }
      break;
    }
    case 3: {
      int ia = 0, ic = 0;
      for (int k = 1; k < 3; ++k) {
        if (axes.Axis_Length[k] < axes.Axis_Length[ia]) ia = k;
        if (axes.Axis_Length[k] > axes.Axis_Length[ic]) ic = k;
      }
      // The three indices add up to 3. Lengths 5, 7, 4 give ia = 2, ic = 1 and ib = 0.
      int ib = 3 - ia - ic;
      // With equal lengths ia and ic both stay 0 and ib would be 3, outside the arrays.
      if (ia == ic) ia = 0, ib = 1, ic = 2;  // all three lengths equal
      const int idx[3] = {ia, ib, ic};
      for (int i = 0; i < 3; ++i) t[i] = axes.Direct_Row[idx[i]];
      Vec3f u[3];
      for (int i = 0; i < 3; ++i) u[i] = cx.Unit_Axis(idx[i]);
      if (cx.Perpendicular(u[0], u[1]) && cx.Perpendicular(u[1], u[2]) && cx.Perpendicular(u[0], u[2])) {
        const int det = Make_Right_Handed(t);
        if (det == 0) return end(kCoplanar);
        Put_Lattice_Message(message, "Orthorhombic", t, det);
        break;
      }
      // phi[i] is the angle between the two axes other than i, so k later names the axis to leave
      // out.
      const float phi[3] = {Context::Angle(u[1], u[2]), Context::Angle(u[2], u[0]), Context::Angle(u[0], u[1])};
      int k = -1, s = 1;
      for (int i = 0; i < 3 && k < 0; ++i)
        if (std::fabs(phi[i] - 120.0f) < tol) k = i;
      if (k < 0) {
        // A pair at 60 degrees becomes one at 120 when one of the two is turned round, which s =
        // -1 does to B below.
        s = -1;
        for (int i = 0; i < 3 && k < 0; ++i)
          if (std::fabs(phi[i] - 60.0f) < tol) k = i;
      }
      const char* kRhomb = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";
      if (k < 0) return end(kRhomb);
      const Vec3i ra = Row(t, 0), rb = Row(t, 1), rc = Row(t, 2);
      Vec3i A, B;
      if (k == 0) A = rb, B = rc;
      else if (k == 1) A = ra, B = rc;
      else A = ra, B = rb;
      for (int& x : B) x *= s;
      const Vec3f ua = Context::Unit(cx.Cart(A)), ub = Context::Unit(cx.Cart(B));
      bool found = false;
      Vec3i C{};
      // The first co-prime row perpendicular to both A and B becomes c, and the search stops
      // there.
      For_Each_Row([&](const Vec3i& v) {
        const Vec3f uv = Context::Unit(cx.Cart(v));
        if (cx.Perpendicular(uv, ua) && cx.Perpendicular(uv, ub)) {
          C = v;
          found = true;
          return false;
        }
        return true;
      });
      if (!found) return end(kRhomb);
      t[0] = A;
      t[1] = B;
      t[2] = C;
      const int det = Make_Right_Handed(t);
      if (det == 0) return end(kCoplanar);
      if (det == 1) {
        Put_Message(message, "Primitive hexagonal cell");
      } else if (det == 3) {
        // With determinant 3 the cell holds extra points on its long diagonal. Obverse means that
        // (2a + b + c)/3 is a lattice point, so the integer sum must have a common factor.
        const Vec3i w{2 * t[0][0] + t[1][0] + t[2][0], 2 * t[0][1] + t[1][1] + t[2][1], 2 * t[0][2] + t[1][2] + t[2][2]};
        Put_Message(message, Has_Common_Factor(w) ? "Rhombohedral, obverse setting cell"
                                                  : "Rhombohedral, reverse setting cell");
      }
      break;
    }
    case 5: {
      bool flagged[5] = {};
      int ia = -1, ib = -1;
      bool first = true;
      for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) {
          const float phi = cx.Axis_Angle(i, j);
          // The in-plane axes meet their diagonals at 45 or 135 degrees, and the shorter of such a
          // pair is taken as a cell edge. With axes a, b, a+b, a-b, c of lengths 4, 4, 5.66, 5.66,
          // 6 the pairs yield 0, 0, 1, 1, so ia = 0 and ib = 1.
          if (std::fabs(phi - 45.0f) < tol || std::fabs(phi - 135.0f) < tol) {
            flagged[i] = flagged[j] = true;
            const int c = axes.Axis_Length[i] <= axes.Axis_Length[j] ? i : j;
            if (first) {
              ia = c;
              first = false;
            } else {
              // Later pairs overwrite ib, so the last pair decides it.
              ib = c;
            }
          }
        }
      int ic = -1;
      for (int i = 0; i < 5 && ic < 0; ++i)
        if (!flagged[i]) ic = i;
      if (ia < 0 || ib < 0) return end("Basis vectors a-b not found!");
      if (ic < 0) return end("Basis vector c of the tetragonal cell not found!");
      t[0] = axes.Direct_Row[ia];
      t[1] = axes.Direct_Row[ib];
      t[2] = axes.Direct_Row[ic];
      const int det = Make_Right_Handed(t);
      if (det == 0) return end(kCoplanar);
      if (det == 1)
        Put_Message(message, "Tetragonal, Primitive cell");
      else if (det == 2)
        Put_Message(message, "Tetragonal, I-centred cell");
      else
        return end("Error in tetragonal cell");
      break;
    }
    case 7: {
      int ia = -1, ib = -1;
      for (int i = 0; i < 7 && ia < 0; ++i)
        for (int j = i + 1; j < 7; ++j)
          if (std::fabs(cx.Axis_Angle(i, j) - 120.0f) < tol &&
              std::fabs(axes.Axis_Length[i] - axes.Axis_Length[j]) < ltol) {
            ia = i;
            ib = j;
            break;
          }
      if (ia < 0) return end(nullptr);
      int ic = -1;
      // c must be perpendicular to both a and b, which also rules out ia and ib themselves.
      for (int k = 0; k < 7 && ic < 0; ++k)
        if (std::fabs(cx.Axis_Angle(k, ia) - 90.0f) < tol && std::fabs(cx.Axis_Angle(k, ib) - 90.0f) < tol) ic = k;
      if (ic < 0) return end("The c-axis of a hexagonal cell was not found!");
      t[0] = axes.Direct_Row[ia];
      t[1] = axes.Direct_Row[ib];
      t[2] = axes.Direct_Row[ic];
      const int det = Make_Right_Handed(t);
      if (det == 0) return end(kCoplanar);
      Put_Message(message, det == 1 ? "Hexagonal, Primitive cell" : "Hexagonal, centred cell? possible mistake");
      break;
    }
    case 9: {
      int idx[3] = {-1, -1, -1};
      // The length test matters: (1,1,0), (1,-1,0), (0,0,1) are mutually perpendicular, but for an
      // edge of 4 they measure 5.66, 5.66 and 4, so they are refused.
      auto good = [&](int i, int j) {
        return std::fabs(cx.Axis_Angle(i, j) - 90.0f) < tol &&
               std::fabs(axes.Axis_Length[i] - axes.Axis_Length[j]) < ltol;
      };
      for (int i = 0; i < 9 && idx[0] < 0; ++i)
        for (int j = i + 1; j < 9 && idx[0] < 0; ++j)
          for (int k = j + 1; k < 9; ++k)
            if (good(i, j) && good(i, k) && good(j, k)) {
              // Setting idx[0] also ends the two outer loops, so the first fitting triple is kept.
              idx[0] = i, idx[1] = j, idx[2] = k;
              break;
            }
      const char* kPseudo = "Pseudo-cubic but tolerance too small ... ";
      if (idx[0] < 0) return end(kPseudo);
      for (int i = 0; i < 3; ++i) t[i] = axes.Direct_Row[idx[i]];
      const int det = Make_Right_Handed(t);
      if (det == 0) return end(kPseudo);
      Put_Lattice_Message(message, "Cubic", t, det);
      break;
    }
    default:
      // The temporary string lives until the whole statement ends, long enough for `end` to store
      // its text.
      return end(("Wrong number of two-fold axes! " + fortio::Format("(i3)", n)).c_str());
  }
  // Reached only by branches that left the switch with a usable basis.
  Final_Step(cx, t, cell);
  ok = true;
}

}  // namespace gemlat
