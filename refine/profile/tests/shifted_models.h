// The two models of a central difference: parameter k of the values q moved by +h and -h.
#pragma once

namespace rivano::profile_tests {

template <class Model, class Values>
void Set_Shifted(Model& plus, Model& minus, const Values& q, int k, double h, int npr) {
  Values qp = q, qm = q;
  qp[k] += h;
  qm[k] -= h;
  plus.Set(qp, npr, false);
  minus.Set(qm, npr, false);
}

}  // namespace rivano::profile_tests
