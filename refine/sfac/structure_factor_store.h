// The structure-factor family's results in the run's arrays: ASFA, BSFA and FHASEN of a
// reflection, its intensity factor FF, the magnetic vector Mhv, the derivatives in DERIV,
// and the magnetic part of the reflections whose FF sums a nuclear and a magnetic part.
//
// The magnetic part has its own per-reflection, per-pattern storage: it is never written
// into the background column, whose last entries belong to measured points whenever a
// pattern has more than MaxPOINT - MaxREFLX points.
#pragma once

#include <span>

#include "refine/sfac/magnetic_structure_factor.h"
#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {

// Sizes the magnetic-part storage from the current limits (MaxREFLX x Num_Patterns),
// all zero. Called by the set-up of a run and when the cycles start; Release_Magnetic_Parts
// gives it back.
void Allocate_Magnetic_Parts();
void Release_Magnetic_Parts();

// The magnetic part of reflection iref of pattern ipat (both 1-based); 0 outside the
// storage.
float Magnetic_Part(int iref, int ipat);

// ASFA, BSFA (unless they hold a fixed contribution, Irf 3 or -4) and FHASEN (when the
// result has a phase) of reflection iref of pattern ipat. False for indices outside the
// arrays, which are then left alone.
bool Store_Strf_Result(int ipat, int iref, const Strf_Result& r, int Irf);

// FF = nuclear + magnetic; the magnetic part is kept apart (0 when there is none).
bool Store_Intensity(int ipat, int iref, double nuclear, double magnetic);

// The magnetic part alone (FF is left as it is). False outside the storage.
bool Store_Magnetic_Part(int ipat, int iref, double magnetic);

// Mhv(., iref).
bool Store_Magnetic_Vector(int iref, const C3& Mhv);

}  // namespace rivano
