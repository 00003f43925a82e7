// The keyed reader of R52 numors: the whole content of the file with names. The entries of
// the second A block become name/value pairs, every value of the six F blocks keeps the name
// its block's text lines give it, and the counts of the J block form one more group.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace gemlat {

// One group of named values; T is std::string (80 characters) in a text group, float in a
// real group and int in an integer group.
template <class T> struct Named_Values_Type {
  int count = 0;
  std::vector<std::string> names;   // 40 characters each
  std::vector<T> values;
};

struct Keyed_Numor_Type {
  int numor = 0;
  std::string instrument = std::string(4, ' ');
  std::string header_1 = std::string(10, ' ');
  std::string header_2 = std::string(20, ' ');
  std::string title = std::string(80, ' ');
  // Groups 1..10: 1 the entries of A2 (text); 2, 3, 4, 5 the values of F1..F4; 6 integers
  // (left empty here); 7, 8 the values of F5 and F6; 9 the counts of J1; 10 integers, empty.
  Named_Values_Type<std::string> group_1;
  std::array<Named_Values_Type<float>, 6> real_groups;   // groups 2, 3, 4, 5, 7, 8
  Named_Values_Type<int> group_6, group_9, group_10;
};

// The real group g (2, 3, 4, 5, 7 or 8) of the record.
Named_Values_Type<float>& Real_Group(Keyed_Numor_Type& r, int g);
const Named_Values_Type<float>& Real_Group(const Keyed_Numor_Type& r, int g);

void Read_Keyed_Numor_R52(const std::string& file_name, Keyed_Numor_Type& record);

}  // namespace gemlat
