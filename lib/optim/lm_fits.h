// Levenberg-Marquardt fits of the free parameters of a state vector.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "lib/optim/lsq_types.h"

namespace gemlat {

// Standard deviation given to every free parameter when the final curvature matrix cannot
// be inverted: no deviation exists, and the value says so.
constexpr float LSQ_No_Deviation = 99999.9f;

// Fits the free parameters of vs with the caller's analytic Jacobian. infout keeps its
// length (a string of length 0 receives the message without trailing blanks).
void Levenberg_Marquardt_Der(const LM_Der_Model& model, int m, LSQ_Conditions_Type& c,
                             LSQ_State_Vector_Type& vs, float& chi2, bool flag, std::string& infout,
                             std::span<float> residuals = {});

// The same fit with a forward-difference Jacobian; lun, when given, receives the listing of
// the intermediate matrices.
void Levenberg_Marquardt_Dif(const std::function<void(int, int, std::span<float>, std::span<float>, int&)>& model,
                             int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs, float& chi2,
                             std::string& infout, std::span<float> residuals = {}, std::optional<int> lun = std::nullopt);

// A plain vector x of nfree parameters with the analytic Jacobian; the covariance of a
// singular curvature matrix is regularised (SVD, Tikhonov). sx receives the deviations.
void Levenberg_Marquardt_Der_Tikhonov(const LM_Der_Model& model, int m, LSQ_Conditions_Type& c, std::span<float> x,
                                      std::span<float> sx, float& chi2, bool flag, std::string& infout,
                                      std::span<float> residuals = {});

// Writes text into a caller's message string (left-justified, blank-padded to its length).
void Put_LSQ_Message(std::string& infout, std::string_view text);

}  // namespace gemlat
