// Least-squares records, the module state of the least-squares library and the contract of
// the caller's model routine.
//
// Reals are 32-bit; the machine constants of that format (precision 2^-23, smallest normal
// 2^-126) drive the stopping tests. One fit at a time: the module state is shared by the
// fitting and the report routines.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

constexpr int LSQ_Max_Par = 3000;
constexpr float LSQ_Epsmch = 1.1920929e-07f;   // 2^-23
constexpr float LSQ_Dwarf = 1.1754944e-38f;    // 2^-126

struct LSQ_Conditions_Type {
  bool constr = false;
  bool reached = false;
  int corrmax = 50;
  int nfev = 0;
  int njev = 0;
  int ncyc = 0;
  int nfree = 0;
  int iweight = 0;
  int nprint = 0;
  float tol = 0.0f;
  float percent = 0.0f;
};

struct LSQ_State_Vector_Type {
  int np = 0;
  bool numbered_codes = false;
  std::vector<float> par_mult = std::vector<float>(LSQ_Max_Par, 0.0f);
  std::vector<float> par_value = std::vector<float>(LSQ_Max_Par, 0.0f);
  std::vector<float> par_sigma = std::vector<float>(LSQ_Max_Par, 0.0f);
  std::vector<float> par_aux = std::vector<float>(LSQ_Max_Par, 0.0f);
  std::vector<std::int16_t> par_code = std::vector<std::int16_t>(LSQ_Max_Par, 0);
  std::vector<std::string> par_name = std::vector<std::string>(LSQ_Max_Par, std::string(40, ' '));
};

// ------------------------------------------------------------------ module state
extern bool LSQ_Error;
extern std::string LSQ_Error_Message;   // 150 characters
// The leading n x n blocks of the last fit (held at the size of that fit).
extern Matrix<float> Curvature_Matrix;
extern Matrix<float> Correlation_Matrix;
extern std::vector<std::string> Free_Par_Name;   // LSQ_Max_Par names of 40 characters
extern std::vector<float> LSQ_New_Value, LSQ_Shift;

// Sets LSQ_Error and the message (cut or padded to 150 characters).
void Set_LSQ_Error(std::string_view message);

// The caller's model for the Jacobian-based fits: (m, n, x, fvec, fjac, iflag).
//   iflag 1: fill fvec(1..m) at x, leave fjac alone;
//   iflag 2: fill fjac(i, j) = d fvec(i) / d x(j), leave fvec alone;
//   iflag 0: progress report (nprint > 0), change nothing.
// A negative iflag on return stops the fit with that code.
using LM_Der_Model =
    std::function<void(int m, int n, std::span<float> x, std::span<float> fvec, Matrix<float>& fjac, int& iflag)>;

}  // namespace gemlat
