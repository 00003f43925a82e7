// Diffraction_Patterns: the record of one powder pattern, its storage, the readers of the
// pattern-file formats and their dispatcher.
//
// Texts are fixed-length, blank-padded fields; reals are 32-bit. Point arrays are owned by
// the record and hold npts elements (some readers keep a longer allocation and a smaller
// npts); point i of the documentation is element i-1 here.
//
// Every routine reports failure through Err_Patterns / Err_Patterns_Mess (150 characters)
// and returns; the dispatcher and the readers that say so clear them at entry.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gemlat {

struct Diffraction_Pattern_Type {
  std::string title = std::string(180, ' ');
  std::string radiation_kind = std::string(20, ' ');
  std::string scattering_variable = std::string(20, ' ');
  std::string legend_x = std::string(40, ' ');
  std::string legend_y = std::string(40, ' ');
  std::string format_label = std::string(20, ' ');
  std::string file_name = std::string(512, ' ');
  std::string file_path = std::string(512, ' ');
  std::string instr = std::string(20, ' ');   // instrument the pattern was measured on
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
  float scale = 0.0f, monitor = 0.0f, norm_monitor = 0.0f, counting_time = 0.0f;
  float step = 0.0f, tsample = 0.0f, tsetting = 0.0f;
  float wavelength = 0.0f;
  int npts = 0;
  bool constant_step = false;
  bool has_y = false, has_ycalc = false, has_background = false, has_sigma = false;
  bool sigma_is_variance = true;
  bool x_allocated = false, y_allocated = false, ycalc_allocated = false;
  bool background_allocated = false, sigma_allocated = false, point_status_allocated = false;
  std::array<float, 5> conversion = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<float> x, y, sigma;
  std::vector<int> point_status;
  std::vector<float> ycalc, background;
  std::vector<int> merged_count;
};

// ------------------------------------------------------------------ module error state
extern bool Err_Patterns;
extern std::string Err_Patterns_Mess;   // 150 characters

// What the last reader says of a file it read but for lines it passed over (the lines of
// values after a GSAS bank's NCHAN points); empty when it says nothing. Cleared with the
// error state.
extern std::string Patterns_Warning;
// Adds a line to Patterns_Warning (lines parted by '\n'): a line that holds more values than
// its read takes, a value the reading took in place of the file's.
void Add_Patterns_Warning(std::string_view line);

void Reset_Patterns_Error();
// Sets Err_Patterns and the message (cut or padded to 150 characters).
void Set_Patterns_Error(std::string_view message);

// ------------------------------------------------------------------ storage
// Sizes the seven point arrays to npts (n, when given, first becomes npts): fresh zeros,
// point_status 1. A count of 0 or less fails and touches no array.
void Allocate_Diffraction_Pattern(Diffraction_Pattern_Type& pat, std::optional<int> n = std::nullopt);
// Frees what the mode ("DATA", "DATAS", "RIETV", "GRAPH", any case) does not need.
void Purge_Diffraction_Pattern(Diffraction_Pattern_Type& pat, std::string_view mode);

// ------------------------------------------------------------------ dispatcher
// Reads one pattern file by its format code (absent: the free format). Header, when
// given, receives the header lines of an XYSIGMA file; std_dev turns the variances into
// standard deviations.
void Read_Diffraction_Pattern(std::string_view filename, Diffraction_Pattern_Type& pat,
                              std::optional<std::string_view> mode = std::nullopt,
                              std::string* header = nullptr, bool std_dev = false);

// The dispatcher's module texts of the last call: the 12-character format code, the
// 4-character bank label and the 6-character extension.
extern std::string Patterns_Format_Code, Patterns_Bank_Label, Patterns_Extension;

// Splits a file name at its last "/" or "\" into name and folder (".\" without one).
void Split_Pattern_File_Name(std::string_view filename, std::string& name, std::string& path);

// ------------------------------------------------------------------ readers
// Each takes a unit open for formatted sequential reading at the file's first line and
// never closes it.
void Read_Pattern_Sigma_Blocks(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_GSAS(int unit, Diffraction_Pattern_Type& pat,
                       std::optional<std::string_view> bank_label = std::nullopt);
// header: blanked, then the header lines, each trimmed and followed by a NUL.
void Read_Pattern_XYSigma(int unit, Diffraction_Pattern_Type& pat, bool g_r = false,
                          std::string* header = nullptr);
void Read_Pattern_Free_Format(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_Cell_Counts(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_Instrument_Format(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_Range_Blocks(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_Time_Variable(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_Marker_Counts(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_Old_Cell_Counts(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_UXD(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_CSV(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_JCP(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_UDF(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_XRDML(int unit, Diffraction_Pattern_Type& pat);

}  // namespace gemlat
