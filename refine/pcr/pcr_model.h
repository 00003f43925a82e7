// The model that a control file describes: the run header, the per-pattern switches,
// the phases and atoms as far as the refinement codes need them, and the three static
// arrays of refinable values with their codes and parameter numbers.
//
// One instance lives for the process (Pcr_Model_State()); Init_Phase_Pattern_Defaults
// resets it before each control file.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"
#include "refine/dims/atom_table.h"
#include "refine/dims/dimension_limits.h"
#include "refine/dims/zeroed_array.h"

namespace rivano {

// The fixed limits of the program, by the names the control-file code uses.
namespace lim {
constexpr int NPATT = rivano::NPATT;     // patterns
constexpr int NPHT = rivano::NPHT;       // phases
using rivano::NATS;                       // atoms of all phases (the run's limit)
constexpr int NAT_P = rivano::NAT_P;     // slots per atom
constexpr int MPAR = rivano::MPAR;       // slots per phase and pattern
constexpr int NGL = rivano::NGL;         // slots per pattern
constexpr int IEXCL = rivano::IEXCL;     // excluded regions
constexpr int IBACP = rivano::IBACP;     // background points
constexpr int NCONST = rivano::NCONST;   // restraints of a kind per phase
constexpr int N_LINC = rivano::N_LINC;   // linear restraints
constexpr int N_DOMAIN_SETS = 3;
}  // namespace lim

// Value, code and parameter-number cells of one holder, indexed from 1 like the file.
// The cells are sized for the program's limits; those a run never sets are never written.
struct Refinable_Block {
  Zeroed_Array<float> Value;
  Zeroed_Array<float> Code;
  Zeroed_Array<int> Number;
  void Resize(std::size_t n) {
    Value = Zeroed_Array<float>(n);
    Code = Zeroed_Array<float>(n);
    Number = Zeroed_Array<int>(n);
  }
  void Clear() { Resize(Value.size()); }
};

// Atom_Parameters (atom 1..NATS, slot 1..NAT_P), sized for the run's atom limit.
struct Atom_Parameter_Array : Refinable_Block {
  Atom_Parameter_Array() { Size_For_Atom_Limit(); }
  // Zero values, codes and numbers for atoms 1..NATS of the current limit.
  void Size_For_Atom_Limit() { Resize(static_cast<std::size_t>(lim::NATS.Value()) * lim::NAT_P); }
  static std::size_t At(int atom, int slot) {
    return static_cast<std::size_t>(atom - 1) * lim::NAT_P + static_cast<std::size_t>(slot - 1);
  }
  float& V(int atom, int slot) { return Value[At(atom, slot)]; }
  float& C(int atom, int slot) { return Code[At(atom, slot)]; }
  int& N(int atom, int slot) { return Number[At(atom, slot)]; }
};

// Phase_Pattern_Parameters (phase 1..NPHT, slot 1..MPAR, pattern 1..patterns). The
// pattern range is the run's NPATT, set at each reset.
struct Phase_Pattern_Parameter_Array : Refinable_Block {
  int patterns = 0;
  Phase_Pattern_Parameter_Array() { Size_For(1); }
  void Size_For(int npatt) {
    patterns = npatt;
    Resize(static_cast<std::size_t>(npatt) * lim::NPHT * lim::MPAR);
  }
  std::size_t At(int phase, int slot, int pattern) const {
    return (static_cast<std::size_t>(pattern - 1) * lim::NPHT + static_cast<std::size_t>(phase - 1)) *
               lim::MPAR + static_cast<std::size_t>(slot - 1);
  }
  float& V(int ph, int s, int q) { return Value[At(ph, s, q)]; }
  float& C(int ph, int s, int q) { return Code[At(ph, s, q)]; }
  int& N(int ph, int s, int q) { return Number[At(ph, s, q)]; }
};

// Pattern_Global_Parameters (slot 1..NGL, pattern 1..patterns).
struct Pattern_Global_Parameter_Array : Refinable_Block {
  int patterns = 0;
  Pattern_Global_Parameter_Array() { Size_For(1); }
  void Size_For(int npatt) {
    patterns = npatt;
    Resize(static_cast<std::size_t>(npatt) * lim::NGL);
  }
  std::size_t At(int slot, int pattern) const {
    return static_cast<std::size_t>(pattern - 1) * lim::NGL + static_cast<std::size_t>(slot - 1);
  }
  float& V(int s, int q) { return Value[At(s, q)]; }
  float& C(int s, int q) { return Code[At(s, q)]; }
  int& N(int s, int q) { return Number[At(s, q)]; }
};

// The weighting scheme of Iwg 3: refine flag and coefficients a..f, which a pattern holds
// until a WGHT line gives others: 0.2, 0, 0, 0, 0 and 1/3, the variance of Iwg 2.
struct Wght_Record {
  bool refine = false;
  std::array<float, 6> coeff{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 3.0f};
};

// The switches of one pattern, named by the comment headings.
struct Pattern_Header {
  int Job = 0, Npr = 0, Nba = 0, Nex = 0, Nsc = 0, Nor = 0, Iwg = 0, Ilo = 0, Res = 0, Ste = 0;
  int Uni = 0, Cor = 0, Anm = 0;
  bool Int = false;             // integrated intensities
  int Ipr = 0, Ppl = 0, Ioc = 0, Ls1 = 0, Ls2 = 0, Ls3 = 0, Prf = 0, Ins = 0, Hkl = 0, Fou = 0, Ana = 0;
  int Background_Sign = 1;      // Nba is held as its absolute value
  int Nsc_Abs = 0;
  bool Job_Ilo_Flag = false;
  float Reliability_Factor = 0.0f;   // Dum 3
  // The output switches as the file gave them, where the reader set others for the run (the
  // plotted pattern gets Ls2 4, a search or a sequential series keeps no listing): the control
  // file written gives these. Empty: none was changed.
  struct Output_Flags {
    int Ipr = 0, Ppl = 0, Ioc = 0, Ls1 = 0, Ls2 = 0, Ls3 = 0, Hkl = 0, Fou = 0, Ana = 0;
  };
  std::optional<Output_Flags> Held_Output;
  // The job as the file gave it, where a single-crystal calculation (Cry 4) took its
  // calculated form for the run.
  std::optional<int> Held_Job;
  // The systematic shifts take their cos 2theta form: jobs 1 and 3, Ilo 3 and -2.
  bool Cos_Shift_Form() const { return Job == 1 || Job == 3 || Ilo == 3 || Ilo == -2; }
};

// One additional scattering factor of a pattern.
struct Scattering_Entry {
  std::string Name;              // up to 4 characters
  float Dfp = 0, Dfpp = 0;
  int Kind = 0;
  std::array<float, 9> Coeff{};  // Nsc > 0
  std::vector<std::array<float, 2>> Table;   // Nsc < 0: (x, f), at most 58
};

// Instrument, range, background and scattering lines of one pattern.
struct Pattern_Instrument {
  std::array<float, 2> Lambda{};   // Lambda1, Lambda2
  std::array<float, 2> Weight{};   // 1.0 and the Ratio
  int Ratio_Sign = 0;              // 1 when the Ratio was read negative
  float Bkpos = 40.0f, Wdt = 8.0f, Cthm = 0.91f, AsyLim = 0, Rpolarz = 0, muR = 0, muR2 = 0;
  int Iabscor = 2;
  float Thmin = 1.0f, Step = 0.02f, Thmax = 150.0f, PSD = 0, Sent0 = 0;
  std::vector<float> Background_Position;          // |Nba| points
  bool Background_Refined = false;
  std::vector<std::array<float, 2>> Excluded;      // Nex regions
  std::vector<Scattering_Entry> Scattering;        // |Nsc| entries
  std::vector<std::array<float, 2>> Extra_Pairs;   // pairs before a coefficient line
  // VARY and FIX lines, kept as read.
  std::string Vary_Text, Fix_Text;
  bool Vary = false, Fix = false;
  long long Vary_Line = 0, Fix_Line = 0;           // their lines in the file
  // Laue and single-crystal block.
  int Laue_Sets = 0, Inc_Spect = 0, Abs_Model = 0, Det_Eff = 0;
  float Delta_SinT_Lamb = 0, Lambda_min = 0, Lambda_max = 0, Lambda_norm = 0;
  std::vector<std::string> Intensity_Files;
  std::string Histogram_File;
  std::vector<float> Histogram_Wavelength;         // Inc_Spect >= 3
  bool Multiphase = false;
  // Pattern-global lines.
  int MORE = 0;
  float Bank_Two_Theta = 0, Dtt1_Total = 0, Dtt2_Total = 0, Dtt1t_Total = 0, Dtt2t_Total = 0;
  float Fourier_Window = 0;
  int Background_Profile_Count = 0;
  std::array<std::string, 10> Background_Profile_Codes{};
};

// What the reader keeps of one pattern that the reset leaves alone: file names, WGHT.
struct Pattern_Files {
  int Flag = 1;                 // NPATT line: 1 refined, 0 excluded
  float W_PAT = 1.0f;            // normalised for a run (over the refined patterns)
  float W_PAT_Given = 1.0f;      // as the W_PAT line gave it, kept while W_PAT is normalised
  std::string Data_Name, Data_Ext, Resolution_Name, Profile_Points_Name;
  Wght_Record Wght;
};

struct Run_Header {
  std::string Title;
  int NPATT = 1;
  bool Single_Pattern_Layout = true;
  int Nph = 1, Dum = 0, Ias = 0, Nre = 0, Cry = 0;
  bool Opt = false, Aut = false;
  bool Weights_Normalised = false;   // W_PAT divided by the sum of the refined weights
  int Mat = 0, Pcr = 1, NLI = 0, Rpa = 0, Sym = 0, Sho = 0;
  float Chi2_File = 1.0e8f;     // chi-square read from the comment line
  float Chi2_Current = 0.0f;    // chi-square of the run
  int Refined_Parameter_Count = 0;
  std::array<Pattern_Header, lim::NPATT> Pat{};
  std::array<Pattern_Files, lim::NPATT> Files{};
  std::array<Pattern_Instrument, lim::NPATT> Inst{};
  int NCY = 1;
  float Eps = 0.1f, R_at = 1.0f, R_an = 1.0f, R_pr = 1.0f, R_gl = 1.0f;
  // A calculated pattern makes the whole run one calculation: the count of refined
  // parameters and the number of cycles of the file are held (the run takes 0 and 1) and
  // written back as read. -1: nothing held.
  int Held_Refined_Parameter_Count = -1, Held_NCY = -1;
  // Dum and Ias as the file gave them, where a profile-matching phase set them for the run
  // (Ias 1, Dum 1 from 0): written back as read. -1: the run's are the file's.
  int Held_Dum = -1, Held_Ias = -1;
  // The run-wide output switches as the file gave them, where a search or a sequential series
  // set others for the run: written back as read. Empty: the run's are the file's.
  struct Run_Switches {
    int Mat = 0, Pcr = 0, Rpa = 0, Sym = 0, Sho = 0;
  };
  std::optional<Run_Switches> Held_Switches;
};

// Whether a pattern of the run is calculated (|Job| 2, 3 or 5 and more), which makes the run
// a calculation.
bool Has_Calculated_Pattern(const Run_Header& h);
// The count of refined parameters and the number of cycles as the control file is written:
// those read when a calculated pattern held them, else the run's.
int Written_Refined_Parameter_Count(const Run_Header& h);
int Written_NCY(const Run_Header& h);
// Dum, Ias and the output switches of pattern p as the control file is written: the file's
// where the reader set others for the run.
int Written_Dum(const Run_Header& h);
int Written_Ias(const Run_Header& h);
Pattern_Header::Output_Flags Written_Output_Flags(const Pattern_Header& p);
Run_Header::Run_Switches Written_Run_Switches(const Run_Header& h);
int Written_Job(const Pattern_Header& p);
// Keep the output switches of p, the run-wide switches and the job of p as read, before the
// reader sets others for the run (once: the first change keeps the file's).
void Hold_Output_Flags(Pattern_Header& p);
void Hold_Run_Switches(Run_Header& h);
void Hold_Job(Pattern_Header& p);

// One magnetic domain (two populations for chiral sets).
struct Magnetic_Domain {
  std::array<std::array<int, 3>, 3> rotation{};
  std::array<float, 3> translation{};
  std::array<float, 2> population{};
  std::array<float, 2> code{};
  std::array<float, 2> number{};   // parameter numbers, held as reals
};

struct Magnetic_Domain_Set {
  bool chirality = false, twin = false, translations = false;
  std::vector<Magnetic_Domain> domains;   // count = domains.size()
};

// What the codes and the constraints read of one phase.
struct Phase_Record {
  int Nat = 0, Jbt = 0, Hel = 0, Nvk = 0, Furth = 0;
  int Last_Further_Slot = 97;
  // The Furth the file gave a phase given by symmetry modes, whose Furth the reader sets to
  // the count of its modes (-1: none replaced).
  int Furth_Given = -1;
  int Domain_Set_Of_Phase = 0;
  bool Phase_Inactive = false, Structure_Fixed = false;
  int Atom_Content_Indicator = 0;
  std::array<int, lim::NPATT> Phase_Contribution{};
  std::array<int, lim::NPATT> Irf{};
  std::array<std::array<float, 6>, lim::NPATT> Constrained_Cell{};
  std::vector<std::array<float, 3>> Propagation_Vectors;
  std::vector<std::array<float, 3>> Propagation_Vector_Codes;
  std::vector<std::array<int, 3>> Propagation_Vector_Numbers;
  // Symmetry as the cell constraints need it: the Laue class number 1-14 and the table
  // setting of the space group (its first letter, after an optional "-", names the unique
  // axis of a monoclinic group).
  int Laue = 0;
  std::string Table_Setting;
  // The phase's cell: built from the first cell line read, with its flag.
  gemlat::Cell_Type Cell{};
  bool Cell_Stored = false;
  // Phase header (name, codes, More line, distance lines, space-group line).
  std::string Phase_Name;
  long long Name_Line = 0;      // its line in the file
  bool Mag_Only = false;
  int Dis = 0, Ang = 0, Mom = 0, Isy = 0, Str = 0, More = 0;
  int Jvi = 0, Jdi = 0, Sol = 0, Ter = 0, N_Domains = 0;
  float ATZ = 0;
  char Minus_K = 'N';
  struct Per_Pattern {
    int Npr = 0, Jtyp = 0, Nsp_Ref = 0, Ph_Shift = 0;
    std::array<float, 3> Pr{};
    float Brind = 0;
    std::array<float, 3> RMu{};
    float R_Bragg = 0;
    bool R_Bragg_Is_Chi2 = false;   // R_Bragg holds the chi-square cost a search ended with
    // A pattern the phase does not contribute to: the lines of the control file that keep
    // the phase's values for it (its codes line and its block, without their "!|",
    // pcr_io.h), as read; in the editor, whether the model holds those values (read from
    // the lines, or there when the user unticked the contribution), which it then writes.
    std::vector<std::string> Kept_Header, Kept_Block;
    bool Kept = false;
    // The kept lines after the block that its reader did not take (a user's notes), written
    // after it again.
    std::vector<std::string> Kept_Rest;
  };
  std::array<Per_Pattern, lim::NPATT> Pp{};
  float Max_dst = 2.5f, Max_ang = 0;
  std::string Bvs_Request;
  int N_cations = 0, N_anions = 0;
  float Tolerance = 0;
  std::vector<std::string> Cation_Names, Anion_Names;
  std::string Space_Group_Symbol;
  int Symmetry_Source = 0;
  bool Magnetic_Group_Given = false;
  int Magnetic_Symmetry_Below = 0;
  int Nsym = 0;
  gemlat::Space_Group_Type Space_Group{};
};

struct Atom_Record {
  std::string Label, Type;   // 6 and 4 characters on the file
  int N_t = 0;
  int In = 0, Fin = 0, Spc = 0;   // operator range (0 all) and species or record number
  int Mag = 0, Vek = 0;           // magnetic form factor and propagation vector
  std::string Comment;            // from the "#" of the atom line on, at most 80 characters
  int Nki = 0;                    // modulation lines, with their two integers each
  std::array<int, 6> Dep{}, Dvek{};
};

// The start values VALX(0..MaxPARAM) of the refinable parameters and the run's limit
// MaxPARAM, as held in the dynamic arrays of the run (allocated when first needed).
struct Refinable_Parameters {
  int MaxPARAM = 0;
  float* VALX = nullptr;
};
Refinable_Parameters Start_Values();

// The limits of a phase's six direct cell parameters (a, b, c, alpha, beta, gamma) as the
// run set-up keeps them while the limits in VLIM1 and VLIM2 work on the reciprocal-metric
// terms; Given tells which pairs it set. The writer puts them back into the limits block.
struct Cell_Limits {
  std::array<std::array<float, 2>, 6> Limit{};
  std::array<bool, 6> Given{};
};

struct Pcr_Model {
  bool Read_Complete = false;   // the last control file was read without fault
  int Phase_Headers_Read = 0;   // phases whose header the last reading took
  Run_Header Head;
  std::array<Phase_Record, lim::NPHT> Phases{};
  Per_Atom_Table<Atom_Record> Atoms;   // atom 1..NATS at [g-1]
  std::array<Magnetic_Domain_Set, lim::N_DOMAIN_SETS> Domain_Sets{};
  std::array<Cell_Limits, lim::NPHT> Cell_Limit_Table{};
  Atom_Parameter_Array Atom_Parameters;
  Phase_Pattern_Parameter_Array Phase_Pattern_Parameters;
  Pattern_Global_Parameter_Array Pattern_Global_Parameters;
  // Why the run writes a field otherwise than the file gave it (a default in place of a zero,
  // a value the run computes): the closing lines of a run name each field the written file
  // holds otherwise, with its why when one is kept here.
  struct Written_Reason {
    std::string What, Owner, Why;
  };
  std::vector<Written_Reason> Written_Reasons;
  // The refinement codes of the file that the run sets to 0 (the atoms and the scale of a
  // profile-matching phase), each with the number it gave and what it was the code of: a
  // refined parameter that no value keeps is named by them.
  struct Dropped_Code {
    int Number = 0;
    std::string What, Why;
  };
  std::vector<Dropped_Code> Dropped_Codes;
  // The cell values the Laue class of a phase made otherwise than the file gave them (within
  // their rounding): phase, pattern, which (0-5), the value as given and the reason. Those the
  // run does not refine are told in the closing lines once the codes are constrained.
  struct Fitted_Cell_Value {
    int Phase = 0, Pattern = 0, Index = 0;
    std::string Given, Why;
  };
  std::vector<Fitted_Cell_Value> Fitted_Cell_Values;
  // The editor's reading: the kept lines that could not be read, each told in words (the
  // phase, the pattern, the line and why); they stay in the file as they are.
  std::vector<std::string> Unread_Kept_Lines;

  // First atom index (1-based) of phase p is Atom_Offset(p) + 1.
  int Atom_Offset(int phase) const;
};

// Keeps why the run takes the field WHAT (its name in the writer's heading: "Brind",
// "Code(Y)", "The name") of OWNER ("of phase 1 in pattern 2", as Of_Phase_Pattern gives it;
// empty for any owner) otherwise than the file gave it (once; only while the model is read or
// refined for a run). The closing line of such a field ends with ": WHY".
void Note_Written_Value(std::string_view what, std::string_view owner, std::string_view why);
// The reading replaces WHAT of OWNER, which the file gave as GIVEN, by TAKEN, and keeps why
// (Note_Written_Value): the closing lines name the field where it is written so. A value the
// run then refines (its code not 0) is named by no closing line: a run says it as it reads.
void Note_Replaced_Value(const std::string& what, const std::string& owner, float given, float taken, float code,
                         const std::string& why);
// Why the ATZ of a phase is written as the run computed it.
inline constexpr const char* kComputed_Atz_Why =
    "the mass of the cell content that the atoms of the phase give, which the quantitative analysis takes";
// Keeps a code the run sets to 0 (a code word, before or after the codes are encoded: its
// parameter number is |code|/10), with what it is the code of and why it is not refined.
void Note_Dropped_Code(float code, std::string what, std::string why);
// What the dropped codes say of parameter number k: "WHAT, WHY", or empty.
std::string Dropped_Code_Of(int k);

// A value as a line of the run gives it: an integer as it stands, a real with its digits (at
// most five significant ones, trailing zeros dropped).
std::string Noted_Value(int v);
std::string Noted_Value(float v);

// The one model of the process.
Pcr_Model& Pcr_Model_State();
// The same, telling whether this call built it (the first call of the process).
Pcr_Model& Pcr_Model_State(bool& built_now);

// Every variable that a control file describes back to its default, before a file is
// read. NPATT, the pattern flags and weights of the NPATT line, the title and the
// chi-squares are the reader's and are not touched; everything a previous file left
// (file names, WGHT records, domain sets) is cleared too, so nothing of it leaks into
// the next file.
//
// records_as_built: the caller built the model itself (Pcr_Model_State(built_now)) and has
// written nothing since into the records a file fills (the instrument records of the
// patterns, the phases, the atoms, the domain sets and the cell limits): they are as a
// reset leaves them, and are not made again.
void Init_Phase_Pattern_Defaults(bool records_as_built = false);

}  // namespace rivano
