// The run driver of the representation analysis: the input file from a code, the two
// output files, the reader, then site by site the analysis, the decomposition, the
// explanatory block and the basis functions.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "lib/math/general_maths.h"
#include "platform/os/command_line.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "platform/units/unit_faults.h"
#include "platform/units/units.h"
#include "tools/modana/modana_items.h"
#include "tools/modana/modana_state.h"

namespace modana {

namespace {
// Owned here: made at the first Analysis() call, or anew by Reset_Analysis(). A reference taken
// from Analysis() before a reset dangles after it.
Analysis_State* g_state = nullptr;
// Tells Both whether the listing may be written. It is true only from the opening of both output
// files until the end of the run's try block, so a record sent at another time reaches the console
// alone.
bool g_listing_open = false;
}  // namespace

// The site stores are flat: 250 sites of 48 atoms give 12000 elements each, and atom j of site s
// stands at (s - 1) * 48 + (j - 1). The texts start as blanks of a fixed width, so a slot that was
// never filled still prints as an empty column.
Analysis_State::Analysis_State()
    : Site_Label_Store(Max_Sites * Max_Site_Atoms, std::string(8, ' ')),
      Site_Op_Text_Store(Max_Sites * Max_Site_Atoms, std::string(60, ' ')),
      Site_Op_Symbol_Store(Max_Sites * Max_Site_Atoms, std::string(60, ' ')),
      Site_Xyz_Store(Max_Sites * Max_Site_Atoms, gemlat::Vec3f{}) {
  for (auto& s : Gk_Symbol) s = std::string(30, ' ');
  for (auto& s : Gk_Op_Name) s = std::string(10, ' ');
  for (auto& s : Gk_Int_Symbol) s = std::string(40, ' ');
  for (auto& s : Gk_Seitz_Text) s = std::string(15, ' ');
  for (auto& s : Phase_Constant_Name) s = "  ";
  Phase_Sign.fill(' ');
  Size_Irrep_Store(6);
}

// Both stores get Store_Dim squared elements for each irrep and operator; with dimension 6 that is
// 36 * 24 * 48 = 41472 floats. The accessors compute their index from Store_Dim, so a change of
// size moves the elements, and all of them are set to zero here. Size the store before filling it,
// not after. A dim outside 1..48 is brought to the nearer limit.
void Analysis_State::Size_Irrep_Store(int dim) {
  Store_Dim = std::clamp(dim, 1, Max_Irrep_Dim);
  const std::size_t n = static_cast<std::size_t>(Store_Dim) * Store_Dim * Max_Irreps * Max_Gk_Ops;
  Irrep_Mod_Store.assign(n, 0.f);
  Irrep_Phase_Store.assign(n, 0.f);
}

Analysis_State& Analysis() {
  if (!g_state) g_state = new Analysis_State();
  return *g_state;
}

// Run_Modana calls this first, so nothing of an earlier run in the same process is left in the
// flags, counts or stores.
void Reset_Analysis() {
  delete g_state;
  g_state = new Analysis_State();
}

void Both(std::string_view record) {
  units::Write_Record(units::STDOUT_UNIT, record);
  if (g_listing_open) units::Write_Record(Listing_Unit, record);
}

// Ends the run by an exception, so destructors on the way up are run and Run_Modana can still
// close both files. An empty message ends it without writing a record.
void Fatal_Stop(std::string_view message) {
  if (!message.empty()) Both(message);
  throw Run_Stopped{1};
}

namespace {

void L(std::string_view record) { units::Write_Record(Listing_Unit, record); }

template <class... A>
void LF(std::string_view fmt, const A&... a) {
  units::Write(Listing_Unit, fmt, a...);
}

void Console_Banner() {
  const int o = units::STDOUT_UNIT;
  units::Write_Record(o, " ");
  units::Write_Record(o, " ");
  units::Write_Record(o, "   +++++++++++++++++++++++++++++++++++++++++++++++++++");
  units::Write_Record(o, "   +++ PROGRAM:Modana (Version 5.00, July 2016)  +++");
  units::Write_Record(o, "   +++++++++++++++++++++++++++++++++++++++++++++++++++");
  units::Write_Record(o, "");
  units::Write_Record(o, " ");
}

// The explanatory block written before the basis functions of site s.
void Write_General_Information(int s) {
  Analysis_State& a = Analysis();
  // Polar_Vectors 0 stands for axial vectors, the magnetic moments; otherwise the wording is that
  // of displacements. Only texts depend on it here.
  const bool mag = a.Polar_Vectors == 0;
  const std::string dash = " " + std::string(124, '-');
  LF("(/,a)", dash);
  L(mag ? "                     General information relating the calculated basis functions with the magnetic structure"
        : "                     General information relating the calculated basis functions with the displacement vectors");
  LF("(a,/)", dash);
  L("       The fundamental hypothesis of the representational analysis is that the vectorial Fourier coefficients are ");
  L("       LINEAR COMBINATIONS of Basis Functions, in a simplified form: Sk(j) = Sum{n}{C(n).BsV(n,j)}");
  {
    // One label for each sublattice of the site. The format has room for 48 labels, which equals
    // Max_Site_Atoms, so raising that limit means changing the format too.
    Record_Items it("       The index 'j' labels the sublatices (j=1,2,...na) of the current site: ");
    for (int j = 1; j <= a.Site_Natoms[s - 1]; ++j) it.Add(ftext::Trimmed(a.Site_Label(s, j)) + " ");
    units::Write_Items(Listing_Unit, "(a,48a)", it.view());
  }
  L("       The simplified notation for C(n) used below, is given by the symbols: u,v,w,p,q ....(may be complex!)");
  L("       The Fourier coefficients are written as: Sk(j) = u BsV(1,j)+ v BsV(2,j)+ w BsV(3,j)+ p BsV(4,j)+ q BsV(5,j)+ ...");
  L("       The atomic components of the basis functions BsV(n,j) are 3D constant vectors (may be complex) written as row matrices");
  L("       BsV(n,j) represents the basis vector 'n' attached to the atom 'j' ");
  L("       BsV(n,1:na) represents the basis vectors 'n' of the atoms 1 up to na (row of na 3D-vectors) ");
  L(mag ? "       The magnetic moments should be calculated from the Fourier coefficients using the general formula: "
        : "       The displacement vectors should be calculated from the Fourier coefficients using the general formula: ");
  const std::string v = mag ? "m(L,j)" : "d(L,j)";
  L("       ");
  L("                                 " + v + " = Sum{k}{ Sk(j) exp[-2pi.i.k.R(L)] }");
  L("       ");
  L("       or for a single pair (k,-k)");
  L("       ");
  L("                                 " + v + " = Sk(j) exp{-2pi.i.k.R(L)} +  Sk*(j) exp{2pi.i.k.R(L)}");
  L("       ");
  L("       Where R(L) is the LATTICE translation giving the vector position of the cell labelled 'L':  R(L) = L1 a + L2 b + L3 c ");
  L("            ");
  L("       If the lattice is CENTRED the expression of R(L) contains also fractional indices (L1,L2,L3) ");
  L("       The components of " + v + ", Sk(j) and BsV(n,j) are given with respect to a frame with unit vectors along a,b,c");
  L("       ");
  const gemlat::Vec3f& k = a.Kvec;
  if (a.K_Equiv_Minus_K) {
    LF("(a,3(f8.5,a))", "       In the present case k = (", k[0], ",", k[1], ",", k[2],
       ") is equivalent to -k and all Sk(j) should be real");
    // The squared length decides whether k counts as zero: below 0.001 there is no sign change
    // from cell to cell, and the moments are the coefficients themselves.
    const float k2 = k[0] * k[0] + k[1] * k[1] + k[2] * k[2];
    if (k2 < 0.001f) {
      L("       The magnetic moments are equal to the Fourier coefficients Sk(j):  m(L,j) = Sk(j) for all L  ");
    } else {
      // With k equivalent to -k the factor exp(-2pi.i.k.R) is a sign, and its exponent is written
      // as twice k. For k = (0.5, 0, 0.5) the line ends in (-1)^{1 L1 + 0 L2 + 1 L3 }. Rounding
      // keeps a component such as 0.49999 from being cut to 0.
      auto n = [](float x) { return static_cast<int>(std::lround(2.0f * x)); };
      LF("(a,3(i1,a))",
         "       Up to a sign, the magnetic moments are identified to the Fourier coefficients Sk(j):  m(L,j) = Sk(j)(-1)^{",
         n(k[0]), " L1 + ", n(k[1]), " L2 + ", n(k[2]), " L3 }");
    }
  } else {
    LF("(a,3(f8.5,a))", "       We consider only the propagation vector pair (k,-k) with k = (", k[0], ",", k[1], ",", k[2], ")");
  }
}

// The lines of the input file; false with a message when one is longer than allowed.
bool Read_Lines(const std::string& name, std::vector<std::string>& lines, std::string& why) {
  std::vector<std::string> raws;
  if (!units::Read_Whole_Lines(name, raws)) {
    why = " => The input file " + name + " cannot be read";
    return false;
  }
  int n = 0;
  // Each line is copied, since it is changed below. Blank lines are passed on as well, so the
  // index in the result still matches the line of the file.
  for (std::string raw : raws) {
    ++n;
    // Tabs and null characters become blanks before the length is measured, so trailing ones do
    // not count towards the limit and the reader meets blanks alone as separators.
    for (char& c : raw)
      if (c == '\t' || c == '\0') c = ' ';
    if (static_cast<int>(ftext::Len_Trim(raw)) > Max_Line_Length) {
      why = " => Line " + std::to_string(n) + " of " + name + " has more than " + std::to_string(Max_Line_Length) +
            " characters";
      return false;
    }
    lines.push_back(ftext::Adjustl(raw));
  }
  return true;
}

}  // namespace

// Returns 0 only when the analysis ran to its end and both output files closed without error.
// Failures before the outputs are open return directly, and later ones go through the common
// ending below the try block.
int Run_Modana(const std::vector<std::string>& args) {
  Reset_Analysis();
  Analysis_State& a = Analysis();
  g_listing_open = false;
  // A stop asked for through the platform layer becomes the same exception as Fatal_Stop, so it
  // ends the run and not the process. Status 0 is turned into 1, because a run cut short must not
  // look like a success. Each return below removes the hook again.
  osys::Set_Stop_Hook([](int status) { throw Run_Stopped{status == 0 ? 1 : status}; });
  Console_Banner();
  std::string code;
  // the code is taken whole: a path is not cut to a fixed length
  if (!args.empty() && !ftext::Trim(args[0]).empty()) {
    code = args[0];
  } else {
    units::Write_Record(units::STDOUT_UNIT, " => Code of the Input file (XX for XX.opr or XX.smb): ");
    std::string typed;
    // A failed read, such as the end of the input, counts as an empty answer and leads to the
    // usage error below.
    if (units::Read_Record(units::STDIN_UNIT, typed) != 0) typed.clear();
    code = typed;
  }
  // The rest from "!" on is a remark: "mno ! test" gives the code mno once the blanks are trimmed.
  if (const std::size_t bang = code.find('!'); bang != std::string::npos) code = code.substr(0, bang);
  code = ftext::Adjustl(code);
  // Only this copy has the fixed width of 132; the file names are built from the uncut text.
  a.Text_Line = ftext::Fixed(code, 132);
  const std::string typed = ftext::Trimmed(code);
  if (typed.empty()) {
    units::Write_Record(units::STDOUT_UNIT, " => No code of an input file given");
    units::Flush(units::STDOUT_UNIT);
    osys::Set_Stop_Hook({});
    return osys::Usage_Error("modana", "no input file given");
  }
  // an extension is the last "." of the file name, not of the folders before it
  const std::size_t name_at = typed.find_last_of('/') == std::string::npos ? 0 : typed.find_last_of('/') + 1;
  const std::size_t dot = typed.find_last_of('.');
  // For "dir/mno.opr" the name starts at 4 and the dot is at 7, so the text is taken as the file
  // and "dir/mno" as the code. In "run.1/mno" the dot lies before the name, and in ".mno" it is
  // its first character; both count as codes without an extension.
  if (dot != std::string::npos && dot > name_at) {
    a.Input_File = typed;
    a.Input_Code = typed.substr(0, dot);
  } else {
    a.Input_Code = typed;
    a.Input_File = typed + ".gmx";
    // The .gmx file wins when both exist. When neither does, the name stays at .smb, which is why
    // the error message below adds the .gmx name.
    if (!osys::File_Exists(a.Input_File)) a.Input_File = typed + ".smb";
  }
  if (!osys::File_Exists(a.Input_File) || osys::Directory_Exists(a.Input_File)) {
    // nothing is written: no listing or block file from a run without input
    units::Write(units::STDOUT_UNIT, "(a,a)", "  => Error opening the input file of code: ", typed);
    units::Flush(units::STDOUT_UNIT);
    osys::Error_Line("modana", "cannot open the input file " + a.Input_File +
                                   (dot != std::string::npos && dot > name_at ? "" : " (nor " + typed + ".gmx)"));
    osys::Set_Stop_Hook({});
    return 1;
  }
  // The input is read whole before an output is opened, so an unreadable or overlong input leaves
  // the results of an earlier run in place.
  std::vector<std::string> lines;
  std::string why;
  if (!Read_Lines(a.Input_File, lines, why)) {
    units::Write_Record(units::STDOUT_UNIT, why);
    units::Write(units::STDOUT_UNIT, "(a,a)", " => Error opening the input file of code: ", typed);
    units::Flush(units::STDOUT_UNIT);
    osys::Error_Line("modana", "cannot read the input file " + a.Input_File + ": " + why);
    osys::Set_Stop_Hook({});
    return 1;
  }
  // The code keeps its folder, so both outputs are put beside the input and not in the current
  // folder.
  a.Output_File = a.Input_Code + ".mdo";
  a.Block_File = a.Input_Code + ".rv";
  // both files take the place of the old ones when they are written whole
  if (units::Open_Replacement(Listing_Unit, a.Output_File, {.action = "write"}) != 0 ||
      units::Open_Replacement(Block_Unit, a.Block_File, {.action = "write"}) != 0) {
    units::Write_Record(units::STDOUT_UNIT, " => The output files " + a.Output_File + " and " + a.Block_File +
                                                " cannot be created: " + units::Last_Message());
    // The listing may already be open when the block file fails, so both units are closed with
    // delete and no half-made output is left.
    units::Close(Listing_Unit, "delete");
    units::Close(Block_Unit, "delete");
    osys::Set_Stop_Hook({});
    return 1;
  }
  g_listing_open = true;
  int status = 0;
  try {
    units::Write_Record(Block_Unit, "   -------------------------------");
    units::Write_Record(Block_Unit, "   Output of Modana for Rivano");
    units::Write_Record(Block_Unit, "   -------------------------------");
    units::Write_Record(Block_Unit, "   The group of lines starting with the symbol of space groups and ");
    units::Write_Record(Block_Unit, "   finishing with the last keyword BASI, may be pasted into the PCR file");
    units::Write_Record(Block_Unit, "  ");
    Read_Modana_Input(lines);
    // The missing propagation vector is tested first, since no irreps can be had without it. Too
    // many atoms is told apart from no atoms, because Atoms_Given is false in both cases here.
    if (!a.Kvec_Given) Fatal_Stop(" => Calculation of IRreps omitted ... no KVEC keyword given! ");
    if (!a.Atoms_Given) {
      if (a.Too_Many_Sites) Fatal_Stop(" => Calculation of basis functions omitted ... too many atoms given! ");
      Fatal_Stop(" => Calculation of basis functions omitted ... no ATOM keywords given! ");
    }
    // The order within a site matters: the decomposition reads the characters that Analyse_Site
    // has just stored. These arrays hold one site at a time and are overwritten by the next.
    for (int s = 1; s <= a.Num_Sites; ++s) {
      Analyse_Site(s);
      Decompose_Representations();
      if (a.Full_Output) Write_General_Information(s);
      Project_Basis_Functions(s);
    }
  } catch (const Run_Stopped& stop) {
    status = stop.status == 0 ? 1 : stop.status;
  }
  // The hook and the listing flag are taken back before the units are closed, so a late message
  // cannot throw out of this function or be sent to a closed listing.
  osys::Set_Stop_Hook({});
  g_listing_open = false;
  // The listing is closed normally after a failed run too, because it carries the message that
  // explains the failure. The result of closing counts, as buffered output may fail only then.
  const bool listing_ok = units::Close(Listing_Unit) == 0;
  // The block file is kept only from a run that ended well.
  const bool block_ok = status == 0 ? units::Close(Block_Unit) == 0 : (units::Close(Block_Unit, "delete"), true);
  std::string listing_failure;
  // A failed listing is reported ahead of a failed block file, and either turns a good run into
  // status 1.
  if (!listing_ok) {
    listing_failure = "the listing " + a.Output_File + " could not be written" + units::Write_Failure_Reason();
    units::Write_Record(units::STDOUT_UNIT, " => The listing " + a.Output_File + " could not be written");
    status = 1;
  } else if (!block_ok) {
    listing_failure = "the file " + a.Block_File + " could not be written" + units::Write_Failure_Reason();
    units::Write_Record(units::STDOUT_UNIT, " => The file " + a.Block_File + " could not be written");
    status = 1;
  }
  if (status == 0) {
    units::Write(units::STDOUT_UNIT, "(a,a)", " => Normal End ... Results in file: ", a.Output_File);
  } else if (listing_failure.empty()) {
    // Points to the listing only if it was written; otherwise the reader would be sent to a file
    // that is not there or is incomplete.
    units::Write(units::STDOUT_UNIT, "(a,a)", " => The program has finished with errors! See the file: ", a.Output_File);
  }
  units::Flush(units::STDOUT_UNIT);
  if (!listing_failure.empty()) osys::Error_Line("modana", a.Input_File + ": " + listing_failure);
  else if (status != 0) osys::Error_Line("modana", a.Input_File + ": the analysis failed (the listing " + a.Output_File + " says why)");
  return status;
}

}  // namespace modana
