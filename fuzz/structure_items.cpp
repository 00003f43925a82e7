// The single-item readers of lib/io on the input taken as lines (CIF items, SHELX
// instructions, .gmx items, atom and point lines, job lines), and the phase and block
// splitters on the input written as a file. Checks: counts within the caller's arrays,
// texts keeping their lengths.
#include <array>

#include "fuzz/fuzz_units.h"
#include "lib/io/atom_lines.h"
#include "lib/io/cif_items.h"
#include "lib/io/cif_reader.h"
#include "lib/io/gmx_reader.h"
#include "lib/io/job_info.h"
#include "lib/io/phase_splitters.h"
#include "lib/io/shelx_reader.h"
#include "lib/io/structure_io.h"

using namespace gemlat;

// Passes one padded line list through the CIF, SHELX and .gmx readers in turn, then writes the raw
// bytes to files for the phase splitter. The readers share outputs such as c6, text, ops and hm,
// so a later one starts from what an earlier one left there. Most checks compare a returned count
// with the room the caller gave.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 400);
  // Gives each line exactly 132 characters: a line of 140 loses its last 8, one of 100 gains 32
  // blanks.
  for (std::string& l : lines) l.resize(132, ' ');
  const int n = static_cast<int>(lines.size());
  Reset_Structure_IO_Error();

  int k = 1;
  std::array<float, 6> c6{}, s6{};
  Read_Cif_Cell(lines, k, n, c6, &s6);
  std::string text(40, ' ');
  Read_Cif_Chemical_Name(lines, k = 1, n, text);
  FUZZ_CHECK(text.size() == 40);
  std::array<std::string, 15> el;
  std::array<float, 15> num{};
  int ne = 0;
  // The spans offer room for 5 elements although the arrays hold 15, so a formula with a sixth
  // element must still give ne of at most 5.
  Read_Cif_Chemical_Formula(lines, k = 1, n, ne, std::span(el).first(5), std::span(num).first(5));
  FUZZ_CHECK(ne >= 0 && ne <= 5);
  Read_Cif_Hall(lines, k = 1, n, text);
  Read_Cif_Title(lines, k = 1, n, text);
  FUZZ_CHECK(text.size() == 40);
  float a = 0, b = 0;
  int z = 0;
  Read_Cif_Wave(lines, k = 1, n, a);
  Read_Cif_Pressure(lines, k = 1, n, a, b);
  Read_Cif_Temp(lines, k = 1, n, a, b);
  Read_Cif_Z(lines, k = 1, n, z);
  std::vector<std::string> ops(6, std::string(60, ' '));
  int nops = 0;
  Read_Cif_Symm(lines, k = 1, n, nops, ops);
  FUZZ_CHECK(nops >= 0 && nops <= 6);
  std::string hm(20, ' ');
  Read_Cif_HM(lines, k = 1, n, hm);
  FUZZ_CHECK(hm.size() == 20);
  Atom_List_Type atoms;
  int na = 0;
  Read_Cif_Atoms(lines, k = 1, n, na, atoms);
  FUZZ_CHECK(na == atoms.N_Atoms && static_cast<std::size_t>(na) <= atoms.Atoms.size());

  std::array<float, 6> sd{};
  float lambda = 0;
  Read_Shx_Cell(lines, k = 1, n, c6, &sd, &lambda, &z);
  std::vector<std::string> sym(4);
  std::vector<float> units_v(4);
  // The span is a named variable because the reader is given its address; it views units_v, which
  // must not be resized meanwhile.
  std::span<float> us(units_v);
  int nt = 0;
  Read_Shx_Sfac_Unit(lines, k = 1, n, nt, sym, &us);
  FUZZ_CHECK(nt >= 0 && nt <= 4);
  std::array<float, 3> fv{};
  int nfv = 0;
  Read_Shx_Fvar(lines, k = 1, n, fv, nfv);
  // Unlike the other counts, this one starts at 0 and must come back as at least 1, even when the
  // input has no lines.
  FUZZ_CHECK(nfv >= 1 && nfv <= 3);
  int latt = 0;
  Read_Shx_Latt(lines, k = 1, n, latt);
  // ops still holds what the CIF reader stored, and the same limit of 6 applies.
  Read_Shx_Symm(lines, k = 1, n, nops, ops);
  FUZZ_CHECK(nops >= 0 && nops <= 6);
  Read_Shx_Titl(lines, k = 1, n, text);

  Read_GMX_Cell_Params(lines, 1, n, c6);
  float l1, l2, r;
  Read_GMX_Wavelengths(lines, 1, n, l1, l2, r);
  Read_GMX_Stl_Range(lines, 1, n, l1, l2);
  Read_GMX_Spgr(lines, 1, n, hm);
  Mat3f m{};
  Vec3f o{};
  Read_GMX_Transformation(lines, 1, n, m, o);
  // Each line is copied, so the list stays as it is for the readers below.
  for (std::string l : lines) Read_Cell_Line(l, c6);
  Point_List_Type points;
  Read_Point_List_From_Lines(lines, 1, n, points);
  FUZZ_CHECK(points.Np >= 0 && static_cast<std::size_t>(points.Np) <= points.Xyz.size());
  Job_Info_Type job;
  Get_Job_Info(lines, 1, n, job);
  FUZZ_CHECK(static_cast<std::size_t>(job.Num_Patterns) == job.Pattern_Kind.size());

  const std::string body(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names(3);
  std::vector<Line_Range> ranges(3);
  int nph = 0;
  for (const char* name : {"items.cif", "items.pcr"}) {
    Get_Phases_File(fuzz::Scratch_File(name, body), nph, names, ranges);
    FUZZ_CHECK(nph >= 0 && nph <= 3);
  }
  return 0;
}
