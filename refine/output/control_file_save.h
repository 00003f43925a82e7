// The end-of-run outputs about the run as a whole: saving the refined control file (over
// the one read, or as <code>.new when chi-square grew), the list of the refined parameters
// in the listing, and the sequential summary <code>.seq.
#pragma once

#include <string>
#include <vector>

#include "refine/pcr/control_file.h"

namespace rivano {

// What the decision to save over the control file looks at.
struct Control_Save_Inputs {
  int Pcr = 1;
  int Cry = 0;
  bool All_Refined_Patterns = true;   // no active pattern with |Job| > 1 other than 4
  float Chi2_Initial = 0, Chi2_Final = 0;
  bool Sequential_Mode = false;
};

// True when the refined values go to the .new file instead of over the control file.
bool Divert_To_New_File(const Control_Save_Inputs& in);

// Saves the refined control file through Write_Control_File: Pcr 0 writes nothing; a
// diverted save sets Pcr to 2 and shows the three warning lines.
// With deferred, the wait for the disk is left to Complete_Control_Save.
void Save_Refined_Control_File(const Control_Save_Inputs& in, Deferred_Control_Save* deferred = nullptr);

// The messages a fault of the control-file save left (the reader's error lines), on the
// screen and in the listing; the error state is cleared.
void Report_Control_Save_Faults();

// One refined parameter as the listing and the summary show it.
struct Refined_Parameter_Line {
  std::string Name;   // 20 characters
  float Value = 0, Sigma = 0;
  // A parameter of a direction along which the normal matrix was singular: its deviation is not
  // determined (listed so, where Sigma holds 0).
  bool Undetermined = false;
};

// The refined parameters of the run from NAMPAR, VALX and SVALX (and the null directions of the
// last solution, Final_Solution).
std::vector<Refined_Parameter_Line> Refined_Parameter_Lines(int npar);

// The head and one line per refined parameter, as written to the listing (unit 7).
std::vector<std::string> Refined_Parameter_List(const std::vector<Refined_Parameter_Line>& pars, int cry);
void Write_Refined_Parameter_List(int npar, int cry);

// One run's block of the sequential summary.
struct Sequential_Block_Inputs {
  std::string Data_Name;                 // pattern 1
  int Npar = 0, Npatt = 1, Nph = 1;
  int Run_Counter = 0;
  std::vector<float> Tsamp;              // per pattern
  std::vector<int> Numor;                // per pattern
  float Chi2 = 0;
  std::vector<float> R_Bragg, R_F;       // per phase, pattern 1
  std::vector<float> Volume, Volume_Sigma;
  std::vector<float> Weight_Fraction, Weight_Sigma;
  std::vector<Refined_Parameter_Line> Pars;
};
std::vector<std::string> Sequential_Summary_Block(const Sequential_Block_Inputs& in);

// The summary CODE.seq gets a block from every run whose Rpa is below -1, of a series or
// alone (a script that runs one refinement per data file tabulates its runs as a series).
bool Sequential_Summary_Wanted(int rpa);

// Opens <code>.seq on unit 35 (a new file when Rpa is -5 or -3, then Rpa = -2; appended
// otherwise), writes the block and closes the file. False when the file cannot be written
// (a line on the screen says so; the run goes on).
bool Write_Sequential_Summary(const std::string& code, int& rpa, const Sequential_Block_Inputs& in);

}  // namespace rivano
