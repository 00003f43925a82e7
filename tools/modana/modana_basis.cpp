// The basis functions of every irrep contained in the representation of a site, by
// projection operators applied to trial vectors on the first atom; their listing, the
// Fourier-coefficient expressions and the block of lines for the control file.
#include <cmath>
#include <complex>

#include "lib/math/general_maths.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/modana/modana_items.h"
#include "tools/modana/modana_state.h"
#include "tools/modana/modana_text.h"

namespace modana {

using gemlat::Complex_sp;

namespace {

constexpr double Two_Pi = 6.283185307179586;
// Function n takes letter n-1 of these 36, so Max_Functions must not exceed the length of the
// string. The letter i is absent, which keeps the imaginary unit in the Sk expressions distinct
// from a coefficient.
constexpr std::string_view Coef_Letter = "uvwpqrabcdefglmnstUVWPQRABCDEFGLMNST";
// Len_Comp_Expr is a starting width to which expressions are padded, not a maximum. Len_Line is a
// real limit: a block with a longer BASR or BASI line is not written.
constexpr int Len_Comp_Expr = 40, Len_Line = 256;

void L(std::string_view record) { units::Write_Record(Listing_Unit, record); }
void R(std::string_view record) { units::Write_Record(Block_Unit, record); }
template <class... A>
void LF(std::string_view fmt, const A&... a) {
  units::Write(Listing_Unit, fmt, a...);
}
template <class... A>
void RF(std::string_view fmt, const A&... a) {
  units::Write(Block_Unit, fmt, a...);
}
void LI(std::string_view fmt, const Record_Items& it) { units::Write_Items(Listing_Unit, fmt, it.view()); }
std::string No_Blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

// k = 1 gives r0, k = 10 gives r9 and k = 11 gives p0. The five heads cover k up to 50; a larger k
// would index past them, so Max_Real_Consts has to stay within that.
std::string Const_Name(int k) {   // k from 1
  static constexpr std::string_view heads = "rpqst";
  return std::string(1, heads[(k - 1) / 10]) + static_cast<char>('0' + (k - 1) % 10);
}

// The working data of the current irrep.
struct Work {
  // The sums run in double precision and are narrowed to single when a candidate is formed.
  // Component c (from 0) of atom j (from 1) is at 3*(j-1)+c, the layout also used for the rows of
  // basis.
  std::vector<std::complex<double>> proj = std::vector<std::complex<double>>(3 * Max_Site_Atoms);
  // One function per column, counted from 0. The first nf columns hold functions of the current
  // irrep.
  gemlat::Matrix<Complex_sp> basis{3 * Max_Site_Atoms, Max_Functions};
  std::array<bool, Max_Functions> has_imag{};
  int nf = 0;
  // Distinct magnitudes of the non-integer parts of the normalised functions, without sign. The
  // position in the vector fixes the name given by Const_Name, so the order must not change once
  // writing has begun.
  std::vector<float> real_const;
};

// One static instance is shared by the projection and the writers, which take nf, basis and
// real_const from here and not as arguments. It must therefore be filled for the current irrep
// before a writer is called, and two sites cannot be worked on at once.
Work& W() {
  static Work w;
  return w;
}

// One term appended to the expression of a component.
void Append_Term(std::string& comp, char sign, const std::string& factor, int n, int& count) {
  // the expressions are listing text: they grow with the functions, without a fixed length
  std::string term = ftext::Trimmed(comp) + sign + factor;
  // The blanks are cut again so that the letter directly follows the factor, or the sign when the
  // factor is empty: "+u", then sign '-', factor "2" and n = 2, gives "+u-2v".
  term = ftext::Trimmed(term) + Coef_Letter[n - 1];
  comp = ftext::Fixed(term, std::max<std::size_t>(Len_Comp_Expr, term.size()));
  // This adds up the text length after each term, not the number of terms. Callers can rely on
  // just one thing: it is zero when nothing was appended for the atom.
  count += static_cast<int>(ftext::Len_Trim(comp));
}

// A factor of one is left out, so 1 gives "+u" and -1 gives "-u". Callers skip zero components, as
// a zero would take the else branch and be written as a negative term.
void Term_Integer(std::string& comp, int i, int n, int& count) {
  if (i > 0) Append_Term(comp, '+', i != 1 ? fortio::Format("(i1)", i) : std::string(), n, count);
  else Append_Term(comp, '-', i != -1 ? fortio::Format("(i1)", -i) : std::string(), n, count);
}

// Used when at least one component of the function on this atom is not an integer; the other
// components may still be whole numbers and then keep a plain integer factor.
void Term_Real(std::string& comp, float x, int n, int& count) {
  const char sign = x > 0 ? '+' : '-';
  std::string factor;
  if (gemlat::Is_Integer_Real(x)) {
    const int i = static_cast<int>(std::lround(x));
    if (!(i == 1 && sign == '+') && !(i == -1 && sign == '-')) factor = fortio::Format("(i1)", std::abs(i));
  } else {
    const std::vector<float>& rc = W().real_const;
    // The tolerance has to agree with the 0.001 used when real_const was collected. A value that
    // finds no partner gets an empty factor, which reads as a coefficient of one.
    for (std::size_t k = 0; k < rc.size(); ++k)
      if (std::fabs(std::fabs(x) - rc[k]) < 0.001f) {
        // The dot separates the name from the coefficient letter: with r0 = 0.5, x = -0.5 and n =
        // 2 the term is "-r0.v".
        factor = Const_Name(static_cast<int>(k) + 1) + ".";
        break;
      }
  }
  Append_Term(comp, sign, factor, n, count);
}

// The BASR (real) or BASI (imaginary) line of atom j and the component expressions.
std::string Bas_Line_Of(int j, bool imag, std::array<std::string, 3>& comp, int& count) {
  Work& w = W();
  std::string line = ftext::Fixed(imag ? "BASI" : "BASR", Len_Line);
  for (auto& c : comp) c = std::string(Len_Comp_Expr, ' ');
  count = 0;
  // Column, counted from 1, where the next field starts; the first one follows the four-letter
  // keyword and a blank.
  int k = 6;
  for (int n = 1; n <= w.nf; ++n) {
    std::array<float, 3> x{};
    for (int c = 0; c < 3; ++c) {
      const Complex_sp z = w.basis(3 * (j - 1) + c, n - 1);
      x[c] = imag ? z.imag() : z.real();
    }
    std::string field;
    // The test is made for each function on this atom, so integer fields (9 characters and a
    // blank) and decimal fields (24 and a blank) can be mixed in one line.
    if (gemlat::Is_Integer_Vector(std::span<const float>(x))) {
      std::array<int, 3> iv{};
      for (int c = 0; c < 3; ++c) {
        iv[c] = static_cast<int>(std::lround(x[c]));
        if (iv[c] != 0) Term_Integer(comp[c], iv[c], n, count);
      }
      field = fortio::Format("(3i3)", iv[0], iv[1], iv[2]);
      // The line grows instead of cutting a field, and the caller finds out from its length that
      // it is too long. From column 6, 25 integer fields end at column 254 and a 26th would end at
      // 264; for decimal fields the tenth ends at 254 and the eleventh at 279.
      if (k + 9 > static_cast<int>(line.size())) line.resize(static_cast<std::size_t>(k + 9), ' ');
      line.replace(static_cast<std::size_t>(k - 1), field.size(), field);
      k += 10;
    } else {
      for (int c = 0; c < 3; ++c)
        if (std::fabs(x[c]) > 0.001f) Term_Real(comp[c], x[c], n, count);
      field = fortio::Format("(3f8.4)", x[0], x[1], x[2]);
      if (k + 24 > static_cast<int>(line.size())) line.resize(static_cast<std::size_t>(k + 24), ' ');
      line.replace(static_cast<std::size_t>(k - 1), field.size(), field);
      k += 25;
    }
  }
  for (auto& c : comp) {
    // A leading plus is blanked, so "+u-v" reads " u-v".
    if (c[0] == '+') c[0] = ' ';
    // Once any component of the atom has a term, the empty ones are written as 0 to keep a
    // complete triple. If none has, all three stay blank and the caller leaves out the whole real
    // or imaginary part.
    if (count >= 1 && ftext::Trim(c).empty()) c = ftext::Fixed("0", Len_Comp_Expr);
  }
  return line;
}

// The atoms are gone through twice: first to measure their lines, then to write them. The
// expressions go to the listing in either case, while the block goes to its file complete or not
// at all.
void Write_Expressions_And_Block(int s, int o) {
  Analysis_State& a = Analysis();
  Work& w = W();
  const int n_at = a.Site_Natoms[s - 1];
  // the symbol starts with the lattice letter; a group given by generators only has its own
  char lat = a.Spgr_Symbol[0];
  if (lat == ' ') lat = a.SpG.Lattice_Letter.empty() ? 'P' : a.SpG.Lattice_Letter[0];
  // the control file takes BASR and BASI lines of 256 characters: a block whose lines are
  // longer is not written, and both files say so
  bool fits = true;
  // The lines are built here just for their length and thrown away. The answer is needed before
  // the block header is written, because a header cannot be taken back when a later atom turns out
  // too long.
  for (int j = 1; j <= n_at && fits; ++j) {
    std::array<std::string, 3> c;
    int count = 0;
    fits = ftext::Trimmed(Bas_Line_Of(j, false, c, count)).size() <= static_cast<std::size_t>(Len_Line) &&
           ftext::Trimmed(Bas_Line_Of(j, true, c, count)).size() <= static_cast<std::size_t>(Len_Line);
  }
  const std::string too_long = " => The " + std::to_string(w.nf) +
                               " basis functions of this representation need BASR/BASI lines longer than 256 "
                               "characters: no block of lines for the control file";
  if (fits) {
    RF("(/,a)", " ----- Block-of-lines for PCR start just below this line");
    R(std::string(1, lat) + " -1                           <--Space group symbol for hkl generation");
    R("! Nsym   Cen  Laue Ireps N_Bas ");
    RF("(5i6)", n_at, 1, 1, -1, w.nf);
    R("! Real(0)-Imaginary(1) indicator for Ci");
    if (w.nf == 0) {
      // With no functions an empty record still holds the place of the indicator line.
      R("");
    } else {
      // One indicator per basis function, all 0, which the legend above gives as real.
      Record_Items z;
      for (int n = 0; n < w.nf; ++n) z.Add(0);
      units::Write_Items(Block_Unit, "(9i3)", z.view());
    }
  } else {
    RF("(/,a)", too_long);
    LF("(/,a)", too_long);
    units::Write_Record(units::STDOUT_UNIT, too_long);
  }
  // Kept in step with real_const, names[k] belonging to real_const[k]; both are handed on together
  // for the exponential form and for the list of values.
  std::vector<std::string> names;
  for (std::size_t k = 0; k < w.real_const.size(); ++k) names.push_back(Const_Name(static_cast<int>(k) + 1));
  for (int j = 1; j <= n_at; ++j) {
    if (fits) RF("(a,a)", "SYMM ", a.Site_Op_Text(s, j));
    const gemlat::Vec3f& x = a.Site_Xyz(s, j);
    LF("(/,a,a,a,a,3f8.4)", "       SYMM ", a.Site_Op_Text(s, j), "   Atom: ", a.Site_Label(s, j), x[0], x[1], x[2]);
    std::array<std::string, 3> comp;
    int v = 0, wcount = 0;
    const std::string basr = Bas_Line_Of(j, false, comp, v);
    if (fits) R(ftext::Trimmed(basr));
    std::string sk_line = fortio::Format("(a,i2,a)", "       Sk(", j, "): ");
    if (v >= 1) sk_line += ftext::Trimmed(Factor_Common_Constant(comp));
    const std::string basi = Bas_Line_Of(j, true, comp, wcount);
    std::string sk_imag;
    if (wcount >= 1) {
      const std::string e = Factor_Common_Constant(comp);
      // The bare "Sk(j):" prefix trims to 14 characters, so a length below 16 means that no real
      // part was added and the imaginary part opens the expression with i instead of "+ i".
      sk_imag = (ftext::Len_Trim(sk_line) < 16 ? "    i  " : "  + i  ") + ftext::Trimmed(e);
    }
    if (fits) R(ftext::Trimmed(basi));
    // The rewriting steps below get the expression without blanks and change it in place. The
    // exponential form is appended only if the first of them returned true.
    std::string sk = No_Blanks(sk_line) + No_Blanks(sk_imag);
    const bool paired = Rewrite_Complex_Pair(sk);
    Rewrite_Colon_And_Imaginary(sk);
    if (paired) Append_Exponential_Form(sk, names, w.real_const);
    L("       " + ftext::Trimmed(sk));
  }
  if (!w.real_const.empty()) {
    LF("(/,/,a)", "        Values of real constants r0,r1,...");
    Record_Items it;
    for (std::size_t k = 0; k < w.real_const.size(); ++k) {
      it.Add("    " + names[k] + " = ");
      it.Add(w.real_const[k]);
    }
    LI("(10x,10(a,f10.6))", it);
    if (a.Full_Output) {
      LF("(/,7x,a)", " To simplify the expressions of the Fourier vector coefficients Sk(j), check combinations of values by pairs ");
      LF("(7x,a)", " Usually these real constants are related to k-vector, they can constitute real and/or imaginary parts of exp{+/-2.pi.i.K.T },");
      LF("(7x,a)", " being T the translation associated to a symmetry operator");
      LF("(7x,a)", " In many simple cases r0=cos(2.pi.k.t) and r1=sin(2.pi.k.t), etc ...");
      LF("(7x,a)", " Look for common factors and conjugation operations to further simplify the expressions ");
    }
  }
  if (fits) R(" ----- End-of-block of lines for PCR ");
  (void)o;
}

// Written before the expressions of the same irrep, since its last lines are the heading under
// which Write_Expressions_And_Block lists the Sk(j).
void Write_Components(int s, int o) {
  Analysis_State& a = Analysis();
  Work& w = W();
  const int n_at = a.Site_Natoms[s - 1], d = a.Irrep_Dim[o - 1], t = a.Mult_Gamma[o - 1];
  const std::string plus = std::string(87, '+');
  LF("(/,a,87a)", "   " + plus);
  LF("(3(a,i2),a)", " => Basis functions of Representation IRrep(", o, ") of dimension ", d, " contained", t,
     " times in GAMMA");
  LF("(a,87a,/)", "   " + plus);
  if (o == 1) {
    RF("(a,i2)", "                 X       Y       Z           for site: ", s);
    for (int j = 1; j <= n_at; ++j) {
      const gemlat::Vec3f& x = a.Site_Xyz(s, j);
      RF("(a,a8,a,3f8.4,2a)", " -> ", a.Site_Label(s, j), ": ", x[0], x[1], x[2], "  : ", a.Site_Op_Symbol(s, j));
    }
  }
  RF("(/,3(a,i2),a)", " => Basis functions of Representation IRrep(", o, ") of dimension ", d, " contained", t,
     " times in GAMMA");
  RF("(2(a,i2))", "    Representation number    : ", o, " for Site: ", s);
  RF("(a,i2)", "    Number of basis functions: ", w.nf);
  if (!a.Full_Group_Irreps && !a.Extended_Group_Irreps) {
    // An irrep of dimension d contained t times spans t*d functions: dimension 2 contained 3 times
    // should give 6. A different count is reported but does not stop the run, and irreps of the
    // full or extended group are not held to it.
    const int e = t * d;
    if (w.nf > e) {
      const char* m = " => Warning! more basis functions than allowed! Look for linear dependencies ...";
      units::Write_Record(units::STDOUT_UNIT, m);
      LF("(/,a)", m);
      R(m);
    } else if (w.nf < e) {
      const char* m = " => Warning! less basis functions than expected ... continue ...";
      units::Write_Record(units::STDOUT_UNIT, m);
      LF("(/,a)", m);
      R(" => Warning! less basis functions than allowed! ");
    }
  }
  // Atoms are listed four to a group, rounded up: 6 atoms give two groups, 1 to 4 and 5 to 6.
  const int nb = std::max(1, (n_at + 3) / 4);
  for (int b = 1; b <= nb; ++b) {
    const int a1 = 4 * b - 3, a2 = std::min(n_at, 4 * b);
    Record_Items symm("              SYMM  "), atoms("              Atoms:    ");
    for (int j = a1; j <= a2; ++j) {
      symm.Add(ftext::Trimmed(a.Site_Op_Text(s, j)) + "   ");
      atoms.Add("  ");
      atoms.Add(a.Site_Label(s, j));
      atoms.Add("        ");
    }
    LI("(a,4a)", symm);
    LI("(a,4(a,a8,a))", atoms);
    for (int n = 1; n <= w.nf; ++n) {
      for (int part = 0; part < 2; ++part) {
        if (part == 1 && !w.has_imag[n - 1]) break;
        // The parts of all atoms are collected, not just those of this group, so that one integer
        // test decides the format and a function looks the same in each group of atoms.
        std::vector<float> all(3 * n_at);
        for (int k = 0; k < 3 * n_at; ++k) {
          const Complex_sp z = w.basis(k, n - 1);
          all[k] = part == 0 ? z.real() : z.imag();
        }
        const bool integral = gemlat::Is_Integer_Vector(std::span<const float>(all));
        Record_Items it;
        if (part == 0) {
          it.Add(" BsV(");
          it.Add(n);
          it.Add(",");
          it.Add(a1);
          it.Add(":");
          it.Add(a2);
          it.Add("):Re ");
        } else {
          it.Add("               Im ");
        }
        for (int j = a1; j <= a2; ++j) {
          it.Add("(");
          for (int c = 0; c < 3; ++c) {
            const float x = all[3 * (j - 1) + c];
            if (integral) it.Add(static_cast<int>(std::lround(x)));
            else it.Add(x);
          }
          it.Add(") ");
        }
        // The format must follow the items added above one by one: three pairs of text and number
        // and a closing text for the real part, a single text for the imaginary part, then
        // integers or reals as integral says. A change to one needs the same change to the other.
        const std::string head = part == 0 ? "3(a,i2),a," : "a,";
        LI("(" + head + (integral ? "4(a,3i5,a))" : "4(a,3f5.2,a))"), it);
      }
    }
    L(" ");
  }
  LF("(/,a)", " ----- The Fourier coefficients are LINEAR COMBINATIONS of Basis Functions: coefficients u,v,w,p,q ....(may be complex!)");
  L("       ");
  L("       The general expressions of the Fourier coefficients Sk(j) of the atoms non-related ");
  L("       by lattice translations are the following:");
}

}  // namespace

// For each irrep contained in the representation, every matrix element (X, Rc) is tried with a
// unit vector along each axis on atom 1, 3*d*d trials in all. Sums that are not null and not
// dependent on earlier ones become basis functions, which are then scaled, searched for named
// constants and written. The multiplicities, atom images, phases and vector matrices in the
// analysis state must already belong to this site.
void Project_Basis_Functions(int site) {
  Analysis_State& a = Analysis();
  Work& w = W();
  const int n_at = a.Site_Natoms[site - 1], nc = 3 * n_at;
  LF("(/,80a)", std::string(80, '-'));
  LF("(/,a)", " => Atomic components of the BASIS FUNCTIONS using PROJECTION OPERATORS: ");
  LF("(a,i2)", "                    Calculation for SITE number: ", site);
  LF("(a,/)", "                (Only non-null functions are written) ");
  // The setting is library-wide and is not put back here, so later integer tests see it too.
  gemlat::Set_Math_Tolerance(0.002f);
  for (int o = 1; o <= a.Num_Irreps; ++o) {
    if (a.Mult_Gamma[o - 1] == 0) continue;
    const int d = a.Irrep_Dim[o - 1];
    gemlat::Reset_Math_Error();
    // A new matrix for each irrep keeps columns of the previous one out of the dependence test.
    w.basis = gemlat::Matrix<Complex_sp>(3 * Max_Site_Atoms, Max_Functions);
    w.has_imag.fill(false);
    w.nf = 0;
    for (int X = 1; X <= d; ++X)
      for (int Rc = 1; Rc <= d; ++Rc)
        for (int u = 1; u <= 3; ++u) {
          std::fill(w.proj.begin(), w.proj.end(), std::complex<double>(0, 0));
          for (int g = 1; g <= a.Num_Gk_Ops; ++g) {
            // Phases are counted in whole turns and enter with a minus sign: theta = 0.25 gives
            // the angle -pi/2 and the factor f = -i.
            const float theta = a.Atom_Phase[g - 1][0] + a.Irrep_Phase(X, Rc, o, g);
            const double arg = -Two_Pi * static_cast<double>(theta);
            const Complex_sp f(static_cast<float>(std::cos(arg)), static_cast<float>(std::sin(arg)));
            const int n = a.Atom_Map[g - 1][0];
            const float m = a.Irrep_Mod(X, Rc, o, g);
            if (m == 0.0f) continue;
            for (int c = 1; c <= 3; ++c) {
              // Column u of the matrix is the image of the unit vector along u, and it is added on
              // atom n, to which operator g takes atom 1. The usual prefactor of dimension over
              // group order is left out, as the scaling below would cancel it.
              const float rf = m * static_cast<float>(a.Vec_Rep_Matrix[g - 1][c - 1][u - 1]);
              w.proj[3 * (n - 1) + c - 1] += std::complex<double>(rf * f);
            }
          }
          double smod = 0, sim = 0;
          for (int k = 0; k < nc; ++k) {
            smod += std::abs(w.proj[k]);
            sim += std::fabs(w.proj[k].imag());
          }
          // Contributions that cancel leave rounding noise, so a sum of moduli up to 0.002 counts
          // as a null function.
          if (smod <= 0.002) continue;
          std::vector<Complex_sp> cand(3 * Max_Site_Atoms);
          for (int k = 0; k < 3 * Max_Site_Atoms; ++k) cand[k] = Complex_sp(w.proj[k]);
          bool dependent = false;
          if (w.nf > 0) {
            gemlat::Linear_DependentC(cand, nc, w.basis, nc, w.nf, dependent);
            // A library error is printed and cleared without ending the run; the candidate is then
            // judged by what the call left in dependent, which started as false.
            if (gemlat::Math_Error) {
              units::Write_Record(units::STDOUT_UNIT, ftext::Fixed(gemlat::Math_Error_Message, 150));
              gemlat::Reset_Math_Error();
            }
          }
          // Different elements and axes often give the same function up to combination. The first
          // one met is kept, so the order of the three loops decides which functions are listed.
          if (dependent) continue;
          // Tested before storing, because basis and has_imag have no room for a further function.
          if (w.nf >= Max_Functions)
            Fatal_Stop(" => An irrep of site " + std::to_string(site) + " has more than " + std::to_string(Max_Functions) +
                       " basis functions: more than the coefficient letters can name");
          for (int k = 0; k < nc; ++k) w.basis(k, w.nf) = cand[k];
          w.has_imag[w.nf] = sim > 0.002;
          ++w.nf;
        }
    // normalisation: the smallest significant part becomes +1 or -1
    for (int n = 0; n < w.nf; ++n) {
      // big starts as the largest part and is then lowered to the smallest one above 0.01, a floor
      // that keeps rounding noise from becoming the divisor. Parts 1.5, 0.5 and 0.004 give big =
      // 0.5 and become 3, 1 and 0.008. It cannot be zero, since null sums were dropped, and one
      // real divisor for both parts keeps their ratio.
      float big = 0;
      for (int k = 0; k < nc; ++k) big = std::max({big, std::fabs(w.basis(k, n).real()), std::fabs(w.basis(k, n).imag())});
      for (int k = 0; k < nc; ++k) {
        const float re = std::fabs(w.basis(k, n).real()), im = std::fabs(w.basis(k, n).imag());
        if (re > 0.01f && re < big) big = re;
        if (im > 0.01f && im < big) big = im;
      }
      for (int k = 0; k < nc; ++k) w.basis(k, n) = Complex_sp(w.basis(k, n).real() / big, w.basis(k, n).imag() / big);
    }
    // Collected after the scaling, since the names stand for the scaled values. Function by
    // function, real parts before imaginary ones, each new magnitude gets the next name: 1, -0.5,
    // 0.866, 0.5 gives r0 = 0.5 and r1 = 0.866, the sign being left to the terms.
    w.real_const.clear();
    for (int n = 0; n < w.nf; ++n)
      for (int part = 0; part < 2; ++part)
        for (int k = 0; k < nc; ++k) {
          const float x = part == 0 ? w.basis(k, n).real() : w.basis(k, n).imag();
          if (gemlat::Is_Integer_Real(x)) continue;
          const float ax = std::fabs(x);
          bool known = false;
          for (float r : w.real_const) known = known || std::fabs(r - ax) < 0.001f;
          if (known) continue;
          if (static_cast<int>(w.real_const.size()) >= Max_Real_Consts)
            Fatal_Stop(" => The basis functions of an irrep of site " + std::to_string(site) + " need more than " +
                       std::to_string(Max_Real_Consts) + " named real constants");
          w.real_const.push_back(ax);
        }
    Write_Components(site, o);
    Write_Expressions_And_Block(site, o);
  }
  L(std::string(80, '-'));
}

}  // namespace modana
