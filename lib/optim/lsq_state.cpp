// Module state of the least-squares library.
#include "lib/optim/lsq_types.h"

#include "platform/text/fixed_text.h"

namespace gemlat {

// Defines the state that the fitting and report routines share, so two fits must not overlap; the
// per-parameter arrays are sized for LSQ_Max_Par from the start.
bool LSQ_Error = false;
std::string LSQ_Error_Message(150, ' ');
Matrix<float> Curvature_Matrix;
Matrix<float> Correlation_Matrix;
std::vector<std::string> Free_Par_Name(LSQ_Max_Par, std::string(40, ' '));
std::vector<float> LSQ_New_Value(LSQ_Max_Par, 0.0f), LSQ_Shift(LSQ_Max_Par, 0.0f);

void Set_LSQ_Error(std::string_view message) {
  LSQ_Error = true;
  LSQ_Error_Message = ftext::Fixed(message, 150);
}

}  // namespace gemlat
