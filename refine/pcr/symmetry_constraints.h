// The automatic symmetry constraints applied once a control file is read: opposite
// propagation vectors, the phase commands (DLIM, VARY, FIX, FIX_, SAME), the Laue-class
// cell codes and the site-symmetry codes of coordinates, betas and moments.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/pcr/pcr_model.h"

namespace rivano {

// d-spacing limit of each phase in each pattern (DLIM); 0 none.
std::array<std::array<float, lim::NPATT>, lim::NPHT>& Dlim();

// What the commands of one phase ask for (rebuilt for each phase).
struct Phase_Constraint_Commands {
  bool vary_xyz = false, vary_moment = false, vary_b = false, vary_cell = false;
  bool fix_xyz = false, fix_moment = false, fix_b = false, fix_cell = false;
  float m_xyz = 0.0f, m_moment = 0.0f, m_b = 0.0f;
  // VARY and FIX label lists of xyz_, x_, y_, z_, b_ (in this order).
  std::array<std::vector<std::string>, 5> vary_labels, fix_labels;
  std::vector<std::string> fix_types;      // FIX_ words
  std::vector<std::string> same_words;     // SAME words, in pairs
  std::vector<int> same_numbers;           // one parameter number per pair
};

// The commands of phase iph's name line and COMMANDS lines (SAME lines lose their minus
// signs and take parameter numbers from Maximum_Lcode).
Phase_Constraint_Commands Read_Constraint_Commands(int iph);
// DLIM on the phase name, or on one command line (every occurrence); line is its line in
// the control file (0: not known), which a pair that applies no d-limit names.
void Apply_Dlim(int iph, const std::string& text, long long line);

// Completes the codes of the model after reading. False when the model cannot hold what
// it asks (opposite propagation vectors beyond the room of the phase).
bool Set_Symmetry_Constraints();

}  // namespace rivano
