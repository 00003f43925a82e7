// The analysis of one site under the little group (the permutation of its atoms with the
// returning lattice vectors and their phases, the vector and permutation characters) and
// the decomposition of its representations into the irreps of Gk.
#include <cmath>
#include <complex>

#include "lib/math/general_maths.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/modana/modana_items.h"
#include "tools/modana/modana_state.h"

namespace modana {

using gemlat::Vec3f;

namespace {

// Phases are stored in turns, as k.d, and become angles only where a sine or cosine is taken.
constexpr double Two_Pi = 6.283185307179586;

void L(std::string_view record) { units::Write_Record(Listing_Unit, record); }
template <class... A>
void LF(std::string_view fmt, const A&... a) {
  units::Write(Listing_Unit, fmt, a...);
}
void LI(std::string_view fmt, const Record_Items& it) { units::Write_Items(Listing_Unit, fmt, it.view()); }

// The atoms lines of one group of atoms [first, last] of operator g.
void Write_Atom_Group(int g, int first, int last, bool continuation) {
  // Writes up to four atoms as three lines: the image numbers, the phases and the returning
  // vectors. Analyse_Site must have filled the tables for g before.
  Analysis_State& a = Analysis();
  // The first group carries the label and the later ones blanks. 13 characters with i11, or 11
  // blanks with i13, both end the first number in column 24, so the columns of all groups line up.
  Record_Items atoms(continuation ? std::string(11, ' ') : std::string("       Atoms:"));
  for (int i = first; i <= last; ++i) atoms.Add(a.Atom_Map[g - 1][i - 1]);
  LI(continuation ? "(a,i13,3i16)" : "(a,i11,3i16)", atoms);
  if (!a.K_Equiv_Minus_K) {
    Record_Items ph("       Phase:");
    for (int i = first; i <= last; ++i) {
      ph.Add(a.Atom_Phase[g - 1][i - 1]);
      ph.Add("   ");
    }
    LI("(a,4(f13.4,a))", ph);
  } else {
    // Phases that can only be a sign are shown as + or -. Phase_Sign holds a single operator at a
    // time, so this must be printed before the next operator is worked out.
    Record_Items ph("       Phase:          ");
    ph.Add(std::string(1, a.Phase_Sign[first - 1]));
    for (int i = first + 1; i <= last; ++i) {
      ph.Add(std::string(15, ' '));
      ph.Add(std::string(1, a.Phase_Sign[i - 1]));
    }
    LI("(a,a1,3(a,a1))", ph);
  }
  Record_Items vec("      Vector:");
  for (int i = first; i <= last; ++i) {
    vec.Add("    ");
    for (int c = 0; c < 3; ++c) vec.Add(a.Return_Vec[g - 1][i - 1][c]);
  }
  LI("(a,4(a,3f4.1))", vec);
}

// " + n Irep_k( v)" for every non-zero multiplicity, the first "+" blanked.
std::string Terms_Text(const std::array<int, Max_Irreps>& mult, int n_irreps) {
  // With the multiplicities 1, 0, 3 this gives "   1 Irep_k( 1) + 3 Irep_k( 3)". When all are zero
  // the result is empty, and the exchange multiplets use that to skip a representation.
  std::string t;
  for (int v = 1; v <= n_irreps; ++v)
    if (mult[v - 1] != 0) {
      t = std::string(ftext::Trim(t));
      t += fortio::Format("(2(a,i2),a)", " +", mult[v - 1], " Irep_k(", v, ")");
    }
  // Each term begins with a blank and a "+", so index 1 is the first plus sign.
  if (t.size() >= 2) t[1] = ' ';
  return std::string(ftext::Trim(t));
}

}  // namespace

// Applies each operator of Gk to each atom of the site and keeps the image, the returning vector
// and the phase. The characters of the vector and permutation representations are gathered on the
// way. Decompose_Representations reads them afterwards, so it must follow for the same site.
void Analyse_Site(int site) {
  Analysis_State& a = Analysis();
  // The images of the atoms are found at the tolerance the orbit was built at, whatever the
  // basis functions of a site before left (0.002, which the integer tests of the
  // decomposition go on with): at another one an atom the orbit lists apart from its image
  // would be taken for it, and the characters would be those of another site.
  struct Tolerance_Kept {
    float value = gemlat::Math_Tolerance;
    // The destructor puts the former tolerance back however the function is left, by an exception
    // as well.
    ~Tolerance_Kept() { gemlat::Set_Math_Tolerance(value); }
  } kept;
  gemlat::Set_Math_Tolerance(Orbit_Tolerance);
  const int n = a.Site_Natoms[site - 1];
  LF("(/,/,a)", "     ========================== ");
  LF("(a,i2)", "     CALCULATIONS FOR SITE :", site);
  LF("(a,/)", "     ========================== ");
  const std::string eq80(80, '='), dash80(80, '-');
  if (a.Full_Output) {
    L(eq80);
    LF("(a,/,a)", "       Sym.Op.     Atoms Numbers, phases and returning Vectors",
       "      Vector Rep.    Character(V)    Character(Perm)(r,i)  ChM ");
    L(eq80);
  }
  for (int g = 1; g <= a.Num_Gk_Ops; ++g) {
    std::string t30, t19;
    gemlat::Get_Rotation_Seitz_Text(a.Gk_Rot[g - 1], t30);
    t30 = ftext::Fixed(t30, 30);
    // A polar vector turns with the rotation matrix, an axial one with the matrix times its
    // determinant. For the inversion the matrix is -1 and the determinant -1, so the trace is -3
    // for displacements but +3 for magnetic moments.
    const int h = a.Polar_Vectors == 1 ? 1 : a.Op_Det[g - 1];
    gemlat::Mat3i& vr = a.Vec_Rep_Matrix[g - 1];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) vr[i][j] = h * a.Gk_Rot[g - 1][i][j];
    // The characters are sums over the atoms and must start from zero, as the values of the site
    // before are still there.
    a.Chi_Perm_Re[g - 1] = 0;
    a.Chi_Perm_Im[g - 1] = 0;
    a.Chi_Vec[g - 1] = vr[0][0] + vr[1][1] + vr[2][2];
    gemlat::Get_Rotation_Number(vr, t19);
    // The rotation name is used for printing only, so an error flag raised while looking it up
    // must not reach later code that tests it.
    gemlat::Symmetry_Error = false;
    t19 = ftext::Fixed(t19, 19);
    const gemlat::Mat3i& r = a.Gk_Rot[g - 1];
    const Vec3f& t = a.Gk_Trans[g - 1];
    for (int at = 1; at <= n; ++at) {
      const Vec3f& x = a.Site_Xyz(site, at);
      Vec3f xp{};
      // The image is the rotated position plus the translation. The sum is taken from left to
      // right in single precision; regrouping it can change the last bits, which matter for a
      // comparison at a small tolerance.
      for (int i = 0; i < 3; ++i) xp[i] = r[i][0] * x[0] + t[i] + r[i][1] * x[1] + r[i][2] * x[2];
      int b = 0;
      Vec3f d{};
      Find_Returning_Atom(site, xp, b, d);
      // The phase is not reduced to one turn; the cosine and sine below do not need that.
      const float phi = a.Kvec[0] * d[0] + a.Kvec[1] * d[1] + a.Kvec[2] * d[2];
      a.Atom_Map[g - 1][at - 1] = b;
      a.Return_Vec[g - 1][at - 1] = d;
      a.Atom_Phase[g - 1][at - 1] = phi;
      if (!a.K_Equiv_Minus_K) {
        // Only an atom sent to itself, up to a lattice vector, lies on the diagonal of the
        // permutation matrix and adds to its character. With k = (0, 0, 0.25) and d = (0, 0, 1)
        // the phase is 0.25, the angle -pi/2, and the atom adds 0 to the real part and -1 to the
        // imaginary part.
        if (b == at) {
          const double arg = -Two_Pi * static_cast<double>(phi);
          a.Chi_Perm_Re[g - 1] = static_cast<float>(a.Chi_Perm_Re[g - 1] + std::cos(arg));
          a.Chi_Perm_Im[g - 1] = static_cast<float>(a.Chi_Perm_Im[g - 1] + std::sin(arg));
        }
      } else {
        // Here the phase factor is a sign, and rounding removes the noise of the float phase: k =
        // (0.5, 0, 0) with d = (1, 0, 0) gives cos(pi) = -1. The imaginary part of the character
        // stays zero.
        const int s = static_cast<int>(std::lround(std::cos(Two_Pi * static_cast<double>(phi))));
        if (s > 0) a.Phase_Sign[at - 1] = '+';
        if (s < 0) a.Phase_Sign[at - 1] = '-';
        if (b == at) a.Chi_Perm_Re[g - 1] += static_cast<float>(s);
      }
    }
    // Short output skips the printing alone; everything the decomposition needs is stored by now.
    if (!a.Full_Output) continue;
    LF("(a,a10,4a)", " ", a.Gk_Op_Name[g - 1], ": ", a.Gk_Symbol[g - 1], " : ", t30);
    Write_Atom_Group(g, 1, std::min(n, 4), false);
    // The number of groups after the first. The divisor just above 4 keeps a full group from
    // starting another: 4 atoms give 0, 5 give 1, 8 give 1 and 9 give 2.
    const int c = static_cast<int>(static_cast<float>(n) / 4.0001f);
    for (int j = 1; j <= c; ++j) Write_Atom_Group(g, 4 * j + 1, std::min(4 * j + 4, n), true);
    LF("(a,a)", "      Vector Representation: ", t19);
    const float cv = static_cast<float>(a.Chi_Vec[g - 1]);
    if (!a.K_Equiv_Minus_K) {
      // The whole representation is the product of the vector and permutation ones, so its
      // character T is the product of theirs. V is real, so it scales both parts of P alike.
      LF("(a,5(a,f6.3))", "     ", " Ch(V): ", cv, " Chr(P): ", a.Chi_Perm_Re[g - 1], " Chi(P): ", a.Chi_Perm_Im[g - 1],
         " Chr(T): ", cv * a.Chi_Perm_Re[g - 1], " Chi(T): ", cv * a.Chi_Perm_Im[g - 1]);
    } else {
      LF("(a,3(a,f4.1))", "     ", " Ch(V): ", cv, "  Chr(P): ", a.Chi_Perm_Re[g - 1], "  Chr(T): ",
         cv * a.Chi_Perm_Re[g - 1]);
    }
    L(dash80);
  }
}

// Finds how often each irrep occurs by the orthogonality of characters: the sum over the operators
// of the character times the conjugate irrep character, divided by their number. Num_Gk_Ops must
// not be zero.
void Decompose_Representations() {
  Analysis_State& a = Analysis();
  // The integer tests with the library's tolerance as it stands: 0.001 from the input for the
  // first site, 0.002 after the basis functions of a site have set it.
  const int ng = a.Num_Gk_Ops;
  using cd = std::complex<double>;
  auto chi_irrep = [&](int v, int g) {
    return cd(a.Irrep_Char_Re[v - 1][g - 1], a.Irrep_Char_Im[v - 1][g - 1]);
  };
  auto chi_perm = [&](int g) { return cd(a.Chi_Perm_Re[g - 1], a.Chi_Perm_Im[g - 1]); };
  // A multiplicity that is not a whole number is reported, on the console and in the
  // listing where the site's decomposition stands, and taken to the nearest one; the run goes
  // on.
  auto warn = [](const char* text, double v) {
    units::Write(units::STDOUT_UNIT, "(a,f8.5)", text, static_cast<float>(v));
    units::Write(Listing_Unit, "(a,f8.5)", text, static_cast<float>(v));
  };
  for (int v = 1; v <= a.Num_Irreps; ++v) {
    cd sum(0, 0), sum_p(0, 0);
    for (int g = 1; g <= ng; ++g) {
      // The total uses the product of both characters, the second sum the permutation alone. For
      // one atom on an inversion centre with k = 0 and axial vectors, the characters 3 and 3
      // against an irrep 1, 1 give 6 / 2 = 3, and against 1, -1 they give 0.
      sum += static_cast<double>(a.Chi_Vec[g - 1]) * chi_perm(g) * std::conj(chi_irrep(v, g));
      sum_p += chi_perm(g) * std::conj(chi_irrep(v, g));
    }
    const cd N = sum / static_cast<double>(ng), NP = sum_p / static_cast<double>(ng);
    if (!gemlat::Is_Integer_Real(static_cast<float>(N.real()))) warn(" => Warning! Non-integer N_nu! ->", N.real());
    // The imaginary part has a fixed limit of its own and does not follow the library's tolerance.
    if (std::fabs(N.imag()) > 0.0002) warn(" => Warning! Imaginary N_nu! ->", N.imag());
    a.Mult_Gamma[v - 1] = static_cast<int>(std::lround(N.real()));
    if (!gemlat::Is_Integer_Real(static_cast<float>(NP.real()))) warn(" => Warning! Non-integer N_nu(Perm)! ->", NP.real());
    if (std::fabs(NP.imag()) > 0.0002) warn(" => Warning! Imaginary N_nu(Perm)! ->", NP.imag());
    a.Mult_Perm[v - 1] = static_cast<int>(std::lround(NP.real()));
  }
  LF("(/,a,/)", " => Decomposition of the Magnetic/Mechanic representation:");
  if (a.Full_Output) {
    LF("(a,/)", " -> Characters of GAMMA and IRreps:");
    // Names and values are collected in step, one entry for each operator, so that the two records
    // form columns. The format repeats 48 times, as many as Max_Gk_Ops.
    Record_Items head("  GAMMA   "), vals(std::string(10, ' '));
    for (int g = 1; g <= ng; ++g) {
      head.Add("    G(");
      head.Add(g);
      head.Add(")");
      vals.Add(" ");
      vals.Add(static_cast<float>(a.Chi_Vec[g - 1]) * a.Chi_Perm_Re[g - 1]);
      vals.Add(static_cast<float>(a.Chi_Vec[g - 1]) * a.Chi_Perm_Im[g - 1]);
    }
    LI("(a,48(a,i2,a))", head);
    LI("(a,48(a,2f4.1))", vals);
    for (int v = 1; v <= a.Num_Irreps; ++v) {
      Record_Items h("Irep_k(");
      h.Add(v);
      h.Add(")");
      Record_Items c(std::string(10, ' '));
      for (int g = 1; g <= ng; ++g) {
        h.Add("    G(");
        h.Add(g);
        h.Add(")");
        c.Add(" ");
        c.Add(a.Irrep_Char_Re[v - 1][g - 1]);
        c.Add(a.Irrep_Char_Im[v - 1][g - 1]);
      }
      LI("(/,a,i2,a,48(a,i2,a))", h);
      LI("(a,48(a,2f4.1))", c);
    }
  }
  LF("(/,a)", (a.Polar_Vectors == 0 ? std::string(" -> GAMMA(Magnetic):") : std::string(" -> GAMMA(Mechanic):")) +
                  Terms_Text(a.Mult_Gamma, a.Num_Irreps));
  L("  ");
  L(std::string(80, '-'));
  // Mult_Perm has been computed in any case; short output only leaves out its text and the
  // exchange multiplets.
  if (!a.Full_Output) return;
  LF("(/,a)", " => Decomposition of the Permutational Representation:");
  LF("(/,a)", " -> GAMMA(Permutation):" + Terms_Text(a.Mult_Perm, a.Num_Irreps));
  if (a.Polar_Vectors == 0) {
    LF("(/,a)", " => Exchange multiplets: ");
    bool written = false;
    for (int v = 1; v <= a.Num_Irreps; ++v) {
      // Only irreps that occur in the permutation representation are multiplied with the axial
      // vector.
      if (a.Mult_Perm[v - 1] == 0) continue;
      std::array<int, Max_Irreps> ex{};
      for (int mu = 1; mu <= a.Num_Irreps; ++mu) {
        // The multiplicity of irrep mu in the product of irrep v and the axial vector. Chi_Vec is
        // the axial character here because Polar_Vectors is 0 in this branch, and the permutation
        // character has no part in it.
        cd m(0, 0);
        for (int g = 1; g <= ng; ++g)
          m += chi_irrep(v, g) * static_cast<double>(a.Chi_Vec[g - 1]) * std::conj(chi_irrep(mu, g));
        m /= static_cast<double>(ng);
        if (!gemlat::Is_Integer_Real(static_cast<float>(m.real())))
          warn(" => Warning! Non-integer N_nu! (In exchange Multiplets) ->", m.real());
        if (std::fabs(m.imag()) > static_cast<double>(0.0002f))
          warn(" => Warning! Imaginary N_nu! (In exchange Multiplets) ->", m.imag());
        ex[mu - 1] = static_cast<int>(std::lround(m.real()));
      }
      const std::string t = Terms_Text(ex, a.Num_Irreps);
      if (!t.empty()) {
        LF("(/,a,i2,a)", "    Representation Irep_k(", v, ") x Axial:" + t);
        written = true;
      }
    }
    // Written only when no line came out of the loop, so the heading is not left without an
    // answer.
    if (!written) L("    No mixing of representations allowed for isotropic exchange   ");
  }
  L("  ");
  L(std::string(80, '-'));
}

}  // namespace modana
