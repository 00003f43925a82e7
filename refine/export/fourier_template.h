// The job file of the Fourier-map programs for phase 1 (the code, the pattern suffix and
// ".inp"), naming the reflection file the run writes for pattern n. A phase whose group is a
// tabulated setting at another origin (given by its operators) gets the job of that setting:
// the atoms and the phases of the reflections moved to its origin, in a reflection file of
// the job's own.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Fourier_Template(int n);

std::vector<std::string> Fourier_Template_Lines(int n);

// Where the Fourier job of pattern n stands. Moved: phase 1 is read in the group of its
// operators, which is the tabulated setting Setting with its origin at Origin of the
// phase's axes (x of the setting = x of the phase - Origin); the job then names the
// reflection file Reflection_File (the run's own file, its phases moved). Refused: no job
// describes the phase's map (no tabulated setting is its group at any origin, or the layout
// of the pattern's Fourier file holds no phase the job could move); Why says so.
struct Fourier_Job_Frame {
  bool Moved = false, Refused = false;
  std::string Setting, Why, Source_File, Reflection_File;
  std::array<float, 3> Origin{};
};
Fourier_Job_Frame Fourier_Job_Frame_Of(int n);

// The columns of a reflection line of the Fourier file that hold its phase (from 1): a phase
// in degrees, or the first of a pair (real, imaginary) of a complex coefficient; 0 none.
struct Fourier_Phase_Columns {
  int Phase = 0, Pair = 0;
};
Fourier_Phase_Columns Fourier_Phase_Columns_Of(int fou, bool integrated, bool flipping);

// The reflection lines of the first phase of a Fourier file with the origin moved to origin
// (F(h) times exp(-2 pi i h.origin)); every other line as it stands, each number rewritten in
// the columns it had. The lines of a later phase (from its "Phase" heading on) are left out.
std::vector<std::string> Fourier_Lines_At_Origin(const std::vector<std::string>& lines, const Fourier_Phase_Columns& c,
                                                 const std::array<float, 3>& origin);

// After the run's Fourier file of pattern n is closed: the reflection file of a moved job.
void Write_Fourier_Job_Reflections(int n);

}  // namespace rivano
