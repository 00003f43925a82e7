// Operators and irrep matrices from the irreps tables: an operator of the space group is
// matched to the tabulated one with the same rotation, the difference of translations
// must be a translation of the centred lattice, and its matrix is the translation matrix
// of that difference times the tabulated matrix. A self-test checks that the matrices
// multiply like the operators.
//
// Every routine returns false, with Pir_Error_Message, when a check fails (the window
// program shows it and keeps its form).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace modanaw {

using Pir_Op = std::array<std::array<int, 4>, 4>;   // d R | d t, (4,4) = d
using Fraction = std::array<int, 4>;                 // (t1, t2, t3) / t4
using Pir_Matrix = std::vector<double>;              // nr x nr, element (i, j) from 1 at (i-1)*nr + j-1

extern std::string Pir_Error_Message;
extern const std::array<double, 3> pir_test_kparam;

void pir_data_reduce_vector(int n, int* v);
Fraction pir_data_add_fractions(const Fraction& a, const Fraction& b);
Fraction pir_data_subtract_fractions(const Fraction& a, const Fraction& b);
Pir_Op pir_data_multiply_operators(const Pir_Op& a, const Pir_Op& b);

bool pir_data_unpack_operatormatrix(int irnumber, int opnumber, Pir_Op& m);
bool irr_data_unpack_irmatrix_pointoperator(int irnumber, int opnumber, Pir_Matrix& m, int nr);
bool pir_data_get_irmatrix_translation(int irnumber, const std::array<double, 3>& kparam, const Fraction& tvector,
                                       Pir_Matrix& m, int nr);
bool pir_data_get_irmatrix(int irnumber, const std::array<double, 3>& kparam, const Pir_Op& op, Pir_Matrix& m, int nr);
// true when all products of the tabulated operators and the three primitive translations
// have the matrices the products of their matrices give
bool pir_data_test_multiplication_table(int irnumber);

}  // namespace modanaw

#include <complex>

namespace modanaw {

using Pir_Complex_Matrix = std::vector<std::complex<double>>;   // nr x nr, as Pir_Matrix

// The unitary matrix U (and U adjoint) that writes a tabulated real irrep matrix D in the
// complex basis: U D U^+. false (Pir_Error_Message) for an irrep outside the tables, a
// dimension above nr, or blocks of a size the pairing cannot take (odd, or not a
// multiple of 4 where quarters are exchanged).
bool pir_data_get_unitary_matrix(int irnumber, Pir_Complex_Matrix& U, Pir_Complex_Matrix& Uadj, int nr);

}  // namespace modanaw
