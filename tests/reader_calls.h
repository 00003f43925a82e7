// The readers that no program runs alone, called by the tests of the readers' tables
// (number_rule_test.cpp, list_forms_test.cpp) on the file in a run's
// folder: each puts its messages in the outcome's text and writes the values it read to
// read.txt in the folder, for the run's outputs to compare.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "tests/run_program.h"

namespace reader_calls {

namespace fs = std::filesystem;
using program_test::Run_Outcome;
using Call = std::function<Run_Outcome(const fs::path& folder)>;

// The library's reader of magnetic CIF files (anti_c.mcif): the cell and atoms read.
Run_Outcome Magnetic_Cif_Reader(const fs::path& folder);
// The library's reader of single-crystal numors (r12_001200, R12): header values and counts.
Run_Outcome Sxtal_Numor_Reader(const fs::path& folder);
// The same for the numor file name of the instrument (R12, R41, R46, R49).
Call Sxtal_Numor_File_Reader(const std::string& name, const std::string& instrument);
// The library's reader of detector calibration files of the instrument (R6, R7A, R8B, R52):
// its error, or the positions, efficiencies and active cells read.
Call Calibration_Reader(const std::string& name, const std::string& instrument);
// The library's reader of instrument files: its error, or the instrument read.
Call Instrument_File_Reader(const std::string& name);
// The plotting program's reader of resolution files (rutile.irf): the values read.
Run_Outcome Grafel_Irf_Reader(const fs::path& folder);
// The plotting program's reader of profile files: the points read.
Call Grafel_Prf_Reader(const std::string& name);
// The space-group selection's reader of a reflection list in the given format.
Call Selvane_List_Reader(const std::string& name, int format, bool powder);
// The space-group selection's keyword file (pnma.gmx): the settings read.
Run_Outcome Selvane_Keyword_Reader(const fs::path& folder);
// The viewer's reader of structure files (rutile.lmv): the cell and atoms read.
Run_Outcome Lumeno_Reader(const fs::path& folder);
// The pattern library's reader of a pattern file in the format of the code (R7B, GSAS, ...):
// its error, or the points read.
Call Pattern_Library_Reader(const std::string& name, const std::string& code);
// The powder-pattern calculator's reader of its job file: its notes on the screen, the
// conditions read.
Call Sablon_Job_Reader(const std::string& name);
// The reciprocal-space visualizer's reader of its input file: its console lines on the
// screen, the cells, the detector and the wavelength read.
Call Kaleo_Input_Reader(const std::string& name);
// The toolbar's reader of the dimension file: its notes on the screen, the values read.
Call Rivbar_Dimension_Reader(const std::string& name);
// The editor's look at the title of a resolution file: the kind of resolution it gives.
Call Cardel_Irf_Title_Reader(const std::string& name);
// The refinement program's reader of its control file (the name in the folder, whose first
// data file is data_name.dat): its messages, and the control file written from what it read.
Call Control_File_Reader(const std::string& name, const std::string& data_name);
// The tables of irreducible representations (PIR_data.txt in the folder): the irreps read.
Run_Outcome Irreps_Table_Reader(const fs::path& folder);

// The refinement program's reader of its control file, as Control_File_Reader, with the
// values the reading makes of the lines it keeps as they stand (the VARY and FIX keywords,
// the DLIM of a phase, the cell of a reflection file, Max_Amplitude) in read.txt: the
// pattern parameters and codes, the phase cells, d-limits and amplitude limits read.
Call Control_File_Values_Reader(const std::string& name, const std::string& data_name);
// The look of the plotting program and of the toolbar at a control file before a run (the
// job code after "!Job"): the note on the screen, whether a data file is needed in read.txt.
Call Grafel_Job_Lookup(const std::string& name);
Call Rivbar_Job_Lookup(const std::string& name);

// The refinement program's reader of the profile-points file (the name in the folder, the
// highest point the run accepts 0, MaxPOINT 100): its error, or the profiles read.
Call Profile_Points_Reader(const std::string& name);
// The refinement program's reader of the resolution file for a time-of-flight pattern of
// resolution kind 5 (the name in the folder): its notes and error, or the values and tables read.
Call Tof_Resolution_Reader(const std::string& name);
// The look-up of the temperature of pattern 1, whose data file is data (a name with its
// extension), in the temperature file of a sequential run (the name in the folder): the
// listing it writes (listing.txt), and the temperature taken.
Call Temperature_File_Reader(const std::string& name, const std::string& data);
// The refinement program's reader of the numerical profile file (code.shp in the folder):
// its stop, or the table read.
Call Numerical_Profile_Reader(const std::string& code);

// The plotting program's reader of profile files: its notes, the points, the temperature,
// the reflection counts and ticks read.
Call Grafel_Prf_Record_Reader(const std::string& name);
// The plotting program's reader of multi-detector raw data files (counts divided by the
// efficiencies): the wavelength and every detector's points read.
Call Raw_Detector_Reader(const std::string& name);
// The plotting program's reader of efficiency files for n points: its notes or its refusal,
// the x terms and divisors read.
Call Efficiency_File_Reader(const std::string& name, int n);
// The plotting program's reader of peak files: its refusal, or the fit set-up read.
Call Pik_File_Reader(const std::string& name);
// The pattern library's reader of ISIS multi-bank profiles: its error, or every bank's points.
Call Isis_Banks_Reader(const std::string& name);
// The pattern library's reader of background files in the mode, on a pattern of 0..40 by
// steps of 1: its error, or the background.
Call Background_File_Reader(const std::string& name, const std::string& mode);
// The editor's reader of resolution files: its notes, the keywords and values read.
Call Cardel_Irf_Reader(const std::string& name);

// The reciprocal-space visualizer's reader of an electron-diffraction plane file: its
// console lines, the settings and the planes read.
Call Kaleo_Plane_Reader(const std::string& name);
// The library's reader of additional scattering factors (the lines of the file): its
// refusal, or the entries read.
Call Scattering_Factors_Reader(const std::string& name);
// The map viewer's conversion of a GMX density map into a binary map: its refusal or notes,
// the grid and the densities read.
Call Density_Map_Reader(const std::string& name);
// The library's reader of the magnetic structure block of a GMX file: its refusal, or the
// propagation vectors and magnetic atoms read.
Call Magnetic_Block_Reader(const std::string& name);
// The library's reader of the magnetic space-group database file: its refusal, or the
// point operators and the first groups read.
Call Magnetic_Database_Reader(const std::string& name);
// The bond-valence editor's reader of its structure file (the form's model): its notes, the
// distance limits, tolerance and restraint limits read.
Call Valora_Model_Reader(const std::string& name);
// The reduction editor's reader of a control file (.red): its message boxes, the values of
// its keys read.
Call Sifter_Document_Reader(const std::string& name);
// The symmetry library's reader of moment operator texts, one a line ("msym -u,-v,w, -1"):
// its refusals and the time inversion that does not read, named with the line; the matrices
// and the time inversions read.
Call Moment_Operator_Reader(const std::string& name);

}  // namespace reader_calls
