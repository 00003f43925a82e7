/*
 * Holds the calculation switches and shift steps as shared objects, each built on first use.
 */
#include "plot/state/mode_state.h"

namespace grafel {

Calc_Mode_State& Calc_State() {
  static Calc_Mode_State s;
  return s;
}

float& Last_Step_X() {
  static float v = 0;
  return v;
}
float& Last_Step_Y() {
  static float v = 0;
  return v;
}

void Reset_Shift_Steps() { Last_Step_X() = Last_Step_Y() = 0; }

}  // namespace grafel
