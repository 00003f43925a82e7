/*
 * Turns a symbol with primes into a space group plus a sign of +1 or -1 for its operators. The
 * primes are cut out and remembered with the element and field they belong to, and the bare symbol
 * goes to the space-group module. Each prime is then matched against the symmetry-element texts of
 * the resulting operators, and a match marks that operator -1. Last, the marks are spread through
 * the operators' product table. The space group must therefore be set before any matching, and its
 * operator order must not change afterwards.
 */
#include "lib/magnetic/shubnikov_symbols.h"

#include <string>
#include <vector>

#include "lib/magnetic/magnetic_support.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/symmetry_elements.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace magnetic_detail;

namespace {

bool Has(const std::string& t, std::string_view x) { return t.find(x) != std::string::npos; }

// Product table of the operators modulo integer translations; -1 where the product is
// not in the list.
std::vector<int> Product_Table(std::span<const Sym_Oper_Type> ops) {
  // Entry i * n + j holds the index of ops[i] times ops[j], with ops[j] applied first.
  const int n = static_cast<int>(ops.size());
  std::vector<int> table(static_cast<std::size_t>(n) * n, -1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      Mat3i r{};
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
          for (int k = 0; k < 3; ++k) r[a][b] += ops[i].Rot[a][k] * ops[j].Rot[k][b];
      // (Ri|ti)(Rj|tj) has the translation Ri tj + ti. For a 21 axis with ti = (0,1/2,0) the
      // square gives (0,1,0), an integer step from the identity, so the table holds the identity's
      // index.
      const Vec3f t = Add(Mul(ops[i].Rot, ops[j].Tr), ops[i].Tr);
      for (int k = 0; k < n; ++k) {
        if (ops[k].Rot != r) continue;
        const Vec3f d = Sub(t, ops[k].Tr);
        if (Is_Integer_Vector(std::span<const float>(d))) {
          table[static_cast<std::size_t>(i) * n + j] = k;
          break;
        }
      }
    }
  return table;
}

// Spreads the known signs over products; false on a contradiction.
bool Close(const std::vector<int>& table, int n, std::vector<int>& s) {
  // Passes repeat until none adds a sign, because a sign found late can settle products already
  // visited. Zero means unknown. The vector is changed in place even when the result is false, so
  // callers that need the old signs must pass a copy.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < n; ++i) {
      if (!s[i]) continue;
      for (int j = 0; j < n; ++j) {
        if (!s[j]) continue;
        const int k = table[static_cast<std::size_t>(i) * n + j];
        // A product outside the list puts no condition on the signs.
        if (k < 0) continue;
        const int v = s[i] * s[j];
        if (!s[k]) {
          s[k] = v;
          changed = true;
        } else if (s[k] != v) {
          // A threefold rotation marked -1 ends here: its square gets +1, and the two multiply to
          // the identity with -1, against the identity's +1.
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

bool Complete_Time_Inversion(std::span<const Sym_Oper_Type> ops, std::span<int> tinv) {
  const int n = static_cast<int>(std::min(ops.size(), tinv.size()));
  if (n == 0) return true;
  const std::vector<int> table = Product_Table(ops.first(static_cast<std::size_t>(n)));
  std::vector<int> s(tinv.begin(), tinv.begin() + n);
  // The first operator must be the identity; its sign is set to +1 whatever the caller gave.
  s[0] = 1;
  if (!Close(table, n, s)) return false;
  for (int k = 0; k < n; ++k) {
    if (s[k]) continue;
    // The trial works on a copy because a failed spread leaves half-filled signs behind.
    std::vector<int> trial = s;
    trial[k] = 1;
    if (Close(table, n, trial)) {
      s = std::move(trial);
      continue;
    }
    s[k] = -1;
    if (!Close(table, n, s)) return false;
  }
  // Results are copied out only after success, which keeps tinv unchanged on the false returns.
  std::copy(s.begin(), s.end(), tinv.begin());
  return true;
}

void Set_Shubnikov_From_Symbol(std::string_view symbol_in, Shubnikov_Group_Type& group,
                               Magnetic_Structure_Type& structure) {
  group = Shubnikov_Group_Type{};
  group.Tinv.fill(1);
  std::string symbol = ftext::Fixed(ftext::Adjustl(symbol_in), 30);
  const std::size_t len = ftext::Len_Trim(symbol);
  std::size_t p[3] = {len, len, len};   // 1-based positions of the first three blanks
  for (std::size_t i = 0, found = 0; i < len && found < 3; ++i)
    if (symbol[i] == ' ') p[found++] = i + 1;
  // Lower-casing starts at the first blank, so the lattice letter before it keeps its case.
  for (std::size_t i = p[0] - 1; i < symbol.size(); ++i) symbol[i] = ftext::Lower(symbol[i]);
  group.Symbol = symbol;

  struct Prime {
    std::string e;
    int N = 0;
    bool matched = false;
  };
  std::vector<Prime> primes;
  std::string unprimed;
  for (std::size_t i = 0; i < len; ++i) {
    if (symbol[i] != '\'') {
      unprimed += symbol[i];
      continue;
    }
    std::size_t b = i;
    while (b > 0 && symbol[b - 1] != ' ' && symbol[b - 1] != '/' && symbol[b - 1] != '\'') --b;
    // An element keeps at most the four characters before its prime.
    if (i - b > 4) b = i - 4;
    Prime pr;
    pr.e = symbol.substr(b, i - b);
    const std::size_t pos = i + 1;
    // Missing blanks hold len, which pos never exceeds, so absent fields are never chosen. In "P
    // 21'/c'" the only blank is at 2 and the primes are at 5 and 8, so both "21" and "c" get N =
    // 1.
    pr.N = pos > p[2] ? 3 : pos > p[1] ? 2 : pos > p[0] ? 1 : 0;
    primes.push_back(pr);
  }
  const std::size_t blank = unprimed.find(' ');
  // Anything between the lattice letter and the first blank is dropped: "P2a 21/m" becomes "P
  // 21/m".
  if (blank != std::string::npos && blank + 1 >= 3) unprimed = unprimed.substr(0, 1) + unprimed.substr(blank);
  Set_SpaceGroup(ftext::Fixed(unprimed, 20), group.SpG);
  const Space_Group_Type& g = group.SpG;
  const int multip = std::min(std::min(g.Multiplicity, static_cast<int>(g.Operators.size())), 192);
  std::vector<int> marks(static_cast<std::size_t>(std::max(multip, 1)), 0);
  // A primed -1 is not looked up by text: it marks the operator just after the reduced ones, if
  // the list reaches that far.
  for (Prime& pr : primes)
    if (pr.e == "-1") {
      pr.matched = true;
      if (g.Num_Reduced_Ops < multip) marks[g.Num_Reduced_Ops] = -1;
    }
  const std::string cs = g.CrystalSys.substr(0, 4);
  auto matches = [&](const Prime& pr, const std::string& T) {
    const std::string& e = pr.e;
    const std::string e1 = e.substr(0, 1);
    const int N = pr.N;
    if (e.empty()) return false;
    if (e[0] == '-') return Has(T, e.substr(0, 2) + "+") && (cs != "Cubi" || Has(T, "x,x,x"));
    const bool rot2 = e == "2" || e == "21";
    const bool glide = e.size() == 1 && std::string("mabcdn").find(e[0]) != std::string::npos;
    if (cs == "Mono") return Has(T, e1);
    if (cs == "Orth") {
      // The field number picks the axis. A twofold axis must name its letter, while a plane must
      // lack it: the mirror normal to x reads like "m 0,y,z".
      const char* ax = N == 1 ? "x" : N == 2 ? "y" : N == 3 ? "z" : nullptr;
      if (!ax) return false;
      if (rot2) return Has(T, e1) && Has(T, ax);
      if (glide) return Has(T, e1) && !Has(T, ax);
      return false;
    }
    if (cs == "Tetr") {
      if (e == "4" || e == "41" || e == "42" || e == "43") return Has(T, "4+");
      if (rot2) return Has(T, e1) && ((N == 2 && Has(T, "x")) || (N == 3 && Has(T, "-x")));
      // Planes are told apart by what their text lacks: z for field 1, x for field 2, and -x for
      // field 3.
      if (glide) return Has(T, e1) && ((N == 1 && !Has(T, "z")) || (N == 2 && !Has(T, "x")) || (N == 3 && !Has(T, "-x")));
      return false;
    }
    if (cs == "Rhom" || cs == "Hexa") {
      const bool main_axis = cs == "Rhom" ? (e == "3" || e == "31" || e == "32")
                                          : (e.size() <= 2 && e[0] == '6' && (e.size() == 1 || (e[1] >= '1' && e[1] <= '5')));
      if (main_axis) return Has(T, cs == "Rhom" ? "3+" : "6+");
      if (rot2) return Has(T, e1) && ((N == 2 && Has(T, "x,0")) || (N == 3 && Has(T, "-x")));
      if (e == "m" || e == "c")
        return Has(T, e1) && ((N == 1 && !Has(T, "z")) || (N == 2 && !Has(T, "x")) || (N == 3 && !Has(T, "-x")));
      return false;
    }
    if (cs == "Cubi") {
      if (e == "4" || e == "41" || e == "42" || e == "43") return Has(T, "4+") && Has(T, "z");
      if (e == "3") return Has(T, "3+") && Has(T, "x,x,x");
      if (rot2) return Has(T, e1) && ((N == 1 && Has(T, "z")) || (N == 3 && Has(T, "-x")));
      if (glide) return Has(T, e1) && ((N == 1 && Has(T, "x,y,0")) || (N == 3 && Has(T, "x,x,z")));
      return false;
    }
    return false;
  };
  auto unmatched = [&] {
    for (const Prime& pr : primes)
      if (!pr.matched) return true;
    return false;
  };
  // The search starts after the identity and stops once every prime has an operator.
  for (int K = 1; K < multip && unmatched(); ++K) {
    const std::string T = Get_Symmetry_Element_From_Text(ftext::Trim(g.Operator_Texts[K]));
    for (Prime& pr : primes) {
      if (pr.matched || !matches(pr, T)) continue;
      pr.matched = true;
      marks[K] = -1;
      // One operator serves one prime, so two equal elements in a symbol mark different operators.
      break;
    }
  }
  // The marked operators fix the signs of their products; the identity and the operators
  // left free stay +1.
  if (!primes.empty() && multip > 0) {
    std::vector<int> signs = marks;
    // With 21' and c' both -1, their product gets (-1)(-1) = +1. If the marks contradict each
    // other they are kept as they stand, and unmarked operators become +1.
    if (!Complete_Time_Inversion(std::span<const Sym_Oper_Type>(g.Operators.data(), multip), signs)) signs = marks;
    for (int k = 0; k < multip; ++k) group.Tinv[k] = signs[k] == 0 ? 1 : signs[k];
  }
  Init_Magnetic_Structure(structure);
}

}  // namespace gemlat
