// Refinement codes: the code word c = s*(10*n + |m|) written after every refinable
// value, n the parameter number (0: not refined), m the multiplier, s the sign of m.
//
// The readers store code words (encoded form). Decode_Refinement_Codes splits them into
// numbers and multipliers (the code cell then holds m), fills the start values VALX and,
// with automatic numbering, numbers and packs the parameters; Encode_Refinement_Codes
// builds the code words again. Errors go to the control-file reader's error code and
// message lines (FindFMT_Error_Code, FindFMT_Messages).
#pragma once

namespace rivano {

// True while the codes are decoded; false at program start.
extern bool Codes_Decoded;
// True after a decoding that stopped on a faulty code: the model is then half decoded and
// must not be encoded or written.
extern bool Codes_Decode_Failed;
// Highest parameter number found by the last decoding (before automatic numbering).
extern int Maximum_Lcode;

void Decode_Refinement_Codes();
void Encode_Refinement_Codes();
// The notes of the decoding (codes beyond the count line) are given once for each reading
// of a control file, however often its codes are decoded: the reader calls this.
void Reset_Code_Notes();
// Marks the phases whose atoms (and, for |Jbt| 4 or 6, further parameters) are all
// fixed; call on decoded codes.
void Flag_Fixed_Structure_Phases();

// The code word of parameter n with multiplier m (0 when n is 0 and keep_unnumbered is false).
float Code_Word(int n, float m, bool keep_unnumbered);

}  // namespace rivano
