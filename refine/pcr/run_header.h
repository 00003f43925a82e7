// The run header of the control file: title, comments, NPATT and W_PAT lines, job and
// WGHT lines, data-file and resolution-file names, output flags and profile-points names.
#pragma once

#include <optional>
#include <string>

#include "refine/pcr/pcr_io.h"

namespace rivano {

// Title, comment lines, NPATT and W_PAT lines (and the data-file prompt of the
// single-pattern form). lines receives the number of lines consumed. False on a fault.
bool Read_Title_And_Pattern_List(int& lines);

// Normalises the pattern weights over the patterns whose flag is not 0 (a sum of 0
// leaves them as read).
void Normalise_Pattern_Weights();
// The weight of pattern q as the control file is written with it: as the file gave it.
float Written_Pattern_Weight(int q);

// The factor by which the observations of pattern n enter the normal equations: its W_PAT
// relative to the mean W_PAT of the patterns whose flag is not 0. Patterns that weigh alike
// all have exactly 1 (the equations of an unweighted fit), and the matrix keeps the scale of
// the observations' own weights, by which the covariance, scaled by the run's reduced Chi2,
// gives the deviations.
float Normal_Equation_Weight(int n);

// Job lines, WGHT lines, data-file names, resolution-file names and output flags, with
// the restrictions of Cry and of the sequential mode. option is the optional argument
// of Read_Control_File. False on a fault.
bool Read_Job_And_Output_Lines(std::optional<int> option);

// Writes the header in the form chosen by the writer frame.
void Write_Run_Header(Pcr_Text& out);

// Splits a data-file name at the last "." of its base name: name before it, extension
// from it on; without one, ext is empty.
void Split_Data_File_Name(const std::string& text, std::string& name, std::string& ext);

// Next file of a numbered sequence (name ending "_" and digits): the first higher number
// of the same digit count whose file name + ext exists; the name itself when none does.
std::string Next_Sequence_Name(const std::string& name, const std::string& ext);

}  // namespace rivano
