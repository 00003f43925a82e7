/*
 * Chooses which member of a set of symmetry-related reflections stands for the whole set.
 * Resolve_Asu_Rule turns a space group into a small context, and Apply_Asu_Rule uses it to answer
 * with the reflection, its opposite or (0,0,0). Get_Hkl_Representative tries the images of a
 * reflection under the group's operators until one is accepted. The family functions bypass the
 * group and pick a rule from a symbol or axis. Resolving scans the group while applying is cheap,
 * so a loop over many reflections should resolve once.
 */
#include "lib/reflections/reciprocal_asu.h"

#include <algorithm>
#include <string>

#include "lib/reflections/reflections.h"
#include "lib/symmetry/point_groups.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

using asu_detail::Rule;
// Means "rejected", and is also the answer for the reflection (0,0,0) itself, so a caller cannot
// tell the two apart from the result.
constexpr Vec3i kZero = {0, 0, 0};

// Symbol argument of a rule routine: leading blanks removed, lower case, first n characters.
std::string Rule_Symbol(std::string_view s, std::size_t n) {
  std::string t = ftext::Lower(ftext::Adjustl(s));
  return ftext::Fixed(t, n);
}

// Reads the axis letter from the first two characters, skipping a minus sign: "-c1" gives 'c'.
// Anything other than a, b or c falls back to 'b'.
char Monoclinic_Axis(const std::string& table_setting) {
  std::string two = ftext::Adjustl(ftext::Fixed(table_setting, 2));
  char c = two[0] == '-' ? two[1] : two[0];
  if (c == 'b' || c == 'c' || c == 'a') return c;
  return 'b';
}

// The unique axis of a monoclinic group from its operators: that of its 2-fold rotations
// when it is a, b or c; else the axis its table setting names. A group given by its
// operators at another origin carries no setting of the table, and its unique axis is not
// always b.
char Monoclinic_Axis(const Space_Group_Type& g) {
  const char axis = Twofold_Unique_Axis(g);
  return axis != '\0' ? axis : Monoclinic_Axis(g.Table_Setting);
}

// True for the two 3-fold rotations that merely permute x, y and z. In a trigonal group they occur
// on rhombohedral axes, where the 3-fold runs along [111]; on hexagonal axes its matrix has
// negative entries instead.
bool Is_Cyclic_Permutation(const Mat3i& r) {
  const Mat3i p = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
  const Mat3i q = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
  return r == p || r == q;
}

}  // namespace

// A valid group number decides the rule by range; otherwise the Laue symbol does. If neither
// matches, the rule stays None and each reflection is then rejected.
Asu_Context Resolve_Asu_Rule(const Space_Group_Type& g) {
  Asu_Context ctx;
  const int n = g.SG_Number;
  if (n >= 1 && n <= 230) {
    if (n <= 2) ctx.rule = Asu_Rule::Triclinic;
    else if (n <= 15) {
      const char ax = Monoclinic_Axis(g);
      ctx.rule = ax == 'a' ? Asu_Rule::Mono_A : ax == 'c' ? Asu_Rule::Mono_C : Asu_Rule::Mono_B;
    } else if (n <= 74) ctx.rule = Asu_Rule::Ortho;
    else if (n <= 88) ctx.rule = Asu_Rule::Tetra_4m;
    else if (n <= 142) ctx.rule = Asu_Rule::Tetra_4mmm;
    else if (n <= 148) ctx.rule = Asu_Rule::Trig_3;
    else if (n <= 167) {
      switch (n) {
        // These trigonal groups have their 2-folds or mirrors in the other orientation, Laue class
        // -31m. The remaining numbers from 149 to 167, rhombohedral ones included, take the -3m1
        // rule.
        case 149: case 151: case 153: case 157: case 159: case 162: case 163:
          ctx.rule = Asu_Rule::Trig_31m;
          break;
        default:
          ctx.rule = Asu_Rule::Trig_3m1;
      }
    } else if (n <= 176) ctx.rule = Asu_Rule::Hexa_6m;
    else if (n <= 194) ctx.rule = Asu_Rule::Hexa_6mmm;
    else if (n <= 206) ctx.rule = Asu_Rule::Cubic_m3;
    else ctx.rule = Asu_Rule::Cubic_m3m;
  } else {
    // The symbol is brought to five characters because the table entries are blank-padded to that
    // width and compared exactly.
    const std::string laue = ftext::Fixed(g.Laue_Class, 5);
    struct { const char* s; Asu_Rule r; } table[] = {
        {"-1   ", Asu_Rule::Triclinic}, {"2/m  ", Asu_Rule::Mono_B},   {"mmm  ", Asu_Rule::Ortho},
        {"4/m  ", Asu_Rule::Tetra_4m},  {"4/mmm", Asu_Rule::Tetra_4mmm}, {"-3   ", Asu_Rule::Trig_3},
        {"-3 R ", Asu_Rule::Trig_3},    {"-3m  ", Asu_Rule::Trig_3m1},  {"-3m1 ", Asu_Rule::Trig_3m1},
        {"-3m R", Asu_Rule::Trig_3m1},  {"-31m ", Asu_Rule::Trig_31m},  {"6/m  ", Asu_Rule::Hexa_6m},
        {"6/mmm", Asu_Rule::Hexa_6mmm}, {"m-3  ", Asu_Rule::Cubic_m3},  {"m-3m ", Asu_Rule::Cubic_m3m}};
    for (const auto& e : table)
      if (laue == e.s) ctx.rule = e.r;
    // The symbol 2/m does not name the unique axis, so Mono_B is a provisional choice that is
    // refined here.
    if (ctx.rule == Asu_Rule::Mono_B) {
      const char ax = Monoclinic_Axis(g);
      ctx.rule = ax == 'a' ? Asu_Rule::Mono_A : ax == 'c' ? Asu_Rule::Mono_C : Asu_Rule::Mono_B;
    }
  }
  // Groups of the rhombohedral lattice fall only under these two rules, so no others need the
  // test. The smaller of the two counts keeps the loop inside the operator list.
  if (ctx.rule == Asu_Rule::Trig_3 || ctx.rule == Asu_Rule::Trig_3m1) {
    const int nops = std::min<int>(g.Num_Reduced_Ops, static_cast<int>(g.Operators.size()));
    for (int i = 0; i < nops; ++i)
      if (Is_Cyclic_Permutation(g.Operators[i].Rot)) ctx.rhombohedral_axes = true;
  }
  return ctx;
}

Vec3i Apply_Asu_Rule(const Vec3i& h, const Asu_Context& ctx) {
  if (!ctx.rhombohedral_axes) return Rule(h, ctx.rule);
  // The rule is tested on hexagonal indices, but the answer goes back on the caller's axes. Since
  // the rule returns its input, the opposite or zero, only the sign has to be carried over. For
  // (-1,0,0) hex is (-1,0,-1), the rule gives (1,0,1), and the result is (1,0,0).
  const Vec3i hex = {h[0] - h[1], h[1] - h[2], h[0] + h[1] + h[2]};
  const Vec3i r = Rule(hex, ctx.rule);
  if (r == kZero) return kZero;
  if (r == hex) return h;
  return {-h[0], -h[1], -h[2]};
}

Vec3i Get_Asu_Hkl(const Vec3i& hkl, const Space_Group_Type& group) {
  return Apply_Asu_Rule(hkl, Resolve_Asu_Rule(group));
}

// Returns the first image the rule accepts, so the order of the operators matters only if several
// would pass. If none passes, the result is the last image tried, or hkl itself when there are no
// operators.
Vec3i Get_Hkl_Representative(const Vec3i& hkl, const Space_Group_Type& group) {
  const Asu_Context ctx = Resolve_Asu_Rule(group);
  Vec3i result = hkl;
  const int nops = std::min<int>(group.Num_Reduced_Ops, static_cast<int>(group.Operators.size()));
  for (int i = 0; i < nops; ++i) {
    result = Calc_Hkl_Rotated(hkl, group.Operators[i].Rot);
    const Vec3i a = Apply_Asu_Rule(result, ctx);
    if (a != kZero) return a;
  }
  return result;
}

Vec3i Get_Asu_Hkl_Triclinic(const Vec3i& hkl) { return Rule(hkl, Asu_Rule::Triclinic); }

// A null axis means b. A letter other than a, b or c gives (0,0,0) and no error flag.
Vec3i Get_Asu_Hkl_Monoclinic(const Vec3i& hkl, const std::string_view* axis) {
  char c = 'b';
  if (axis) {
    const std::string a = Rule_Symbol(*axis, 1);
    c = a[0] == ' ' ? 'b' : a[0];
  }
  if (c == 'a') return Rule(hkl, Asu_Rule::Mono_A);
  if (c == 'b') return Rule(hkl, Asu_Rule::Mono_B);
  if (c == 'c') return Rule(hkl, Asu_Rule::Mono_C);
  return kZero;
}

Vec3i Get_Asu_Hkl_Orthorhombic(const Vec3i& hkl) { return Rule(hkl, Asu_Rule::Ortho); }

// Five characters are kept so that "4/mmm" survives whole and stays distinct from "4/m". Other
// symbols give (0,0,0), as in the family functions below.
Vec3i Get_Asu_Hkl_Tetragonal(const Vec3i& hkl, std::string_view laue) {
  const std::string s = Rule_Symbol(laue, 5);
  if (ftext::Equal(s, "4/m")) return Rule(hkl, Asu_Rule::Tetra_4m);
  if (ftext::Equal(s, "4/mmm")) return Rule(hkl, Asu_Rule::Tetra_4mmm);
  return kZero;
}

// Expects indices on hexagonal axes: without a group there is nothing to reveal rhombohedral axes,
// so the conversion in Apply_Asu_Rule does not take place.
Vec3i Get_Asu_Hkl_Trigonal(const Vec3i& hkl, std::string_view laue) {
  const std::string s = Rule_Symbol(laue, 4);
  if (ftext::Equal(s, "-3")) return Rule(hkl, Asu_Rule::Trig_3);
  if (ftext::Equal(s, "-3m")) return Rule(hkl, Asu_Rule::Trig_3m1);
  if (ftext::Equal(s, "-31m")) return Rule(hkl, Asu_Rule::Trig_31m);
  return kZero;
}

Vec3i Get_Asu_Hkl_Hexagonal(const Vec3i& hkl, std::string_view laue) {
  const std::string s = Rule_Symbol(laue, 5);
  if (ftext::Equal(s, "6/m")) return Rule(hkl, Asu_Rule::Hexa_6m);
  if (ftext::Equal(s, "6/mmm")) return Rule(hkl, Asu_Rule::Hexa_6mmm);
  return kZero;
}

Vec3i Get_Asu_Hkl_Cubic(const Vec3i& hkl, std::string_view laue) {
  const std::string s = Rule_Symbol(laue, 4);
  if (ftext::Equal(s, "m-3")) return Rule(hkl, Asu_Rule::Cubic_m3);
  if (ftext::Equal(s, "m-3m")) return Rule(hkl, Asu_Rule::Cubic_m3m);
  return kZero;
}

void Write_Asu_Hkl(const Space_Group_Type& group, int unit) {
  const Asu_Context ctx = Resolve_Asu_Rule(group);
  // Stays null only for Asu_Rule::None, which leads to the error exit. A new rule needs its case
  // here, or it would be reported as a wrong Laue class.
  const char* text = nullptr;
  switch (ctx.rule) {
    case Asu_Rule::Triclinic: text = "hkl: l >=0    hk0: h >=0    0k0: k >=0"; break;
    case Asu_Rule::Mono_B: text = "hkl: k >=0, l >=0   hk0: h >=0"; break;
    case Asu_Rule::Mono_C: text = "hkl: k >=0, l >=0   h0l: h >=0"; break;
    case Asu_Rule::Mono_A: text = "hkl: h >=0, l >=0   0kl: l >=0"; break;
    case Asu_Rule::Ortho: text = "hkl: h >=0, k >=0, l >=0"; break;
    case Asu_Rule::Tetra_4m: text = "hkl: h >=0, l >=0 with k >=0 if h =0 and k >0 if h >0"; break;
    case Asu_Rule::Tetra_4mmm: text = "hkl: h >=0, k >=0, l >=0 and h >=k"; break;
    case Asu_Rule::Trig_3: text = "hkl: h+k>0, l>0    hk0: h>0, k>=0"; break;
    case Asu_Rule::Trig_3m1: text = "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0 "; break;
    case Asu_Rule::Trig_31m: text = "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0"; break;
    case Asu_Rule::Hexa_6m: text = "hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0 "; break;
    case Asu_Rule::Hexa_6mmm: text = "hkl: h >=0, k >=0, l >=0 with h >=k"; break;
    case Asu_Rule::Cubic_m3: text = "hkl: h > l, k > l, l >=0  and   hkk: k >=0, h >=k"; break;
    case Asu_Rule::Cubic_m3m: text = "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l"; break;
    case Asu_Rule::None: break;
  }
  if (!text) {
    // This routine only raises the flag and does not clear it on success, so a caller who tests it
    // must reset it beforehand.
    Reflections_Error = true;
    ftext::Assign(Reflections_Error_Message, " SpaceGroup Laue Wrong");
    return;
  }
  // The wording follows from the rule alone. For a group on rhombohedral axes it therefore
  // describes the converted hexagonal indices that are tested, not the group's own h, k, l.
  const std::string line = " [" + ftext::Fixed(group.Laue_Class, 5) + "]  " + ftext::Fixed(text, 110);
  units::Write_Record(unit, " => Reciprocal Asymmetric Unit ");
  units::Write_Record(unit, "   " + line);
}

}  // namespace gemlat
