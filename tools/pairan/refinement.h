// The refinement of Pairan: the set-up that turns the keyword file into refinable
// parameters, the free status of every coded field and the model listing, the write-back
// of the refined vector into the model, and the least-squares function of the fit.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/optim/lsq_types.h"
#include "lib/codes/listings.h"
#include "tools/pairan/pdf_data.h"

namespace pairan {

inline constexpr int kMax_Vary_Lines = 50;

extern gemlat::LSQ_Conditions_Type Lsq_Conditions;
extern std::vector<std::string> GVARY_Lines, VARY_Lines;   // as scanned, at most 50 each
// Free flags: one per non-atomic entry; per phase and atom Occ, Biso, x, y, z, U11..U23.
extern std::vector<bool> NonAtomic_Free;
extern std::vector<std::vector<std::array<bool, 11>>> Atom_Free;
// Cosines and sines of each phase's cell angles.
extern std::array<std::array<float, 3>, kMax_Phases + 1> Cos_Angles, Sin_Angles;
// Restraints each phase stored in the lists (not its line counts: one line may hold
// several), and the first of each phase's ranges (from 0).
extern std::array<int, kMax_Phases + 1> Dist_Stored, Angle_Stored, Dist_First, Angle_First;
extern std::array<int, kMax_Phases + 1> Torsion_Stored, Torsion_First;
// The restraints phase f (from 0) stored, as the listings take them: none of a kind its
// directives switch off.
gemlat::Restraint_Range Phase_Restraints(int f);
// The best Chi2 of the run so far (kept across global iterations).
extern float Best_Chi2;

// Reads the lsq_conditions block, the GVARY/VARY/FIX/EQUAL lines and the restraints of
// the keyword file into the refinement vectors. False with the message in error when the
// file asks for something the set-up refuses (a 51st GVARY or VARY line, an unreadable
// value in the lsq_conditions block, a phase the model cannot refine).
bool Setup_Refinement(bool& refine, std::string& error, int unit = -1, int* n_vary = nullptr,
                      std::vector<std::string>* vary_lines = nullptr);
// Steps of the set-up alone: the non-atomic list (n entries allocated) and the angle tables.
void Build_NonAtomic_Parameter_List(int n);

// Free status of every coded field and the listing of the model with codes.
void List_Model_Parameters(int unit);

// The refinement vectors into the model: "v" values, "s" (default) shifts. False, with the
// library's message on the screen and the model left as it was, when a field holds a
// code the vectors do not have.
bool Apply_Refined_Vector(std::string_view mode = "s");
// Qdamp and Qbroad enter the model as their squares, so a fit may end on either sign of
// them: after the fit each one refined on a code of its own takes its magnitude, in the
// refined vector (its correlations follow the sign) and in the model, so the listings and
// the refined file give what the model holds.
void Take_Magnitudes_Of_Squared_Parameters();
// Whether every code of the model names a parameter of the vectors.
bool Model_Codes_Valid();
// The cell of phase f (from 1) from its six entries, with the crystal-system rules.
void Update_Phase_Cell(int f);

// Occupancy parameters counted on the chemical occupancy: every coded occupancy takes its
// site fraction (site multiplicity over that of the general position) into its multiplier,
// once, beside the multiplier of its EQUAL line; a parameter first held by an occupancy
// takes the field over that multiplier as its value. Called by the set-up.
void Set_Occupancy_Multipliers();

// Rows of the fit: the points of the patterns, then the distance and angle restraints of
// the phases whose restraints are on.
int Restraint_Rows();
// The user function of the fit (iflag 1: residuals, 2: Jacobian). A write-back that
// fails stops the fit (iflag -1).
void Pdf_Fit_Function(int m, int n, std::span<float> x, std::span<float> fvec, gemlat::Matrix<float>& fjac,
                      int& iflag);
// The degrees of freedom and the last R-F and restraint costs, for the report.
extern float Last_RF, Last_Chi2, Last_Rest_Dist, Last_Rest_Ang;

}  // namespace pairan
