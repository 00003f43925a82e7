// Record types of the space-group module: one symmetry operator, the space-group record
// with its special Wyckoff positions, the real-matrix record of a non-conventional
// setting, and a small vector list. Kept light (no routines) so that the atom, cell and
// reflection code can hold these records without pulling in the whole module.
//
// Conventions: C++ indices count from 0 (operator 1 of a group is Operators[0]); a
// rotation is Rot[row][col]. Character fields are std::string kept at their fixed
// length, blank padded (the Wyckoff texts start NUL-filled, see Wyckoff_Orbit_Type).
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

// One symmetry operator {R | t}: x -> Rot.x + Tr, fractional coordinates.
struct Sym_Oper_Type {
  Mat3i Rot{};   // Rot[i][j]: row i, column j
  Vec3f Tr{};    // not necessarily reduced into [0,1)
};

// An operator with a real matrix (a setting that is not a lattice basis of the old cell).
struct Real_Sym_Oper_Type {
  Mat3f Rot{};
  Vec3f Tr{};
};

// A small list of 3- or 4-component entries; only its initialiser uses it.
struct Vector_List_Type {
  int Max_Num = 0;
  int Num = 0;
  int Rows = 0;                 // 3 or 4 once allocated
  bool Allocated = false;
  std::vector<float> V;         // Rows x Max_Num, column k at V[k*Rows]
};

inline constexpr int Max_Wyckoff_Orbits = 26;
inline constexpr int Max_Wyckoff_Positions = 48;

// The 48 position texts of an orbit, 40 characters each. A fresh orbit has no texts of
// its own: each reads as 40 NULs, all of them shared, until the first write access gives
// the orbit its own 48 texts. Most space-group records (the unused phases of a run, the
// working copies of the symmetry routines) never get positions and so never hold them.
// A copy shares the texts of its original until either of them is written to: copying a
// group record (as the reflection and structure-factor set-ups do) copies no text.
class Wyckoff_Position_Texts {
 public:
  using value_type = std::string;
  using iterator = std::string*;
  using const_iterator = const std::string*;
  using size_type = std::size_t;

  Wyckoff_Position_Texts() = default;
  Wyckoff_Position_Texts(const Wyckoff_Position_Texts& o) : own_(o.own_) {}
  Wyckoff_Position_Texts(Wyckoff_Position_Texts&&) noexcept = default;
  Wyckoff_Position_Texts& operator=(const Wyckoff_Position_Texts& o) {
    if (this == &o) return *this;
    if (!o.own_) Clear();
    else own_ = o.own_;
    return *this;
  }
  Wyckoff_Position_Texts& operator=(Wyckoff_Position_Texts&&) noexcept = default;

  static constexpr size_type size() { return Max_Wyckoff_Positions; }
  std::string& operator[](size_type j) { return Own()[j]; }
  const std::string& operator[](size_type j) const { return View()[j]; }
  iterator begin() { return Own().data(); }
  iterator end() { return Own().data() + Max_Wyckoff_Positions; }
  const_iterator begin() const { return View().data(); }
  const_iterator end() const { return View().data() + Max_Wyckoff_Positions; }

  // Whether the orbit holds texts of its own (has been written to since it was fresh).
  bool Owned() const { return own_ != nullptr; }
  // Every text back to 40 NULs, in place when the orbit holds texts no copy shares.
  void Clear() {
    if (!own_) return;
    if (own_.use_count() > 1) {
      own_ = std::make_shared<Block>(Nul_Block());
      return;
    }
    for (std::string& t : *own_) t.assign(40, '\0');
  }

  friend bool operator==(const Wyckoff_Position_Texts& a, const Wyckoff_Position_Texts& b) {
    if (!a.own_ && !b.own_) return true;
    return a.View() == b.View();
  }

 private:
  using Block = std::array<std::string, Max_Wyckoff_Positions>;
  static const Block& Nul_Block() {
    static const Block nul = [] {
      Block b;
      b.fill(std::string(40, '\0'));
      return b;
    }();
    return nul;
  }
  // The texts for writing: the orbit's own, made or unshared first.
  Block& Own() {
    if (!own_) own_ = std::make_shared<Block>(Nul_Block());
    else if (own_.use_count() > 1) own_ = std::make_shared<Block>(*own_);
    return *own_;
  }
  const Block& View() const { return own_ ? *own_ : Nul_Block(); }

  std::shared_ptr<Block> own_;
};

struct Wyckoff_Orbit_Type {
  int Multp = 0;
  std::string Site = std::string(6, '\0');
  int Num_Positions = 0;
  std::string Representative = std::string(40, '\0');
  Wyckoff_Position_Texts Positions;
};

// Orbits whose values are worked out on first reading: the setter leaves the positions of
// a tabulated group to such a source, made from what it had at hand (the operators and the
// representatives), and the records read them from it. A source gives the same orbits
// whenever and in whichever thread it is read; it is shared by the copies of a record.
class Wyckoff_Orbit_Source {
 public:
  virtual ~Wyckoff_Orbit_Source() = default;
  // Orbits 0..Count()-1 come from the source.
  virtual std::size_t Count() const = 0;
  virtual const Wyckoff_Orbit_Type& Orbit(std::size_t k) const = 0;
};

// The 26 orbits of a record, as an array of them. Orbits left to a source are read from it
// (const access), or copied from it into the record before they are written to or handed
// out for writing; the others are the record's own. A record holds no orbits of its own
// until one is written to or handed out for writing: till then each reads as a new orbit.
class Wyckoff_Orbit_List {
  using Orbits = std::array<Wyckoff_Orbit_Type, Max_Wyckoff_Orbits>;

 public:
  using value_type = Wyckoff_Orbit_Type;
  using size_type = std::size_t;
  using iterator = Wyckoff_Orbit_Type*;

  class const_iterator {
   public:
    using value_type = Wyckoff_Orbit_Type;
    using difference_type = std::ptrdiff_t;
    using reference = const Wyckoff_Orbit_Type&;
    using pointer = const Wyckoff_Orbit_Type*;
    using iterator_category = std::forward_iterator_tag;
    const_iterator() = default;
    const_iterator(const Wyckoff_Orbit_List* l, std::size_t k) : l_(l), k_(k) {}
    reference operator*() const { return (*l_)[k_]; }
    pointer operator->() const { return &(*l_)[k_]; }
    const_iterator& operator++() {
      ++k_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator t = *this;
      ++k_;
      return t;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.k_ == b.k_; }

   private:
    const Wyckoff_Orbit_List* l_ = nullptr;
    std::size_t k_ = 0;
  };

  Wyckoff_Orbit_List() = default;
  Wyckoff_Orbit_List(const Wyckoff_Orbit_List& o)
      : own_(o.own_ ? std::make_unique<Orbits>(*o.own_) : nullptr), source_(o.source_) {}
  Wyckoff_Orbit_List(Wyckoff_Orbit_List&&) noexcept = default;
  Wyckoff_Orbit_List& operator=(const Wyckoff_Orbit_List& o) {
    if (this == &o) return *this;
    if (o.own_) {
      if (own_) *own_ = *o.own_;
      else own_ = std::make_unique<Orbits>(*o.own_);
    } else if (own_) {
      for (Wyckoff_Orbit_Type& x : *own_) x = New_Orbit();   // the storage kept
    }
    source_ = o.source_;
    return *this;
  }
  Wyckoff_Orbit_List& operator=(Wyckoff_Orbit_List&&) noexcept = default;

  static constexpr size_type size() { return Max_Wyckoff_Orbits; }
  const Wyckoff_Orbit_Type& operator[](size_type k) const {
    if (source_ && k < source_->Count()) return source_->Orbit(k);
    return own_ ? (*own_)[k] : New_Orbit();
  }
  Wyckoff_Orbit_Type& operator[](size_type k) {
    if (source_ && k < source_->Count()) Settle();
    return Own()[k];
  }
  iterator begin() {
    Settle();
    return Own().data();
  }
  iterator end() {
    Settle();
    return Own().data() + Max_Wyckoff_Orbits;
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, Max_Wyckoff_Orbits}; }

  // Whether the record holds orbits of its own (one was written to or handed out for
  // writing since the record was new).
  bool Held() const { return own_ != nullptr; }
  // Whether orbits are still left to a source.
  bool Deferred() const { return source_ != nullptr; }
  // Orbits 0..Count()-1 from now on read from src (the record's own copies of them are
  // left as they are and no longer seen).
  void Defer(std::shared_ptr<const Wyckoff_Orbit_Source> src) { source_ = std::move(src); }
  // The source given up without reading it: the record's own orbits are seen again.
  void Drop_Source() { source_.reset(); }
  // The source's orbits copied into the record, which holds all of its orbits again.
  void Settle() {
    if (!source_) return;
    const std::shared_ptr<const Wyckoff_Orbit_Source> src = std::move(source_);
    source_.reset();
    Orbits& own = Own();
    for (std::size_t k = 0; k < src->Count() && k < own.size(); ++k) own[k] = src->Orbit(k);
  }

 private:
  static const Wyckoff_Orbit_Type& New_Orbit() {
    static const Wyckoff_Orbit_Type fresh{};
    return fresh;
  }
  Orbits& Own() {
    if (!own_) own_ = std::make_unique<Orbits>();
    return *own_;
  }

  std::unique_ptr<Orbits> own_;   // none: every orbit of the record's own reads as new
  std::shared_ptr<const Wyckoff_Orbit_Source> source_;
};

struct Wyckoff_Info_Type {
  int Num_Orbits = 0;
  Wyckoff_Orbit_List Orbits;
};

// Field lengths of the fixed character fields.
inline constexpr std::size_t Len_HM_Symbol = 20;
inline constexpr std::size_t Len_Hall_Symbol = 16;
inline constexpr std::size_t Len_Generalized_Hall = 90;
inline constexpr std::size_t Len_CrystalSys = 12;
inline constexpr std::size_t Len_Laue = 5;
inline constexpr std::size_t Len_Point_Group = 5;
inline constexpr std::size_t Len_Table_Setting = 5;
inline constexpr std::size_t Len_Setting_Type = 90;
inline constexpr std::size_t Len_Bravais_Text = 51;
inline constexpr std::size_t Len_Centre_Text = 80;
inline constexpr std::size_t Len_Operator_Text = 50;

struct Space_Group_Type {
  int SG_Number = 0;
  std::string HM_Symbol = std::string(Len_HM_Symbol, ' ');
  std::string Hall_Symbol = std::string(Len_Hall_Symbol, ' ');
  std::string Generalized_Hall_Symbol = std::string(Len_Generalized_Hall, ' ');
  std::string CrystalSys = std::string(Len_CrystalSys, ' ');
  std::string Laue_Class = std::string(Len_Laue, ' ');
  std::string Point_Group = std::string(Len_Point_Group, ' ');
  std::string Table_Setting = std::string(Len_Table_Setting, ' ');
  std::string Setting_Type = std::string(Len_Setting_Type, ' ');
  bool Hexagonal_Axes = false;
  std::string Lattice_Letter = std::string(1, ' ');
  std::string Bravais_Symbol = std::string(2, ' ');
  int Num_Lattice = 0;
  std::vector<Vec3f> Lattice_Vectors;        // Num_Lattice entries, [0] = (0,0,0)
  std::string Bravais_Text = std::string(Len_Bravais_Text, ' ');
  std::string Centre_Text = std::string(Len_Centre_Text, ' ');
  int Centred = 0;            // 0 centric (-1 off origin), 1 acentric, 2 centric (-1 at origin)
  Vec3f Centre_Position{};
  int Num_Reduced_Ops = 0;
  int Multiplicity = 0;
  int Num_Generators = 0;
  std::vector<Sym_Oper_Type> Operators;      // Multiplicity entries
  std::vector<std::string> Operator_Texts;   // Multiplicity texts of 50 characters
  Wyckoff_Info_Type Wyckoff{};
  std::array<std::array<float, 2>, 3> Asym_Unit{};   // [i][0] lower, [i][1] upper bound
};

struct NonConv_Space_Group_Type {
  int SG_Number = 0;
  std::string HM_Symbol = std::string(Len_HM_Symbol, ' ');
  std::string Hall_Symbol = std::string(Len_Hall_Symbol, ' ');
  std::string Generalized_Hall_Symbol = std::string(Len_Generalized_Hall, ' ');
  std::string CrystalSys = std::string(Len_CrystalSys, ' ');
  std::string Laue_Class = std::string(Len_Laue, ' ');
  std::string Point_Group = std::string(Len_Point_Group, ' ');
  std::string Table_Setting = std::string(Len_Table_Setting, ' ');
  std::string Setting_Type = std::string(Len_Setting_Type, ' ');
  std::string Lattice_Letter = std::string(1, ' ');
  std::string Bravais_Symbol = std::string(2, ' ');
  int Num_Lattice = 1;
  std::vector<Vec3f> Lattice_Vectors;
  std::string Bravais_Text = std::string(Len_Bravais_Text, ' ');
  std::string Centre_Text = std::string(Len_Centre_Text, ' ');
  int Centred = 0;
  Vec3f Centre_Position{};
  int Num_Reduced_Ops = 0;
  int Multiplicity = 0;
  int Num_Generators = 0;
  std::vector<Real_Sym_Oper_Type> Operators;
  std::vector<std::string> Operator_Texts;
};

}  // namespace gemlat
