#include "refine/run/phase_scattering.h"

#include "lib/text/text_utilities.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/run/message_sink.h"

namespace rivano {

void Setup_Phase_Scattering(int p) { (void)p; }

bool Close_Phase_Setup() {
  Decode_Refinement_Codes();
  if (gemlat::FindFMT_Error_Code > 0) {
    Write_Screen_Line(" => W A R N I N G : error after modifying codes! ");
    return false;
  }
  return true;
}

}  // namespace rivano
