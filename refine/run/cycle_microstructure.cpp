#include "refine/run/cycle_microstructure.h"

namespace rivano {

void Set_Phase_Microstructure(int, int, Cw_Phase& ph) {
  ph.Shift_Model = false;
  ph.Size_Active = false;
  ph.Axial_Size = 0;
}

void Set_Reflection_Microstructure(int, int, const Cw_Phase&, Cw_Reflection& r) { r.Micro = Cw_Microstructure{}; }

}  // namespace rivano
