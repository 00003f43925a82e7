// The records the reflection generators and readers take, filled from the control-file
// model, the observed pattern and the resolution data of the run: one function per record.
//
// They are called by the reflection input of the run set-up after the phase's half-widths
// and profile terms of the pattern have been placed (Pattern_Profile of the pattern), so
// the widths the generation reads are those of the phase that asks. The sample models a
// record points to (shift, strain, size, texture) live in a store of this module, one per
// phase and pattern, and stay valid until the next call for the same phase and pattern.
#pragma once

#include "refine/profile/instrumental_widths.h"
#include "refine/reflections/dmin_generation.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_file_input.h"
#include "refine/reflections/reflection_list_generation.h"

namespace rivano {

// Generation of phase `phase` (1..16) in pattern `pattern` (1..80) by Laue class.
Generation_Setup Generation_From_Model(int pattern, int phase);

// Reading of the phase's reflection file in the pattern (the generation record, the file
// name, Sol, ATZ and the second wavelength's ratio). The file is the phase's FILE_HKL file
// of the pattern when it has one, else the run's reflection file of the phase and pattern
// (code and phase number with ".hkl", or one of its alternatives); an empty name when none
// can be opened, which the reader reports.
Reflection_File_Setup Reflection_File_From_Model(int pattern, int phase);

// Generation down to a minimum d-spacing (runs of Cry 4, pattern 1); the user's limit of
// the phase when use_dmin is set, none otherwise.
Dmin_Setup Dmin_From_Model(int phase, bool use_dmin);

// The integrated-intensity file of the phase in the pattern.
Int_Setup Integrated_Intensities_From_Model(int pattern, int phase);

// The sample models of the phase in the pattern, with the pattern's units: the peak-shift
// model (ModS, Shift1 in slot 38, T1..T21 in slots 64-84, axis and conditions), the strain
// model (Str, Strain-Model, P1..P15 in slots 18-32, axis), the size model (Size-Model,
// Q1..Q9 in slots 51-59, axis and conditions) and the texture and correction settings
// (texture, overall B, microabsorption, the second wavelength's ratio, time-of-flight
// absorption and extinction, with the parameter numbers and multipliers while the codes are
// decoded). Each is built from the current values: the cycles rebuild them before a cycle.
Shift_Model_Data Shift_Model_From_Model(int pattern, int phase);
Strain_Model_Data Strain_Model_From_Model(int pattern, int phase);
Size_Model_Data Size_Model_From_Model(int pattern, int phase);
PO_Settings PO_Settings_From_Model(int pattern, int phase);

// The strain and size models with the cell given in place of the phase's cell in the pattern.
Strain_Model_Data Strain_Model_From_Model(int pattern, int phase, const gemlat::Cell_Type& cell);
Size_Model_Data Size_Model_From_Model(int pattern, int phase, const gemlat::Cell_Type& cell);

// The reciprocal metric of the broadening routines from the 1/d^2 terms of the phase in the
// pattern (slots 6-11: g*11, g*22, g*33, 2g*23, 2g*13, 2g*12), so that h GR h = 1/d^2.
Metric_Matrix Phase_Metric_From_Model(int pattern, int phase);

// The phase's cell in the pattern: the constrained cell of the pattern when it is a cell,
// else the cell of the phase's first cell line.
gemlat::Cell_Type Phase_Cell_From_Model(int pattern, int phase);

}  // namespace rivano
