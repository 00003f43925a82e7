// The editing model of Valora: the parts of a structure file with bond-valence
// instructions that the dialog shows, read from the file, written back, and a CIF turned
// into such a file.
#pragma once

#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/space_group_types.h"

namespace valora {

struct Input_Model {
  std::string title, spg_symbol, cell_text;
  bool sym_operators = false;        // the file gives its symmetry as operator lines
  std::string dist_limits, tolerance, restr_limits, perc_energy, map_params, restr_file;
  int distances = 0, restraints = 0, soft_bvs = 0, percolation = 0;
  int map_kind = 0;                  // 1 sum map, 2 energy landscape, 3 no map
  int map_output = 0;                // 1 none, 2 x,y,z,Energy, 3 Ondara
  int num_atoms = 0;
  std::vector<std::string> atom_lines, bvpar_lines, lmv_lines;
  // what the structure reader gave for the last file read
  gemlat::File_Line_List_Type file_lines;
  gemlat::Cell_Type cell;
  gemlat::Space_Group_Type group;
  gemlat::Atom_List_Type atoms;
  std::string operator_list;         // shown in the symmetry-operators dialog
  bool check = false;                // set when the last reading of the dialog failed a check
};

// Lengths of the model's texts and lines.
inline constexpr std::size_t Len_Title = 80, Len_Spg = 80, Len_Text = 130, Len_Atom = 130, Len_Line = 80;

// Empties the model; the map kind and the map output kind keep their values.
void Reset_Model(Input_Model& m);
// Reads file (a structure file of the .gmx kind) into the model. False, with the message,
// when the reader fails or finds no atom (the rest of the model is then as it was); the
// notes are the messages of lines the model could not keep.
bool Read_Input_File(const std::string& file, Input_Model& m, std::string& message, std::vector<std::string>& notes);
// The lines of the structure file the model makes.
std::vector<std::string> Input_File_Lines(const Input_Model& m);
// Writes the lines to file, replacing it whole; false with a message when it cannot.
bool Write_Lines(const std::string& file, const std::vector<std::string>& lines, std::string& message);
// Reads cif_file and writes "<code>_gmx.gmx" in the current directory; false with the
// reader's message (or the one of a CIF without atoms).
bool Import_CIF(const std::string& cif_file, const std::string& code, Input_Model& m, std::string& message);

// Path (the name up to its last ".") and code (the path after its last separator).
void Split_Name(const std::string& name, std::string& path, std::string& code);

}  // namespace valora
