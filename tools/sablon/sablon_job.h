// The job of Sablon: the calculation conditions, the structure and the names of its files,
// with the job file (a keyword structure file, .gmx) that keeps them and the template job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace sablon {

struct Pattern_Conditions_Type {
  std::string Title;   // 140
  int Job = 1;         // 0 X-rays, 1 neutrons
  float Lambda = 1.56f;
  float U = 0.02f, V = -0.02f, W = 0.12f, X = 0.0015f;
  float Ls = 4900.0f, Gs = 4900.0f;
  float Thmin = 1.0f, Thmax = 140.0f, Step = 0.05f;
  float Recip_Volume = 0.0f;
  float Background = 20.0f;
  float Sinthl_Max = 0.0f;
};

struct Sablon_Job {
  Pattern_Conditions_Type Cond;
  std::string File_Name, Code, Output_File, Work_Dir;
  bool Supercell = false, Atoms_List = false, Reflections_List = false;
  float RandomB = 0.5f;
  int N1 = 1, N2 = 1, N3 = 1;
  gemlat::Cell_Type Cell;
  gemlat::Space_Group_Type Spg;
  gemlat::Atom_List_Type Atoms;
};

// The shortest decimal that reads back as v ("0.400098", "0.05").
std::string Shortest_Decimal(float v);

// The one job of the program.
Sablon_Job& Job();

// The defaults of a new job (conditions only).
void Set_Default_Conditions();
// The default title names the radiation of the job: a title still the default of one
// radiation becomes that of the job's ("Default Powder Pattern (X-rays)").
void Match_Default_Title(Pattern_Conditions_Type& c);
// sin(min(0.5 (Thmax + 10), 90) degrees) / lambda.
float Max_Sinthl(const Pattern_Conditions_Type& c);

// Reads the job file named by Job().File_Name (a .gmx job or a .cif structure; without an
// extension the .cif, then the .gmx file of that name). 0 done (nothing read for a blank
// name), 1 failed with the message.
// notes, when given, receive one line for each value that did not read and the default it took.
int Read_Pattern_Input_File(std::string& message, std::vector<std::string>* notes = nullptr);
// The lines of the job file.
std::string Pattern_Input_Text();
// Writes the job to the file (temporary file renamed over it). 0 done, 1 failed.
int Write_Pattern_Input_File(const std::string& path, std::string& message);
// The template job (SrTiO3) written to the file, made the job file with its code and
// output data file. 0 done, 1 failed.
// A name without an extension gets ".gmx"; any other extension is refused before anything
// is written (the template is a GMX file). path receives the name written.
int Write_Template_File(std::string& path, std::string& message);

}  // namespace sablon
