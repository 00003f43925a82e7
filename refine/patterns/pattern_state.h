// What the observed-pattern readers set for each pattern and what they keep from one call
// to the next, reached through Pattern_Readers().
//
// The columns of each pattern (Y, VAR, TXV, IWW, YC, BK) live in the run's dynamic arrays
// (Dims().Arrays.Pattern_Arrays); the instrument code, the point-reduction factor, the data
// file name and the Rpa flag are read from the control-file model.
#pragma once

#include <array>
#include <string>

#include "refine/base/run_units.h"
#include "refine/dims/dimension_limits.h"

namespace rivano {

// The values of one pattern after its data file has been read.
struct Observed_Pattern_Values {
  float THMIN = 0.0f, STEP = 0.0f, THMAX = 0.0f;
  int NPTS = 0;
  float TSAMP = 0.0f;             // sample temperature (the old R7B format puts the run number here)
  int Numor = 0;
  int Constant_Step_Flag = 1;     // 1: point i at THMIN + (i-1)*STEP; 0: at TXV(i)
  float Variance_Scale = 1.0f;    // ratio variance/intensity of the pattern
  float Y_Max = 0.0f;
  // Abscissa limits from the TOFRG line of the resolution file (0 when absent); they act
  // only when larger than 1.0.
  float TOF_Range_Min = 0.0f, TOF_Range_Max = 0.0f;
  // The extension (with its point) the data file was opened with.
  std::string Data_File_Extension;
};

struct Pattern_Reader_State {
  std::array<Observed_Pattern_Values, NPATT> Pat{};
  // The data-file unit was left open because the next pattern reads the same file.
  bool Data_File_Kept_Open = false;
  int Bank_Number = 0;
  std::string Title_Line = std::string(132, ' ');
  // Scale factors of the X,Y,sigma format; Y_Scale is also fac_y of the multi-bank format.
  float X_Scale = 1.0f, Y_Scale = 1.0f;
  bool RALF = false;                      // RALF bins in the multi-bank format (per file)
  std::string Instrument_Name;            // from the "Instrument:" line of the multi-bank format
  // Items of the last GSAS BANK line that a later bank without them keeps.
  std::string Gsas_Bintyp = std::string(8, ' ');
  std::array<float, 4> Gsas_Bcoef{};
  Observed_Pattern_Values& operator()(int n) { return Pat[static_cast<std::size_t>(n - 1)]; }
};

// The one reader state of the process.
Pattern_Reader_State& Pattern_Readers();
// Back to the initial state (a new run); the data-file unit is not touched.
void Reset_Pattern_Readers();

// Logical units of the readers.
inline constexpr int Data_Unit = 4;

}  // namespace rivano
