// The agreement of the current model of one phase with the observed integrated
// intensities of one pattern, or with the profile groups of its .spr file, as the searches
// measure it after every move: the squared structure factor of every reflection of a range
// (kept in FF, with its extinction correction in CORR), the analytic scale when asked for,
// and an R-factor in percent or a reduced chi-square over the groups of overlapping
// reflections.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "refine/anneal/search_strf.h"
#include "refine/sfac/magnetic_structure_factor.h"
#include "refine/sfac/rigid_structure_factor.h"
#include "refine/sfac/model_strf.h"
#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {

// The scale of reflection code icod of the phase on the pattern (codes beyond 24 take the
// last entry).
float Anneal_Scale_Of(int pattern, int phase, int icod);

// What a phase needs for its evaluations, prepared once per phase of a search.
struct Anneal_Phase_Setup {
  int Pattern = 0, Phase = 0, Atom_Offset = 0;
  Strf_Phase View;                 // operators, centring, Irf, data kind, species
  Strf_Mag_Phase Magnetic;         // phases with moments: their magnetic view
  Strf_Rigid_Phase Rigid;          // rigid-body phases: rebuilt at every evaluation
  // Phases of a magnetic space group and of structural and magnetic modes: the views of the
  // refinement, rebuilt at every evaluation (held apart: a record points into them).
  std::shared_ptr<Strf_Phase_Views> Views;
  Strf_Phase_Model Model;
  Metric_Coefficients G{};         // 1/d^2 coefficients (phase slots 6..11)
  float Lambda = 0;                // the phase's wavelength in the pattern
  int N_Par = 0;                   // refined parameters the phase carries
  bool Chi_Square = false;         // Accept given negative
  int Plot_Points = 0;             // points of the last plot fill
  char Twin_Mode = 'N';            // 'T' once a twin domain set was met in the evaluation
  std::vector<double> Form_Factors;   // magnetic form factors of one reflection
};
Anneal_Phase_Setup& Anneal_Setup();

// Empty when the cost can score the phase on the pattern; otherwise the reason, a line
// for the screen and the listings. The searches refuse such phases.
std::string Anneal_Cost_Refusal(int pattern, int phase);

// Builds the phase's view and coefficients from the model (the atom slots are read at each
// evaluation, so moves need no new preparation).
void Prepare_Anneal_Phase(int pattern, int phase, int atom_offset);

// The intensity term of reflection i of the prepared phase from the current model, by its
// job code (the magnetic part, when the reflection has one, in magnetic); for flipping-ratio
// data the ratio I+/I- itself, whose scale factors are inside the magnetic structure factor. The magnetic
// moments are rebuilt from the model when the view's flag is clear; the cost clears it at
// the start of every evaluation.
double Anneal_Intensity(int pattern, int phase, int atom_offset, int last, int i, double& magnetic, bool& has_magnetic);

// The nuclear and the magnetic intensity of reflection r of a phase given by a magnetic space
// group (|Jbt| 10, Isy 2), and of a phase of structural and magnetic modes (Jbt -6), from the
// prepared views of the evaluation: the refinement's structure factors without derivatives.
void Calc_Strf_Nuclear_Magnetic_Anneal(Strf_Phase_Model& m, const Strf_Reflection& r, double& nuclear, double& magnetic);
void Calc_Strf_Modes_Magnetic_Anneal(Strf_Phase_Model& m, const Strf_Reflection& r, double& nuclear, double& magnetic);

// Evaluates reflections last down to first of the prepared phase and returns the cost
// against observed_sum (the sum the agreement factor divides by and the analytic scale
// aims at). With plot the observed and calculated group intensities go to Y, YC and TXV.
void Calc_Anneal_Cost(int pattern, int phase, int atom_offset, int last, int first, float observed_sum, float& cost,
                      bool plot = false);

// The cost against the profile groups of the .spr file (a pattern whose Ipr is -1 or -2),
// from the FF values the reflections hold: the calculated intensity of each group is the
// sum of its weights times FF times the phase's scale (slot 1, fitted to the observed total
// when Nscalef is set), kept in the group's Value3; an agreement factor in percent over
// the groups, or their reduced chi-square.
float Profile_Groups_Cost(int pattern, int phase, bool plot);

}  // namespace rivano
