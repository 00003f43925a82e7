// Classic Marquardt fitting: cycles of a normalised curvature matrix with 1 + lambda on its
// diagonal, for observations given as arrays (the model sees a packed parameter vector) or
// as a data record (the model sees the whole state vector).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "lib/optim/lsq_types.h"

namespace gemlat {

struct LSQ_Data_Type {
  int nobs = 0;
  std::vector<float> x, y, w, yc;
};

extern LSQ_State_Vector_Type LSQ_Work_Vector;

// (i, xv, ycalc, a, der): der is empty in the trial passes.
using Marquardt_Array_Model =
    std::function<void(int& i, float xv, float& ycalc, std::span<const float> a, std::span<float> der)>;
// (i, xv, ycalc, vs, calder): with calder the derivatives go to vs.par_aux.
using Marquardt_State_Model = std::function<void(int& i, float xv, float& ycalc, LSQ_State_Vector_Type& vs, bool calder)>;

void Marquardt_Cycle_Arrays(const Marquardt_Array_Model& model, std::span<const float> x, std::span<const float> y,
                            std::span<float> w, int nobs, const LSQ_Conditions_Type& c, std::span<float> a,
                            std::span<float> sa, float& flambda, std::span<float> yc, float& chi2, int& ifail,
                            int& ntrials);
void Marquardt_Cycle_Record(const Marquardt_State_Model& model, LSQ_Data_Type& d, const LSQ_Conditions_Type& c,
                            LSQ_State_Vector_Type& vs, float& flambda, float& chi2, int& ifail, int& ntrials);

// lines, when given, receive the progress lines instead of standard output; lines beyond
// its size are dropped with a note in the listing. A fit with no more observations than
// free parameters is refused with a message.
void Marquardt_Fit_Arrays(const Marquardt_Array_Model& model, std::span<const float> x, std::span<const float> y,
                          std::span<float> w, std::span<float> yc, int nobs, LSQ_Conditions_Type& c,
                          LSQ_State_Vector_Type& vs, int lun, float& chi2, std::vector<std::string>* lines = nullptr);
void Marquardt_Fit_Record(const Marquardt_State_Model& model, LSQ_Data_Type& d, LSQ_Conditions_Type& c,
                          LSQ_State_Vector_Type& vs, int lun, float& chi2, std::vector<std::string>* lines = nullptr);

}  // namespace gemlat
