// The listing of a run: files, cell, group, grid and map statistics, atoms, peaks, the
// atoms of the cell, the structure factors read, distances between atoms and peaks.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/cell/atom_report.h"
#include "lib/cell/cell_io.h"
#include "lib/geometry/distance_listing.h"
#include "lib/geometry/geometry_state.h"
#include "lib/symmetry/atoms_in_cell.h"
#include "lib/symmetry/space_group_report.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/fourier/fourier_state.h"

namespace fourier {

// Writes the text listing of a run from the shared state that State() returns.
// Write_Fourier_Listing first makes the short title, which each section heading prints, then
// writes files, cell, space group and map figures, and after them the sections that depend on
// atoms, peaks or flags. Nothing here computes a map or searches peaks, so grid, statistics and
// peaks must already be in the state. Peak_List is defined in fourier_map.cpp and hands the peaks
// to the distance section.
std::vector<gemlat::Map_Peak> Peak_List();

namespace {
std::string T(std::string_view s) { return std::string(ftext::Trim(s)); }
// Starts the text at a column counted from 1: Col(8, ...) puts seven blanks in front. The column
// must be at least 1, since a negative count would become a huge string size.
std::string Col(int column, std::string_view text) { return std::string(column - 1, ' ') + std::string(text); }
// The error_code form keeps a file system error from throwing; such an error counts as a file that
// does not exist.
bool Exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::exists(name, ec);
}

// Short_Title must be set before the first heading, which is why the listing prepares it ahead of
// all sections.
void Section_Head(int u, std::string_view name) {
  const Fourier_State& s = State();
  units::Write_Record(u, " !----");
  units::Write_Record(u, " !----  FOURIER  PROGRAM " + s.Version_Text);
  units::Write_Record(u, " !----     " + std::string(name));
  units::Write_Record(u, " !----  " + T(s.Short_Title));
  units::Write_Record(u, " !----");
  units::Write_Record(u, " ");
}
}  // namespace

void Write_FFT_Info(int u) {
  const Fourier_State& s = State();
  const auto& g = s.Grid_N;
  units::Write_Record(u, Col(8, "Type: " + Synthesis_Name(s.Synthesis_Type)));
  units::Write_Record(u, " ");
  const char* axis[3] = {"x", "y", "z"};
  for (int a = 0; a < 3; ++a) {
    // Only the x line carries the heading. Its N falls in column 28 (7 blanks, 16 letters, 4
    // blanks), where Col(28, ...) puts the N of the other two lines.
    std::string line = a == 0 ? Col(8, "Grid Dimensions:    N") : Col(28, "N");
    line += std::string(1, static_cast<char>('x' + a)) + " = " + fortio::Format("(i4)", g[a]);
    line.resize(39, ' ');
    // A count of 0 prints a step of 0.000 instead of dividing by zero; 64 points print 0.016.
    line += std::string("D") + axis[a] + " = " + fortio::Format("(f6.3)", g[a] > 0 ? 1.0f / g[a] : 0.0f);
    units::Write_Record(u, line);
  }
  units::Write_Record(u, " ");
  units::Write_Record(u, Col(8, "Reflections used: " + fortio::Format("(i8)", s.Nref_Used)));
  units::Write_Record(u, " ");
  const char* idx[3] = {"H", "K", "L"};
  // Hkl_Limits holds a pair for each index, the minimum at 2a and the maximum at 2a + 1.
  for (int a = 0; a < 3; ++a)
    units::Write_Record(u, Col(28, std::string(idx[a]) + " max = " + fortio::Format("(i4)", s.Hkl_Limits[2 * a + 1]) +
                                       "     " + idx[a] + " min = " + fortio::Format("(i4)", s.Hkl_Limits[2 * a]) +
                                       "     "));
  units::Write_Record(u, " ");
  std::string l = Col(8, "F000 = " + fortio::Format("(f10.3)", s.F000));
  l.resize(37, ' ');
  units::Write_Record(u, l + "Scale = " + fortio::Format("(f10.3)", s.Scale));
  units::Write_Record(u, " ");
  l = Col(8, "Density Max: " + fortio::Format("(f12.3)", s.Rho_Max));
  l.resize(37, ' ');
  units::Write_Record(u, l + "Density Min: " + fortio::Format("(f12.3)", s.Rho_Min));
  l = Col(8, "Average Den: " + fortio::Format("(f12.3)", s.Rho_Mean));
  l.resize(37, ' ');
  units::Write_Record(u, l + "  Sigma Den: " + fortio::Format("(f12.3)", s.Rho_Sigma));
  units::Write_Record(u, " ");
}

void Write_Fourier_Listing(int u) {
  Fourier_State& s = State();
  s.Fourier_Error = false;
  {
    // The padding to 80 makes the later cuts valid for a title of any length. A title of 90
    // letters ends as its first 72 and three dots, 75 in all; one of 40 letters keeps its text and
    // is padded to 75, and T() strips the blanks in the heading.
    std::string t = s.Title.substr(0, std::min<std::size_t>(80, s.Title.size()));
    t.resize(80, ' ');
    if (ftext::Len_Trim(t) >= 73) t = t.substr(0, 72) + "...";
    s.Short_Title = t.substr(0, 75);
  }
  Section_Head(u, "Files Information");
  if (Exists(s.Input_File)) units::Write_Record(u, Col(8, "  Input Data:  " + T(s.Input_File)));
  if (Exists(s.Output_File)) units::Write_Record(u, Col(8, " Output Data:  " + T(s.Output_File)));
  if (Exists(s.Refl_File)) units::Write_Record(u, Col(8, " HKL- F Data:  " + T(s.Refl_File)));
  if (Exists(s.Atom_File)) units::Write_Record(u, Col(8, "   Atom Data:  " + T(s.Atom_File)));
  // These two names depend on flags of the state and not on the disk, unlike the four above.
  if (s.Bin_Given) units::Write_Record(u, Col(8, " Binary Data:  " + T(s.Bin_File)));
  if (s.Scan_Given) units::Write_Record(u, Col(8, "  Peaks Data:  " + T(s.Peaks_File)));
  units::Write_Record(u, " ");
  Section_Head(u, "Cell parameters Information");
  gemlat::Write_Cell_Metrics(s.Cell, u);
  units::Write_Record(u, " ");
  Section_Head(u, "Space Group Information");
  gemlat::Write_SpaceGroup_Info(s.SpG, u);
  units::Write_Record(u, " ");
  Section_Head(u, "FFT Information");
  Write_FFT_Info(u);
  if (s.Atoms.N_Atoms > 0) {
    Section_Head(u, "Atoms Information");
    gemlat::Write_Atom_List_Info(s.Atoms, 0, u);
    units::Write_Record(u, " ");
  }
  if (s.Npeaks_Found >= 1) {
    Section_Head(u, "Scan Peaks Information");
    Write_Peak_List(u);
    units::Write_Record(u, " ");
  }
  // List_State is a set of bits: 1 asks for the atoms of the whole cell, 2 for the distances, 3
  // for both.
  if ((s.List_State & 1) && s.Atoms.N_Atoms > 0) {
    Section_Head(u, "Atoms List in the Unit Cell");
    gemlat::Atom_List_Type all;
    gemlat::Extend_Atom_List(s.SpG, s.Atoms, all, true);
    gemlat::Write_Atom_List_Info(all, 0, u);
    units::Write_Record(u, " ");
  }
  if (s.List_Sfac) {
    Section_Head(u, "Structure factors list");
    units::Write_Record(u, "");
    units::Write_Record(u, "  LIST OF HKL AND STRUCTURE FACTORS READ FROM " + T(s.Refl_File));
    units::Write_Record(u, "  " + std::string(69, '=') + " ");
    units::Write_Record(u, "");
    units::Write_Record(u, "        H   K   L     Obs-SFactor   Calc-SFactor      Phase    2sinTheta/Lambda");
    // Lists each reflection in Refl_List, also those that the limits and the sigma cut keep out of
    // the map.
    for (const Fourier_Reflection& f : s.Refl_List)
      units::Write_Record(u, fortio::Format("(5x,3i4,3x,2f14.5,f14.3,f16.5)", f.H[0], f.H[1], f.H[2], f.Fobs,
                                            f.Fcalc, f.Phase, f.S));
    for (int i = 0; i < 3; ++i) units::Write_Record(u, "");
  }
  if (s.List_State & 2) {
    Section_Head(u, "List of Distance/Angles (Atoms - Peaks)");
    gemlat::Atom_List_Type merged;
    // Atoms and peaks go into a list of their own, so the atoms in the state stay as they were
    // read.
    gemlat::Match_Peaks_To_Atoms(s.Cell, s.Atoms, s.Npeaks_Found, Peak_List(), s.SpG, merged);
    units::Write_Record(u, " ");
    units::Write_Record(u, "   In the following list <Chem> corresponds to the number of the peak that ");
    units::Write_Record(u, "   is close to a given atom, or to ** when no atom is close to the found peak");
    gemlat::Write_Atom_List_Info(merged, 0, u);
    units::Write_Record(u, " ");
    // The flag is global to the geometry library: it is cleared so that an earlier failure is not
    // reported as one of this table.
    gemlat::Geometry_Error = false;
    gemlat::Calc_Distance_Angle_List(s.Dist_Max, s.Angle_Dist_Max, s.Cell, s.SpG, merged, &u);
    // A failure here is told in the listing only; this function does not turn it into a
    // Fourier_Error.
    if (gemlat::Geometry_Error) {
      units::Write_Record(u, "");
      units::Write_Record(u, T(gemlat::Geometry_Error_Message));
      units::Write_Record(u, " WARNING: Further distance calculations suppressed! ");
    }
    units::Write_Record(u, " ");
  }
}

}  // namespace fourier
