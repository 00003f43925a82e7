// The symmetry block of a phase that follows its space-group line: operators given
// explicitly (numbers or text), with the rotation matrices acting on moments and
// displacements, or the basis functions of irreducible representations; the time-reversal
// line of a magnetic phase given by its symbol; and the Shubnikov group given as text.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

constexpr int kMaxPhaseOperators = 384;
constexpr int kMaxOperatorMatrices = 8;
constexpr int kMaxRepresentations = 9;   // all phases together
constexpr int kMaxBasisFunctions = 12;
constexpr int kMaxTimeReversal = 25;

// One operator kept for the phase, with the matrices that follow it.
struct Phase_Operator {
  gemlat::Mat3i Rot{};
  std::array<float, 3> Tr{};
  int Rotation = 0;                                  // signed entry of the rotation table, 0 none
  int Line = 0;                                      // its line on the file, 0 when the file lacked it
  std::vector<gemlat::Mat3i> Magnetic, Displacement; // as read
  std::vector<int> Magnetic_Rotation, Displacement_Rotation;   // signed table entries, 0 none
  std::vector<float> Magnetic_Phase, Displacement_Phase;
  // Per representation, N_Bas vectors (Isy -2).
  std::vector<std::vector<std::array<float, 3>>> Basis_Real, Basis_Imaginary;
};

// How a phase given by its whole list of operators was read against its symbol: as the
// symbol's group; in the group of the operators because they hold centring translations the
// symbol's lattice lacks, because another symbol builds their group, or because the
// symbol's centring does not fit them; with the symbol kept but its reflections generated
// from the operators' own group, which no symbol builds (Own_Group); under the lattice
// letter of the operators when they hold centring translations the symbol's lattice lacks
// and no symbol builds their group (Own_Lattice); or in the group of the operators alone
// when they hold a centring of their own that the symbol's lattice lacks while it holds one
// they lack (Lattice_Disagrees: their group, not the one both centrings would make).
enum class Operator_Group_Reading {
  As_Symbol, Centring_Added, Other_Symbol, Lattice_Dropped, Own_Group, Own_Lattice, Lattice_Disagrees
};

struct Phase_Symmetry {
  int Cen = 1, Laue = 0, MagMat = 0, DepMat = 0, Ireps = 0, N_Bas = 0;
  int Irrep_Offset = 0;   // representations of the earlier phases
  int Nsym_Read = 0;      // operators on the file (centring copies included)
  int Repeats_Left_Out = 0;  // given operators that repeat kept ones times the centring or the centre
  // The symbol on the file when the phase is read with the symbol of the group its operators
  // make (the phase's symbol), else empty; Group_Reading says why.
  std::string Symbol_Given;
  Operator_Group_Reading Group_Reading = Operator_Group_Reading::As_Symbol;
  // No symbol builds the group of the operators: reflections are generated with its own Laue
  // class and conditions.
  bool Own_Group = false;
  // Such a group that is a tabulated setting with its origin moved: that setting's symbol and
  // where its origin lies in the frame of the operators.
  std::string Origin_Setting;
  gemlat::Vec3f Origin{};
  // Lattice_Disagrees: a centring translation of the operators the symbol's lattice lacks and
  // the line that shows it, and one of the symbol's lattice the operators lack.
  gemlat::Vec3f Operators_Centring{}, Symbol_Centring{};
  int Operators_Centring_Line = 0;
  int Symbol_Line = 0;   // the line of the symbol
  // Operators the list lacked to be a group (texts), added to it; and the lines of
  // operators given twice, each with the line that gave it first.
  std::vector<std::string> Operators_Added;
  std::vector<std::array<int, 2>> Lines_Repeated;
  // The words of the operator-text rule on the lines read: a translation typed as a decimal
  // within 0.005 of a 24th and read as that 24th, or one no 24th is that near, read as typed
  // (naming the file, the line and the text as typed).
  std::vector<std::string> Operator_Notes;
  std::array<int, kMaxBasisFunctions> Ci_Indicators{};
  std::vector<Phase_Operator> Ops;                   // the kept list (Nsym entries)
  std::vector<std::string> Operator_Text;            // as given to the group builder
  std::array<int, kMaxTimeReversal> Time_Reversal{};
  int Time_Reversal_Count = 0;
  float Centring_Factor = 1.0f;
  int Centring_Factor_Squared = 1;
  bool Operators_Complete = false;
  std::vector<std::string> Symmetry_Text;            // text blocks and Shubnikov text, as read
  gemlat::Magnetic_Space_Group_Type Magnetic_Group{};
};

Phase_Symmetry& Symmetry_Of(int iph);
void Reset_Phase_Symmetry();

// Signed number of rot in entries first..last of the rotation table: +n when equal to
// entry n, -n when equal to minus entry n, 0 when neither.
int Rotation_Table_Number(const gemlat::Mat3i& rot, int first, int last);

// A group that no symbol builds is read with its own Laue class, whose reflections and cell
// constraints follow the axes of its tabulated settings: the lines that refuse phase iph
// when its operator op (the one gemlat::Operator_Off_Tabulated_Axes names) lies along none of
// them, naming the element and the Laue class (the control file's line follows them).
std::vector<std::string> Off_Tabulated_Axes_Lines(int iph, const gemlat::Sym_Oper_Type& op, std::string_view laue_class);

// Reads the block of phase iph (symbol: the phase's 20-column symbol) and builds its
// Space_Group. False on a fault (error code and messages set).
bool Read_Phase_Symmetry(int iph, const std::string& symbol);

// The Shubnikov group of phase iph given as text, after its space-group line (the first
// line of Symmetry_Text): the text runs to the line holding "Atom" (consumed).
bool Read_Shubnikov_Group_Text(int iph);

// Space_Group from a magnetic group: parent number and symbol, BNS lattice, centring
// vectors with the anti-translations, operators without time inversion.
void Set_SpaceGroup_From_Magnetic(const gemlat::Magnetic_Space_Group_Type& mg, gemlat::Space_Group_Type& sg);

// Sets the symmetry module's current lattice to that of the group of phase ph: the letter of
// its centring (rhombohedral axes, 'R -3 c:R', are primitive), else that of its symbol.
void Set_Phase_Lattice(const Phase_Record& ph);

// The block as written after the space-group line.
void Write_Phase_Symmetry(Pcr_Text& out, int iph);

}  // namespace rivano
