// The generic graphics of the plotting program: the one generic plot (curves of x, y and
// sigma values with their chart kind, texts and per-curve options), its two file readers
// (generic data files .gdf and sequential-refinement summaries .seq, with the quantity
// selection dialog of the summaries), the charts that draw it, and its own window.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace grafel {

inline constexpr int Max_Generic_Curves = 40;

struct Generic_Plot_Type {
  std::array<bool, Max_Generic_Curves> Legend_On{}, Errbar_On{}, Marker_On{}, Scatter_On{};
  std::array<std::string, Max_Generic_Curves> Curve_Name{};   // 40 characters each
  int N_Plots = 0;
  std::array<int, Max_Generic_Curves> N_Points{};
  std::string Title, Legend_X, Legend_Y;                       // 132 characters each
  std::string File_Name;                                       // 255 characters
  std::string Plot_Type = "polyl";                             // 5 characters
  // Values of point i (0-based) of curve n (0-based) at [n * Max_Points + i]; the arrays
  // hold Curves curves of Max_Points points, whatever N_Plots and N_Points say.
  int Max_Points = 0, Curves = 0;
  std::vector<float> X, Y, Sigma;
  float Xv(int i, int n) const { return X[static_cast<std::size_t>(n) * Max_Points + i]; }
  float Yv(int i, int n) const { return Y[static_cast<std::size_t>(n) * Max_Points + i]; }
  float Sv(int i, int n) const { return Sigma[static_cast<std::size_t>(n) * Max_Points + i]; }
  // The curves and points the drawing may use: never more than the arrays hold.
  int Drawable_Curves() const;
  int Drawable_Points(int n) const;   // n 0-based
};
Generic_Plot_Type& Generic_Plot();

// The plot emptied (kind "polyl", no curves, texts and options blank); the arrays stay.
void Reset_Generic_Plot_Data();

// ---- readers. Each returns the error flag (0 read, 1 failure or cancelled); a failure's
// message is shown in the error box and kept in Generic_Error().
int Read_Generic_Data_File(const std::string& file);
int Read_Sequential_Summary(const std::string& file);
// The same readers on lines already read (no box is shown; the message is kept).
int Read_Generic_Data_Lines(std::vector<std::string> lines);
int Read_Sequential_Lines(std::vector<std::string> lines);
const std::string& Generic_Error();
// Releases the readers' working tables (lines, block table, quantities and selections).
void Release_Generic_Tables();
// The file's lines, each cut at 132 characters; false when it cannot be read.
bool Read_Generic_Lines(const std::string& file, std::vector<std::string>& lines);

// ---- the quantity list of a sequential summary and its selection
struct Sequential_Quantities {
  std::vector<std::string> Titles;                 // N_Quantities texts of 50 characters
  std::vector<int> X_Choice, Y_Choice, Errbar, Marker, Legend;
  int kx = 0;                                      // the X quantity (1-based), 0 none
};
Sequential_Quantities& Seq_Quantities();
// The selection step of Read_Sequential_Summary: true on OK. The default runs dialog 175
// (Select_Sequential_Quantities); tests, benchmarks and the fuzz target put their own.
void Set_Sequential_Selection(std::function<bool()> select);
bool Select_Sequential_Quantities();
inline constexpr int Max_Sequential_Curves = 40;
void Register_Generic_Resources();

// ---- charts (into the current drawing target; each clears the area first)
void Draw_XY_Chart();
void Draw_Histogram_Chart();
void Draw_Polar_Chart();
void Draw_Pie_Chart();
void Draw_Generic_Plot();
void Draw_Generic_Title_Screen();
// The limits the XY chart and the histogram take (after widening coinciding limits).
void XY_Chart_Limits(float& x1, float& x2, float& y1, float& y2);
void Histogram_Limits(float& x1, float& x2, float& y1, float& y2);

// ---- the window
enum : int { Menu_Generic = 30004 };
void Run_Generic_Graphics_Window(const bool* open_file = nullptr);
bool Handle_Generic_Menu(int command);
int Open_Generic_File();
void Export_Generic_Plot(const std::string& kind);
void Print_Generic_Plot();
void Reset_Generic_Plot();
int Generic_Window();
// The menu states of the current (generic) window: the metafile export off Windows greyed.
void Set_Generic_Menu_States();   // the handle while the window is open, -1 otherwise
// The export name with its extension forced to kind ("ps" or "emf").
std::string Forced_Extension(const std::string& name, const std::string& kind);

}  // namespace grafel
