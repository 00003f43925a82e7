// The run of the Fourier-map engine: command line and file names, the opening and closing
// of files, banners, and the order of the steps.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "lib/text/console_messages.h"
#include "lib/symmetry/grid_export.h"
#include "platform/os/command_line.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/fourier/fourier_state.h"

namespace fourier {

namespace {
// The one record of the process. State() hands out a reference to it and Init_Fourier_State
// assigns into it, so references held across a restart stay valid but see the fresh values. Two
// runs cannot overlap in one process.
Fourier_State g_state;
std::string g_first_failure;   // what stopped the run, for the line on standard error

// Cuts or fills to exactly n characters, which keeps the right-hand edge of the banner box in its
// column: Pad("abc", 5) gives "abc" and two blanks.
std::string Pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// 78 characters in all (2 + 75 + 1). Every other line of the box must come to the same width, for
// example 8 + 63 + 7.
std::string Box_Line() { return " !" + std::string(75, '*') + "!"; }

std::string Date_Line() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[64], hour[64];
  std::snprintf(date, sizeof date, "Date: %02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  std::snprintf(hour, sizeof hour, "Time: %02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string field(63, ' ');
  // Each replacement is as long as the text it brings in, so the field keeps its 63 characters:
  // the date takes 16 from column 0, the time 14 from column 49, and 49 + 14 = 63.
  field.replace(0, std::string(date).size(), date);
  field.replace(49, std::string(hour).size(), hour);
  return " !****  " + field + "  ****!";
}

// Processor time of the process, not elapsed time. Only the difference of two calls is of use.
double Cpu_Seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Prompted answer, or blank at the end of input.
std::string Prompt_Line(std::string_view prompt) {
  units::Write_Partial(units::STDOUT_UNIT, prompt);
  units::Flush(units::STDOUT_UNIT);
  std::string line;
  if (units::Read_Record(units::STDIN_UNIT, line) != 0) return {};
  return ftext::Trimmed(line);
}

// Position of the dot that starts the extension of the file name (not of a folder), or npos.
std::size_t Extension_Dot(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return dot;
  // The last dot belongs to a folder: in "run.v2/map" the dot is at 3 and the slash at 6, so the
  // name has no extension.
  if (slash != std::string::npos && dot < slash) return std::string::npos;
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return std::string::npos;   // ".hidden"
  return dot;
}
}  // namespace

long long Max_Grid_Points = kMax_Grid_Points;

Fourier_State& State() { return g_state; }

void Init_Fourier_State() {
  // Must come before the arguments are read, because the file names are stored in this record and
  // would be wiped. The atom list then gets room for kMax_Atoms while its count starts at 0.
  g_state = Fourier_State{};
  gemlat::Allocate_Atom_List(kMax_Atoms, g_state.Atoms);
  g_state.Atoms.N_Atoms = 0;
}

int Message_Unit() { return g_state.Listing_Open ? kListing_Unit : units::STDOUT_UNIT; }

void Fourier_Fail(std::string_view text) {
  // Only the first failure is kept, as later ones may be mere consequences. Every message is still
  // written out below.
  if (!g_state.Fourier_Error && g_first_failure.empty()) g_first_failure = ftext::Trimmed(text);
  g_state.Fourier_Error = true;
  gemlat::Error_Message_Console(text, Message_Unit());
}

void Fourier_Info(std::string_view text) { gemlat::Info_Message_Console(text, Message_Unit()); }

std::string Synthesis_Name(int type) {
  switch (type) {
    case 1: return "Fourier Fo     ";
    case 2: return "Fourier Fc     ";
    case 3: return "Differ. (Fo-Fc)";
    case 4: return "Patterson (Fo) ";
    case 5: return "Patterson (Fc) ";
    default: return "Fourier (A,B)  ";
  }
}

// On false no Fourier_Fail has been called: Run_Fourier sets the error flag itself, and writes
// neither the closing block nor the line on standard error.
bool Get_Fourier_Arguments(const std::vector<std::string>& args) {
  Fourier_State& s = g_state;
  std::string listing;
  bool listing_given = false;
  if (args.size() > 2) {
    gemlat::Error_Message_Console("Wrong arguments in command line");
    return false;
  }
  if (args.empty()) {
    Write_Fourier_Banner(units::STDOUT_UNIT);
    s.Input_File = Prompt_Line(" Input Data File (.inp): ");
    if (s.Input_File.empty()) return false;
    listing = Prompt_Line(" Output Data File (.out): ");
    if (listing.empty()) return false;
    listing_given = true;
  } else {
    s.Input_File = ftext::Trimmed(args[0]);
    if (args.size() == 2) {
      listing = ftext::Trimmed(args[1]);
      listing_given = true;
    }
    if (s.Input_File.empty() || (listing_given && listing.empty())) {
      gemlat::Error_Message_Console("Blank name in command line");
      return false;
    }
  }
  const std::size_t dot = Extension_Dot(s.Input_File);
  // Whatever follows the last dot counts as the extension: "a.b.inp" gives the code "a.b", but
  // "a.b" is taken as a complete file name with the code "a". Only a name without extension gets
  // ".inp".
  if (dot != std::string::npos) {
    s.Code = s.Input_File.substr(0, dot);
  } else {
    s.Code = s.Input_File;
    s.Input_File += ".inp";
  }
  // The code keeps its folder, so these files land beside the input file, even when the listing is
  // named elsewhere.
  const std::string base = s.Code + ".";
  if (!listing_given) s.Output_File = base + "fout";
  else if (Extension_Dot(listing) == std::string::npos) s.Output_File = listing + ".fout";
  else s.Output_File = listing;
  s.Peaks_File = base + "pks";
  s.Bin_File = base + "bin";
  s.Refl_File = base + "fou";
  return true;
}

void Open_Fourier_Files() {
  Fourier_State& s = g_state;
  s.Fourier_Error = false;
  std::error_code ec;
  // With the error code argument the test does not throw. A folder of that name is refused like a
  // missing file.
  if (!std::filesystem::is_regular_file(s.Input_File, ec)) {
    Fourier_Fail("Input Control File does not exist");
    return;
  }
  units::Open_Options in;
  in.status = "old";
  in.action = "read";
  in.position = "rewind";
  if (units::Open(kInput_Unit, s.Input_File, in) != 0) {
    Fourier_Fail("Opening the Input Control File: " + ftext::Trimmed(s.Input_File));
    return;
  }
  units::Open_Options out;
  out.status = "replace";
  out.action = "write";
  if (units::Open(kListing_Unit, s.Output_File, out) != 0) {
    Fourier_Fail("Opening the Output File");
    return;
  }
  // From here Message_Unit sends messages to the listing. Set only after a successful open, so the
  // failures above go to the screen.
  s.Listing_Open = true;
  Write_Fourier_Banner(kListing_Unit);
}

void Write_Fourier_Banner(int unit) {
  const Fourier_State& s = g_state;
  units::Write_Record(unit, Box_Line());
  units::Write_Record(unit, " !****  FOURIER MAPS CALCULATION PROGRAM " + Pad(s.Version_Text, 32) + "****!");
  units::Write_Record(unit, " !****  " + Pad("Fourier synthesis, peak search and map files", 63) + "  ****!");
  units::Write_Record(unit, " !****  " + std::string(63, ' ') + "  ****!");
  units::Write_Record(unit, Date_Line());
  units::Write_Record(unit, Box_Line());
  units::Write_Record(unit, " ");
}

static void Make_Short_Title() {
  Fourier_State& s = g_state;
  std::string t = Pad(s.Title, 80);
  // A title of 73 characters or more becomes 72 and three dots, 75 in all. A shorter one only
  // loses padding.
  if (ftext::Len_Trim(t) >= 73) t = t.substr(0, 72) + "...";
  s.Short_Title = t.substr(0, std::min<std::size_t>(75, t.size()));
}

void Write_Fourier_Finish(int unit) {
  const Fourier_State& s = g_state;
  // Writes Short_Title into the same record that s refers to, so the box below shows the new
  // value.
  Make_Short_Title();
  if (s.Fourier_Error) Write_Fourier_Banner(unit);
  units::Write_Record(unit, " ");
  char cpu[64];
  const double dt = s.Cpu_End - s.Cpu_Start;
  // From 99999.995 on, rounding to two decimals would give 100000.00, nine characters in a field
  // of eight.
  if (dt < 99999.995) std::snprintf(cpu, sizeof cpu, "%8.2f", dt);
  else std::snprintf(cpu, sizeof cpu, "********");
  units::Write_Record(unit, std::string(7, ' ') + "Cpu Time: " + cpu + " secs");
  units::Write_Record(unit, " ");
  units::Write_Record(unit, std::string(7, ' ') +
                                (s.Fourier_Error ? "Fourier Program finished in Error" : "Fourier Program finished OK"));
  units::Write_Record(unit, " ");
  units::Write_Record(unit, Box_Line());
  units::Write_Record(unit, " !****  " + Pad(s.Short_Title, 63) + "  ****!");
  units::Write_Record(unit, Date_Line());
  units::Write_Record(unit, " !****" + std::string(67, ' ') + "****!");
  units::Write_Record(unit, Box_Line());
}

void Close_Fourier_Files() {
  // Asking each unit first lets this be called after a failure at any step, or twice.
  for (int u : {kInput_Unit, kRefl_Unit, kAtom_Unit, kPeaks_Unit, kBin_Unit, kMem_Unit, kListing_Unit}) {
    if (units::Inquire_Unit(u).opened) units::Close(u);
  }
  g_state.Listing_Open = false;
}

void Write_Fourier_Exports() {
  // The test is on the density, not on Fourier_Error: a run that fails after its map was made
  // still exports it.
  const Fourier_State& s = g_state;
  // Without a density the exports of an earlier good run are left as they are.
  if (!s.Rho_Made) return;
  gemlat::Write_Grid_VTK(s.RHO, s.Cell, s.Map_Limits[0], s.Map_Limits[1], s.Map_Limits[2], s.Map_Limits[3],
                         s.Map_Limits[4], s.Map_Limits[5], s.Code);
  gemlat::Write_PDB_File(s.Cell, s.SpG, s.Atoms, s.Code);
  gemlat::Write_Grid_Binary(s.RHO, s.Cell, s.Title, s.Code, 'P');
}

int Run_Fourier(const std::vector<std::string>& args) {
  Init_Fourier_State();
  // Init_Fourier_State does not touch this text, so one left by an earlier run in the process
  // would hide the new reason.
  g_first_failure.clear();
  Fourier_State& s = g_state;
  const bool args_ok = Get_Fourier_Arguments(args);
  s.Cpu_Start = Cpu_Seconds();
  if (!args_ok) {
    s.Fourier_Error = true;
  } else {
    using Step = void (*)();
    // The order matters, as each step uses what earlier ones left in the state. The lambdas look
    // at their flags when called, not when the table is built, so they see what the instructions
    // set.
    const Step steps[] = {
        Open_Fourier_Files,
        Read_Fourier_Instructions,
        Read_Reflections_And_Atoms,
        [] {
          if (g_state.Mem_Mode) Read_Mem_Density();
          else Calc_Fourier_Map();
        },
        [] {
          if (g_state.Scan_Given) Search_Map_Peaks();
        },
        [] { Write_Fourier_Listing(kListing_Unit); },
        [] {
          if (g_state.Bin_Given) Write_Binary_Map();
        },
    };
    for (Step step : steps) {
      step();
      if (s.Fourier_Error) break;
    }
  }
  // The exit status tells how the steps ended. The flag is put back after the exports, whatever
  // they did to it.
  const bool failed = s.Fourier_Error;
  Write_Fourier_Exports();
  s.Fourier_Error = failed;
  s.Cpu_End = Cpu_Seconds();
  if (s.Listing_Open) Write_Fourier_Finish(kListing_Unit);
  else if (args_ok) Write_Fourier_Finish(units::STDOUT_UNIT);
  // The unit is given explicitly because Message_Unit still points to the listing, and the screen
  // needs the pointer to it.
  if (s.Fourier_Error && s.Listing_Open)
    gemlat::Error_Message_Console("The run failed: see " + ftext::Trimmed(s.Output_File), units::STDOUT_UNIT);
  // Only now, since closing clears Listing_Open, which the choices above depend on.
  Close_Fourier_Files();
  // Releases the map and peak arrays; the scalar results and the error flag stay readable through
  // State().
  s.RHO = {};
  s.PEAKS = {};
  if (s.Fourier_Error && args_ok)
    osys::Error_Line("fourier", ftext::Trimmed(s.Input_File) + ": " +
                                    (g_first_failure.empty() ? "the run failed" : g_first_failure));
  return s.Fourier_Error ? 1 : 0;
}

}  // namespace fourier
