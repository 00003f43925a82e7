// The keyed R52 numor reader: the whole content of an R52 numor with names (the text entries
// of its second A block, every value of its six F blocks, the counts of its J block), and
// its sectioned listing.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace gemlat {

struct Named_Values_Type {
  int count = 0;
  std::vector<std::string> names;          // 40 characters each
  std::vector<std::string> text_values;    // text groups: 80 characters each
  std::vector<float> real_values;          // real groups
  std::vector<int> int_values;             // integer groups
};

struct Keyed_Numor_Type {
  int numor = 0;
  std::string instrument = std::string(4, ' ');
  std::string header_1 = std::string(10, ' ');
  std::string header_2 = std::string(20, ' ');
  std::string title = std::string(80, ' ');
  // 1 text (A2); 2-5 reals (F1-F4); 6 integers (empty); 7, 8 reals (F5, F6); 9 integers (J1);
  // 10 empty.
  std::array<Named_Values_Type, 10> groups;
};

void Read_Keyed_Numor_R52(const std::string& file_name, Keyed_Numor_Type& record);
std::vector<std::string> Numor_Information_Lines(const Keyed_Numor_Type& record);
void Write_Numor_Information(const Keyed_Numor_Type& record, int unit = 6);

}  // namespace gemlat
