/*
 * Writes a readable listing of a propagation-vector magnetic structure to one output unit, record
 * by record, without changing its input. The structure record supplies operators, lattice and
 * moment model, and the atom list supplies the coefficients. The number of irreps and the field
 * flag select among three models: induced moments from a susceptibility tensor, moment matrices,
 * or sums of basis functions. The asymmetric unit is listed first, then each atom is carried
 * through the operators to give its distinct positions and transformed coefficients. Domains close
 * the report when given.
 */
#include "lib/magnetic/magnetic_structure_report.h"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "lib/magnetic/kvector_groups.h"
#include "lib/magnetic/magnetic_support.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_elements.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace magnetic_detail;

namespace {

std::string Tr(std::string_view s) { return std::string(ftext::Trim(s)); }
// The width becomes part of a Fortran edit descriptor, so I(7, 3) formats with (i3), and F below
// with width 8 and 4 decimals uses (f8.4).
std::string I(int n, int w) { return fortio::Format("(i" + std::to_string(w) + ")", n); }
std::string F(float v, int w, int d) { return fortio::Format("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v); }
std::string F3(const Vec3f& v, int w, int d) { return F(v[0], w, d) + F(v[1], w, d) + F(v[2], w, d); }

}  // namespace

// domains and cell may be null. Without domains the last section is left out. Without cell the
// field direction cannot be normalised, so the list of the primitive cell takes the
// Fourier-coefficient branch even for a field-induced structure.
void Write_Magnetic_Structure_Info(int lun, const Magnetic_Structure_Type& s, const Magnetic_Atom_List_Type& atoms,
                                   const Magnetic_Domain_Type* domains, const Cell_Type* cell) {
  auto out = [lun](const std::string& t) { units::Write_Record(lun, t); };
  // Loops run on counts limited to the lists and fixed arrays, so a count larger than its storage
  // cannot index past the end. The lines that print Num_Irreps, Num_Msym_Sets and Num_Kvec still
  // show the record's own values.
  const int nops = std::min<int>(s.Num_Ops, static_cast<int>(std::min(s.Sym_Ops.size(), s.Symop_Text.size())));
  const int nirr = std::clamp(s.Num_Irreps, 0, Max_Mag_Irreps);
  const int nsets = std::clamp(s.Num_Msym_Sets, 0, Max_Msym_Sets);
  const int na = std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
  // Only the first letter serves as the centring type in the lattice tests below; an empty text
  // counts as P.
  const std::string latt = s.Latt.empty() ? std::string("P") : s.Latt.substr(0, 1);
  out("");
  out(std::string(35, '='));
  out("== Magnetic Symmetry Information ==");
  out(std::string(35, '='));
  out("");
  out(" => Magnetic  model name: " + Tr(s.Model_Name));
  out(" => Crystal lattice type: " + latt);
  if (nirr == 0) {
    out(" => Number of Magnetic operators/Crystallographic operator: " + I(s.Num_Msym_Sets, 2));
  } else {
    out(" => Number of Irreducible Representations: " + I(s.Num_Irreps, 2));
    for (int i = 0; i < nirr; ++i) {
      std::string l = " => Number of basis functions of Irreducible Representation #" + I(i + 1, 3) + " :" +
                      I(s.Num_Basf[i], 3) + "  Indicators for real(0)/imaginary(1): ";
      // The size of Num_Basf is the number of functions and its sign is a flag, hence the absolute
      // value: -3 means three functions whose imaginary parts are listed too.
      for (int k = 0; k < std::min(std::abs(s.Num_Basf[i]), Max_Mag_Basf); ++k) l += I(s.Basf_Imag[k][i], 2);
      out(l);
    }
  }
  if (na >= 1) {
    out(s.Centred == 2 ? " => The crystallographic structure is centric (-1 at origin) "
                       : " => The crystallographic structure is acentric  ");
    out(s.Mag_Centred == 2 ? " => The magnetic structure is centric "
                           : s.Centred == 2 ? " => The magnetic structure is anti-centric  "
                                            : " => The magnetic structure is acentric  ");
  }
  const int nk = std::clamp(s.Num_Kvec, 0, Max_Mag_Kvec);
  out(" => Number of propagation vectors: " + I(s.Num_Kvec, 2));
  for (int i = 0; i < nk; ++i) out(" => Propagation vectors #" + I(i + 1, 2) + " = (" + F3(s.Kvec[i], 8, 4) + " )");
  const int nlat = std::clamp(s.Num_Lat, 0, Max_Mag_Lattice);
  // Entry 0 of Lat_Trans is passed over, so a count of 1 means no extra centring and the printed
  // number is nlat - 1.
  if (nlat > 1) {
    out(" => Centring vectors:" + I(nlat - 1, 3));
    std::string line;
    for (int L = 1; L < nlat; ++L) {
      std::string f;
      Get_Fraction_Vector_Text(s.Lat_Trans[L], f);
      line += ftext::Fixed(" => Latt(" + I(L, 2) + "): " + Tr(f), 50);
      // Two vectors share a record, 50 columns each. With nlat 4, vectors 1 and 2 fill one record
      // and vector 3 stays in line for the write after the loop.
      if (L % 2 == 0) out(line), line.clear();
    }
    if (!line.empty()) out(ftext::Fixed(line, 100));
  }
  if (nops > 0) {
    out("");
    out(" => List of all Symmetry Operators and Symmetry Symbols");
    out("");
    for (int i = 0; i < nops; ++i) {
      const std::string sym = Get_Symmetry_Element_From_Text(ftext::Trim(s.Symop_Text[i]));
      out(ftext::Fixed(" => SYMM(" + I(i + 1, 3) + "): " + Tr(s.Symop_Text[i]), 49) + "Symbol: " + Tr(sym));
      if (nirr == 0) {
        // The moment texts have their own lengths, per operator and per set, and are not covered
        // by nops, so both are checked before indexing.
        for (int j = 0; j < nsets && i < static_cast<int>(s.Msymop_Text.size()) && j < static_cast<int>(s.Msymop_Text[i].size()); ++j)
          out("    MSYMM(" + I(i + 1, 2) + "," + I(j + 1, 2) + "): " + Tr(s.Msymop_Text[i][j]));
      } else if (i < Max_Mag_Basf_Ops) {
        for (int j = 0; j < nirr; ++j) {
          const int nb = std::min(std::abs(s.Num_Basf[j]), Max_Mag_Basf);
          std::string re = "    BASR(" + I(i + 1, 2) + "," + I(j + 1, 2) + "): ";
          std::string im = "    BASI(" + I(i + 1, 2) + "," + I(j + 1, 2) + "): ";
          for (int k = 0; k < nb; ++k) {
            Vec3f r{}, m{};
            for (int c = 0; c < 3; ++c) r[c] = s.Basf_At(c, k, i, j).real(), m[c] = s.Basf_At(c, k, i, j).imag();
            re += F3(r, 9, 4) + "  ";
            im += F3(m, 9, 4) + "  ";
          }
          out(re);
          if (s.Num_Basf[j] < 0) out(im);
        }
      }
    }
  }

  if (na >= 1) {
    out("");
    out(std::string(36, '='));
    out("== Magnetic Structure Information ==");
    out(std::string(36, '='));
    out("");
    out(" ");
    out("== Magnetic Asymmetric Unit Data ==");
    out(" ");
    out("");
    auto atom_line = [&](const Magnetic_Atom_Type& a) {
      return "   Atom " + ftext::Fixed(a.Label, 10) + ftext::Fixed(a.Sfac_Symbol, 4) + F3(a.X, 10, 5) + F(a.Biso, 10, 5) +
             F(a.Occ, 10, 5);
    };
    auto n_sk = [](const Magnetic_Atom_Type& a) { return std::clamp(a.N_Sk, 0, kMax_Mag_Sk); };
    if (nirr == 0 && atoms.Field_Induced) {
      out("  The magnetic structure is induced by an applied magnetic field of " + F(atoms.Mag_Field, 8, 3) + " Tesla");
      out("  The direction of the applied magnetic field is: [" + F3(atoms.Field_Dir, 8, 3) + " ] in crystal space");
      for (int k = 0; k < na; ++k) {
        const auto& a = atoms.Atoms[k];
        out(atom_line(a));
        std::string c = "     Chi-Tensor( Chi11,Chi22,Chi33,Chi12,Chi13,Chi23) =  (";
        for (float x : a.Chi) c += F(x, 10, 5);
        out(c + ")");
      }
    } else if (nirr == 0) {
      out("  The Fourier coefficients are of the form: Sk(j) = 1/2 { Rk(j) + i Ik(j) } exp {-2pi i Mphask(j)}");
      out("  They are written for each atom j as Sk( j)= 1/2 {(Rx Ry Rz)+i( Ix Iy Iz)} exp{-2pi i Mphask} -> MagMatrix # imat");
      out("  In case of k=2H (H reciprocal lattice vector) Sk(j)= (Rx Ry Rz)");
      for (int k = 0; k < na; ++k) {
        const auto& a = atoms.Atoms[k];
        out(atom_line(a));
        for (int ik = 0; ik < n_sk(a); ++ik) {
          // When k and -k differ by a reciprocal lattice vector, the coefficient is printed as the
          // plain real vector Rk, without the factor 1/2, Ik or the phase.
          if (Is_K_Equiv_Minus_K(s.Kvec[ik], latt))
            out("     Sk(" + I(ik + 1, 2) + ") =  (" + F3(a.Rk[ik], 11, 5) + ")  -> MagMatrix #" + I(a.Imat[ik], 4));
          else
            out("     Sk(" + I(ik + 1, 2) + ") = 1/2 {(" + F3(a.Rk[ik], 11, 5) + ") + i (" + F3(a.Ik[ik], 11, 5) +
                ")}  exp { -2pi i " + F(a.Mphask[ik], 9, 5) + "}  -> MagMatrix #" + I(a.Imat[ik], 4));
        }
      }
    } else {
      out("  The Fourier coefficients are of the form: Sk(j) = 1/2 Sum(i){Ci* Basf(i,imat)} exp {-2pi i Mphask(j)}");
      out("  Where Ci are coefficients given below, Basf are the basis functions given above -> Irrep# imat");
      for (int k = 0; k < na; ++k) {
        const auto& a = atoms.Atoms[k];
        out(atom_line(a));
        for (int ik = 0; ik < n_sk(a); ++ik) {
          const int r = a.Imat[ik];
          // Imat holds a 1-based irrep number here; a value outside 1..nirr gives no coefficients
          // instead of an index outside Num_Basf.
          const int nb = r >= 1 && r <= nirr ? std::min(std::abs(s.Num_Basf[r - 1]), Max_Mag_Basf) : 0;
          std::string l = "  Coef_BasF(" + I(ik + 1, 2) + ") = 1/2 {(";
          for (int m = 0; m < nb; ++m) l += F(a.Cbas[ik][m], 11, 5);
          out(l + ")}  exp { -2pi i " + F(a.Mphask[ik], 9, 5) + "}  -> Irrep #" + I(r, 4));
        }
      }
    }
    out("");
    out(" ");
    out("== List of all atoms and Fourier coefficients in the primitive cell ==");
    out(" ");
    out("");
    const bool induced = nirr == 0 && atoms.Field_Induced && cell;
    Vec3f h{};
    if (induced) {
      // Scales the direction so that the field vector has the length Mag_Field once transformed: a
      // transformed length of 5 and a field of 10 multiply the components by 2. A zero direction
      // leaves h at zero, and with it the induced moments.
      const float L = Calc_Transformed_Length(cell->Cr_Orth_cel, atoms.Field_Dir);
      if (L > 0.0f)
        for (int c = 0; c < 3; ++c) h[c] = atoms.Mag_Field * atoms.Field_Dir[c] / L;
    }
    for (int k = 0; k < na; ++k) {
      const auto& a = atoms.Atoms[k];
      std::vector<Vec3f> seen;
      const Vec3f x0 = induced ? Reduce_Modulo_Lattice(a.X) : a.X;
      for (int j = 0; j < nops; ++j) {
        const Sym_Oper_Type& op = s.Sym_Ops[j];
        Vec3f p = Apply_Symop(op, x0);
        if (induced) p = Reduce_Modulo_Lattice(p);
        bool dup = false;
        // Two images are the same atom when they differ by a lattice vector, centring included.
        // The first operator that reaches a position is kept, so the operator numbers printed for
        // an atom on a special position can have gaps.
        for (const Vec3f& q : seen) dup = dup || Is_Lattice_Vector(Sub(q, p), latt);
        if (dup) continue;
        seen.push_back(p);
        const std::string head = " =>  Atom " + ftext::Fixed(a.Label, 10) + "(" + I(j + 1, 2) + ") :";
        if (induced) {
          Mat3f chi{{{a.Chi[0], a.Chi[3], a.Chi[4]}, {a.Chi[3], a.Chi[1], a.Chi[5]}, {a.Chi[4], a.Chi[5], a.Chi[2]}}};
          // The tensor goes over as R chi R^T, and the moment follows as its product with h. R
          // enters twice, so an improper operation needs no extra sign.
          const Mat3f cj = Mul(Mul(To_Real(op.Rot), chi), Transpose(To_Real(op.Rot)));
          const Vec3f M = Mul(cj, h);
          out(head + F3(p, 11, 5) + "   Induced moment: [" + F3(M, 11, 5) + " ]");
          out("             Local Susceptibility Tensor: ");
          for (int r = 0; r < 3; ++r) out(std::string(28, ' ') + F3(cj[r], 14, 5));
        } else if (nirr == 0) {
          out(head + F3(p, 8, 5));
          const bool has_set = j < static_cast<int>(s.Msym_Ops.size()) && !s.Msym_Ops[j].empty();
          for (int ik = 0; ik < n_sk(a); ++ik) {
            // Sp starts at zero and is set only from the first moment set of operator j; without
            // one, zeros are printed.
            std::array<std::complex<float>, 3> S{}, Sp{};
            for (int c = 0; c < 3; ++c) S[c] = {a.Rk[ik][c], a.Ik[ik][c]};
            if (has_set) {
              const Magnetic_Symop_Type& q = s.Msym_Ops[j][0];
              // Phase is a fraction of a full turn: 0.25 gives 90 degrees and e1 = i. The atom's
              // Mphask enters with the opposite sign, as in the exp {-2pi i Mphask} of the
              // headings above.
              const double ang = 2.0 * 3.14159265358979323846 * q.Phase;
              const std::complex<float> e1(static_cast<float>(std::cos(ang)), static_cast<float>(std::sin(ang)));
              const float am = -6.2831853f * a.Mphask[ik];
              const std::complex<float> e2(std::cos(am), std::sin(am));
              for (int c = 0; c < 3; ++c) {
                std::complex<float> v{};
                for (int d = 0; d < 3; ++d) v += static_cast<float>(q.Rot[c][d]) * S[d];
                Sp[c] = v * e1 * e2;
              }
            }
            out("     Sk(" + I(ik + 1, 2) + ") = 1/2 {(" + F3({Sp[0].real(), Sp[1].real(), Sp[2].real()}, 10, 5) + ") + i (" +
                F3({Sp[0].imag(), Sp[1].imag(), Sp[2].imag()}, 10, 5) + ")}");
          }
        } else {
          out(head + F3(p, 9, 5));
          for (int ik = 0; ik < n_sk(a); ++ik) {
            const int r = a.Imat[ik];
            std::array<std::complex<float>, 3> S{};
            if (r >= 1 && r <= nirr && j < Max_Mag_Basf_Ops) {
              const int nb = std::min(std::abs(s.Num_Basf[r - 1]), Max_Mag_Basf);
              for (int m = 0; m < nb; ++m) {
                const int e = s.Basf_Imag[m][r - 1];
                // The flag picks the factor of the real coefficient: 0 gives (1,0), so 1, and 1
                // gives (0,1), so i.
                const std::complex<float> wm(static_cast<float>(1 - e), static_cast<float>(e));
                for (int c = 0; c < 3; ++c) S[c] += a.Cbas[ik][m] * wm * s.Basf_At(c, m, j, r - 1);
              }
            }
            const float am = -6.2831853f * a.Mphask[ik];
            const std::complex<float> e2(std::cos(am), std::sin(am));
            for (auto& c : S) c *= e2;
            out("     Sk(" + I(ik + 1, 2) + ") = 1/2 {(" + F3({S[0].real(), S[1].real(), S[2].real()}, 11, 5) + ") + i (" +
                F3({S[0].imag(), S[1].imag(), S[2].imag()}, 11, 5) + ")}");
          }
        }
      }
      if (!induced) out("  ");
    }
  }
  if (domains) {
    out(" => Magnetic S-Domains are present");
    // Chirality doubles the populations per matrix: Pop[d][0] and Pop[d][1] are both printed,
    // otherwise just the first.
    if (domains->Chirality) out("    Chirality domains are also present                     Chir-1      Chir-2");
    const int nd = std::clamp(domains->Num_Domains, 0, Max_Mag_Domains);
    for (int d = 0; d < nd; ++d) {
      if (domains->Chirality)
        out("      Matrix of Magnetic Domain #:" + I(d + 1, 2) + " -> Populations: " + F(domains->Pop[d][0], 12, 4) +
            F(domains->Pop[d][1], 12, 4));
      else
        out("      Matrix of Magnetic Domain #:" + I(d + 1, 2) + " -> Population: " + F(domains->Pop[d][0], 12, 4));
      for (int r = 0; r < 3; ++r) {
        const auto& m = domains->Domain_Matrix[d][r];
        out(std::string(20, ' ') + I(m[0], 4) + I(m[1], 4) + I(m[2], 4));
      }
    }
  }
}

}  // namespace gemlat
