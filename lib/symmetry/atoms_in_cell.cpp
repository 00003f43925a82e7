/*
 * Applies the operators of a space group to a list of atoms to produce their symmetry images, and
 * matches the peaks of a map to atoms in the same way. The three image generators start from the
 * given position, go through the operators from the second on and keep an image only if it repeats
 * none already kept for that atom. They differ in how they test for a repeat and in where the
 * result goes: a new atom list, neighbour arrays or one orbit per atom. No state is kept between
 * calls; results go into the caller's objects, and listings to a unit if asked for.
 */
#include "lib/symmetry/atoms_in_cell.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

#include "lib/cell/cell_maths.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

// Number of operators a generator applies (image 1 from the identity, then 2..n).
int Operator_Count(const Space_Group_Type& spg, bool conventional) {
  // The primitive count takes the leading operators only, so it relies on those of the lattice
  // centring coming after them. For I 4/m m m with 8 reduced operators and Centred 2 it gives 16,
  // against a Multiplicity of 32.
  int n = conventional ? spg.Multiplicity : (spg.Centred == 1 ? spg.Num_Reduced_Ops : 2 * spg.Num_Reduced_Ops);
  // Bounding by the stored operators keeps every later index valid, even for a group that was
  // never filled.
  return std::clamp(n, 0, static_cast<int>(spg.Operators.size()));
}

// The blanks of the fixed-width label are trimmed first so that the number follows the name
// directly: Fe1 and 2 give Fe1_2.
std::string Image_Label(const std::string& label, int k) {
  return ftext::Fixed(std::string(ftext::Trim(label)) + "_" + std::to_string(k), 20);
}

Vec3f Image(const Space_Group_Type& spg, int j, const Vec3f& x) {
  return Reduce_Modulo_Lattice(Apply_Symop(spg.Operators[j], x));
}

void Line(int unit, const std::string& s) { units::Write_Record(unit, s); }

void Title(int unit, bool conventional) {
  Line(unit, "");
  if (conventional) {
    Line(unit, "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
    Line(unit, "     =============================================== ");
  } else {
    Line(unit, "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
    Line(unit, "     =========================================== ");
  }
  Line(unit, "");
}

}  // namespace

// Inactive atoms are left out. The first image keeps the source label and the others get _2, _3
// and so on. The output is emptied before the input is read, so the two lists must be different
// objects.
void Extend_Atom_List(const Space_Group_Type& spg, const Atom_List_Type& atoms, Atom_List_Type& cell_atoms,
                      bool conventional) {
  // Swapping with a temporary gives the memory back, which clear() would not do.
  std::vector<Atom_Type>().swap(cell_atoms.Atoms);
  cell_atoms.N_Atoms = 0;
  cell_atoms.Allocated = false;
  const int n = Operator_Count(spg, conventional);
  std::vector<Atom_Type> out;
  // The smaller of count and vector size is used, and a negative count is taken as zero, before
  // the conversion to an unsigned type.
  const std::size_t na = std::min(static_cast<std::size_t>(std::max(atoms.N_Atoms, 0)), atoms.Atoms.size());
  try {
    for (std::size_t i = 0; i < na; ++i) {
      const Atom_Type& src = atoms.Atoms[i];
      if (!src.Active) continue;
      // Images are compared only from here on, so two different atoms on one position both stay in
      // the list.
      const std::size_t first = out.size();
      out.push_back(src);
      const Vec3f x0 = Reduce_Modulo_Lattice(src.X);
      out.back().X = x0;
      int k = 1;
      for (int j = 1; j < n; ++j) {
        const Vec3f y = Image(spg, j, x0);
        bool repeat = false;
        for (std::size_t m = first; m < out.size(); ++m)
          if (Equal_Vector_R(std::span<const float>(y), std::span<const float>(out[m].X), 3)) {
            // An operator that leads back to a kept image adds its occupancy there. With two
            // operators, an atom of occupancy 0.5 on the inversion centre ends as one image of
            // occupancy 1.0.
            out[m].Occ += src.Occ;
            repeat = true;
            break;
          }
        if (repeat) continue;
        ++k;
        Atom_Type img = src;
        img.Label = Image_Label(src.Label, k);
        img.X = y;
        img.Active = true;
        img.Mult = 1;
        out.push_back(std::move(img));
      }
    }
  } catch (const std::bad_alloc&) {
    return;  // no memory for the images: the result stays empty
  }
  // The list is handed over only when complete, so the caller sees either the whole result or an
  // empty list.
  cell_atoms.Atoms = std::move(out);
  cell_atoms.N_Atoms = static_cast<int32_t>(cell_atoms.Atoms.size());
  cell_atoms.Allocated = true;
}

// Fills the arrays of r and also writes the number of distinct images back to Mult of each input
// atom. Inactive atoms are included.
void Set_Cell_Neighbours_Atoms(int unit, bool print, bool conventional, const Space_Group_Type& spg,
                               Atom_List_Type& atoms, Cell_Neighbours_Type& r) {
  const int n = Operator_Count(spg, conventional);
  // In the conventional cell images related by centring are separate atoms, so only whole-cell
  // translations count as repeats. In the primitive cell the centring vectors count too.
  const std::string lattice = conventional ? "P" : std::string(ftext::Fixed(spg.Lattice_Letter, 1));
  if (print) Title(unit, conventional);
  std::size_t count = 0;
  // The arrays grow when needed but never shrink. After a run with 10 images and then one with 6,
  // the last four entries are old ones, so readers must go by r.N_Atoms.
  auto store = [&](const std::string& label, const Vec3f& x, const Atom_Type& a) {
    if (r.Labels.size() <= count) r.Labels.resize(count + 1, std::string(20, ' '));
    if (r.Xyz.size() <= count) r.Xyz.resize(count + 1);
    if (r.Charges.size() <= count) r.Charges.resize(count + 1);
    if (r.Moments.size() <= count) r.Moments.resize(count + 1);
    r.Labels[count] = label;
    r.Xyz[count] = x;
    r.Charges[count] = a.Charge;
    r.Moments[count] = a.Moment;
    ++count;
    if (print)
      Line(unit, fortio::Format("(a,a,a,3f10.5,a,f6.3,a,f6.3)", "       ", ftext::Fixed(label, 5), "  ", x, "   M = ", a.Moment,
                                " Q = ", a.Charge));
  };
  const std::size_t na = std::min(static_cast<std::size_t>(std::max(atoms.N_Atoms, 0)), atoms.Atoms.size());
  std::vector<Vec3f> images;
  for (std::size_t i = 0; i < na; ++i) {
    Atom_Type& a = atoms.Atoms[i];
    // This position is stored as given, not reduced. The repeat test still holds because it asks
    // whether the difference is a lattice vector, not whether the coordinates are equal.
    const Vec3f x0 = a.X;
    if (print) {
      Line(unit, "");
      Line(unit, " => Equivalent positions of atom: " + ftext::Fixed(a.Label, 5));
    }
    images.assign(1, x0);
    store(Image_Label(a.Label, 1), x0, a);
    for (int j = 1; j < n; ++j) {
      const Vec3f y = Image(spg, j, x0);
      bool repeat = false;
      for (const Vec3f& p : images)
        if (Is_Lattice_Vector(Vec3f{p[0] - y[0], p[1] - y[1], p[2] - y[2]}, lattice)) {
          repeat = true;
          break;
        }
      if (repeat) continue;
      images.push_back(y);
      store(Image_Label(a.Label, static_cast<int>(images.size())), y, a);
    }
    a.Mult = static_cast<int32_t>(images.size());
  }
  if (print) {
    Line(unit, "");
    Line(unit, "");
  }
  r.N_Atoms = static_cast<int32_t>(count);
}

// A null unit fills the orbits without writing anything. All operators of the group are used, so
// the orbits are those of the conventional cell.
void Write_Atoms_In_Cell(const Space_Group_Type& spg, const Cell_Type& cell, const Atom_List_Type& atoms,
                         Atom_Orbit_List_Type& orbits, const int* unit) {
  const std::size_t na = std::min(static_cast<std::size_t>(std::max(atoms.N_Atoms, 0)), atoms.Atoms.size());
  orbits.Orbits.assign(na, Atom_Orbit_Type{});
  orbits.N_Atoms = static_cast<int32_t>(na);
  if (unit) Title(*unit, true);
  const int n = std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Operators.size()));
  auto line = [&](const std::string& label, const Vec3f& x) {
    if (!unit) return;
    // Cartesian coordinates are worked out for the listing only; the orbit keeps fractional ones.
    const Vec3f xc = cell_maths::Mat_Vec(cell.Cr_Orth_cel, x);
    Line(*unit, fortio::Format("(a,a,a,3f10.5,a,3f10.5)", "       ", ftext::Fixed(label, 20), "  ", x, "  ", xc));
  };
  for (std::size_t i = 0; i < na; ++i) {
    const Atom_Type& a = atoms.Atoms[i];
    Atom_Orbit_Type& o = orbits.Orbits[i];
    o.Chem_Symbol = ftext::Fixed(a.Chem_Symbol, 2);
    const Vec3f x0 = Reduce_Modulo_Lattice(a.X);
    if (unit) {
      Line(*unit, "");
      Line(*unit, " => Equivalent positions of atom: " + ftext::Fixed(a.Label, 20));
      Line(*unit, "                                    x         y         z          Xc        Yc        Zc");
    }
    o.Labels.push_back(Image_Label(a.Label, 1));
    o.Xyz.push_back(x0);
    line(o.Labels.back(), x0);
    for (int j = 1; j < n; ++j) {
      const Vec3f y = Image(spg, j, x0);
      bool repeat = false;
      // The three differences are added up: 0.0005 on each axis makes 0.0015 and counts as a
      // repeat, 0.001 on each makes 0.003 and is a new image.
      for (const Vec3f& p : o.Xyz)
        if (std::fabs(y[0] - p[0]) + std::fabs(y[1] - p[1]) + std::fabs(y[2] - p[2]) < 0.002f) {
          repeat = true;
          break;
        }
      if (repeat) continue;
      o.Xyz.push_back(y);
      o.Labels.push_back(Image_Label(a.Label, static_cast<int>(o.Xyz.size())));
      line(o.Labels.back(), y);
    }
    o.Mult = static_cast<int32_t>(o.Xyz.size());
  }
  if (unit) {
    Line(*unit, "");
    Line(*unit, "");
  }
}

// The merged list holds the matched atoms first, then the unmatched atoms, then a pseudo-atom for
// each peak no atom claimed.
void Match_Peaks_To_Atoms(const Cell_Type& cell, const Atom_List_Type& atoms, int n_peaks,
                          const std::vector<Map_Peak>& peaks, const Space_Group_Type& spg, Atom_List_Type& merged) {
  std::vector<Atom_Type>().swap(merged.Atoms);
  merged.N_Atoms = 0;
  merged.Allocated = false;
  const int np = std::clamp(n_peaks, 0, static_cast<int>(peaks.size()));
  const int n = static_cast<int>(std::min(static_cast<std::size_t>(std::max(atoms.N_Atoms, 0)), atoms.Atoms.size()));
  const int nops = std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Operators.size()));
  // Peak numbers are stored counting from 1, so that 0 can mean no peak.
  std::vector<int> recorded(static_cast<std::size_t>(n), 0);
  std::vector<bool> claimed(static_cast<std::size_t>(np), false);
  for (int i = 0; i < n; ++i) {
    const Vec3f xi = Reduce_Modulo_Lattice(atoms.Atoms[i].X);
    for (int j = 0; j < np; ++j) {
      const Vec3f pj{peaks[j][0], peaks[j][1], peaks[j][2]};
      for (int k = 0; k < nops; ++k) {
        const Vec3f y = Reduce_Modulo_Lattice(Apply_Symop(spg.Operators[k], pj));
        const Vec3f d{y[0] - xi[0], y[1] - xi[1], y[2] - xi[2]};
        // The difference is turned into Cartesian axes first, because a limit on fractional
        // coordinates would mean a different length along each axis.
        if (cell_maths::Norm(cell_maths::Mat_Vec(cell.Cr_Orth_cel, d)) <= 0.25f) {
          // The break ends only the loop over operators, so a later peak within reach replaces an
          // earlier one. If peaks 2 and 5 both match, 5 is recorded.
          recorded[i] = j + 1;
          break;
        }
      }
    }
  }
  // Claims are made from the final records, so a peak that was replaced stays free and becomes a
  // pseudo-atom. Two atoms may claim the same peak.
  for (int i = 0; i < n; ++i)
    if (recorded[i] > 0) claimed[recorded[i] - 1] = true;
  // The size must equal the number of entries written below, which are placed by index. Three
  // atoms and five peaks, two of them claimed, need 3 + 3 = 6.
  int size = np;
  if (n >= 1) {
    size = n;
    for (int j = 0; j < np; ++j)
      if (!claimed[j]) ++size;
  }
  int status = 0;
  Allocate_Atom_List(size, merged, &status);
  if (status != 0) return;
  int pos = 0;
  auto pseudo = [&](int j) {
    Atom_Type& a = merged.Atoms[pos];
    // The position is advanced before the label is made, so the number in Pk_ is the place in the
    // merged list counting from 1, not the number of the peak.
    ++pos;
    a.Label = ftext::Fixed("Pk_" + ftext::Adjustl(fortio::Format("(i4)", pos)), 20);
    a.Chem_Symbol = "**";
    a.X = {peaks[j][0], peaks[j][1], peaks[j][2]};
    // The fourth value of the peak is carried in the occupancy.
    a.Occ = peaks[j][3];
    a.Active = true;
    a.Mult = Get_Site_Multiplicity(a.X, spg);
  };
  if (n < 1) {
    for (int j = 0; j < np; ++j) pseudo(j);
    return;
  }
  for (int i = 0; i < n; ++i)
    if (recorded[i] > 0) {
      merged.Atoms[pos] = atoms.Atoms[i];
      // The element symbol gives way to the number of the matched peak, right-aligned in two
      // columns; the label still identifies the atom.
      merged.Atoms[pos].Chem_Symbol = fortio::Format("(i2)", recorded[i]);
      ++pos;
    }
  for (int i = 0; i < n; ++i)
    if (recorded[i] == 0) merged.Atoms[pos++] = atoms.Atoms[i];
  for (int j = 0; j < np; ++j)
    if (!claimed[j]) pseudo(j);
}

}  // namespace gemlat
