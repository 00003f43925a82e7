// Quantities the magnetic block of the cycle report derives from the refined values: the
// crystallographic components of a moment given in spherical coordinates, the moments of
// a phase described by magnetic symmetry modes, the displaced positions of a
// symmetry-mode phase, the statistics of the moment restraints and the magnetisation per
// unit cell. Deviations come from the covariance factors RJAC of the cycle's solution.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "refine/lsq/report_common.h"

namespace rivano {

struct Normal_Equations;

// A refined quantity as the model holds it: value, multiplier and parameter number (0 fixed).
struct Refined_Slot {
  float Value = 0.0f;
  float Multiplier = 0.0f;
  int Code = 0;
};

// The derivatives of the components along a, b, c of a moment with respect to one refined
// parameter (its number, Code): a moment is linear in the refined values near the solution,
// so these carry its covariance with everything else the run refined.
struct Moment_Derivative {
  int Code = 0;
  std::array<float, 3> D{};
};

struct Moment_Components {
  std::array<float, 3> M{};       // Ma, Mb, Mc
  std::array<float, 3> Sigma{};
  std::vector<Moment_Derivative> Derivatives;
};

// (Rm, phi, theta), angles in degrees, to components along the cell axes with deviations
// from the covariance of the three parameters.
Moment_Components Spherical_Moment_Components(const gemlat::Cell_Type& cell, const std::array<Refined_Slot, 3>& p,
                                              const Normal_Equations& ne);

struct Symmetry_Mode {
  int Amplitude = 0;              // amplitude number
  std::string Label;              // the atom it moves (6 characters)
  float Coefficient = 0.0f;
  std::array<float, 3> Vector{};  // displacement or polarisation along the cell axes
};

struct Mode_Moment_Atom {
  std::string Label;
  int N_t = 0;
  float Occupancy = 0.0f;
  std::array<float, 3> Start{};   // slots 6, 7, 8 of the atom
  Refined_Slot Occupancy_Slot;    // its parameter number and multiplier
};

// One counted magnetic atom of the magnetisation store: its moment along a, b, c with the
// deviations, its occupancy, and what they depend on among the refined parameters (the
// occupancy's parameter number and multiplier, 0 when it is fixed).
struct Magnetisation_Entry {
  std::array<float, 3> M{}, Sigma{};
  float Occupancy = 0.0f;
  std::vector<Moment_Derivative> Derivatives;
  int Occupancy_Code = 0;
  float Occupancy_Multiplier = 0.0f;
};

// The moments of the atoms with N_t 1 or 3 from the magnetic modes; amplitude n of a mode
// is amplitudes[n + offset - 1]. Writes one line per atom (listing, and the summary when
// final) and returns the store entries in atom order, with the derivatives of each moment
// in the refined amplitudes. The deviations of the components are those of J RJAC J^T, J
// the derivatives of the moment in the refined parameters (an amplitude of multiplier m
// gives m times its mode's term), the correlations of the amplitudes included; that of the
// module is taken along the moment's direction, as for the magnetisation per unit cell.
std::vector<Magnetisation_Entry> Write_Mode_Moments(const gemlat::Cell_Type& cell,
                                                     const std::vector<Mode_Moment_Atom>& atoms,
                                                     const std::vector<Symmetry_Mode>& modes,
                                                     const std::vector<Refined_Slot>& amplitudes, int offset,
                                                     const Normal_Equations& ne, const Report_Switches& sw);

// The mode phase of magnetic phase j (1-based): the first phase i < j with |Jbt| = 6 whose
// name holds "magph" and i (one digit and a blank below 10); 0 when none.
int Find_Mode_Phase(const std::vector<std::string>& names, const std::vector<int>& jbt, int j);

struct Displaced_Atom {
  std::string Label;
  std::array<float, 3> Position{};
};
// The positions of the atoms of the mode phase moved by its displacive modes (amplitude n
// is amplitudes[n - 1]).
std::vector<Displaced_Atom> Displaced_Positions(const std::vector<Displaced_Atom>& atoms,
                                                const std::vector<Symmetry_Mode>& modes,
                                                const std::vector<Refined_Slot>& amplitudes);
// The first entry with the label; false when none.
bool Displaced_Position_Of(const std::vector<Displaced_Atom>& list, const std::string& label,
                           std::array<float, 3>& position);

struct Moment_Restraint_Sums {
  int N = 0;
  float Q = 0.0f, Rms = 0.0f;
};
void Write_Moment_Restraints(const Moment_Restraint_Sums& r, float chi2, float s2, const Report_Switches& sw);

// Magnetisation per unit cell from the store and the moment matrices of the operators of
// the magnetic space group (written on the final report only, to the listing and the
// summary): the sum over the atoms and the operators of occupancy times the turned
// moment, which with occupancies of site multiplicity over the operators is the sum of the
// moments of the cell. Its deviations come from the covariance of the refined parameters
// (RJAC of the solution; none without it) carried through that sum by the derivatives of
// the entries: a component that the symmetry of the group cancels has deviation 0.
struct Cell_Magnetisation {
  std::array<float, 3> M{}, Sigma{};
  float Module = 0.0f, Module_Sigma = 0.0f;
};
Cell_Magnetisation Calc_Cell_Magnetisation(const gemlat::Cell_Type& cell, const std::vector<Magnetisation_Entry>& store,
                                           const std::vector<std::array<std::array<int, 3>, 3>>& moment_matrices,
                                           const Normal_Equations* solution);
void Write_Cell_Magnetisation(const gemlat::Cell_Type& cell, const std::vector<Magnetisation_Entry>& store,
                              const std::vector<std::array<std::array<int, 3>, 3>>& moment_matrices,
                              const Normal_Equations* solution, const Report_Switches& sw);

// The moment matrices of the operators of a phase with a magnetic space group: those of the
// group as read (time inversion included); for a mode phase given by a plain symbol, the
// space group's rotations turning a moment as the axial vector it is (det R times R).
std::vector<std::array<std::array<int, 3>, 3>> Phase_Moment_Matrices(int phase);
// Write_Cell_Magnetisation with the cell and the moment matrices of the phase.
void Write_Cell_Magnetisation_Of_Phase(int phase, const std::vector<Magnetisation_Entry>& store,
                                       const Normal_Equations* solution, const Report_Switches& sw);

// From the model: the moments of the atoms of a symmetry-mode phase (Jbt -6), its
// magnetic amplitudes following its nuclear ones in slots 98.. of pattern 1.
std::vector<Magnetisation_Entry> Write_Mode_Moments_Of_Phase(int phase, const Normal_Equations& ne,
                                                              const Report_Switches& sw);
// From the model: the displaced positions of the mode phase of magnetic phase j (empty when
// the run has no symmetry-mode block or no phase before j is its mode phase).
std::vector<Displaced_Atom> Displaced_Positions_For_Phase(int j);

}  // namespace rivano
