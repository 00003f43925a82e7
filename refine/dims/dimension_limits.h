// The size limits of the refinement program: the limits read from the dimension file at
// every run (the four variable limits and the atom limit), the number of patterns of the
// run, and the fixed limits built into the program.
#pragma once

namespace rivano {

// Fixed limits (the dimension report lists them).
constexpr int NPATT = 80;      // powder diffraction patterns in one control file
constexpr int Standard_NATS = 830;   // atoms of all kinds in the asymmetric unit, unless
                                     // the dimension file gives another limit (NATS below)
constexpr int MPAR = 1800;     // non-atomic parameters per phase
constexpr int IEXCL = 30;      // excluded regions
constexpr int IBACP = 277;     // background points for interpolation
constexpr int NPHT = 16;       // phases
constexpr int NMAGM = 8;       // sets of rotation matrices of a magnetic structure
constexpr int NBASIS = 12;     // basis functions of a single atom
constexpr int NIREPS = 9;      // irreducible representations combined
constexpr int N_EQ = 384;      // user-supplied symmetry operators or propagation vectors
constexpr int NGL = 300;       // global parameters per diffraction pattern
constexpr int N_LINC = 30;     // global linear restraints
constexpr int NAT_P = 64;      // atomic parameters per atom
constexpr int NCONST = 500;    // slack constraints per phase
constexpr int N_SPE = 30;      // different chemical species
constexpr int N_FORM = 60;     // scattering-factor values in a table
constexpr int NPR = 150;       // points of a numerical profile
constexpr int INPR = 25;       // different numerical peak shapes
constexpr int NPRC = 150;      // terms of the intensity-correction table
constexpr int NSOL = 10;       // solutions kept by the Monte Carlo searches

// The limits of the current run. Num_Patterns is set by the control-file reader from the
// file's header; the others by Read_Dimension_File. The member initialisers are the
// standard values.
struct Dimension_Limits_Type {
  int Num_Patterns = 1;
  int MaxPOINT = 70000;     // points (and integrated intensities) per pattern
  int MaxREFLX = 20000;     // reflections per pattern (the report's "MaxREFLT")
  int MaxPARAM = 500;       // refinable parameters
  int MaxOVERL = 2024;      // reflections contributing to one point
  int NATS = Standard_NATS; // atoms of all phases (the rows of every per-atom table)
};

inline constexpr Dimension_Limits_Type Standard_Dimension_Limits{};

// The largest atom limit a dimension file may give.
constexpr int Largest_NATS = 100000000;

// The atom limit of the run, Dims().Dimension_Limits.NATS, read where it is used: NATS
// converts to that int, so a test "g <= NATS" or a size "NATS - first" reads today's limit.
struct Atom_Limit_Type {
  int Value() const;
  operator int() const { return Value(); }   // NOLINT: reads as the limit it stands for
};
inline constexpr Atom_Limit_Type NATS{};

}  // namespace rivano
