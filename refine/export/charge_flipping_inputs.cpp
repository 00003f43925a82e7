#include "refine/export/charge_flipping_inputs.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Superflip_Input(int) { Report_Not_Written("Charge-flipping input"); }

void Write_Edma_Input(int) { Report_Not_Written("Maximum-entropy (EDMA) input"); }

}  // namespace rivano
