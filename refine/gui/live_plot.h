// The live plot of a running refinement: observed points, the calculated profile, the
// difference curve below them and one row of reflection ticks per phase, with axis titles
// and a caption, drawn into an off-screen bitmap of the plot window's size and then copied
// into the window, so that the window never shows a half-drawn plot.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "refine/output/profile_file.h"

namespace rivanow {

// What one picture shows (the calculated profile includes the background).
struct Plot_Data {
  std::vector<float> X, Yobs, Ycalc;
  struct Tick {
    float Position = 0;
    int Phase = 1;
  };
  std::vector<Tick> Ticks;
  int Phases = 1;
  std::vector<std::array<float, 2>> Excluded;   // excluded regions (low, high)
  float Range_Min = -1e10f, Range_Max = 1e10f;  // refinement range
  std::string X_Title = "2Theta", Y_Title = "Intensity (arb. units)";
  std::string Caption;
  // Integrated intensities: the calculated values are markers like the observed ones, and
  // the range is the points' own with 0.02 either side, from 0 up.
  bool Integrated = false;
};

// What the run tells the picture besides the pattern's arrays.
struct Live_Plot_Inputs {
  int Cycle = 0;           // cycle, or function evaluations of the annealing
  int Cry = 0;             // the run's method (3 simulated annealing)
  int Ipr = 0;             // the plotted pattern's output flag
  bool Integrated_Pattern = false;
  float Temperature = 0;   // the plotted pattern's sample temperature
  float Chi2 = 0;          // chi-square of all points of the plotted pattern
  std::string Data_File;   // name and extension
  // The calculated array holds the whole profile, background included, as the end of a
  // run leaves it for the profile file (between cycles it holds the Bragg part alone).
  bool Calculated_Whole = false;
};
// The picture's data from a gathered pattern (its calculated array as the cycles leave it:
// the Bragg part, with the background in p.Back).
Plot_Data Live_Plot_Data_Of(rivano::Profile_Pattern p, const Live_Plot_Inputs& in);

// The plotted x and y range and the y margin m (the difference curve and the ticks use
// the three margins below the y minimum).
struct Plot_Range {
  float Xmin = 0, Xmax = 1, Ymin = 0, Ymax = 1, Margin = 0.08f;
};

// The range of the whole pattern: the points inside the refinement range, trimmed by
// excluded regions at either end; y maximum from the points outside excluded regions. A
// flat pattern (y maximum not above y minimum) gets a margin of 1, and a pattern without
// points the range 0..1.
Plot_Range Locate_Plot_Range(const Plot_Data& data);

// The caption of a cycle: "Cycle:" (I3), "     Chi2:" (G10.3) and the data file, after
// "Temperature: " (F8.2) and "    " when the sample temperature is above 1e-6.
std::string Cycle_Caption(int cycle, float chi2, float temperature, const std::string& data_file);

// The plot window (a child of the main window, opened at its first use) and its bitmap.
int Plot_Window();
// After the kit has been started afresh: the plot window and its bitmap are gone.
void Forget_Plot_Window();
int Plot_Bitmap();
bool Plot_Exists();

// Draws data within range into a fresh bitmap of the plot window's size, then copies it
// into the window.
void Draw_Plot(const Plot_Data& data, const Plot_Range& range);

// The pattern the live plot shows: the one the user chose, else the control file's plot
// pattern, within the run's patterns.
int Live_Plot_Pattern();
int Live_Plot_Patterns();
// The user's choice of pattern (0: the control file's again). When a run of several
// patterns has drawn a picture, the chosen pattern is shown at once; false when there is
// nothing of it to show yet (the next run shows it).
bool Choose_Live_Plot_Pattern(int pattern);

// The cycle hook: the first call of the program and the first after each run set the range
// up for the run's pattern; a count of 1 or more draws the pattern as the cycle left it.
// The first picture of a run is drawn at once; later ones are drawn when the time since
// the last picture is at least 49 times what it took to draw (so that the pictures take
// about a fiftieth of the run at most), and the last cycle's picture, when it was left
// out, is drawn when the run ends (Finish_Live_Plot).
void Update_Live_Plot(int cycle);
// The plot window closed with its picture and title, and the pictures of the other patterns
// dropped (a control file that could not be read leaves no picture of another run, and a
// program starts without one); the next run opens it again.
void Clear_Live_Plot();
// The plot window closed by its close box: the picture is kept, and Show_Plot_Window (or
// the next run) opens the window again with it; Show_Plot_Window brings it before the other
// windows when it is open behind one. Before any pattern has been calculated
// (or after a control file that could not be read) the window shows kNo_Pattern_Yet, with
// how to get one, and the mouse does not zoom.
void Close_Plot_Window();
void Show_Plot_Window();
inline constexpr const char* kNo_Pattern_Yet = "No pattern has been calculated yet.";
// Draws the picture of the last cycle when it was left out.
void Finish_Live_Plot();
// At the end of a run whose cycles drew no picture (a run that calculates its patterns
// once): the pictures of its patterns as the run left them for its profile files, the
// plotted pattern drawn, the others kept for the Pattern command. A run of the annealing or
// of integrated intensities draws its own.
void Picture_Finished_Run();
// At the end of a run: the last cycle's picture, and the next run sets its range up afresh.
void Reset_Live_Plot();
// At the start of a run: its first picture is drawn at once, whatever was drawn since the
// last run (a pattern chosen to be shown).
void Start_Live_Plot_Run();
// Tests: called with the cycle after every picture the cycles draw.
void Set_Live_Plot_Observer(std::function<void(int cycle)> observer);

// The main window's mouse: zoom to a rectangle (window graphics units), back to the whole
// pattern, a redraw (resize), and the repaint of the saved picture (expose). Each uses the
// data of the last picture drawn.
void Zoom_Plot(double gx1, double gy1, double gx2, double gy2);
void Reset_Plot_Zoom();
void Redraw_Plot();
void Repaint_Plot();
const Plot_Data& Last_Plot_Data();
const Plot_Range& Current_Plot_Range();

}  // namespace rivanow
