// Restraints: observations of the model itself, added to the normal equations of a cycle
// after the data with the weight Chi2/sigma^2, so that they keep their weight relative to
// the data as the fit improves. Linear restraints tie a combination of refined parameters
// to a value; soft restraints tie an interatomic distance, a bond angle or the size of a
// magnetic moment to a value.
//
// Every soft restraint builds its full derivative vector over the refined parameters (the
// coordinates of all its atoms, summed where atoms share a parameter) and adds its outer
// product to the upper triangle of the matrix, as a data point does. Angles are in degrees
// throughout: value, target, sigma and gradient.
//
// The routines work on a prepared record that the caller fills from the model once per
// cycle (positions and moments with their parameter numbers and multipliers, the cells).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/lsq/normal_equations.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/profile/cw_profile.h"

namespace rivano {

using Restraint_Vec = std::array<double, 3>;

// One atom of the run's atom list as the restraints see it.
struct Restraint_Atom {
  std::array<Refined_Term, 3> X;   // fractional coordinates
  std::array<Refined_Term, 3> M;   // moment components along the cell axes
  std::string Label;                // compared on its first 6 characters
  int N_t = 0;
};

// One phase: its cell, job code, its atoms in the run's list and its restraints (the atom
// numbers of the distance and angle restraints are run-wide, 0 for an atom not found).
struct Restraint_Phase {
  std::array<float, 6> Cell{1, 1, 1, 90, 90, 90};   // a, b, c, alpha, beta, gamma
  int Jbt = 0;
  int First_Atom = 1;                               // run-wide number of its first atom
  int Atom_Count = 0;
  const Phase_Restraints* Restraints = nullptr;
};

// Per kind: restraints applied, S/N with S = sum (Chi2/sigma^2) diff^2, sqrt(sum diff^2/N).
// With N = 0 both are 0.
struct Restraint_Statistics {
  int N = 0;
  float Mean_Weighted = 0.0f;
  float Rms = 0.0f;
};

struct Phase_Restraint_Results {
  std::vector<float> Distance;      // computed distance of restraint j at [j - 1]
  std::vector<float> Angle;         // computed angle (degrees)
  Restraint_Statistics Distances, Angles, Moments;
};

struct Restraint_Model {
  int npar = 0;
  std::vector<Restraint_Atom> Atoms;          // run-wide atom n at [n - 1]
  std::vector<Restraint_Phase> Phases;        // phase v at [v - 1]
  std::vector<Linear_Restraint>* Linear = nullptr;
  std::vector<float> VALX;                    // VALX(p) at [p - 1]
  // Left by the accumulation.
  std::vector<Phase_Restraint_Results> Results;   // per phase
  float Linear_Restraint_Sum = 0.0f;
  bool Has_Soft() const;                      // some phase has distance, angle or moment restraints
};

// The record from the control-file model: every atom's coordinates (slots 1-3) and moment
// components (slots 6-8) with their parameter numbers and multipliers, labels and N_t; each
// phase's cell, job code, atoms and restraints; the linear restraints and the current
// values VALX(1..npar).
Restraint_Model Restraint_Model_From_Pcr(int npar);

// The image sign(s) R(|s|) x + t of a fractional position under operator code s (1..36,
// negative for the rotation followed by inversion).
Restraint_Vec Restraint_Image(int s, const Restraint_Vec& x, const std::array<float, 3>& t);

// Distance restraint r (1-based) of a phase for the positions x1 and x2: d and the
// gradients of d^2/2 with respect to the two atoms' fractional coordinates (g1 = G and
// g2 = -sign(s) R^T G; divided by d they are the gradients of d).
void Calc_Restraint_Distance(const Restraint_Phase& ph, int r, const Restraint_Vec& x1,
                             const Restraint_Vec& x2, double& d, Restraint_Vec& g1,
                             Restraint_Vec& g2);

// Angle restraint r of a phase, vertex at the moved second atom: the angle in degrees and
// its gradients (degrees per fractional unit) with respect to the three atoms. For a
// straight or degenerate angle the gradients are 0.
void Calc_Restraint_Angle(const Restraint_Phase& ph, int r, const Restraint_Vec& x1,
                          const Restraint_Vec& x2, const Restraint_Vec& x3, double& theta,
                          Restraint_Vec& g1, Restraint_Vec& g2, Restraint_Vec& g3);

// Adds the linear restraints to ne, stores every computed value (Linear_Restraint_Value)
// and sets Linear_Restraint_Sum (0 without restraints).
void Apply_Linear_Restraints(Restraint_Model& m, Normal_Equations& ne, float chi2);

// Adds the distance, angle and moment restraints of every phase to ne and leaves the
// computed values and statistics in m.Results.
void Apply_Soft_Restraints(Restraint_Model& m, Normal_Equations& ne, float chi2);

}  // namespace rivano
