// The triplet readers of the text library on each line: "a-b,a+b,c" matrices, setting
// transformations "a,b,c;1/2,0,0" and single linear expressions.
#include "fuzz/fuzz_support.h"
#include "lib/text/text_utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const std::string& line : fuzz::Lines(fuzz::Text(data, size), 16)) {
    gemlat::Mat3f m{};
    gemlat::Get_Matrix_From_Triplet(line, m, {'a', 'b', 'c'});
    gemlat::Get_Matrix_From_Triplet(line, m, {'x', 'y', 'z'});
    gemlat::Vec3f origin{};
    gemlat::Get_Setting_Transformation(line, m, origin);
    gemlat::Get_Setting_Transformation(line, m, origin, {'x', 'y', 'z', '|'});
    gemlat::Reset_Strings_Error();
    gemlat::Vec3f c{};
    gemlat::Read_Linear_Expression(line, c, {'x', 'y', 'z'});
    std::string text;
    gemlat::Get_Triplet_From_Matrix(m, text, {'a', 'b', 'c'});
  }
  return 0;
}
