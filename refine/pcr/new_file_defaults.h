// The model of a new control file: the reset that the control-file editor and the
// CIF-to-control-file converter run before they build a file or read one.
//
// Init_Pcr_Defaults is the refinement program's reset (Init_Phase_Pattern_Defaults)
// completed to a new file: the reader's error state cleared, every pattern slot of the
// build sized and addressable in the parameter arrays, phase 1 in pattern 1 with its
// profile function, every allocated dynamic array cleared, and the model marked as a
// whole model of one phase, so that it can be written as it stands.
#pragma once

namespace rivano {

// The six steps, in this order; each writes its share of the fields and cannot fail.
void Init_Pcr_General_Defaults();
void Init_Pcr_Pattern_Defaults();
void Init_Pcr_Phase_Defaults();
void Init_Pcr_Phase_Pattern_Defaults();
void Init_Pcr_Profile_Defaults();
void Init_Pcr_Instrument_Defaults();

// The whole reset: the six steps above. The number of patterns is not changed.
void Init_Pcr_Defaults();

// Every dynamic array that is allocated cleared over its bounds: numbers to 0, the phase
// codes of the reflections (one byte each) to 1, the texts to blanks; the weighting
// records keep their values. Nothing is allocated or released.
void Clear_Dynamic_Arrays();

}  // namespace rivano
