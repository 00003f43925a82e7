// Printable names of refinable parameters: atom parameters, propagation-vector components,
// magnetic-domain populations and pattern parameters.
//
// A name is a prefix for the quantity, the owner's identity (atom label, vector or domain
// index, coefficient number), "_ph" and the phase number for owners of a phase and "_pat"
// and the pattern number for owners of a pattern. Numbers are written without blanks or
// leading zeros. Every operation overwrites a blank-padded entry of the caller's width
// (20 in the name table); a name that does not fit keeps the items that fitted, loses its
// trailing blanks and gets " ..?", cut to the width.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace rivano {

// Writes the items one after the other into entry (its size is the width), as above.
void Write_Name(std::string& entry, std::initializer_list<std::string_view> items);

// What an atom's names depend on.
struct Atom_Name_Context {
  std::string Label;          // up to 6 characters; trailing blanks are dropped
  int Jbt = 0, Isy = 0, Hel = 0;
  float Moment_Form = 0;      // phases with Jbt -6: spherical names above 1.0
};

// Parameter m (1..64) of an atom of phase `phase`.
void Name_Atom_Parameters(const Atom_Name_Context& atom, int m, int phase, std::string& entry);
// The same from the control-file model, the atom given by its global index. The model
// keeps no Isy or moment form; they are taken as 0.
void Name_Atom_Parameters(int atom, int m, int phase, std::string& entry);

// Component (1..3) of propagation vector `vector` of the phase.
void Name_Kvector_Parameters(int phase, int vector, int component, std::string& entry);
// Population (kind 1) or chirality population (kind 2) of a magnetic domain of the phase.
void Name_Magdom_Parameters(int phase, int kind, int domain, std::string& entry);

// Pattern parameter `index` (1..300) of pattern `pattern`, for the pattern's Uni.
void Name_Pattern_Parameters(int index, int pattern, int uni, std::string& entry);
// The same with Uni from the control-file model.
void Name_Pattern_Parameters(int index, int pattern, std::string& entry);

// The 11-character format "(a,iN,a,iM)" (blank-padded to the field) of a name made of a
// text, `first`, a text and `second`, N and M the digits they need; a negative first leaves
// the field as it is.
void Get_Index_Format(int first, int second, std::string& format);

}  // namespace rivano
