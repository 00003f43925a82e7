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
#include <memory>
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
// window showed. The bitmap is rasterised once (again only after it changed); the window
// keeps that raster, and what is drawn into the window later lies over it.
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
// Fill styles: outline, hatched (lines at the density's spacing in a direction), cross-hatched
// (two directions at right angles) and solid. Densities 1 (sparse) to 5 (dense); directions
// 1 rising, 2 falling, 3 horizontal, 4 vertical. A hatch is drawn as line segments
// inside the shape, so it works in exclusive-or mode like any other line.
enum : int { Fill_Outline = 0, Fill_Hatched = 2, Fill_Crosshatch = 3, Fill_Solid = 4 };
void IGrFillPattern(int style, int density = 3, int direction = 1);
// 0 solid, 1 dotted, 2 dashed, 3 dot-dash, 4 dot-dot-dash; -1 draws no line.
void IGrLineType(int type);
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
// The direction of text, degrees anticlockwise from the horizontal (90 reads upwards).
void IGrCharRotate(double degrees);
void IGrCharOut(double x, double y, std::string_view text);
// Character cell of the current font in pixels of the selected target.
void Char_Cell_Pixels(double& width, double& height);
// The scale of the kit's raster font (a character is 6 by 8 units of it) for a character
// cell of the width and height given (pixels): the whole pixels of the height, less when the
// text would then take more than the width it is given.
double Raster_Text_Scale(double char_width, double char_height);

// ---- presentation-graphics frame: plot units inside a part of the area
void IPgArea(double x1, double y1, double x2, double y2);    // fractions of the area
void IPgUnits(double x1, double y1, double x2, double y2);
enum : int { Scale_Linear = 0, Scale_Log = 1 };
void IPgScale(int x_scale, int y_scale);
void IPgAxisLimits(double& x1, double& y1, double& x2, double& y2);
void Plot_To_Units(double px, double py, double& x, double& y);
void Units_To_Plot(double x, double y, double& px, double& py);
void IPgJoin(double x1, double y1, double x2, double y2);     // a line in plot units
// Gridding of scattered points (x, y, z) onto nx by ny nodes spanning (x1, y1)-(x2, y2),
// node (i, j) at grid[j * nx + i]: the inverse-square-distance mean of the points within
// half the search spacings of the node (at least half a grid step), the points that sit
// on the node alone when there are such; nodes without points get the missing value.
void IPgGridSettings(double dx, double dy, double missing);
void IPgXYZToGrid(std::span<const double> x, std::span<const double> y, std::span<const double> z, int nx, int ny,
                  double x1, double y1, double x2, double y2, std::vector<double>& grid);

// ---- the display list
struct Point2 {
  double x = 0, y = 0;   // pixels, y down
};
// Segments: pairs of points, each pair one line. Markers: one marker shape (marker code,
// rx the half size) centred at each point.
enum class Prim_Kind { Polyline, Polygon, Ellipse, Text, Fill_Rect, Segments, Markers };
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
  double char_width = 0;             // pixels a character may take along the line (0: any)
  int justify = Justify_Left;
  double angle = 0;                  // text direction, degrees anticlockwise
  int family = 0, style = 0;         // text family and style flags
  int marker = 0;                    // marker code of a Markers primitive
};
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;     // width * height * 3, rows from the top
  std::uint32_t Pixel(int x, int y) const;
};
// The raster of a bitmap as WBitmapPut shows it (rendered at the first call after a change).
std::shared_ptr<const Image> Bitmap_Raster(int handle);

// A picture: a background, optionally the raster of a bitmap put into it (drawn once, kept
// as pixels: showing it again costs one copy), and the primitives drawn over that.
struct Display_List {
  int width = 0, height = 0;
  std::uint32_t background = 0xFFFFFF;
  std::shared_ptr<const Image> base;   // the raster of a bitmap put at (base_x, base_y)
  int base_x = 0, base_y = 0;
  std::vector<Primitive> items;
};
// The display list of a target; nullptr when it does not exist.
const Display_List* Target_Display_List(int kind, int id);

// Marker codes: 221 circle, 222 square, 223 triangle, 224 diamond, 225 triangle pointing
// down, 226 plus, 227 cross; 0 none. The outline of a marker of half size r about (0, 0) in
// pixels (y down); for the plus and the cross, segment pairs.
enum : int { Marker_None = 0, Marker_Circle = 221, Marker_Square = 222, Marker_Triangle = 223,
             Marker_Diamond = 224, Marker_Triangle_Down = 225, Marker_Plus = 226,
             Marker_Cross = 227 };
std::vector<Point2> Marker_Shape(int marker, double r);

// ---- picture fields: a picture control of a dialog that the program draws into (the
// OpenGL area of platform/kit/gl). The program puts the pixels; the backend shows them and
// tells the size the field has on the screen (the headless backend gives a picture field
// that is the content of the main window the window's size, any other 400 x 300).
void Set_Field_Picture(int dialog, int field, std::shared_ptr<const Image> image);
std::shared_ptr<const Image> Field_Picture(int dialog, int field);
// A picture control showing a picture file (WDialogPutImage): the picture is shown whole,
// scaled down to fit the control with its proportions kept and centred in it. The control takes
// the picture's size fitted into Picture_File_Room (it is no drawing area and does not grow
// with its dialog); none (nullptr) leaves it empty. The pictures of a dialog's controls go
// with the dialog when it is unloaded.
inline constexpr int Picture_File_Room_Width = 400, Picture_File_Room_Height = 300;
void Set_Field_Picture_File(int dialog, int field, std::shared_ptr<const Image> image);
bool Is_Picture_File(int dialog, int field);
void Forget_Picture_Files(int dialog);
// The size a picture of width x height takes in a control of at most room_w x room_h: the
// largest of its proportions that fits, and never larger than the picture.
void Fit_Picture(int width, int height, int room_w, int room_h, int& fit_w, int& fit_h);
// A picture field the program draws into (chosen as a drawing target, or given pixels): a
// backend shows it; one that never is (a logo the suite has no picture of) takes no room.
void Mark_Drawing_Area(int dialog, int field);
bool Is_Drawing_Area(int dialog, int field);
void Set_Field_Pixel_Size(int dialog, int field, int width, int height);
void Field_Pixel_Size(int dialog, int field, int& width, int& height);
// The picture of a bitmap replaced by pixels drawn elsewhere (an OpenGL frame); an image of
// another size than the bitmap is refused (Err_Out_Of_Range).
bool Set_Bitmap_Image(int handle, const Image& image);
// The picture of a window replaced by pixels drawn elsewhere (an OpenGL frame): what the
// window showed is dropped, the image lies at its upper left. False for no such window.
bool Set_Window_Image(int win, const Image& image);

// ---- raster images and files
Image Render(const Display_List& list);
// Writers: the file is written beside its name and renamed when complete, so a failure
// leaves no half-written file. False (with Err_File) on failure.
bool Write_PNG(const Image& image, std::string_view file);
std::string Encode_PNG(const Image& image);   // the bytes of a PNG file; empty on failure
bool Write_JPEG(const Image& image, std::string_view file, int quality = 90);
bool Write_BMP(const Image& image, std::string_view file);   // 24-bit, uncompressed
bool Write_PCX(const Image& image, std::string_view file);   // 24-bit, three planes, run-length
// DXF (R12 ASCII: lines, polylines, circles, solids, texts) and CGM (clear-text encoding)
// of a display list; exclusive-or primitives are left out.
bool Write_DXF(const Display_List& list, std::string_view file);
bool Write_CGM(const Display_List& list, std::string_view file);
std::string DXF_Text(const Display_List& list);
std::string CGM_Text(const Display_List& list);
// Vector writers; exclusive-or primitives (rubber bands) are left out of them.
bool Write_SVG(const Display_List& list, std::string_view file);
bool Write_PostScript(const Display_List& list, std::string_view file);
std::string SVG_Text(const Display_List& list);
std::string PostScript_Text(const Display_List& list);
// The enhanced metafile (.emf) of a list: one logical unit per pixel of the list.
bool Write_EMF(const Display_List& list, std::string_view file);
std::string EMF_Bytes(const Display_List& list);
// Windows metafile (placeable, 16-bit records, a unit a pixel) of a display list, and its bytes.
bool Write_WMF(const Display_List& list, std::string_view file);
std::string WMF_Data(const Display_List& list);
// Saves the selected target, the format chosen by the extension (.png, .jpg/.jpeg, .bmp,
// .pcx, .svg, .ps/.eps, .dxf, .cgm, .emf, .wmf); false for another extension.
bool IGrSaveImage(std::string_view file);
bool Save_Target(int kind, int id, std::string_view file);

// ---- hard copies: drawing between the open and the finish goes to the device's file
enum : int { Hard_PostScript = 2, Hard_SVG = 3, Hard_Bitmap = 6, Hard_DXF = 8, Hard_CGM = 9,
             Hard_Printer = 10, Hard_Metafile = 11 };
void IGrHardCopySelect(int set, int device);
// The options of the selected device; file is the name the hard copy will be written to
// (kept as given: the program has asked the user already).
void WHardcopyOptions(int set, std::string* file = nullptr);
// Options of the hard copy: 27 the kind of metafile of the metafile device (2 enhanced,
// written as .emf; 1, the default, the older Windows metafile); 5 the orientation (kept).
void IGrHardCopyOptions(int option, int value);
int Hardcopy_Option(int option);
// Opens the hard copy (what = a file name, or blank for the name of the options) or, with
// what = "S", finishes it: the picture is written by the device (PostScript, SVG, DXF, CGM,
// or PNG / JPEG / BMP / PCX by the extension for the bitmap device; the metafile device
// writes the Windows metafile, or the enhanced one with option 27 = 2 or a name ending in
// .emf; the printer device hands the picture as PostScript to the print command; a name
// without extension gets the device's) and the previous drawing target is selected again. Devices this system cannot write
// set Err_File and write nothing.
void IGrHardCopy(std::string_view what);
bool Hardcopy_Open();
// Prints a text file through the print command (WPrintTextFile of kit.h, with its print
// options); false when the file cannot be read or the command fails.
bool IGrHardcopyTextFile(std::string_view file);

// ---- for the kit's own drawing modules (presentation graphics, contours, 3D)
// The selected target's pixel (y down) of a point in user units; false without a target.
bool Target_Pixel(double x, double y, Point2& p);
// A primitive of the kind with the selected target's current colour, mode, line, fill and
// text settings.
Primitive Styled_Primitive(Prim_Kind kind);
// Records a primitive into the selected target.
void Record_Primitive(Primitive p);
// The plot frame of the selected target: its pixel rectangle (left, top, right, bottom),
// the plot units and the scales; false without a target.
struct Plot_Map {
  double left = 0, top = 0, right = 1, bottom = 1;   // pixels
  double u1 = 0, v1 = 0, u2 = 1, v2 = 1;             // plot units
  int xscale = Scale_Linear, yscale = Scale_Linear;
  // Plot units to pixels; NaN for a value a log scale cannot show.
  Point2 Pixel(double x, double y) const;
};
bool Current_Plot_Map(Plot_Map& map);

// Clears every target and the graphics state (called by Kit_Init).
void Graphics_Reset();

}  // namespace kit
