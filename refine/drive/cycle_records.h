// The records of the least-squares cycles built from the run: one Cycle_Pattern per
// pattern, filled from the control-file model, the observed data and the reflection arrays
// that the set-up left, and refreshed from the current values before every cycle. After the
// cycles the calculated profile, the background and the peak data of every reflection go
// back into the run's arrays, where the end-of-run outputs read them.
//
// Constant-wavelength, time-of-flight and energy-dispersive powder patterns are built here,
// and single-crystal patterns of integrated intensities (their observations stay in the
// reflection arrays); patterns of another kind keep a record that the cycles pass over
// (Refined false), with a screen line that says so.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "refine/rules/cycle_model.h"
#include "refine/profile/background_models.h"
#include "refine/profile/contributing_reflections.h"
#include "refine/profile/intensity_corrections.h"
#include "refine/reflections/lp_factor.h"
#include "refine/sfac/model_strf.h"
#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {

struct Rf_Pattern;

// What a cycle needs of the phases besides the profile values: the structure-factor view
// and the intensity corrections of a phase in a pattern, from the current values. The run
// sets them from the model; tests may give their own.
struct Cycle_Phase_Sources {
  std::function<void(int phase, int pattern, Strf_Phase& out)> Strf;
  std::function<PO_Settings(int pattern, int phase)> Corrections;
};
Cycle_Phase_Sources& Cycle_Phase_Source();

// The per-pattern data the records point into; one per pattern, never moved once built.
struct Cycle_Pattern_Data {
  int Pattern = 1;
  bool Built = false;                 // a powder pattern the cycles refine (Uni 0, 1 or 2)
  // A pattern of integrated intensities (a phase with |Irf| 4, not Laue data): the cycles
  // refine it through the intensity pass, which reads the model itself; its record holds no
  // points and no reflections.
  bool Integrated = false;
  int Uni = 0;
  // Time of flight and energy: each phase's values as the sample models read them (cell,
  // propagation vectors, strain, size and shift terms share their slots with the
  // constant-wavelength record).
  std::vector<Cw_Phase> Micro;        // [phase - 1]
  std::vector<Strf_Phase> Strf;       // [phase - 1]
  std::vector<PO_Settings> PO;        // [phase - 1]
  std::vector<char> Has_Strf;         // [phase - 1]: the structure factor is computed
  // Phases of the other job codes with a structure factor (magnetic, nuclear and magnetic,
  // modulated): their views and the dispatch record that chooses the member per reflection.
  std::vector<char> Dispatched;       // [phase - 1]
  std::vector<std::shared_ptr<Strf_Phase_Views>> Views;
  std::vector<Strf_Phase_Model> Models;
  LP_Settings LP;
  Background_Model Bkg;
  std::vector<float> Corr;            // the correction of each reflection, by its entry
  // The magnetic part of the squared structure factor of each reflection whose phase keeps
  // it apart (nuclear and magnetic, modulated with magnetic vectors, modes with moments), by
  // its entry; Has_Magnetic marks the entries that received one.
  std::vector<float> Magnetic;
  std::vector<char> Has_Magnetic;
  // The reflections with their own five values (widths, shift, U and size terms): the
  // phase, the first of their five slots and the values with their parameter numbers and
  // multipliers, refreshed before every cycle. The reflections of the records point here.
  struct Special_Values {
    int Phase = 0, Slot = 0;
    std::array<Refined_Term, 5> v{};
  };
  std::vector<Special_Values> Special;
  std::vector<float> Profiles;        // the additional background profiles, profile by profile
  std::vector<float> Work;            // derivatives of one reflection (serial passes)
  // While the peaks of the pattern are computed on several threads, the corrections are
  // kept by reflection (Corr_Set marks those computed) and written to Corr by entry, in the
  // reflections' order, when the pass ends: two reflections of one entry (the two
  // wavelengths) then leave the value they leave on one thread.
  bool Defer_Corr = false;
  std::vector<float> Corr_Pending;
  std::vector<char> Corr_Set;
  // The refined background terms: coefficient (or point) k, parameter number and multiplier.
  struct Background_Term {
    int k = 0, number = 0;
    float mult = 1.0f;
  };
  std::vector<Background_Term> Background_Terms;
  int npar = 0;
  // The end of the run forms the structure factor of every reflection of a phase with its
  // own nuclear table once more, at the s^2 of the reflection's d-spacing. A pass without
  // derivatives whose model the run may end with (Keep_Final_Strf: a calculation, the final
  // profile) forms it beside the intensity, the atoms' phase factors serving both, and keeps
  // it here by reflection (the place in the pattern's list). An entry holds for the tables
  // of its generation (Strf_Generation, moved on by every refresh of the tables) and for its
  // own phase, reflection and s^2 only.
  struct Final_Strf_Value {
    std::uint64_t Generation = 0;
    int Phase = 0;
    std::array<int, 3> Hkl{};
    double Ss = 0.0;
    double ASFA = 0.0, BSFA = 0.0;
  };
  bool Keep_Final_Strf = false;
  std::uint64_t Strf_Generation = 0;
  std::vector<Final_Strf_Value> Final_Strf;
  // The kept value of reflection j (phase, hkl) at s^2 ss, or null.
  const Final_Strf_Value* Kept_Final_Strf(std::size_t j, int phase, const std::array<int, 3>& hkl, double ss) const {
    if (j >= Final_Strf.size()) return nullptr;
    const Final_Strf_Value& v = Final_Strf[j];
    return v.Generation == Strf_Generation && v.Phase == phase && v.Hkl == hkl && v.Ss == ss ? &v : nullptr;
  }
};

struct Cycle_Run {
  std::vector<Cycle_Pattern> Patterns;
  std::vector<Cycle_Pattern_Data> Data;
  int npar = 0;
};

// Builds the records of every pattern of the run (npar refined parameters) and fills them
// with the current values.
void Build_Cycle_Run(Cycle_Run& run, int npar);

// Fills the values of every record from the current model (before each cycle).
void Refresh_Cycle_Run(Cycle_Run& run);

// The calculated profile (YC), the background (BK), the reflections reaching each point
// (KR) and the peak data of each reflection (REFS 1 and 2, HALFG, HALFL, GAM, FF, CORR) back
// into the run's arrays. The reflection arrays of a pattern take the order of its
// reflections in the cycles (by position), as the contributing ranges of KR need.
void Store_Cycle_Results(Cycle_Run& run);

// The transformation of pattern q's background read from a file (Nba 1) with the
// coefficients the cycle stored last computed with; BK keeps the file's table through the
// cycles, so that what the cycle fitted is that table transformed. Transformed is false for
// every other background, and before the run's first cycle has been stored.
Point_Background Stored_Cycle_Background(int q);

// The free intensities of the profile-matching phases with a fixed scale (|Jbt| 2) that the
// R-factor pass of a cycle left in its pattern records (made from the run's patterns by
// Bragg_R_Pattern with the corrections of the run's data, reflections in the same order),
// into the model's reflection arrays, where the next cycle takes them. Only reflections whose
// peak the cycle computed are written. Returns the number of intensities that changed.
int Store_Free_Intensities(const Cycle_Run& run, const std::vector<Rf_Pattern>& patterns);
// The entry (1-based, of the reflection arrays) of the reflection at place j of pattern k's
// R-factor record, 0 when the cycle did not compute its peak.
int Free_Intensity_Entry(const Cycle_Run& run, std::size_t k, std::size_t j);

// The intensities that the optimised calculation modes hold per reflection, taken again from
// the model's reflection arrays: after free intensities were stored between two refreshes of
// the run, the next profile is computed with them.
void Refresh_Held_Intensities(Cycle_Run& run);

// Adds the background derivatives of pattern c (with its data d) at point i (0-based) to
// deriv.
void Add_Background_Derivatives(const Cycle_Pattern_Data& d, const Cycle_Pattern& c, int i, std::span<float> deriv);

}  // namespace rivano
