// The calculated G(r) of one phase on the r grid of one pattern: Gaussians of every pair
// of an asymmetric-unit atom with a (super)cell atom shifted by the lattice translations,
// normalised, minus the number-density baseline, times the damping and size envelopes,
// the concentration and the scale, with the finite-Qmax termination when asked.
#pragma once

#include <string>

#include "tools/pairan/pdf_data.h"

namespace pairan {

// ipat and iph count from 1. Overwrites pat.G_Calc, N_Gauss, the lattice translations and
// Pairs_PDF. False with the message in error when the phase cannot be calculated (more
// atoms, translations or kinds than a packed pair word holds).
bool Compute_Phase_PDF(int ipat, int iph, PDF_Pattern& pat, std::string* error = nullptr);

// The printable form of a CPU time t (seconds): factor 1 and " seconds" below 60 s,
// 1/3600 and " hours" beyond 3600 s, else 1/60 and " minutes" (t rounded to seconds).
void Set_Time_Unit(float t, float& factor, std::string& unit);

// Switches the screen lines with the CPU times off (tests compare the screen).
extern bool Show_Cpu_Times;

}  // namespace pairan
