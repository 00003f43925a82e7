/*
 * Keeps one density map in the shared Map() state and carries it between memory, the binary map
 * file and an ASCII map file. Reading a binary file fills the state field by field, checks the
 * grid before allocating it, and then resamples the periodic density onto a grid with one closing
 * node more per axis. Converting an ASCII map fills the same state and finishes by writing the
 * binary form. Both readers write into the state as they go, so after a false return it may mix
 * old and new values. Binary input and output share a single unit number, so only one such file
 * can be open at a time.
 */
#include "tools/ondara/map_model.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/cell/cell_io.h"
#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "lib/maps/density_maps.h"
#include "lib/symmetry/space_groups.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"

namespace ondara {

namespace {

constexpr int kUnit = 25;
constexpr float kTol = 1.0e-4f;

// Gives exactly n characters, cutting or padding with blanks: "abc" with n = 5 becomes "abc" and
// two blanks. The binary format has no length fields, so text widths must be exact.
std::string Fixed(const std::string& s, std::size_t n) {
  std::string t = s.substr(0, std::min(n, s.size()));
  t.resize(n, ' ');
  return t;
}

// Reads into a buffer first, so `out` keeps its old value when the read fails.
bool Read_Text(std::string& out, std::size_t n) {
  std::string buf(n, ' ');
  if (units::Read_Bytes(kUnit, buf.data(), n) != 0) return false;
  out = buf;
  return true;
}
// Values are stored as they arrive; on failure the ones before the bad read have already been
// replaced.
bool Ints(int* v, int n) {
  for (int k = 0; k < n; ++k) {
    std::int32_t x = 0;
    if (units::Read_I32(kUnit, x) != 0) return false;
    v[k] = x;
  }
  return true;
}
bool Reals(float* v, int n) {
  for (int k = 0; k < n; ++k)
    if (units::Read_F32(kUnit, v[k]) != 0) return false;
  return true;
}

// Closes the unit, so it suits only failures after a successful open. It returns false so that a
// reader can report and leave in one statement.
bool Fail(std::string& message, const char* text) {
  message = text;
  units::Close(kUnit);
  return false;
}

}  // namespace

Map_State& Map() {
  static Map_State m;
  return m;
}

// The interval of a fractional coordinate along an axis of n nodes: lower node, upper node
// (periodic) and offset. The coordinate is first brought into [0, 1] by whole cells, so a
// box spanning several cells samples each one; values within 1e-4 of 0 or 1 snap to them.
static void Axis_Interval(float u, int n, int& lo, int& hi, float& t) {
  // Subtracting the floor also handles negative coordinates: -0.25 becomes 0.75, and exactly 1
  // becomes 0.
  float x = u - std::floor(u);
  if (std::fabs(x) <= kTol) x = 0.0f;
  if (std::fabs(x - 1.0f) <= kTol) x = 1.0f;
  // With n = 10, a coordinate of 0.27 gives g = 2.7: lower node 2, upper node 3, offset 0.7. At
  // 0.95 the lower node is 9 and the upper one wraps to 0.
  const float g = x * static_cast<float>(n);
  int p = static_cast<int>(std::floor(g));
  float f = g - static_cast<float>(p);
  // A coordinate snapped to 1 lands on node n, which does not exist. It is expressed as the end of
  // the last interval, lower node n - 1 with offset 1, and the wrapped upper node 0 then supplies
  // the value.
  if (p >= n) {
    p = n - 1;
    f = 1.0f;
  }
  if (std::fabs(f) <= kTol) f = 0.0f;
  lo = p;
  hi = (p + 1) % n;
  t = f;
}

// Blends the eight surrounding nodes along the first axis, then the second, then the third; at
// offsets of 0.5 each node weighs one eighth. Any real coordinate is accepted because the
// intervals are periodic, but Rho must be loaded with the dimensions in Ngrid, none of them zero.
float Interpolate_Rho(float u, float v, float w) {
  const Map_State& m = Map();
  int lo[3], hi[3];
  float t[3];
  const float c[3] = {u, v, w};
  for (int a = 0; a < 3; ++a) Axis_Interval(c[a], m.Ngrid[static_cast<std::size_t>(a)], lo[a], hi[a], t[a]);
  auto R = [&](int i, int j, int k) { return m.Rho(i, j, k); };
  const float c00 = R(lo[0], lo[1], lo[2]) * (1 - t[0]) + R(hi[0], lo[1], lo[2]) * t[0];
  const float c10 = R(lo[0], hi[1], lo[2]) * (1 - t[0]) + R(hi[0], hi[1], lo[2]) * t[0];
  const float c01 = R(lo[0], lo[1], hi[2]) * (1 - t[0]) + R(hi[0], lo[1], hi[2]) * t[0];
  const float c11 = R(lo[0], hi[1], hi[2]) * (1 - t[0]) + R(hi[0], hi[1], hi[2]) * t[0];
  return (c00 * (1 - t[1]) + c10 * t[1]) * (1 - t[2]) + (c01 * (1 - t[1]) + c11 * t[1]) * t[2];
}

// Rho holds one period without its closing nodes, while Rho_Ext holds nodes 0 to n on each axis of
// the chosen box, so the far faces are present too. It needs Rho, Ngrid, Map_Limits, Grid_Step and
// Map_Cell to be set already.
void Build_Extended_Map() {
  Map_State& m = Map();
  const int nx = m.Ngrid[0], ny = m.Ngrid[1], nz = m.Ngrid[2];
  if (m.Rho_Ext.nx() != nx + 1 || m.Rho_Ext.ny() != ny + 1 || m.Rho_Ext.nz() != nz + 1)
    m.Rho_Ext = gemlat::Array3<float>(nx + 1, ny + 1, nz + 1);
  const auto& L = m.Map_Limits;
  // A box of exactly one cell falls on the stored nodes, so it can be copied without
  // interpolating.
  const bool whole = std::fabs(L[0][0]) <= kTol && std::fabs(L[1][0]) <= kTol && std::fabs(L[2][0]) <= kTol &&
                     std::fabs(L[0][1] - 1.0f) <= kTol && std::fabs(L[1][1] - 1.0f) <= kTol &&
                     std::fabs(L[2][1] - 1.0f) <= kTol;
  if (whole) {
    for (int k = 0; k <= nz; ++k)
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) m.Rho_Ext(i, j, k) = m.Rho(i % nx, j % ny, k % nz);
  } else {
    // The interpolation weights and nodes of each axis once, then the 8-node sums.
    struct Axis { std::vector<int> lo, hi; std::vector<float> t; };
    // The intervals of an axis depend only on its own index, so they are worked out once per axis
    // rather than again for every node of the volume.
    Axis ax[3];
    for (int a = 0; a < 3; ++a) {
      const int n = m.Ngrid[static_cast<std::size_t>(a)];
      for (int i = 0; i <= n; ++i) {
        // For a box from 0 to 0.5 with n = 10 and a step of 0.05, i = 10 reaches 0.5. The position
        // comes from the lower limit and the step alone; the upper limit is not used here.
        const float u = L[static_cast<std::size_t>(a)][0] + static_cast<float>(i) * m.Grid_Step[static_cast<std::size_t>(a)];
        int lo = 0, hi = 0;
        float t = 0.0f;
        Axis_Interval(u, n, lo, hi, t);
        ax[a].lo.push_back(lo);
        ax[a].hi.push_back(hi);
        ax[a].t.push_back(t);
      }
    }
    for (int k = 0; k <= nz; ++k) {
      const int k0 = ax[2].lo[static_cast<std::size_t>(k)], k1 = ax[2].hi[static_cast<std::size_t>(k)];
      const float tz = ax[2].t[static_cast<std::size_t>(k)];
      for (int j = 0; j <= ny; ++j) {
        const int j0 = ax[1].lo[static_cast<std::size_t>(j)], j1 = ax[1].hi[static_cast<std::size_t>(j)];
        const float ty = ax[1].t[static_cast<std::size_t>(j)];
        for (int i = 0; i <= nx; ++i) {
          const int i0 = ax[0].lo[static_cast<std::size_t>(i)], i1 = ax[0].hi[static_cast<std::size_t>(i)];
          const float tx = ax[0].t[static_cast<std::size_t>(i)];
          const float c00 = m.Rho(i0, j0, k0) * (1 - tx) + m.Rho(i1, j0, k0) * tx;
          const float c10 = m.Rho(i0, j1, k0) * (1 - tx) + m.Rho(i1, j1, k0) * tx;
          const float c01 = m.Rho(i0, j0, k1) * (1 - tx) + m.Rho(i1, j0, k1) * tx;
          const float c11 = m.Rho(i0, j1, k1) * (1 - tx) + m.Rho(i1, j1, k1) * tx;
          m.Rho_Ext(i, j, k) = (c00 * (1 - ty) + c10 * ty) * (1 - tz) + (c01 * (1 - ty) + c11 * ty) * tz;
        }
      }
    }
  }
  const auto& v = m.Rho_Ext.values();
  if (!v.empty()) {
    // These replace the extremes read from the file, so the range is that of the sampled box and
    // not of the whole cell.
    m.Rho_Min = *std::min_element(v.begin(), v.end());
    m.Rho_Max = *std::max_element(v.begin(), v.end());
  }
  // The flags do not follow the order of the angles: flag 0 depends on angle 2, flag 1 on angle 0
  // and flag 2 on angle 1.
  if (std::fabs(m.Map_Cell.Angles[2] - 90.0f) > kTol) m.Oblique_View[0] = 1;
  if (std::fabs(m.Map_Cell.Angles[0] - 90.0f) > kTol) m.Oblique_View[1] = 1;
  if (std::fabs(m.Map_Cell.Angles[1] - 90.0f) > kTol) m.Oblique_View[2] = 1;
}

// The file is a plain byte stream without record marks, so the fields must be read in exactly the
// order and widths that Write_Binary_Map uses; a field added to one must be added to the other.
bool Read_Binary_Map(const std::string& path, std::string& message) {
  Map_State& m = Map();
  std::error_code ec;
  // The size is needed later, to test the grid against the bytes present and to tell whether
  // anything follows the density.
  const auto file_size = std::filesystem::file_size(path, ec);
  units::Open_Options opt;
  opt.status = "old";
  opt.action = "read";
  opt.access = "stream";
  opt.form = "unformatted";
  // The unit is not open on this path, so Fail is not used.
  if (ec || units::Open(kUnit, path, opt) != 0) {
    message = "Error opening the binary file";
    return false;
  }
  if (!Read_Text(m.Map_Title, 80)) return Fail(message, "Error reading the binary file...(Title)");
  if (!Read_Text(m.Map_Version, 5)) return Fail(message, "Version of Fourier-Ondara NOT FOUND in the binary file");
  bool ok = false;
  gemlat::Read_Bin_Cell(m.Map_Cell, kUnit, ok);
  if (!ok) return Fail(message, "Error reading the binary file...(Cell...)");
  gemlat::Read_SpaceGroup_Binary(m.Map_SpG, kUnit, ok);
  if (!ok) return Fail(message, "Error reading the binary file...(Symmetry...)");
  gemlat::Read_Bin_Atom_List(m.Map_Atoms, kUnit, ok);
  if (!ok) return Fail(message, "Error reading the binary file...(Number of Atoms ...)");
  std::string names[4];
  float d[3];
  for (auto& n : names)
    if (!Read_Text(n, 150)) return Fail(message, "Error reading the binary file...(Files...)");
  if (!Ints(m.Column_Order.data(), 9) || !Ints(&m.List_Code, 1) || !Reals(d, 3))
    return Fail(message, "Error reading the binary file...(Files...)");
  // The names are stored in 150 characters each, and the padding is removed before they are kept.
  m.Inp_File = ftext::Trimmed_Nul(names[0]);
  m.Bin_File = ftext::Trimmed_Nul(names[1]);
  m.Fou_File = ftext::Trimmed_Nul(names[2]);
  m.Atm_File = ftext::Trimmed_Nul(names[3]);
  m.Dist_Min = d[0], m.Dist_Max = d[1], m.Angle_Dmax = d[2];
  float v2[2], v3[3];
  if (!Reals(v2, 2) || !Ints(&m.Fourier_Kind, 1) || !Reals(v3, 3) || !Ints(&m.Npeaks, 1))
    return Fail(message, "Error reading the binary file...(Variables...)");
  m.F000 = v2[0], m.Fourier_Scale = v2[1];
  m.S_Min = v3[0], m.S_Max = v3[1], m.Sigma_Cut = v3[2];
  float mm[2], lim[6], step[3];
  if (!Ints(m.Ngrid.data(), 3) || !Reals(mm, 2) || !Reals(lim, 6) || !Reals(step, 3))
    return Fail(message, "Error reading the binary file...(Grid size of FFT...)");
  m.Rho_Min = mm[0], m.Rho_Max = mm[1];
  // The six limits come as lower and upper pairs, axis by axis.
  for (int a = 0; a < 3; ++a) m.Map_Limits[static_cast<std::size_t>(a)] = {lim[2 * a], lim[2 * a + 1]};
  for (int a = 0; a < 3; ++a) m.Grid_Step[static_cast<std::size_t>(a)] = step[a];
  float st[2];
  if (!Reals(st, 2)) return Fail(message, "Error reading the binary file...(Statistics...)");
  m.Rho_Mean = st[0], m.Rho_Sigma = st[1];
  // The grid must be one the file can hold before anything is allocated for it.
  const auto& g = m.Ngrid;
  const bool extents = g[0] >= 1 && g[1] >= 1 && g[2] >= 1 && g[0] <= kMax_Grid && g[1] <= kMax_Grid && g[2] <= kMax_Grid;
  // The product is formed in 64 bits and only for extents within bounds, so it cannot wrap past
  // the size test. A grid of 128 x 128 x 128 has 2097152 points and needs 8388608 bytes of
  // density.
  const std::uint64_t points = extents ? static_cast<std::uint64_t>(g[0]) * static_cast<std::uint64_t>(g[1]) *
                                             static_cast<std::uint64_t>(g[2]) : 0;
  if (!extents || points * 4 > file_size)
    return Fail(message, "Error reading the binary file...(Grid size of FFT: the grid does not fit the file)");
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(m.Map_Limits[static_cast<std::size_t>(a)][0]) || !std::isfinite(m.Grid_Step[static_cast<std::size_t>(a)]) ||
        std::fabs(m.Map_Limits[static_cast<std::size_t>(a)][0]) > 1.0e4f || std::fabs(m.Grid_Step[static_cast<std::size_t>(a)]) > 1.0e4f)
      return Fail(message, "Error reading the binary file...(Grid size of FFT: box limits out of range)");
  // An array of the right shape is reused; the read below overwrites all of it.
  if (m.Rho.nx() != g[0] || m.Rho.ny() != g[1] || m.Rho.nz() != g[2]) m.Rho = gemlat::Array3<float>(g[0], g[1], g[2]);
  if (units::Read_Bytes(kUnit, m.Rho.values().data(), m.Rho.size() * 4) != 0)
    return Fail(message, "Error reading the binary file...(Density Map...)");
  // A single non-finite value would spread through the interpolation and upset the search for the
  // extremes, so it becomes zero.
  for (float& x : m.Rho.values())
    if (!std::isfinite(x)) x = 0.0f;
  if (m.Npeaks >= 1) {
    // The engine writes the peak list only when it found peaks: a file that ends with the
    // density holds a search that found none.
    if (static_cast<std::uint64_t>(units::Stream_Position(kUnit)) > file_size) {
      m.Npeaks = 0;
    } else {
      // The peaks go into Map_Atoms, the same list that received the atoms near the head of the
      // file.
      gemlat::Read_Bin_Atom_List(m.Map_Atoms, kUnit, ok);
      if (!ok) return Fail(message, "Error reading the binary file...( Peaks data...)");
    }
  }
  units::Close(kUnit);
  // Comes last because it depends on the grid, the limits, the cell and the cleaned density.
  Build_Extended_Map();
  return true;
}

// Writes to a temporary name beside the target and renames it at the end, so a failed write of the
// density does not replace an existing map.
bool Write_Binary_Map(const std::string& path, std::string& message) {
  const Map_State& m = Map();
  const std::string tmp = path + ".tmp~";
  units::Open_Options opt;
  opt.status = "replace";
  opt.action = "write";
  opt.access = "stream";
  opt.form = "unformatted";
  if (units::Open(kUnit, tmp, opt) != 0) {
    message = "Opening the Binary File";
    return false;
  }
  auto text = [](const std::string& s, std::size_t n) {
    const std::string f = Fixed(s, n);
    units::Write_Bytes(kUnit, f.data(), n);
  };
  text(m.Map_Title, 80);
  // Five characters, the width the reader expects; the text is fixed here and does not come from
  // Map_Version.
  text("04.06", 5);
  gemlat::Write_Bin_Cell(m.Map_Cell, kUnit);
  gemlat::Write_SpaceGroup_Binary(m.Map_SpG, kUnit);
  gemlat::Write_Bin_Atom_List(m.Map_Atoms, kUnit);
  for (const std::string* n : {&m.Inp_File, &m.Bin_File, &m.Fou_File, &m.Atm_File}) text(*n, 150);
  for (int c : m.Column_Order) units::Write_I32(kUnit, c);
  units::Write_I32(kUnit, m.List_Code);
  for (float v : {m.Dist_Min, m.Dist_Max, m.Angle_Dmax, m.F000, m.Fourier_Scale}) units::Write_F32(kUnit, v);
  units::Write_I32(kUnit, m.Fourier_Kind);
  for (float v : {m.S_Min, m.S_Max, m.Sigma_Cut}) units::Write_F32(kUnit, v);
  units::Write_I32(kUnit, m.Npeaks);
  for (int g : m.Ngrid) units::Write_I32(kUnit, g);
  units::Write_F32(kUnit, m.Rho_Min);
  units::Write_F32(kUnit, m.Rho_Max);
  for (const auto& l : m.Map_Limits) {
    units::Write_F32(kUnit, l[0]);
    units::Write_F32(kUnit, l[1]);
  }
  for (float s : m.Grid_Step) units::Write_F32(kUnit, s);
  units::Write_F32(kUnit, m.Rho_Mean);
  units::Write_F32(kUnit, m.Rho_Sigma);
  const int rc = units::Write_Bytes(kUnit, m.Rho.values().data(), m.Rho.size() * 4);
  // The file must be closed before it is renamed, so that buffered data is written out and because
  // Windows can refuse to rename an open file.
  units::Close(kUnit);
  if (rc != 0 || !osys::Rename_File(tmp, path)) {
    osys::Delete_File(tmp);
    message = "Opening the Binary File";
    return false;
  }
  return true;
}

namespace {

// The lines of a map after its DENSITY_MAP line as the records of one list-directed read,
// with the number of the line given last and the values the lines before it held.
class Map_Lines : public fortio::Record_Source {
 public:
  // `before` is the number of the line the caller read last, so the first record supplied is the
  // line after it.
  Map_Lines(std::istream& in, long long before) : in_(in), line_(before) {}
  bool Next(std::string& record) override {
    if (!ftext::Get_Line(in_, record)) return false;
    // The count of the previous line is added only when a new one arrives, so before_ never
    // includes the current line. With five values on each line, it is 10 while the third line is
    // being read.
    before_ += held_;
    held_ = fortio::Count_List_Values(record);
    digit_comma_ = digit_comma_ || fortio::Has_Digit_Comma(record);
    ++line_;
    return true;
  }
  // Whether a line read held a comma between digits (a decimal comma, "1,50", reads as two
  // values).
  bool Digit_Comma() const { return digit_comma_; }
  long long Line() const { return line_; }
  // Why the read stopped, its value counted in the line given last ("value 3 is a null
  // (value 11"), the caller closing the parenthesis.
  std::string In_Line_Why(const fortio::Status& st) const {
    std::string why = fortio::List_Failure_Why(st);
    if (st.item <= 0) return why + " (";
    // Turns the position in the whole map into one in the current line: value 11 with 8 values on
    // earlier lines is value 3.
    const long long in_line = st.item - static_cast<long long>(before_);
    const std::string global = "value " + std::to_string(st.item);
    const std::size_t p = why.find(global);
    // The text is changed only when the value lies in the current line and its number appears in
    // the reason; otherwise the global number stays.
    if (in_line >= 1 && p != std::string::npos) why.replace(p, global.size(), "value " + std::to_string(in_line));
    return why + " (" + global;
  }

 private:
  std::istream& in_;
  long long line_;
  std::size_t before_ = 0, held_ = 0;
  bool digit_comma_ = false;
};

}  // namespace

// Goes through the file twice: the structure reader takes the cell, symmetry and atoms, then a
// stream takes the title, grid and density. The stages must follow the file's order, since the
// stream is never rewound.
bool Convert_Gmx_Map(const std::string& map_path, const std::string& bin_path, std::string& message,
                     std::vector<std::string>* notes) {
  Map_State& m = Map();
  // The error state is shared, so an earlier failure must be cleared before it is tested below.
  gemlat::Reset_Structure_IO_Error();
  gemlat::Read_Structure_File(map_path, m.Map_Cell, m.Map_SpG, m.Map_Atoms, "gmx");
  if (gemlat::Structure_IO_Error) {
    message = gemlat::Structure_Read_Failure(map_path);
    return false;
  }
  // This replaces whatever the caller had in the list; the notes added further down are appended.
  if (notes) *notes = gemlat::Structure_Read_Notes();
  // Streamed, for a map may hold millions of values: the structure reader has read its first
  // line and told a block of NULs that ends the file, which lies past the values read here.
  std::ifstream in(map_path, std::ios::binary);
  if (!in) {
    message = "Opening the Ascii File";
    return false;
  }
  const std::string name = std::filesystem::path(map_path).filename().string();
  long long at = 0;   // the number of the line read last
  const auto where = [&] { return "line " + std::to_string(at) + " of " + name; };
  std::string line;
  // The first line is passed over here, and the second becomes the title. `at` rises with each
  // line so that messages can name the right one.
  if (ftext::Get_Line(in, line)) ++at;
  if (!ftext::Get_Line(in, line)) {
    message = "Opening the Ascii File in MAP format (no GRID line)";
    return false;
  }
  ++at;
  // A binary stream keeps the carriage return of a CRLF line ending, which would otherwise end up
  // inside the title.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  m.Map_Title = Fixed(line, 80);
  int n[9] = {};
  bool grid = false;
  while (ftext::Get_Line(in, line)) {
    ++at;
    const std::size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line.compare(b, 4, "GRID") != 0) continue;
    // nx, ny, nz and six integers more, list-directed from the rest of the line: each takes
    // a value of the line, none having one to keep.
    const std::string rest = line.substr(b + 4);
    fortio::Targets t;
    for (int& v : n) t.Add(v);
    fortio::String_Source src(rest);
    fortio::List_Rest left;
    if (const fortio::Status st = fortio::Read_List_Each_Records(src, t.view(), &left); !st.ok()) {
      message = "Opening the Ascii File in MAP format (the GRID line needs nine integers: " + where() + ", " +
                fortio::List_Failure_Why(st) + ")";
      return false;
    }
    if (notes) {
      if (const std::string note = fortio::List_Rest_Note(name, at, left); !note.empty()) notes->push_back(note);
    }
    grid = true;
    break;
  }
  if (!grid) {
    message = "Opening the Ascii File in MAP format (no GRID line)";
    return false;
  }
  const std::string grid_at = where();
  // Checked before the product and the allocation are made. Only the first three of the nine
  // integers are used; the other six just have to be readable.
  if (n[0] <= 0 || n[1] <= 0 || n[2] <= 0 || n[0] > kMax_Grid || n[1] > kMax_Grid || n[2] > kMax_Grid) {
    message = "Opening the Ascii File in MAP format (Grid Dimensions): " + grid_at + " gives the grid " + std::to_string(n[0]) +
              " x " + std::to_string(n[1]) + " x " + std::to_string(n[2]) + ", where each dimension is from 1 to " +
              std::to_string(kMax_Grid);
    return false;
  }
  // The keyword must start the line directly after GRID; neither blank lines nor leading spaces
  // are accepted.
  if (!ftext::Get_Line(in, line) || line.compare(0, 11, "DENSITY_MAP") != 0) {
    message = "Keyword DENSITY_MAP not provided!";
    return false;
  }
  ++at;
  const std::uint64_t points = static_cast<std::uint64_t>(n[0]) * n[1] * n[2];
  std::error_code ec;
  // When file_size fails it returns the largest possible value, which makes the comparison false,
  // so ec has to be tested after the call.
  if (points * 2 > std::filesystem::file_size(map_path, ec) || ec) {   // every value takes two characters at least
    message = "Error reading the Ascii File in MAP format (data)";
    return false;
  }
  m.Rho = gemlat::Array3<float>(n[0], n[1], n[2]);
  // The values list-directed, over as many lines as they take (commas, repeat counts): each
  // takes a value of the file, for the map has none to keep; a refusal names the line and
  // the value in it.
  Map_Lines src(in, at);
  fortio::Targets values;
  values.Add(std::span<float>(m.Rho.values()));
  fortio::List_Rest rest;
  if (const fortio::Status st = fortio::Read_List_Each_Records(src, values.view(), &rest); !st.ok()) {
    message = "Error reading the Ascii File in MAP format (data): " +
              (st.end_of_file() ? "the file ends before value " + std::to_string(st.item) + " of the " +
                                      std::to_string(points) + " of the map, at line " + std::to_string(src.Line()) + " of " +
                                      name
                                : "line " + std::to_string(src.Line()) + " of " + name + ", " +
                                      src.In_Line_Why(st) + " of the map)");
    return false;
  }
  // Unlike Read_Binary_Map, which puts zero in their place, the conversion refuses non-finite
  // values.
  for (const float v : m.Rho.values())
    if (!std::isfinite(v)) {
      message = "Error reading the Ascii File in MAP format (data)";
      return false;
    }
  if (notes) {
    // Numbers after the last value of the map are passed over: said, with the decimal comma
    // that makes a map of fewer values than the file holds.
    const long long last = src.Line();
    // Counts what is left of the last line used, including unspent repeats, and then every later
    // line. This consumes the stream, so it can only be done once the density has been read.
    std::size_t left = fortio::Count_List_Numbers(rest.rest) + rest.repeated;
    for (std::string more; ftext::Get_Line(in, more);) left += fortio::Count_List_Numbers(more);
    if (left > 0)
      notes->push_back("line " + std::to_string(last) + " of " + name + " ends the " + std::to_string(points) +
                       " values of the map, and " + std::to_string(left) + (left == 1 ? " number follows" : " numbers follow") +
                       (src.Digit_Comma() ? ": is a decimal comma meant?" : ": they are not used"));
  }
  m.Ngrid = {n[0], n[1], n[2]};
  gemlat::Calc_Rho_Statistics(m.Rho, m.Rho_Max, m.Rho_Min, m.Rho_Mean, m.Rho_Sigma);
  for (int a = 0; a < 3; ++a) {
    m.Map_Limits[static_cast<std::size_t>(a)] = {0.0f, 1.0f};
    // The box is one full cell, so 50 nodes give a step of 0.02 and Build_Extended_Map takes its
    // copying path when the file is read back.
    m.Grid_Step[static_cast<std::size_t>(a)] = 1.0f / static_cast<float>(n[a]);
  }
  m.Fourier_Kind = 1;
  m.F000 = 0.0f;
  m.Fourier_Scale = 1.0f;
  // With zero peaks the reader does not look for a peak list after the density.
  m.Npeaks = 0;
  m.Inp_File.clear();
  m.Fou_File.clear();
  m.Bin_File = bin_path;
  // Rho_Ext is not rebuilt here; reading the new file with Read_Binary_Map does that.
  return Write_Binary_Map(bin_path, message);
}

}  // namespace ondara
