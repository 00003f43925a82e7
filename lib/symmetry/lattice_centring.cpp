/*
 * Keeps the current lattice in a few globals and converts between centring letters and lists of
 * centring translations. The Set_Lattice functions fill the globals, and Is_Lattice_Vector reads
 * them back for the letter Z, so the lattice must be set before such a query. The remaining
 * functions work on their arguments: some name a list of translations, closing it under addition
 * where needed, and others compare two lattices and find the operator that reveals a translation.
 * Two kinds of comparison are in use, one on coordinates already reduced to the cell and one that
 * ignores whole cell steps.
 */
#include "lib/symmetry/lattice_centring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_support.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

namespace {
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;
}  // namespace

// Entry 0 of each table is the null translation, so code looking for the true centring vectors
// starts at index 1.
const std::array<Vec3f, 2> Centring_Translations_A = {Vec3f{0, 0, 0}, Vec3f{0, 0.5f, 0.5f}};
const std::array<Vec3f, 2> Centring_Translations_B = {Vec3f{0, 0, 0}, Vec3f{0.5f, 0, 0.5f}};
const std::array<Vec3f, 2> Centring_Translations_C = {Vec3f{0, 0, 0}, Vec3f{0.5f, 0.5f, 0}};
const std::array<Vec3f, 2> Centring_Translations_I = {Vec3f{0, 0, 0}, Vec3f{0.5f, 0.5f, 0.5f}};
// These are the obverse rhombohedral translations on hexagonal axes.
const std::array<Vec3f, 3> Centring_Translations_R = {
    Vec3f{0, 0, 0}, Vec3f{kTwoThirds, kThird, kThird}, Vec3f{kThird, kTwoThirds, kTwoThirds}};
const std::array<Vec3f, 4> Centring_Translations_F = {
    Vec3f{0, 0, 0}, Vec3f{0, 0.5f, 0.5f}, Vec3f{0.5f, 0, 0.5f}, Vec3f{0.5f, 0.5f, 0}};
const std::array<Vec3i, 6> Standard_Centring_Twelfths = {Vec3i{0, 6, 6}, Vec3i{6, 0, 6},
                                                         Vec3i{6, 6, 0}, Vec3i{6, 6, 6},
                                                         Vec3i{8, 4, 4}, Vec3i{4, 8, 8}};

std::string Current_Lattice_Letter = "P";
int Current_Lattice_Number = 1;
int Current_Num_Lattice = 1;
// Slot 0 holds the null translation and is counted in Current_Num_Lattice. Slots from that count
// upwards can keep values of an earlier lattice, so readers must stop at the count.
std::array<Vec3f, Max_Lattice_Points> Current_Lattice_Vectors{};

void Reset_Current_Lattice() {
  Current_Lattice_Letter = "P";
  Current_Lattice_Number = 1;
  Current_Num_Lattice = 1;
  Current_Lattice_Vectors.fill(Vec3f{});
}

void Set_Lattice_From_Symbol(std::string_view symbol) {
  // A count of -1 with no vectors marks them as not given, so Z and X are refused by this form.
  Set_Lattice_From_Symbol(symbol, -1, std::span<const Vec3f>{});
}

// Falls back to a single null translation before it looks at the letter, so a failed call leaves a
// count of 1. The lattice number then still has its former value, and the letter is the refused
// one, or the former one if the symbol was blank.
static void Set_Lattice_Impl(std::string_view symbol, bool have_vectors, int n,
                             std::span<const Vec3f> vectors) {
  Reset_Symmetry_Error();
  const std::string s = ftext::Trimmed(symbol);
  char letter = '\0';
  // Minus signs are passed over, so "-P" and "P" set the same lattice.
  for (char c : s)
    if (c != '-' && c != ' ') {
      letter = c;
      break;
    }
  Current_Num_Lattice = 1;
  Current_Lattice_Vectors[0] = Vec3f{};
  if (letter == '\0') {
    // Nothing but blanks and minus signs: no lattice letter can be read.
    Set_Symmetry_Error("Wrong Lattice Symbol (blank)");
    return;
  }
  auto set = [](const char* l, int num, std::initializer_list<Vec3f> v) {
    Current_Lattice_Letter = l;
    Current_Lattice_Number = num;
    int k = 1;
    // Writing starts at slot 1 because slot 0 already holds the null translation.
    for (const Vec3f& x : v) Current_Lattice_Vectors[k++] = x;
    Current_Num_Lattice = k;
  };
  switch (letter) {
    case 'P': case 'p': set("P", 1, {}); break;
    case 'A': case 'a': set("A", 2, {Vec3f{0, 0.5f, 0.5f}}); break;
    case 'B': case 'b': set("B", 3, {Vec3f{0.5f, 0, 0.5f}}); break;
    case 'C': case 'c': set("C", 4, {Vec3f{0.5f, 0.5f, 0}}); break;
    case 'I': case 'i': set("I", 5, {Vec3f{0.5f, 0.5f, 0.5f}}); break;
    case 'R': case 'r':
      set("R", 6, {Vec3f{kTwoThirds, kThird, kThird}, Vec3f{kThird, kTwoThirds, kTwoThirds}});
      break;
    case 'F': case 'f':
      set("F", 7, {Vec3f{0.5f, 0.5f, 0}, Vec3f{0.5f, 0, 0.5f}, Vec3f{0, 0.5f, 0.5f}});
      break;
    case 'Z': case 'z': case 'X': case 'x':
      if (!have_vectors) {
        Current_Lattice_Letter = std::string(1, letter);
        Set_Symmetry_Error("Unconventional Lattice Symbol Z needs centring vectors");
        return;
      }
      // One slot is reserved for the null translation, hence the limit of one less than the array.
      // The count is also held against the span, so the copy below cannot read past its end.
      if (n > Max_Lattice_Points - 1 || n > static_cast<int>(vectors.size())) {
        Current_Lattice_Letter = std::string(1, letter);
        Set_Symmetry_Error("Too many centring vectors for the lattice (at most 191)");
        return;
      }
      Current_Lattice_Letter = "Z";
      Current_Lattice_Number = 8;
      for (int k = 0; k < n; ++k) Current_Lattice_Vectors[k + 1] = vectors[k];
      Current_Num_Lattice = std::max(n, 0) + 1;
      break;
    default:
      Current_Lattice_Letter = std::string(1, letter);
      Set_Symmetry_Error(std::string("Wrong Lattice Symbol ") + letter);
      return;
  }
}

void Set_Lattice_From_Symbol(std::string_view symbol, int n, std::span<const Vec3f> vectors) {
  // Z is accepted as soon as a count of zero or more is given; with zero vectors it has the null
  // translation alone.
  Set_Lattice_Impl(symbol, n >= 0 || !vectors.empty(), std::max(n, 0), vectors);
}

static bool Minus_Is_Integer(const Vec3f& v, const Vec3f& c) {
  return Is_Integer_Vector(Vec3f{v[0] - c[0], v[1] - c[1], v[2] - c[2]});
}

// Whole-number vectors belong to any lattice, whatever the letter. Otherwise v must differ by
// whole numbers from one of the letter's translations: for C, (1/2,-1/2,1) minus (1/2,1/2,0) is
// (0,-1,1) and passes. P and unknown letters have nothing further to try and give false.
bool Is_Lattice_Vector(const Vec3f& v, std::string_view letter) {
  if (Is_Integer_Vector(v)) return true;
  const std::string_view l = ftext::Trim(letter);
  if (l == "A" || l == "a") return Minus_Is_Integer(v, Centring_Translations_A[1]);
  if (l == "B" || l == "b") return Minus_Is_Integer(v, Centring_Translations_B[1]);
  if (l == "C" || l == "c") return Minus_Is_Integer(v, Centring_Translations_C[1]);
  if (l == "I" || l == "i") return Minus_Is_Integer(v, Centring_Translations_I[1]);
  if (l == "R" || l == "r")
    return Minus_Is_Integer(v, Centring_Translations_R[1]) ||
           Minus_Is_Integer(v, Centring_Translations_R[2]);
  if (l == "F" || l == "f")
    return Minus_Is_Integer(v, Centring_Translations_F[1]) ||
           Minus_Is_Integer(v, Centring_Translations_F[2]) ||
           Minus_Is_Integer(v, Centring_Translations_F[3]);
  // The letter Z has no table of its own and depends on the current lattice at the time of the
  // call.
  if (l == "Z") {
    if (Current_Num_Lattice <= 1) return false;
    for (int k = 1; k < Current_Num_Lattice && k < Max_Lattice_Points; ++k)
      if (Minus_Is_Integer(v, Current_Lattice_Vectors[k])) return true;
    return false;
  }
  return false;
}

// Two operators count as one when their rotations are equal and their translations differ by a
// lattice vector: x+1/2, y+1/2, z matches x, y, z for the letter C.
bool Is_Equivalent_Symop(const Sym_Oper_Type& a, const Sym_Oper_Type& b, std::string_view letter) {
  const Vec3f d{a.Tr[0] - b.Tr[0], a.Tr[1] - b.Tr[1], a.Tr[2] - b.Tr[2]};
  return Is_Lattice_Vector(d, letter) && a.Rot == b.Rot;
}

// The known switch decides what an unrecognised vector does: it gives Z when false and is skipped
// when true. The null translation matches no row either, so n and vectors should leave it out.
static std::string Centring_Letter(int n, std::span<const Vec3f> vectors, bool known) {
  if (!known && n >= 4) return "Z";
  if (n <= 0) return "P";
  bool present[6] = {false, false, false, false, false, false};   // A B C I R
  const int m = std::min<int>(n, static_cast<int>(vectors.size()));
  for (int i = 0; i < m; ++i) {
    // Rounding to twelfths absorbs small errors: 0.3333 times 12 is 3.9996 and becomes 4. There is
    // no reduction to the cell, so -1/2 gives -6 and finds no row.
    const Vec3i w{Nint(12.0 * vectors[i][0]), Nint(12.0 * vectors[i][1]), Nint(12.0 * vectors[i][2])};
    int row = -1;
    for (int r = 0; r < 6; ++r)
      if (Standard_Centring_Twelfths[r] == w) {
        row = r;
        break;
      }
    if (row < 0) {
      if (!known) return "Z";
      continue;
    }
    // Rows 4 and 5 are the two R vectors and share one flag.
    present[std::min(row, 4)] = true;
  }
  // Two face centrings add up to the third, (0,1/2,1/2) + (1/2,0,1/2) being (1/2,1/2,0) in the
  // cell, so two flags are enough for F.
  if (static_cast<int>(present[0]) + present[1] + present[2] >= 2) return "F";
  if (present[4]) return "R";
  if (present[3]) return "I";
  if (present[2]) return "C";
  if (present[1]) return "B";
  if (present[0]) return "A";
  return "P";
}

std::string Get_Centring_Letter(int n, std::span<const Vec3f> vectors) {
  return Centring_Letter(n, vectors, false);
}
std::string Get_Centring_Letter_Known(int n, std::span<const Vec3f> vectors) {
  return Centring_Letter(n, vectors, true);
}

namespace {
constexpr float kTol = 0.0006f;
// Compares coordinates directly, with no allowance for whole cells, so both vectors should already
// be reduced.
bool Same(const Vec3f& a, const Vec3f& b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < kTol;
}
bool Null(const Vec3f& a) { return std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]) < kTol; }
bool Listed(const std::vector<Vec3f>& list, const Vec3f& t) {
  return std::any_of(list.begin(), list.end(), [&](const Vec3f& u) { return Same(u, t); });
}
// Whether a combination of translations of the list, reduced to the unit cell, is one the
// closure below would take: not null, and no coordinate just below 1.
bool Taken(const Vec3f& t) { return !Null(t) && t[0] <= 0.9994f && t[1] <= 0.9994f && t[2] <= 0.9994f; }
// Whether the closure below would add nothing to the list: each translation reduced to the
// unit cell, and the sum of any two, is one of the list or one it does not take.
bool Closed_Under_Addition(const std::vector<Vec3f>& list) {
  auto adds = [&](Vec3f t) {
    t = Reduce_Modulo_Lattice(t);
    return Taken(t) && !Listed(list, t);
  };
  for (std::size_t j = 0; j < list.size(); ++j) {
    if (adds(list[j])) return false;
    // Starting k at j includes the double of each translation.
    for (std::size_t k = j; k < list.size(); ++k)
      if (adds(Vec3f{list[j][0] + list[k][0], list[j][1] + list[k][1], list[j][2] + list[k][2]})) return false;
  }
  return true;
}
// Gives the number of multiples the closure tries for a translation, from the largest rounded
// reciprocal of its components. (1/2,0,1/4) has 2, 0 and 4 and gives 4, the multiple at which all
// three are whole. Components within the tolerance of zero count as 0, which avoids a division by
// zero.
int Bound(const Vec3f& v) {
  int b = 0;
  bool first = true;
  for (int i = 0; i < 3; ++i) {
    const int k = std::fabs(v[i]) > kTol ? Nint(1.0 / v[i]) : 0;
    if (first || k > b) b = k;
    first = false;
  }
  return b;
}
}  // namespace

// Both arguments are input and output: apart from n = 0, which returns at once, they come back
// holding the closed list without the null translation. Given (0,1/2,1/2) and (1/2,0,1/2), the
// closure adds (1/2,1/2,0), n becomes 3 and the letter is F.
std::string Get_Lattice_Letter(int& n, std::vector<Vec3f>& vectors) {
  if (n == 0) return "P";
  const int cap = Max_Lattice_Points - 1;
  int m = std::min<int>(std::max(n, 0), static_cast<int>(vectors.size()));
  std::vector<Vec3f> w(vectors.begin(), vectors.begin() + m);
  for (int j = 0; j + 1 < m; ++j) {
    if (w[j][0] + w[j][1] + w[j][2] < kTol) continue;
    // Duplicates are turned into null vectors instead of being erased, so the indices stay valid;
    // the copy into list then drops them.
    for (int k = j + 1; k < m; ++k)
      if (Same(w[k], w[j])) w[k] = Vec3f{};
  }
  std::vector<Vec3f> list;
  for (const Vec3f& v : w)
    if (!Null(v)) list.push_back(v);
  // A set that is closed already gains nothing from the closure, whose passes over every
  // pair and their multiples take hours on a large set of fine translations (sixtieths).
  bool grew = !Closed_Under_Addition(list);
  while (grew && static_cast<int>(list.size()) < cap) {
    grew = false;
    // The outer loop covers the translations known at the start of the pass. Those added meanwhile
    // get their turn as j in the next pass, which grew asks for.
    const int n0 = static_cast<int>(list.size());
    // A full list takes nothing more: the passes end there.
    auto full = [&] { return static_cast<int>(list.size()) >= cap; };
    for (int j = 0; j < n0 && !full(); ++j) {
      const int K = static_cast<int>(list.size());
      for (int k = j; k < K && !full(); ++k) {
        const int bj = Bound(list[j]), bk = Bound(list[k]);
        // Starting both multiples at zero also tries each translation alone. The full test in each
        // loop condition keeps the list from passing cap.
        for (int l = 0; l <= bj && !full(); ++l)
          for (int mm = 0; mm <= bk && !full(); ++mm) {
            Vec3f t{};
            for (int i = 0; i < 3; ++i) t[i] = static_cast<float>(l) * list[j][i] + static_cast<float>(mm) * list[k][i];
            t = Reduce_Modulo_Lattice(t);
            if (Taken(t) && !Listed(list, t)) {
              list.push_back(t);
              grew = true;
            }
          }
      }
    }
    // A pass that closed the list leaves the next one nothing to add.
    if (grew && Closed_Under_Addition(list)) grew = false;
  }
  n = static_cast<int>(list.size());
  // The vector grows when needed but is not shortened, so entries from n upwards are not part of
  // the result.
  if (static_cast<int>(vectors.size()) < n) vectors.resize(n);
  for (int k = 0; k < n; ++k) vectors[k] = list[k];
  auto eq_any = [](const Vec3f& v, std::initializer_list<Vec3f> refs) {
    for (const Vec3f& r : refs)
      if (Same(v, r)) return true;
    return false;
  };
  if (n == 1) {
    if (Same(list[0], Centring_Translations_I[1])) return "I";
    if (Same(list[0], Centring_Translations_A[1])) return "A";
    if (Same(list[0], Centring_Translations_B[1])) return "B";
    if (Same(list[0], Centring_Translations_C[1])) return "C";
    return "Z";
  }
  if (n == 2) {
    const auto& R = Centring_Translations_R;
    // The order of the two is free. They cannot be the same vector twice, because duplicates were
    // removed before.
    if (eq_any(list[0], {R[1], R[2]}) && eq_any(list[1], {R[1], R[2]})) return "R";
    return "Z";
  }
  if (n == 3) {
    const auto& F = Centring_Translations_F;
    for (int k = 0; k < 3; ++k)
      if (!eq_any(list[k], {F[1], F[2], F[3]})) return "Z";
    return "F";
  }
  return "Z";
}

// Each difference is brought to between -1/2 and 1/2 before it is measured, so 0.9999 and 0 differ
// by 0.0001 and count as equal. Plain subtraction would see them almost a whole cell apart.
bool Same_Translation_Modulo(const Vec3f& a, const Vec3f& b) {
  float sum = 0.0f;
  for (std::size_t x = 0; x < 3; ++x) {
    float f = a[x] - b[x];
    f -= std::floor(f + 0.5f);
    sum += std::fabs(f);
  }
  return sum < 0.001f;
}

std::vector<Vec3f> Lattice_Translations_Of(const Space_Group_Type& g) {
  if (g.Lattice_Vectors.empty()) return {Vec3f{}};
  // The clamp guards against a count that does not fit the stored vectors, and at least one
  // translation is returned.
  const int n = std::clamp(g.Num_Lattice, 1, static_cast<int>(g.Lattice_Vectors.size()));
  return std::vector<Vec3f>(g.Lattice_Vectors.begin(), g.Lattice_Vectors.begin() + n);
}

// Expects the null translation in the list, unlike Get_Lattice_Letter, and accepts any order.
// Equal sizes with each entry found in the table mean equal sets only if the entries are distinct.
// A null character is returned when no letter fits.
char Lattice_Letter_Of(std::span<const Vec3f> lattice) {
  auto same_set = [&](std::span<const Vec3f> letter) {
    if (letter.size() != lattice.size()) return false;
    return std::all_of(lattice.begin(), lattice.end(), [&](const Vec3f& x) {
      return std::any_of(letter.begin(), letter.end(), [&](const Vec3f& y) { return Same_Translation_Modulo(x, y); });
    });
  };
  const Vec3f null{};
  if (same_set(std::span<const Vec3f>(&null, 1))) return 'P';
  if (same_set(Centring_Translations_A)) return 'A';
  if (same_set(Centring_Translations_B)) return 'B';
  if (same_set(Centring_Translations_C)) return 'C';
  if (same_set(Centring_Translations_I)) return 'I';
  if (same_set(Centring_Translations_R)) return 'R';
  if (same_set(Centring_Translations_F)) return 'F';
  return '\0';
}

namespace {

bool In_Set(std::span<const Vec3f> set, const Vec3f& t) {
  return std::any_of(set.begin(), set.end(), [&](const Vec3f& o) { return Same_Translation_Modulo(t, o); });
}

// The sum of the components of t, each brought into [0,1).
float Reduced_Sum(const Vec3f& t) {
  float sum = 0.0f;
  // The small offset makes a value just below 1, such as 0.99995, count as about zero instead of
  // nearly a full cell.
  for (float x : t) sum += x - std::floor(x + 1e-4f);
  return sum;
}

}  // namespace

// Finds the shortest translation of lattice that own lacks, measured by its reduced component sum
// after taking off each of own's translations. With F against A, (1/2,0,1/2) has sum 1, later
// candidates only tie, and the first is kept. The null vector comes back when own covers the
// lattice, and also when own is empty.
Vec3f Translation_Beyond(std::span<const Vec3f> lattice, std::span<const Vec3f> own) {
  Vec3f best{};
  float best_sum = 1e9f;
  for (const Vec3f& t : lattice) {
    if (In_Set(own, t)) continue;
    for (const Vec3f& o : own) {
      const Vec3f d{t[0] - o[0], t[1] - o[1], t[2] - o[2]};
      if (Reduced_Sum(d) < best_sum - 1e-4f) best = d, best_sum = Reduced_Sum(d);
    }
  }
  return best;
}

// Returns the index of the first operator that reveals t, either by itself or together with an
// earlier one. If none does, a second search accepts any translation outside own, and -1 means
// that this failed too.
int Operator_Showing_Translation(std::span<const Sym_Oper_Type> given, bool centric, const Vec3f& t,
                                 std::span<const Vec3f> own) {
  const Mat3i one = Identity3();
  // The translations operator j shows, alone or with an earlier one.
  auto shown = [&](std::size_t j, auto&& take) {
    const Sym_Oper_Type& b = given[j];
    // its power that is a pure translation
    Mat3i M = b.Rot;
    Vec3f s = b.Tr;
    // Raises the operator to higher powers until its rotation is the identity, carrying the
    // translation along as s = Rot s + Tr. The mirror x+1/4, y, -z gets there after one step with
    // s = (1/2,0,0). Crystallographic rotations have an order of at most 6, so the limit is enough
    // for them, and a matrix that never reaches the identity is skipped by the test below.
    for (int k = 0; k < 6 && M != one; ++k) {
      M = Mul(b.Rot, M);
      const Vec3f r = Mul(b.Rot, s);
      s = Vec3f{r[0] + b.Tr[0], r[1] + b.Tr[1], r[2] + b.Tr[2]};
    }
    if (M == one && take(s)) return true;
    // Pairing with earlier operators alone tests each pair once and makes the later of the two the
    // one reported.
    for (std::size_t i = 0; i < j; ++i) {
      const Sym_Oper_Type& a = given[i];
      if (a.Rot == b.Rot && take(Vec3f{b.Tr[0] - a.Tr[0], b.Tr[1] - a.Tr[1], b.Tr[2] - a.Tr[2]})) return true;
      // With a centre at the origin, operator a also stands for (-Rot, -Tr), and taking that
      // translation from b's gives a sum instead of a difference.
      if (centric && Neg(a.Rot) == b.Rot && take(Vec3f{b.Tr[0] + a.Tr[0], b.Tr[1] + a.Tr[1], b.Tr[2] + a.Tr[2]}))
        return true;
    }
    return false;
  };
  // The exact translation is looked for over all operators before any substitute is accepted.
  for (std::size_t j = 0; j < given.size(); ++j)
    if (shown(j, [&](const Vec3f& d) { return Same_Translation_Modulo(d, t); })) return static_cast<int>(j);
  for (std::size_t j = 0; j < given.size(); ++j)
    if (shown(j, [&](const Vec3f& d) { return !In_Set(own, d); })) return static_cast<int>(j);
  return -1;
}

// Writes each component within the cell with up to four decimals: (1/2, 0, 2/3) becomes
// "(0.5,0,0.6667)".
std::string Translation_Decimal_Text(const Vec3f& t) {
  std::string out;
  for (std::size_t x = 0; x < 3; ++x) {
    float f = t[x] - std::floor(t[x] + 1e-4f);
    if (f > 0.9999f) f = 0.0f;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(f));
    std::string v = buf;
    while (v.size() > 1 && v.back() == '0') v.pop_back();
    // Stripping zeros stops at the decimal point, so "0.0000" is down to "0." here and loses the
    // point as well.
    if (!v.empty() && v.back() == '.') v.pop_back();
    out += (x ? "," : "") + v;
  }
  return "(" + out + ")";
}

}  // namespace gemlat
