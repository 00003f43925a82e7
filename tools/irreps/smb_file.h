// The symbol input file (.smb) of the representation analysis: the input state of the
// form, written as the file and read back.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace modanaw {

struct Smb_Atom {
  std::string label = std::string(4, ' ');
  std::array<float, 3> x{};
};

struct Smb_Input_Type {
  std::string code, path, working_directory;   // 150 characters each, blank padded
  std::string title = std::string(80, ' ');
  std::string space_group = std::string(80, ' ');
  std::array<float, 3> kvec{};
  std::string zone_label = "  ";
  bool polar = true, atoms_in_cell = false, explicit_sublattices = false, full_pir = false,
       extended_little_group = false, short_output = false;
  int natoms = 0;
  std::array<Smb_Atom, 10> atoms{};
  bool input_error = false;
  Smb_Input_Type() : code(150, ' '), path(150, ' '), working_directory(150, ' ') {}
};

// The irreps block of the file: appends its lines and returns true, or returns false when
// it cannot be produced (the warning line is written instead). extended: the irreps of the
// extended little group rather than those of the full group.
using Irreps_Block_Writer =
    std::function<bool(const Smb_Input_Type& in, bool extended, std::vector<std::string>& lines)>;

// The lines of the file, in the order they are written.
std::vector<std::string> Smb_File_Lines(const Smb_Input_Type& in, const Irreps_Block_Writer& irreps = {});
// Writes code + ".smb" whole. false with message when it cannot be written.
bool Write_Smb_File(const Smb_Input_Type& in, std::string& message, const Irreps_Block_Writer& irreps = {});
// Reads path + ".smb" into in. false with "File not exists" when there is no such file,
// and with the file's name and the reason when it is not a symbol file (a line that is not
// text, or no line of the file's keywords); the state is then unchanged. true without
// reading when path is blank.
bool Read_Smb_File(Smb_Input_Type& in, std::string& message);

}  // namespace modanaw
