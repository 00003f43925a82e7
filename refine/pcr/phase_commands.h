// The COMMANDS block that may follow a phase's name line: free command lines stored as
// written, and the phase settings some of their keywords give (layered structure, density
// grid, content, magnetic flags, magnetic domains, reflection files).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

constexpr int kMaxCommandLines = 20;
constexpr int kCommandLineWidth = 132;   // columns of a command line the reader takes
constexpr int kMaxContentSpecies = 30;

// A name per pattern (1..NPATT by index 0..NPATT-1), empty unless set. Held only as far as
// the highest pattern written, so that a phase does not carry 80 empty strings.
class Pattern_File_Names {
 public:
  std::string& operator[](std::size_t i) {
    if (i >= names_.size()) names_.resize(i + 1);
    return names_[i];
  }
  const std::string& operator[](std::size_t i) const {
    static const std::string none;
    return i < names_.size() ? names_[i] : none;
  }

 private:
  std::vector<std::string> names_;
};

struct Phase_Commands {
  std::vector<std::string> Command_Lines;   // as written (132 characters at most)
  long long First_Line = 0;                 // the file's line of the first of them
  std::vector<bool> Domain_Line;            // the line defined a magnetic domain
  bool Content_Given = false;
  std::array<int, 3> Density_Grid{};
  int Layer_Axis = 0;    // 1, 2, 3: LAYER_A, LAYER_B, LAYER_C
  int Layer_Order = 0;
  bool Mag_Merge = false, Eff_Moment = false, Save_Mag_Strf = false, Mag_Only = false;
  Pattern_File_Names Hkl_File_Name;   // per pattern
  // The words of the operator-text rule on the MAGDOMT operators (a decimal translation).
  std::vector<std::string> Operator_Notes;
  int Command_Count() const { return static_cast<int>(Command_Lines.size()); }
};

struct Content_Species {
  std::string Symbol;   // normalised chemical symbol
  int Number = 0, Z = 0;
};

struct Phase_Command_State {
  std::array<Phase_Commands, lim::NPHT> Phase{};
  std::vector<Content_Species> Content;   // from the last CONTENT line read
};
Phase_Command_State& Phase_Command_Data();
inline Phase_Commands& Commands_Of(int iph) { return Phase_Command_Data().Phase[static_cast<std::size_t>(iph - 1)]; }

// Everything the command blocks left, before a file is read.
void Reset_Phase_Commands();

// Reads the block after the name line of phase iph when the next line (past comments)
// begins with COMMANDS; otherwise gives that line back. False on a fault.
bool Read_Phase_Commands(int iph);
// Decodes the FILE_HKL lines of phase iph into its reflection-file names.
bool Read_Hkl_File_Commands(int iph);
// The reflection files of a phase with |Jbt| 3: the symbol that the second line of each
// holds (between ":" and ";") replaces the phase's when it does not contain it. An
// unreadable file is a fault (error 100).
bool Check_Hkl_File_Symbols(int iph, std::string& symbol);
// The block as written back after the name line (domain populations refined).
void Write_Phase_Commands(Pcr_Text& out, int iph);

}  // namespace rivano
