// State of Grafel's detector-image window shared by its panel, views and tool bar: the
// chosen instrument and detector size, the image drawn with its axes, the numor list and
// the numor and frame shown, and the panel's reactions that need no dialog (instrument
// choice, directory scan, numor selection and navigation, the strongest pixel).
//
// Messages go through Detector_Message_Hook (kind 1 information, 2 error); without a hook
// they are kept in Detector_Messages, so a test reads what the user would have been told.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "lib/instrument/instrument_state.h"

namespace grafel {

// ---- instrument and detector
extern std::string Instrument_Name;   // 12 characters, blank-padded ("R12new" kept as chosen)
extern int Detector_NX, Detector_NY;
extern bool Detector_Known;
extern bool Load_Instr_Settings;
extern int Pixels_Per_Frame;
extern std::array<float, 4> Plot_Limits;   // x min, x max, y min, y max

// ---- the image of the contour view: Image(i, j) at [(j - 1) * Image_NX + i - 1]
extern std::vector<float> Image;
extern int Image_NX, Image_NY;
extern std::vector<float> X_Values, Y_Values;

// ---- view state
extern bool Reciprocal_Mode, Projection_On;
extern bool View_Along_H, View_Along_K, View_Along_L;
extern int View_Mode;         // 0 contour, 1 omega scan
extern int Intensity_Scale;   // 0 linear, 1 logarithmic, 2 square root

// ---- numor list and panel
extern std::vector<gemlat::SXTAL_Numor_Type> SXTAL_Numors;   // records 1..Numors_Read at [k - 1]
extern int Numor_First, Numor_Last, Numors_Read, Numor_Shown, Current_Numor;
extern int Current_Frame, Frame_Count;
extern bool Numors_Loaded;

// ---- directory scan
extern int Dir_Entry_Count;
extern std::vector<std::string> Dir_Files;   // 60-character names
extern std::vector<int> Dir_Numors;          // -1 for a name that is not a number

extern std::function<void(int kind, const std::string& text)> Detector_Message_Hook;
extern std::vector<std::string> Detector_Messages;
void Detector_Message(int kind, const std::string& text);

// Everything above to its state before the first opening.
void Reset_Detector_State();

// One row of the instrument list 1577 (item 1 .. 8).
struct Instrument_Choice {
  const char* item;   // text of the list
  const char* name;   // Instrument_Name
  int nx, ny;
  bool known;
};
const std::array<Instrument_Choice, 8>& Instrument_Choices();

// The instrument list's change: name, detector size and arrays. False (nothing more to do)
// when the detector is not known.
bool Choose_Instrument(int item);

// The name the single-crystal readers and the numor archive take for Instrument_Name:
// "R12new" reads as R12, and its numors are found in the folders of R12.
std::string Reader_Instrument_Name();

// Pixels_Per_Frame, Plot_Limits and, for a known size, X_Values, Y_Values and a zero Image.
void Set_Detector_Arrays();

// What the directory scan puts in the panel's range fields.
struct Directory_Scan {
  bool scanned = false;   // the directory is not blank and could be listed
  int smallest = 0, largest = 0;   // fields 1580, 1581
  bool range_enabled = false;      // 1582, 1583, 1584 enabled and limited to smallest..largest
  bool range_set = false;          // 1582 and 1583 proposed (not kept)
  int from = 0, to = 0;
};
// Lists the numor directory (alphabetical order) into Dir_Files / Dir_Numors. Only files
// count; a directory that cannot be listed is reported.
Directory_Scan Scan_Data_Directory(const std::string& directory, bool keep_range);

// Index of the first record 1..Numors_Read holding the numor, 0 when none; a found record
// becomes the current one's frame range (Current_Frame 1, Frame_Count its frames).
int Select_Loaded_Numor(int numor);
// The record shown, or nullptr when Current_Numor is not a valid index of the list.
const gemlat::SXTAL_Numor_Type* Current_Record();

// Frame of the first strongest pixel of a record (1 without frames or counts).
int Strongest_Pixel_Frame(const gemlat::SXTAL_Numor_Type& r);

// Reads Dir_Files entries within Numor_First..Numor_Last from the directory into
// SXTAL_Numors (directory order); stops at the first reader failure with its message.
// True when every numor of the range was read. The directory lists are released.
bool Read_Numor_Range(const std::string& directory, int first, int last);

// Numor navigation: 0 first, 1 previous, 2 next, 3 last. The numor shown after the step
// is always a loaded record (or none when the list is empty).
void Step_Numor(int step);
// Frame navigation: 0 first, 1 previous, 2 next, 3 last.
void Step_Frame(int step);

// Detector geometry of the numor shown by Instrument_Name (the panel's table), or from the
// current instrument with Load_Instr_Settings; with the orientation of the numor (or
// user_ub). False with a message when the orientation is singular.
bool Set_Numor_Geometry(const gemlat::SXTAL_Numor_Type& r, const gemlat::Mat3f* user_ub = nullptr);

}  // namespace grafel

namespace grafel {

// The panel's texts of a record: the angle line of a frame (gamma, omega, chi, phi with the
// frame's scanned angles, (4F12.4)) and the reflection line (" => Q-scan: (...) --> (...)"
// or " ===> hkl: (...)").
std::string Numor_Angle_Line(const gemlat::SXTAL_Numor_Type& r, int frame);
std::string Numor_Reflection_Line(const gemlat::SXTAL_Numor_Type& r);

// The year list 1626: "----", then "1973" up to the current year (at most 100 items).
std::vector<std::string> Year_List(int current_year);
// Year and cycle of the search from the lists' selected items (year item 1 and cycle item
// 8 mean none). False with the panel's message when only one of them is given.
bool Search_Year_Cycle(int year_item, const std::vector<std::string>& years, int cycle_item, int& year, int& cycle,
                       std::string& message);

// "Accept View" with the radio button chosen (1 H, 2 K, 3 L): the view axis, Frame_Count
// from the grid and Current_Frame 1. "Projection": Projection_On toggled with the frame count
// of the view (1 while projecting).
void Accept_View(int radio);
void Toggle_Projection();
// "^": the frame (or grid plane of the view) of the strongest value.
void Frame_Of_Strongest();

}  // namespace grafel

namespace grafel {

// The folder of a numor found by the search: the path up to and including its last "\" or
// "/" (blank when it has neither).
std::string Numor_Search_Directory(const std::string& path);

}  // namespace grafel
