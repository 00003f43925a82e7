/*
 * Turns an atom list into text records on a unit. Write_Atom_List_Info goes over the atoms twice:
 * the first pass prints the table rows and notes whether some atom is anisotropic, the second
 * prints the tensors of those atoms. What the second pass can show depends on the cell: the U and
 * B forms convert into each other without one, while the beta form and the eigen-analysis need it.
 * Nothing is kept between calls.
 */
#include "lib/cell/atom_report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

void Line(int unit, const std::string& s) { units::Write_Record(unit, s); }

std::string Info_Tail(const std::string& info) { return std::string(ftext::Trim("  " + info)); }

// Starts kind at column 16, where the atom's own row puts U_Type, so with four-letter names the
// components of all forms stand under each other.
void Tensor_Line(int unit, const char* kind, const Tensor6& t) {
  Line(unit, fortio::Format("(t16,a,6f12.6)", kind, t));
}

// Expects beta in the order 11, 22, 33, 12, 13, 23. Dividing by tp2 leaves a tensor on the cell
// axes; A M A^T with Cr_Orth_cel then brings it to the orthogonal system, where the eigenvalues
// are mean-square displacements in A**2.
void Eigen_Analysis(int unit, const Tensor6& beta, const Cell_Type& cell) {
  const float tp2 = 19.739208f;
  Mat3f m;
  m[0][0] = beta[0] / tp2;
  m[1][1] = beta[1] / tp2;
  m[2][2] = beta[2] / tp2;
  m[0][1] = m[1][0] = beta[3] / tp2;
  m[0][2] = m[2][0] = beta[4] / tp2;
  m[1][2] = m[2][1] = beta[5] / tp2;
  const Mat3f& a = cell.Cr_Orth_cel;
  const Mat3f uc = cell_maths::Mat_Mul(cell_maths::Mat_Mul(a, m), cell_maths::Transpose(a));
  Vec3f values;
  Mat3f vectors;
  cell_maths::Diagonalize_Symm3x3(uc, values, vectors);
  Line(unit, "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
  for (int i = 0; i < 3; ++i) {
    // Eigenvector i is column i of the matrix, not row i.
    const float v[3] = {vectors[0][i], vectors[1][i], vectors[2][i]};
    // A negative eigenvalue has no real square root, so the row carries a warning instead of the
    // R.M.S. value; 0.04 would print 0.2.
    if (values[i] < 0.0f)
      Line(unit, fortio::Format("(t16,f10.5,a,3(1x,f10.5),a)", values[i], "          --- ", v[0], v[1], v[2],
                                "   -> Matrix U non-positive definite!"));
    else
      Line(unit, fortio::Format("(t16,f10.5,a,3(1x,f10.5),a,f14.5)", values[i], "          ---(", v[0], v[1], v[2],
                                ")", std::sqrt(values[i])));
  }
  // Negative eigenvalues count in the mean too. Values 0.01, 0.02 and 0.03 give Uequiv 0.0200 and
  // Bequiv 1.5791.
  const float ueq = (values[0] + values[1] + values[2]) / 3.0f;
  Line(unit, fortio::Format("(a,f8.4)", "               Isotropic temperature factor Uequiv(A**2): ", ueq));
  Line(unit, fortio::Format("(a,f8.4)", "               Isotropic temperature factor Bequiv(A**2): ", 78.95683f * ueq));
  Line(unit, "");
}

}  // namespace

void Write_Atom_List_Info(const Atom_List_Type& list, int mode, int unit, const Cell_Type* cell) {
  if (list.N_Atoms == 0) {
    Line(unit, "");
    Line(unit, "  => No atoms provided!");
    Line(unit, "");
    return;
  }
  Line(unit, "");
  Line(unit, "        Atoms information:");
  Line(unit, "        ------------------");
  Line(unit, "");
  if (mode == 0) {
    Line(unit, "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult");
    Line(unit, "    " + std::string(75, '='));
  } else if (mode == 1) {
    Line(unit,
         "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   Mult");
    Line(unit, "    " + std::string(102, '='));
  }
  // N_Atoms can exceed the array, for instance after Deallocate_Atom_List, so the smaller of the
  // two bounds both loops.
  const int n = std::min<int>(list.N_Atoms, static_cast<int>(list.Atoms.size()));
  bool aniso = false;
  for (int i = 0; i < n; ++i) {
    const Atom_Type& a = list.Atoms[i];
    // Tested in every mode, so a mode without an atom table still gets the tensor part.
    if (ftext::Equal(a.Th_Type, "aniso")) aniso = true;
    if (mode == 0) {
      // The five f10.4 fields take the three coordinates, Biso and Occ.
      Line(unit, fortio::Format("(t5,a,t16,a,t21,5f10.4,i9,a)", a.Label, a.Chem_Symbol, a.X, a.Biso, a.Occ, a.Mult,
                                Info_Tail(a.Info)));
    } else if (mode == 1) {
      Line(unit, fortio::Format("(t5,a,t16,a,t21,7f10.4,t96,a1,t97,i9,a)", a.Label, a.Chem_Symbol, a.X, a.Biso,
                                a.Occ, a.Moment, a.Charge, a.Active ? " " : "-", a.Mult, Info_Tail(a.Info)));
    }
  }
  if (!aniso) return;
  Line(unit, "");
  Line(unit, "");
  Line(unit, "    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23");
  Line(unit, "    " + std::string(85, '='));
  for (int i = 0; i < n; ++i) {
    const Atom_Type& a = list.Atoms[i];
    if (!ftext::Equal(a.Th_Type, "aniso")) continue;
    const bool beta = ftext::Equal(a.U_Type, "beta");
    const bool uij = ftext::Equal(a.U_Type, "u_ij");
    const bool bij = ftext::Equal(a.U_Type, "b_ij");
    // An anisotropic atom with another U_Type gets no row at all.
    if (!beta && !uij && !bij) continue;
    Line(unit, fortio::Format("(t5,a,t16,a,6f12.6)", a.Label, a.U_Type, a.U));
    if (beta) {
      if (!cell) continue;
      Tensor_Line(unit, "U_ij", Convert_Beta_To_U(a.U, *cell));
      Tensor_Line(unit, "B_ij", Convert_Beta_To_B(a.U, *cell));
      Eigen_Analysis(unit, a.U, *cell);
    } else if (uij) {
      Tensor_Line(unit, "B_ij", Convert_U_To_B(a.U));
      if (!cell) continue;
      // Eigen_Analysis takes only the beta form, so the converted tensor is both printed and
      // analysed.
      const Tensor6 b = Convert_U_To_Beta(a.U, *cell);
      Tensor_Line(unit, "Beta", b);
      Eigen_Analysis(unit, b, *cell);
    } else {
      Tensor_Line(unit, "U_ij", Convert_B_To_U(a.U));
      if (!cell) continue;
      const Tensor6 b = Convert_B_To_Beta(a.U, *cell);
      Tensor_Line(unit, "Beta", b);
      Eigen_Analysis(unit, b, *cell);
    }
  }
}

}  // namespace gemlat
