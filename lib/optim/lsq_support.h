// Steps shared by the fitting drivers of the least-squares library.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "lib/optim/lsq_types.h"

namespace gemlat::lsq_detail {

float Normalised_Chi2(float fnorm, int m, int n);
std::string Improper_Input_Message(int n, int m, float tol);
// The opening of a fit of the free parameters of a state vector on m observations: not
// reached, chi2 = 1e35 and the message cleared; false (with the message) when the counts or
// the tolerance are improper.
bool Open_State_Fit(int m, LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs, float& chi2,
                    std::string& infout);
std::string Termination_Message(int info, float chi2_initial, float tol, int ncyc);
void Curvature_From_Factors(const Matrix<float>& fjac, std::span<const int> ipvt, int n);
void Select_Free(const LSQ_State_Vector_Type& vs, int n, std::vector<float>& x, std::vector<float>& x0,
                 std::vector<float>& pv0);
void Write_Back(LSQ_State_Vector_Type& vs, int n, const std::vector<float>& x, const std::vector<float>& x0,
                const std::vector<float>& pv0, const std::vector<float>& sx);
std::vector<float> Normalise_Curvature(int n, float diag);

}  // namespace gemlat::lsq_detail
