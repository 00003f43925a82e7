// The per-pattern tables of chemical species that carry the scattering data of the run
// (neutron lengths, X-ray and electron form-factor coefficients with anomalous terms,
// magnetic form factors, tabulated functions of the control file), and the species
// numbers of every atom in every pattern.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "refine/dims/dimension_limits.h"
#include "refine/dims/zeroed_array.h"

namespace rivano {

inline constexpr int Max_Species = 30;

struct Scattering_Species_Pattern {
  int Count = 0;
  std::array<std::string, Max_Species> Name;     // 4 characters, blank-padded
  std::array<int, Max_Species> Kind{};
  std::array<int, Max_Species> Points{};
  std::array<std::array<float, 60>, Max_Species> Abscissa{};
  std::array<std::array<float, 60>, Max_Species> Block{};
  std::array<float, Max_Species> Real_Term{};
  std::array<float, Max_Species> Imag_Term{};
  Scattering_Species_Pattern() { Name.fill("    "); }
};

// The lists of the NPATT patterns, Pat[n - 1] for pattern n. Each is made blank when it is
// first reached for writing; one not made yet reads as a blank list.
class Scattering_Species_Patterns {
 public:
  Scattering_Species_Pattern& operator[](std::size_t i) {
    std::unique_ptr<Scattering_Species_Pattern>& p = p_[i];
    if (!p) p = std::make_unique<Scattering_Species_Pattern>();
    return *p;
  }
  const Scattering_Species_Pattern& operator[](std::size_t i) const { return p_[i] ? *p_[i] : Blank(); }
  // Every list back to blank.
  void Reset() {
    for (auto& p : p_) p.reset();
  }

 private:
  static const Scattering_Species_Pattern& Blank() {
    static const Scattering_Species_Pattern blank;
    return blank;
  }
  std::array<std::unique_ptr<Scattering_Species_Pattern>, NPATT> p_;
};

struct Scattering_Species_Table_Type {
  Scattering_Species_Patterns Pat;
  Scattering_Species_Pattern& operator()(int n) { return Pat[static_cast<std::size_t>(n - 1)]; }
  // Signed species numbers per (atom 1..NATS, pattern 1..NPATT): a negative -j marks an
  // object atom whose chemical species is j. Only the rows of the run's atoms are written.
  // Sized for the atom limit at each reset.
  Zeroed_Array<std::array<int, NPATT>> Scattering_Species{static_cast<std::size_t>(NATS.Value())};
  Zeroed_Array<std::array<int, NPATT>> Magnetic_Species{static_cast<std::size_t>(NATS.Value())};
  std::array<int, NPHT> Object_Count{};
};

Scattering_Species_Table_Type& Scattering_Species_Table();
// Blank names, no species, no objects, for a new run; the species declared in the
// control file are copied in from the model.
void Reset_Scattering_Species_Counts();

extern const std::array<const char*, 15> Object_Form_Factor_Names;

void Interpolate_Scattering_Table(int pattern, float x, int species, float& f);
void Setup_Scattering_Species(int pattern, int phase, int natoms, int nsc, int column, int jtyp);
void Load_Xray_Coefficients_By_Name(int species, int pattern);

}  // namespace rivano
