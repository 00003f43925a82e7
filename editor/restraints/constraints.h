// Constraints: values that share a parameter number in their codewords are refined as one
// parameter, each with its own multiplier. The relations of one kind of item (pattern,
// atom, phase-and-pattern, propagation-vector parameters), as the Constraints dialog shows
// them: a head named by the first item holding the number, and the other items holding it
// as members.
#pragma once

#include <string>
#include <vector>

namespace cardel {

struct Coded_Item {
  std::string name;   // the model's name of the item ("X_O1_ph1", "Scale_ph1_pat1", ...)
  float* code = nullptr;
  std::string kind;   // "gl", "xl", "pa" or "nv"
};

// Every item of the model (all kinds) in the order the members are listed: per pattern the
// phase parameters then the pattern parameters, then per phase the atoms and the
// propagation-vector components.
std::vector<Coded_Item> All_Coded_Items();
// The items of one kind ("gl", "xl", "pa", "nv") that hold a parameter number, in the
// order of the kind's parameter list: each name of the list with the item the model's
// Find_Parameter_By_Name finds for it (a name it does not find is not offered).
std::vector<Coded_Item> Coded_Items_Of(const std::string& kind);

struct Constraint_Relation {
  int number = 0;                 // relation number, 1..999 (the tree item of the head)
  int parameter = 0;              // the parameter number the members share
  Coded_Item head;
  std::vector<Coded_Item> members;   // at most 50
};
inline constexpr int Max_Members = 50;
inline constexpr int Max_Relations = 999;

std::vector<Constraint_Relation> Build_Constraint_Relations(const std::string& kind);
// The text of one relation's head or member: the name, then "Factor:" and the multiplier
// written (f12.4), from column 30 (head) or 28 (member).
std::string Relation_Label(const std::string& name, float factor, bool head);

// Frees every item of a relation (head and members get the codeword 1.0: refined alone).
void Free_Relation(Constraint_Relation& r);

void Show_Constraints_Dialog();
void Register_Constraints_Dialogs();

}  // namespace cardel
