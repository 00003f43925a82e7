#include "lib/magnetic/magnetic_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_support.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace magnetic_detail;

namespace {

bool Null_Vector(const Vec3f& v) { return v[0] + v[1] + v[2] < 0.0002f; }

// The largest entry of a rotation matrix of the new cell: far above any crystallographic
// setting, and small enough that products of three entries stay inside int.
constexpr float kMax_Rotation_Entry = 100.0f;

struct Candidate {
  Mat3f rot;
  Vec3f tr;
  int time;
};

}  // namespace

void Set_Magnetic_Space_Group(std::string_view setting, const Magnetic_Space_Group_Type& group_in,
                              Magnetic_Space_Group_Type& group_out) {
  group_out = Magnetic_Space_Group_Type{};
  Reset_Magnetic_Error();
  if (ftext::Len_Trim(setting) == 0) {
    Set_Magnetic_Error(" => The string containing the setting change is empty!");
    return;
  }
  Mat3f m{};
  Vec3f p{};
  Get_Setting_Transformation(setting, m, p);
  const float det = Determinant3_sp(m);
  if (det < 1.0f) {
    Set_Magnetic_Error(" => The transformation matrix should have a positive determinant!");
    return;
  }
  // The search for the new cell's lattice translations and operators grows with the cube
  // and the square of the determinant: a cell of more lattice points than any group holds
  // is refused before it starts.
  if (!(det * static_cast<float>(std::max(group_in.Num_Lat, 1)) < Max_Lattice_Points + 0.5f)) {
    Set_Magnetic_Error(" => The setting gives a cell of more than " + std::to_string(Max_Lattice_Points) +
                       " lattice points!");
    return;
  }
  // The new cell holds a whole number of lattice points: det times those of the old one.
  // Any other determinant is no change of cell, and the closure of its translations would
  // fill the cell with points.
  const float points = det * static_cast<float>(std::max(group_in.Num_Lat, 1));
  if (std::fabs(points - std::round(points)) > 0.001f * points) {
    Set_Magnetic_Error(" => The setting gives a cell of a fractional number of lattice points!");
    return;
  }
  const Mat3f pm = Transpose(m);
  Mat3f n{}, minv{};
  int ifail = 0;
  Invert_Matrix3(pm, n, ifail);
  if (ifail != 0) {
    Set_Magnetic_Error(" => Wrong setting! Inversion Matrix Failed in Set_Magnetic_Space_Group!");
    return;
  }
  Invert_Matrix3(m, minv, ifail);

  // Transformation texts.
  {
    std::string basis, origin;
    Get_Triplet_From_Matrix(minv, basis, {'a', 'b', 'c'});
    const Vec3f np = Mul(n, p);
    Get_Fraction_Vector_Text({-np[0], -np[1], -np[2]}, origin);
    std::string o(ftext::Trim(origin));
    if (!o.empty() && o.front() == '(') o.erase(0, 1);
    if (!o.empty() && o.back() == ')') o.pop_back();
    group_out.Trn_To_Standard = ftext::Fixed(std::string(ftext::Trim(basis)) + ";" + o, 40);
    group_out.Trn_From_Standard =
        ftext::Fixed(std::string(ftext::Trim(setting)) + "   -> det:" + fortio::Format("(f6.2)", det), 40);
  }

  // Lattice translations of the new cell. Repeated vectors are kept out of the list, so
  // that Num_Lat counts distinct centring vectors.
  auto same = [](const Vec3f& a, const Vec3f& b) { return Abs_Sum(Sub(a, b)) < 0.0002f; };
  std::vector<Vec3f> list;
  int old_images = 0;   // entries of the list that come from group_in's own centring vectors
  auto append_unique = [&](const Vec3f& v) {
    for (const Vec3f& w : list)
      if (same(v, w)) return false;
    list.push_back(v);
    return true;
  };
  for (int L = 1; L < group_in.Num_Lat && L < static_cast<int>(group_in.Latt.size()); ++L) {
    const Vec3f v = Reduce_Modulo_Lattice(Mul(n, group_in.Latt[L]));
    if (!Null_Vector(v) && append_unique(v)) ++old_images;
  }
  for (int i = 0; i < 3; ++i) {
    Vec3f e{};
    e[i] = 1.0f;
    const Vec3f v = Reduce_Modulo_Lattice(Mul(n, e));
    if (!Null_Vector(v)) append_unique(v);
  }
  if (det > 1.0f) {
    const int nd = Nint(det);
    const std::size_t target = list.size() + static_cast<std::size_t>(nd) - 1;
    bool done = list.size() >= target;
    for (int i1 = 0; i1 < nd && !done; ++i1)
      for (int i2 = 0; i2 < nd && !done; ++i2)
        for (int i3 = 0; i3 < nd && !done; ++i3) {
          if (i1 == 0 && i2 == 0 && i3 == 0) continue;
          const Vec3f v =
              Reduce_Modulo_Lattice(Mul(n, Vec3f{static_cast<float>(i1), static_cast<float>(i2), static_cast<float>(i3)}));
          if (!Null_Vector(v)) append_unique(v);
          done = list.size() >= target;
        }
  }
  group_out.Num_Lat = static_cast<int>(list.size()) + 1;
  group_out.Latt.assign(1, Vec3f{0, 0, 0});
  group_out.Latt.insert(group_out.Latt.end(), list.begin(), list.end());
  {
    std::vector<Vec3f> work = list;
    int nl = static_cast<int>(work.size());
    const std::string letter = Get_Lattice_Letter(nl, work);
    group_out.Lattice_Kind = ftext::Fixed(letter, 3);
    group_out.Lattice_Symbol = ftext::Fixed(letter, 4);
    Set_Lattice_From_Symbol(letter, static_cast<int>(list.size()), list);
  }

  // Operators.
  const int multip = Nint(det * static_cast<float>(group_in.Multip));
  group_out.Multip = multip;
  const int n_in = std::min<int>(group_in.Multip, static_cast<int>(std::min(group_in.Sym_Ops.size(), group_in.Msym_Ops.size())));
  std::vector<Candidate> acc;
  acc.reserve(static_cast<std::size_t>(std::max(multip, 1)));
  bool overflow = false;
  auto accept = [&](const Candidate& c) {
    for (auto it = acc.rbegin(); it != acc.rend(); ++it)
      if (it->time == c.time && Equal_Matrix_R(it->rot, c.rot, 3) && Equal_Vector_R(it->tr, c.tr, 3)) return;
    if (static_cast<int>(acc.size()) >= multip) {
      overflow = true;
      return;
    }
    acc.push_back(c);
  };
  if (n_in >= 1 && multip >= 1)
    acc.push_back({To_Real(group_in.Sym_Ops[0].Rot), group_in.Sym_Ops[0].Tr, Nint(group_in.Msym_Ops[0].Phase)});
  for (int k = 1; k < n_in && !overflow; ++k) {
    const Sym_Oper_Type& op = group_in.Sym_Ops[k];
    const Mat3f r = To_Real(op.Rot);
    const Vec3f t = Reduce_Modulo_Lattice(Mul(n, Sub(Add(op.Tr, Mul(r, p)), p)));
    accept({Mul(Mul(n, r), pm), t, Nint(group_in.Msym_Ops[k].Phase)});
  }
  const std::size_t phase_a = acc.size();
  for (std::size_t L = static_cast<std::size_t>(old_images); L < list.size() && !overflow; ++L)
    for (std::size_t j = 0; j < phase_a && !overflow; ++j)
      accept({acc[j].rot, Reduce_Modulo_Lattice(Add(acc[j].tr, list[L])), acc[j].time});
  if (overflow || static_cast<int>(acc.size()) != multip) {
    Set_Magnetic_Error(" => Error! The total multiplicity has not been recovered");
    return;
  }
  // In a cell the group keeps, every rotation is a matrix of small whole numbers; a setting
  // that gives any other (a skew basis such as a-16515b,b,c) gives no operators to hold.
  for (const Candidate& c : acc)
    for (const auto& row : c.rot)
      for (const float x : row)
        if (!(std::fabs(x) <= kMax_Rotation_Entry) || std::fabs(x - std::round(x)) > 0.01f) {
          Set_Magnetic_Error(" => Wrong setting! The operators of the group are not small integer matrices in the new cell");
          return;
        }
  Allocate_Operators(group_out, multip);
  for (int i = 0; i < multip; ++i) {
    const Mat3i r = Nint(acc[i].rot);
    group_out.Sym_Ops[i] = {r, acc[i].tr};
    const int d = Determinant3_I(r) >= 0 ? (Determinant3_I(r) == 0 ? 0 : 1) : -1;
    Mat3i mr{};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) mr[a][b] = r[a][b] * d * acc[i].time;
    group_out.Msym_Ops[i] = {mr, static_cast<float>(acc[i].time)};
  }

  // Completion.
  group_out.Shubnikov_Number = group_in.Shubnikov_Number;
  group_out.BNS_Number = group_in.BNS_Number;
  group_out.OG_Number = group_in.OG_Number;
  group_out.BNS_Symbol = group_in.BNS_Symbol;
  group_out.OG_Symbol = group_in.OG_Symbol;
  group_out.Magnetic_Kind = group_in.Magnetic_Kind;
  group_out.Parent_Number = group_in.Parent_Number;
  group_out.Parent_Symbol = group_in.Parent_Symbol;
  group_out.Mxyz_Texts = group_in.Mxyz_Texts;
  group_out.Crystal_System = group_in.Crystal_System;
  group_out.Standard_Setting = false;
  Set_Anti_Translations(group_out, multip);
  group_out.Num_Ops = multip / group_out.Num_Lat;
  Set_Centre_Information(group_out, multip);
  for (int i = 0; i < multip; ++i) Set_Operator_Texts(group_out, i, group_out.Mxyz_Texts);
}

}  // namespace gemlat
