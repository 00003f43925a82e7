// The structure-input file of the PDF program: dialog 184 assembles a crystal (imported from
// a CIF, GMX, control or SHELX file, or typed) and the parameters of a pair-distribution-
// function calculation, and writes them as a keyword file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace grafel {

enum : int { Dlg_PDF_GMX = 184 };

struct PDF_GMX_State {
  std::string cell_text, group_text, atom_text;
  gemlat::Cell_Type cell;
  gemlat::Space_Group_Type spg;
  gemlat::Atom_List_Type atoms;
  // Rmin, Rmax, Rstep, Qmax, Qbroad, Qdamp, linear and quadratic sharpening
  std::array<float, 8> reals{0.5f, 20.0f, 0.01f, 30.0f, 0.02f, 0.012f, 0.1f, 0.2f};
  int radiation = 1;                 // 1 neutrons, 2 X-rays
  std::string radiation_text = "Neutrons";
  std::string output = "PDF_GMX_File.gmx";
  std::string import_file;
  bool imported = false;
};
PDF_GMX_State& PDF_GMX();

void Register_PDF_GMX_Resources();
// Runs dialog 184. file: the name written (blank after Cancel); run: true after "Run Vintor".
void Prepare_PDF_GMX_File(std::string& file, bool& run);
// The crystal of the module written into the dialog's fields and the module's texts.
void Show_Crystal_In_Dialog();
// The three texts of the crystal as the dialog shows them.
std::string Crystal_Cell_Text(const gemlat::Cell_Type& cell);
std::string Crystal_Atom_Text(const gemlat::Atom_List_Type& atoms);
// Builds the module's crystal from the three texts; false when the atoms do not read.
bool Read_Crystal_From_Texts(const std::string& cell_text, const std::string& group_text,
                             const std::string& atom_text);
// The lines of the file for the module's crystal and parameters.
std::vector<std::string> PDF_GMX_Lines();
// Writes the lines to the file, replaced whole; false when it cannot be written.
bool Write_PDF_GMX_File(const std::string& file);

}  // namespace grafel
