// Stage of the run set-up: filled by the run set-up.
#include "refine/run/parameter_limits.h"

#include "refine/run/message_sink.h"

namespace rivano {

void Setup_Parameter_Limits() {
  Write_Screen_Line(" => End of preliminary calculations !");
}

}  // namespace rivano
