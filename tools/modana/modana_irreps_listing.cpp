// The standard form of the little group (translations in [0, 1) with the phase factor it
// brings into the irreps), the texts of its operators, the numeric and the symbolic
// listing of its irreps with their phase constants, the determinants and the characters.
#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/symmetry_elements.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/modana/modana_items.h"
#include "tools/modana/modana_state.h"
#include "tools/modana/modana_text.h"

namespace modana {

namespace {

// Brings the little group's operators to standard form, shifts the phases of the irrep matrices to
// match, and lists the result. Write_Gk_Irreps is the entry point: it rewrites translations and
// phases in the shared Analysis_State, names the distinct phases through Register_Phase, then
// fills determinants and characters. Write_Symbolic_Table comes last because it looks up the names
// and corrected phases stored before it. Matrices are held as modulus and phase, with phases in
// fractions of 2pi.
constexpr double Two_Pi = 6.283185307179586;
constexpr std::string_view Phase_Letters = "abcdefghkmnopqrstuvw";

void L(std::string_view record) { units::Write_Record(Listing_Unit, record); }
template <class... A>
void LF(std::string_view fmt, const A&... a) {
  units::Write(Listing_Unit, fmt, a...);
}
std::string No_Blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}
int Nint(float x) { return static_cast<int>(std::lround(x)); }

// The text of a matrix element re + i im, as the numeric listing shows it.
std::string Element_Cell(float re, float im) {
  const bool im_negl = gemlat::Is_Negligible_R(im), re_negl = gemlat::Is_Negligible_R(re);
  const bool re_int = gemlat::Is_Integer_Real(re);
  std::string real_part, imag_part;
  bool blank = false;
  auto imag_int = [&](int n) {
    if (n == 1) return std::string(" i");
    if (n == -1) return std::string("-i");
    return fortio::Format("(i4,a)", n, "i");
  };
  if (im_negl) {
    real_part = re_int ? fortio::Format("(a,i4)", "    ", Nint(re)) : fortio::Format("(f8.4)", re);
    blank = re >= 0;
  } else if (im > 0) {
    if (re_int && !re_negl) {
      real_part = fortio::Format("(i4,a)", Nint(re), "+");
      imag_part = imag_int(Nint(im));
      blank = re >= 0 || re_negl;
    } else if (re_negl) {
      imag_part = re_int ? imag_int(Nint(im)) : fortio::Format("(f8.4,a)", im, "i");
      blank = true;
    } else {
      real_part = fortio::Format("(f8.4,a)", re, "+");
      imag_part = fortio::Format("(f8.4,a)", im, "i");
      blank = re >= 0 || re_negl;
    }
  } else {
    if (re_int && !re_negl) {
      real_part = fortio::Format("(i4)", Nint(re));
      imag_part = imag_int(Nint(im));
      blank = re > 0;
    } else if (re_negl) {
      imag_part = re_int ? imag_int(Nint(im)) : fortio::Format("(f8.4,a)", im, "i");
      blank = re > 0;
    } else {
      real_part = fortio::Format("(f8.4,a)", re, " ");
      imag_part = fortio::Format("(f8.4,a)", im, "i");
      blank = re > 0;
    }
  }
  // Padding is squeezed out and a single blank put back where the flag is set, so positive values
  // line up with those that begin with a minus. For 0.5 - 0.866i the cell is " 0.5000-0.8660i".
  // The result is cut at 20 characters.
  std::string cell = ftext::Trimmed(ftext::Adjustl(ftext::Fixed(real_part, 20))) + imag_part;
  cell = No_Blanks(cell);
  if (blank) cell = " " + cell;
  return cell.substr(0, 20);
}

// Registers the phase of an element with a non-negligible imaginary part.
void Register_Phase(float phi, int& letters) {
  Analysis_State& a = Analysis();
  for (int n = 0; n < a.Num_Phase_Constants; ++n)
    if (std::fabs(a.Phase_Constant[n] - phi) <= 0.001f) return;
  if (a.Num_Phase_Constants >= Max_Phase_Consts || letters >= Max_Phase_Letters)
    Fatal_Stop(" => The irreps have more than " + std::to_string(Max_Phase_Letters) +
               " distinct phase constants: more than the table of symbols can name");
  const char letter = Phase_Letters[letters++];
  std::string name = std::string(" ") + letter;
  if (std::fabs(phi - 0.25f) < 0.001f) name = " i";
  if (std::fabs(phi - 0.75f) < 0.001f) name = "-i";
  // Phases half a turn apart differ by a factor of -1, so the newcomer takes the partner's letter
  // with the opposite sign. For 0.25 and 0.75 this agrees with the i and -i set just before.
  for (int n = 0; n < a.Num_Phase_Constants; ++n)
    if (std::fabs(std::fabs(a.Phase_Constant[n] - phi) - 0.5f) <= 0.001f) {
      const std::string& other = a.Phase_Constant_Name[n];
      name = (other[0] == '-' ? std::string(" ") : std::string("-")) + other[1];
      break;
    }
  a.Phase_Constant[a.Num_Phase_Constants] = phi;
  a.Phase_Constant_Name[a.Num_Phase_Constants] = name;
  ++a.Num_Phase_Constants;
}

void Write_Symbolic_Table() {
  Analysis_State& a = Analysis();
  LF("(/,/,a)", "    =============================================================================");
  L("    Writing of Irreps matrices in symbolic form:  Module:Phase (fractions of 2pi)");
  L("    Numeric values of symbols a,b,c,d, ... are given at the end of the table     ");
  L("    =============================================================================");
  L("   ");
  L("   In this section the translations associated to Seitz symbols are simplified as");
  {
    Record_Items f, l;
    for (int i = 0; i < 11; ++i) {
      f.Add(Fraction_Texts[i]);
      l.Add(std::string(1, Fraction_Letters[i]));
    }
    units::Write_Items(Listing_Unit, "(6x,11(a3,2x))", f.view());
    units::Write_Items(Listing_Unit, "(6x,11(a3,2x))", l.view());
  }
  L("   ");
  L("    The rotational part of Seitz symbols contains information about the orientation as ");
  L("   defined in Kovalev. The international symbols may be truncated (for format reasons) in");
  L("   the table below. The complete international symbols can be found in the previous list.");
  if (!a.Full_Output) {
    L("    Symmetry elements are reduced to the standard form (positive translations < 1) ");
    LF("(a,/)", "    The matrices of IRreps have been multiplied by the appropriate phase factor");
  }
  const int ng = a.Num_Gk_Ops;
  std::string dashes;
  for (int g = 0; g <= ng; ++g) dashes += "-------------------------";
  L(dashes);
  L("  Ireps               Symmetry operators ->");
  {
    // Each operator takes 26 characters in all three header lines (26, then 11 + 15, then 16 + 2 +
    // 8), the same as the matrix blocks below for dimensions 1, 2, 3, 4 and 6, which keeps the
    // columns aligned.
    std::string s = "    v                ", t = "    v   ", u = "    v    ";
    for (int g = 1; g <= ng; ++g) {
      s += ftext::Fixed(a.Gk_Int_Symbol[g - 1], 26);
      t += std::string(11, ' ') + ftext::Fixed(a.Gk_Seitz_Text[g - 1], 15);
      u += fortio::Format("(a,i2,a)", "           Symm(", g, ")       ");
    }
    L(s);
    L(t);
    L(u);
  }
  L(dashes);
  bool overflow = false;
  for (int v = 1; v <= a.Num_Irreps; ++v) {
    L("");
    L("");
    const int d = a.Irrep_Dim[v - 1];
    // The 23 characters are shared among the d columns by integer division, and each column gets
    // one more: d = 3 gives w = 7, a cell of 8 and K = 4, so symbols and integers end at
    // mid-column.
    const int w = 23 / d, K = w / 2 + 1;
    const std::string ifmt = No_Blanks(fortio::Format("(a,i3,a)", "(i", K, ")"));
    const std::string afmt = No_Blanks(fortio::Format("(a,i3,a)", "(a", K, ")"));
    for (int i = 1; i <= d; ++i) {
      std::string row;
      for (int g = 1; g <= ng; ++g) {
        for (int j = 1; j <= d; ++j) {
          const float m = a.Irrep_Mod(i, j, v, g), phi = a.Irrep_Phase(i, j, v, g);
          const float re = static_cast<float>(m * std::cos(Two_Pi * phi));
          const float im = static_cast<float>(m * std::sin(Two_Pi * phi));
          std::string text;
          if (!gemlat::Is_Negligible_R(im)) {
            std::string name = "  ";
            for (int n = 0; n < a.Num_Phase_Constants; ++n)
              if (std::fabs(a.Phase_Constant[n] - phi) <= 0.001f) {
                name = a.Phase_Constant_Name[n];
                break;
              }
            // With modulus 1 the symbol stands alone. A fractional modulus takes 4 + 1 + 2 = 7
            // characters, as in " 0.5: b"; that fits the 8 of a three-dimensional irrep but not
            // the 6 of a four-dimensional one, where the cell turns to asterisks.
            text = gemlat::Is_Integer_Real(m) ? fortio::Format(afmt, name) : fortio::Format("(f4.1,a,a)", m, ":", name);
          } else {
            text = gemlat::Is_Integer_Real(re) ? fortio::Format(ifmt, Nint(re)) : fortio::Format("(f6.3)", re);
          }
          if (static_cast<int>(text.size()) > w + 1) {
            // the element does not fit its column: marked, and said below the table
            text = std::string(static_cast<std::size_t>(w + 1), '*');
            overflow = true;
          }
          row += ftext::Fixed(text, static_cast<std::size_t>(w + 1));
        }
        row += "  ";
      }
      if (i == 1) {
        LF("(a,i2,a,a)", " IRrep(", v, "):", ftext::Trimmed(row));
      } else {
        L(std::string(11, ' ') + ftext::Trimmed(row));
      }
    }
  }
  if (overflow) {
    L("");
    L(" => Elements marked with * do not fit their columns: their values are in the numeric listing above");
  }
  L(" ");
  L(" ");
  L(" --------------------------------------------------------------");
  L(" List of constants and phase factors defined in the above table");
  L(" --------------------------------------------------------------");
  L(" ");
  LF("(a,3(f8.5,a))", " The propagation vector is k=(", a.Kvec[0], ",", a.Kvec[1], ",", a.Kvec[2], ")");
  for (int n = 0; n < a.Num_Phase_Constants; ++n) {
    const float phi = a.Phase_Constant[n];
    std::string f;
    gemlat::Real_To_Fraction_Text(phi, f);
    f = ftext::Fixed(f, 20);
    if (f[0] == '+') f[0] = ' ';
    f = ftext::Adjustl(f);
    LF("(a,f8.5,a,2(f8.5,a),a)", "  Phase factor: " + a.Phase_Constant_Name[n] + " = exp{2.pi.i.", phi, "} = (",
       std::cos(Two_Pi * phi), ",", std::sin(Two_Pi * phi), ")     Exponent(fraction 2pi) = ", ftext::Trimmed(f));
  }
}

}  // namespace

// Changes the state as it writes. A second call finds the translations already in [0, 1), so it
// leaves them and, but for rounding, the phases alone, yet it overwrites the stored
// Phase_Correction values with zero.
void Write_Gk_Irreps() {
  Analysis_State& a = Analysis();
  LF("(/,a)", " ---------------------------------------------------------- ");
  if (a.Extended_Group_Irreps) {
    LF("(a,i4)", " => Number of elements of G_(k,-k): ", a.Num_Gk_Ops);
    LF("(a,i4)", " => Number of physically irreducible representations of G_(k,-k): ", a.Num_Irreps);
  } else if (a.Full_Group_Irreps) {
    LF("(a,i4)", " => Number of elements of G: ", a.Num_Gk_Ops);
    LF("(a,i4)", " => Number of full physically irreducible representations of G: ", a.Num_Irreps);
  } else {
    LF("(a,i4)", " => Number of elements of G_k: ", a.Num_Gk_Ops);
    LF("(a,i4)", " => Number of irreducible representations of G_k: ", a.Num_Irreps);
  }
  {
    // twenty dimensions a line, the further ones under the first
    Record_Items it(" => Dimensions of Ir(reps): ");
    for (int v = 0; v < std::min(a.Num_Irreps, 20); ++v) it.Add(a.Irrep_Dim[v]);
    units::Write_Items(Listing_Unit, "(a,20i3)", it.view());
    if (a.Num_Irreps > 20) {
      Record_Items more;
      for (int v = 20; v < a.Num_Irreps; ++v) more.Add(a.Irrep_Dim[v]);
      units::Write_Items(Listing_Unit, "(28x,20i3)", more.view());
    }
  }
  if (a.Full_Output) {
    LF("(/,a)", " => Symmetry elements of G_k and irreps:");
    L("    Symmetry elements reduced to the standard form (positive translations < 1) ");
    LF("(a,/)", "    The matrices of IRreps have been multiplied by the appropriate phase factor");
  }
  // Both counters restart together, since the letters of a new list begin again at a; constants
  // left by an earlier run would otherwise stay in the table.
  a.Num_Phase_Constants = 0;
  int letters = 0;
  for (int g = 1; g <= a.Num_Gk_Ops; ++g) {
    gemlat::Vec3f& t = a.Gk_Trans[g - 1];
    gemlat::Vec3f Lv{};
    for (int j = 0; j < 3; ++j) {
      // into [0, 1) by whole cells, the cells counted in L
      const float c = -std::floor(t[j]);
      t[j] += c;
      Lv[j] += c;
      // Adding 1 to a tiny negative value such as -1e-9 rounds to 1.0 in float. This step brings
      // it to 0 and takes the counted cell back, so that t and Lv still agree.
      if (t[j] >= 1.0f) {
        t[j] -= 1.0f;
        Lv[j] -= 1.0f;
      }
    }
    // Moving an operator by the whole cells Lv multiplies its matrices by exp(2.pi.i k.Lv). With k
    // = (0.5, 0, 0) and a translation of (-0.25, 0, 0), t becomes (0.75, 0, 0), Lv is (1, 0, 0)
    // and the correction is 0.5.
    a.Phase_Correction[g - 1] = a.Kvec[0] * Lv[0] + a.Kvec[1] * Lv[1] + a.Kvec[2] * Lv[2];
    // The symbol must be made after t is reduced, because the international and Seitz texts below
    // are derived from it.
    a.Gk_Symbol[g - 1] = ftext::Fixed(gemlat::Get_Symop_Text(a.Gk_Rot[g - 1], t), 30);
    std::string t30;
    gemlat::Get_Rotation_Seitz_Text(a.Gk_Rot[g - 1], t30);
    t30 = ftext::Fixed(t30, 30);
    a.Gk_Int_Symbol[g - 1] =
        ftext::Fixed(ftext::Adjustl(gemlat::Get_Symmetry_Element_From_Text(ftext::Trimmed(a.Gk_Symbol[g - 1]))), 40);
    std::string seitz;
    Get_Seitz_Letter_Text(ftext::Trimmed(a.Gk_Symbol[g - 1]), seitz, &t30);
    a.Gk_Seitz_Text[g - 1] = ftext::Fixed(seitz, 15);
    if (a.Full_Output) {
      LF("(a,a10,a,a25,3a)", " -> ", a.Gk_Op_Name[g - 1], ":  ", a.Gk_Symbol[g - 1], ": ", t30 + "  Int. symbol: ",
         ftext::Trimmed(a.Gk_Int_Symbol[g - 1]));
      LF("(a,f8.4)", "    Phase factor for correcting input data:", a.Phase_Correction[g - 1]);
    }
    for (int v = 1; v <= a.Num_Irreps; ++v) {
      if (a.Full_Output) LF("(a,i2,a)", "    Matrix of IRrep(", v, "):");
      const int d = a.Irrep_Dim[v - 1];
      for (int i = 1; i <= d; ++i) {
        Record_Items row(std::string(20, ' '));
        for (int j = 1; j <= d; ++j) {
          float& phi = a.Irrep_Phase(i, j, v, g);
          // The offset of 10 keeps the sum positive unless it lies below -10, so a tiny negative
          // phase such as -1e-8 is absorbed and gives 0 instead of rounding up to 1. With a
          // correction of 0.5, a phase of 0.25 becomes 10.75 and then 0.75. The reference phi puts
          // the new phase into the state.
          const float x = phi + (a.Phase_Correction[g - 1] + 10.0f);
          phi = x - std::floor(x);
          const float m = a.Irrep_Mod(i, j, v, g);
          const float re = static_cast<float>(m * std::cos(Two_Pi * phi));
          const float im = static_cast<float>(m * std::sin(Two_Pi * phi));
          // Registration does not depend on Full_Output, because the symbolic table is written in
          // both cases. Real elements need no name, being shown there as numbers.
          if (std::fabs(im) > 0.001f) Register_Phase(phi, letters);
          if (a.Full_Output) {
            row.Add(" ");
            row.Add(ftext::Trimmed(Element_Cell(re, im)));
            row.Add(" ");
          }
        }
        if (a.Full_Output) units::Write_Items(Listing_Unit, "(a,18a)", row.view());
      }
    }
  }
  for (int g = 1; g <= a.Num_Gk_Ops; ++g) a.Op_Det[g - 1] = gemlat::Determinant3_I(a.Gk_Rot[g - 1]);
  // The character is the trace, summed from the diagonal after the phases have been corrected, so
  // it belongs to the standard form of the operators. For two diagonal elements of modulus 1 with
  // phases 0.25 and 0.75 the imaginary parts cancel and the character is 0.
  for (int g = 1; g <= a.Num_Gk_Ops; ++g)
    for (int v = 1; v <= a.Num_Irreps; ++v) {
      float re = 0, im = 0;
      for (int i = 1; i <= a.Irrep_Dim[v - 1]; ++i) {
        const float m = a.Irrep_Mod(i, i, v, g), phi = a.Irrep_Phase(i, i, v, g);
        re += static_cast<float>(m * std::cos(Two_Pi * phi));
        im += static_cast<float>(m * std::sin(Two_Pi * phi));
      }
      a.Irrep_Char_Re[v - 1][g - 1] = re;
      a.Irrep_Char_Im[v - 1][g - 1] = im;
    }
  Write_Symbolic_Table();
}

}  // namespace modana
