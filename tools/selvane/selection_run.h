// The space-group selection run of Selvane: a reflection list (single crystal or powder
// integrated intensities) is read, the observed reflections are decided, every tabulated
// setting of one crystal system is screened against them and the groups that agree with
// the absences are written, ranked, to "<code>.spg" and to the information lines.
#pragma once

#include <string>
#include <vector>

namespace selvane {

struct Selection_Settings {
  std::string code, title, hkl_file, input_file;
  char crys_sys = 'M';
  char cent = 'y';
  bool check_centred = true;
  float lambda = 0.0f;
  float cell[3] = {0, 0, 0};
  float angles[3] = {0, 0, 0};
  bool powder = false;
  bool cif_input = false;
  int hkl_format = 0;  // 0 fixed columns, 1 free format, 2 CIF loop
  float threshold = 3.0f;
  float nsigma = 3.0f;
  float max_angle = 40.0f;
  float dfwhm = 1.5f;
  float s_min = 0.01f;
};

struct Reflection_Data {
  std::vector<int> h, k, l;
  std::vector<float> intensity, sigma, two_theta, fwhm;
  int n_ref = 0;
  float i_max = 0.0f;
  // Lines that hold more values than their reflection takes, the rest passed over: said.
  std::vector<std::string> notes;
};

// What a run ended with. The dialog shows `message` (in the box named by `kind`) and
// stays open whatever the outcome.
struct Run_Result {
  enum Kind { Done, Error, Notice } kind = Done;
  std::string message;
  std::vector<std::string> info_lines;  // lines for the information window
  int n_good = 0;
  int n_acc = 0;
  std::vector<int> accepted_records;    // 1-based table rows, in listing order
};

// Reads the reflections of `text` (the whole file) in the layout the settings choose.
// Powder lists can fail: then `error` holds the message and false is returned.
bool Read_Reflection_List(const std::string& text, Selection_Settings& s, Reflection_Data& d,
                          std::string& error);
// The same for the reflection file the settings name (".hkl" added to a name without an
// extension, but for a CIF), read as every reader reads a text file (units::Read_Whole_Text):
// false with the message when it cannot be read.
bool Read_Reflection_File(Selection_Settings& s, Reflection_Data& d, std::string& error);

// One press of Run. The listing is replaced whole, and only by a run that completes.
Run_Result Select_Space_Groups(Selection_Settings& s);

}  // namespace selvane

namespace selvane {
// Reads the keyword input file `s.input_file` over the settings. On a failure false is
// returned with the message and whether it is an error box (missing file, an unreadable
// number) or a notice (an undefined or illegal crystal system).
// notes, when given, receive a line for each keyword line that holds more values than it reads.
bool Read_Selection_Input(Selection_Settings& s, std::string& message, bool& notice,
                          std::vector<std::string>* notes = nullptr);
}  // namespace selvane

namespace selvane {
// What the first two lines of a non-CIF reflection file announce.
struct File_Header {
  bool powder = false;
  bool has_lambda = false;
  float lambda = 0.0f;
  bool has_cell = false;
  std::string cell_text;
  int crys_entry = 0;  // 1..6 of the dialog's crystal-system list, 0 nothing
};
File_Header Inspect_Reflection_Header(const std::string& line1, const std::string& line2);
}  // namespace selvane

namespace selvane {
// The value of a CIF item for Selvane: key "wave" (the wavelength, also from a one-row
// loop) or "symmetry" (the cell setting word); blank when not given.
std::string Get_Cif_Item(const std::string& cif_text, const std::string& key);
// The dialog's crystal-system entry (1..6) of a cell-setting word, 0 for none.
int Cell_Setting_Entry(const std::string& word);
}  // namespace selvane
