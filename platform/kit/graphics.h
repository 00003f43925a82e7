// 2D graphics of the kit: drawing targets (windows and off-screen bitmaps), a drawing area
// and user units per target, colours, lines, rectangles, circles, ellipses, polygons and
// text, exclusive-or drawing. Everything drawn is recorded as a display list of the target
// (in its pixels), which a backend paints and the writers turn into PNG, JPEG, SVG and
// PostScript files.
//
// Coordinates: an area is given as fractions of its target with (0, 0) at the lower left;
// user units span the area, x to the right and y upwards.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// ---- targets
enum : int { Target_Window = 1, Target_Bitmap = 2 };
void IGrSelect(int kind, int id);          // the target that receives drawing
int Selected_Target_Kind();
int Selected_Target_Id();
void WBitmapCreate(int& handle, int width, int height);   // handle > 0; -1 on failure
void WBitmapDestroy(int handle);
// Copies the picture of a bitmap into the current window at pixel (x, y), replacing what the
// window showed.
void WBitmapPut(int handle, int x = 0, int y = 0);
// A new bitmap holding a copy of the current window's picture.
void WBitmapGet(int& handle);
bool Bitmap_Exists(int handle);
// Size of a target in pixels (0, 0 when it does not exist).
void Target_Size(int kind, int id, int& width, int& height);

// ---- area, units, attributes (of the selected target)
void IGrArea(double x1, double y1, double x2, double y2);
void IGrUnits(double x1, double y1, double x2, double y2);
void Get_Units(double& x1, double& y1, double& x2, double& y2);
// Colour r + 256 g + 65536 b (0..255 each).
void IGrColourN(int rgb);
void IGrColourRGB(int red, int green, int blue);
// A colour by name ("Red", "Blue", "Black", "White", "Green", "Yellow", "Magenta", "Cyan",
// "Grey", "Orange", "Brown", "Pink", "Purple"), case ignored; false for an unknown name.
bool IGrColour(std::string_view name);
int Current_Colour();
// The palette: 256 numbered colours (0-15 the standard colours, then a blue-green-red
// ramp) whose red, green and blue (0..255) a program may set; IGrColourPalette draws in
// colour number index. An index outside 0..255 or a component outside 0..255 sets
// Err_Out_Of_Range and changes nothing.
inline constexpr int kPalette_Size = 256;
void IGrPaletteRGB(int index, int red, int green, int blue);
void IGrColourPalette(int index);
int Palette_Colour(int index);          // 0xRRGGBB, -1 for an index outside the palette
void Default_Palette(std::array<int, kPalette_Size>& palette);
void Palette_Reset();                   // back to the default colours (Graphics_Reset)
int Colour_By_Name(std::string_view name);  // -1 for an unknown name
void IGrBackground(int rgb);
void IGrAreaClear();                        // fills the area with the background colour
void IGrClear();                            // empties the target to its background
enum : int { Plot_Normal = 0, Plot_Xor = 1 };
void IGrPlotMode(int mode);
enum : int { Fill_Outline = 0, Fill_Solid = 4 };
void IGrFillPattern(int style);
void IGrLineType(int type);                 // 0 solid, 1 dotted, 2 dashed, ...
void IGrLineWidth(double pixels);

// ---- primitives in user units
void IGrMoveTo(double x, double y);
void IGrLineTo(double x, double y);
void IGrJoin(double x1, double y1, double x2, double y2);
void IGrPolyLine(std::span<const double> x, std::span<const double> y);
void IGrRectangle(double x1, double y1, double x2, double y2);
void IGrCircle(double x, double y, double radius);            // radius in x units
void IGrEllipse(double x, double y, double radius, double ratio);   // y radius = ratio * x radius
void IGrPolygonComplex(std::span<const double> x, std::span<const double> y);
void IGrArrow(double x1, double y1, double x2, double y2);
// ---- text
// Character width and height as fractions of the area (the family and style are kept).
void WGrTextFont(int family = 0, int style = 0, double width = 0.02, double height = 0.04);
enum : int { Justify_Left = 0, Justify_Centre = 1, Justify_Right = 2 };
void IGrCharJustify(int justify);
void IGrCharOut(double x, double y, std::string_view text);

// ---- presentation-graphics frame: plot units inside a part of the area
void IPgArea(double x1, double y1, double x2, double y2);    // fractions of the area
void IPgUnits(double x1, double y1, double x2, double y2);
enum : int { Scale_Linear = 0, Scale_Log = 1 };
void IPgScale(int x_scale, int y_scale);
void IPgAxisLimits(double& x1, double& y1, double& x2, double& y2);
void Plot_To_Units(double px, double py, double& x, double& y);
void Units_To_Plot(double x, double y, double& px, double& py);
void IPgJoin(double x1, double y1, double x2, double y2);     // a line in plot units

// ---- the display list
struct Point2 {
  double x = 0, y = 0;   // pixels, y down
};
enum class Prim_Kind { Polyline, Polygon, Ellipse, Text, Fill_Rect };
struct Primitive {
  Prim_Kind kind = Prim_Kind::Polyline;
  std::vector<Point2> points;        // polyline / polygon vertices; ellipse: centre;
                                     // text: anchor; fill rect: two corners
  double rx = 0, ry = 0;             // ellipse radii (pixels)
  std::uint32_t colour = 0;          // 0xRRGGBB
  bool filled = false;
  bool exclusive_or = false;
  double line_width = 1;
  int line_type = 0;
  std::string text;
  double char_height = 12;           // pixels
  int justify = Justify_Left;
};
struct Display_List {
  int width = 0, height = 0;
  std::uint32_t background = 0xFFFFFF;
  std::vector<Primitive> items;
};
// The display list of a target; nullptr when it does not exist.
const Display_List* Target_Display_List(int kind, int id);

// ---- raster images and files
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;     // width * height * 3, rows from the top
  std::uint32_t Pixel(int x, int y) const;
};
Image Render(const Display_List& list);
// Writers: the file is written beside its name and renamed when complete, so a failure
// leaves no half-written file. False (with Err_File) on failure.
bool Write_PNG(const Image& image, std::string_view file);
bool Write_JPEG(const Image& image, std::string_view file, int quality = 90);
// Vector writers; exclusive-or primitives (rubber bands) are left out of them.
bool Write_SVG(const Display_List& list, std::string_view file);
bool Write_PostScript(const Display_List& list, std::string_view file);
std::string SVG_Text(const Display_List& list);
std::string PostScript_Text(const Display_List& list);
// Windows metafile (placeable, 16-bit records, a unit a pixel) of a display list, and its bytes.
bool Write_WMF(const Display_List& list, std::string_view file);
std::string WMF_Data(const Display_List& list);
// Saves the selected target, the format chosen by the extension (.png, .jpg/.jpeg, .svg,
// .ps/.eps); false for another extension.
bool IGrSaveImage(std::string_view file);
bool Save_Target(int kind, int id, std::string_view file);

// ---- hard copies: drawing between the open and the finish goes to the device's file
enum : int { Hard_PostScript = 2, Hard_SVG = 3, Hard_Bitmap = 6, Hard_DXF = 8, Hard_CGM = 9,
             Hard_Printer = 10, Hard_Metafile = 11 };
void IGrHardCopySelect(int set, int device);
// The options of the selected device; file is the name the hard copy will be written to
// (kept as given: the program has asked the user already).
void WHardcopyOptions(int set, std::string* file = nullptr);
// Opens the hard copy (what = a file name, or blank for the name of the options) or, with
// what = "S", finishes it: the picture is written by the device (PostScript, SVG, or PNG /
// JPEG by the extension for the bitmap device; a name without extension gets the device's)
// and the previous drawing target is selected again. Devices this system cannot write
// set Err_File and write nothing.
void IGrHardCopy(std::string_view what);
bool Hardcopy_Open();

// Clears every target and the graphics state (called by Kit_Init).
void Graphics_Reset();

}  // namespace kit
