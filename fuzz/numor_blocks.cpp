// The block layer of numor files on any bytes: the file is counted and indexed, and every
// occurrence of every kind is read by the reader of its kind (and by the readers of the
// other kinds, which refuse it). A read fails with a message or gives tables of the sizes
// its counts state; positions stay within the file.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "lib/instrument/numor_blocks.h"
#include "lib/instrument/numor_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gemlat;
  const std::string path = fuzz::Scratch_Dir() + "/blocks.dat";
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  std::vector<std::string> lines;
  if (!Load_Numor_Lines(path, lines)) return 0;
  const int n = static_cast<int>(lines.size());
  for (const std::string& l : lines) FUZZ_CHECK(l.size() <= 80);
  Count_Numor_Blocks(lines, n);
  Index_Numor_Blocks(lines, n);
  for (int kind = 1; kind <= 7; ++kind)
    for (int occ = 1; occ <= Block_Counts[kind - 1] && occ <= 8; ++occ) {
      const std::array<int, 2> p = Block_Position(kind, occ);
      FUZZ_CHECK(p[0] >= 0 && p[0] <= n && p[1] >= 0 && p[1] <= n);
      for (int reader = 1; reader <= 7; ++reader) {
        Reset_Numor_Error();
        int numor = 0, extra = 0, nchars = 0;
        std::string text(reader == 2 && occ % 2 == 0 ? 1024 : 80, ' ');
        std::array<int, 5> values{};
        switch (reader) {
          case 1: Read_Block_R(lines, p[0], p[1], numor, extra); break;
          case 2:
            Read_Block_A(lines, p[0], p[1], text, nchars);
            FUZZ_CHECK(text.size() == (occ % 2 == 0 ? 1024u : 80u));
            break;
          case 3: Read_Block_S(lines, p[0], p[1], values); break;
          case 4:
            Read_Block_F(lines, p[0], p[1]);
            FUZZ_CHECK(Block_Reals.empty() || static_cast<int>(Block_Reals.size()) == Block_Real_Count);
            break;
          case 5:
          case 6:
            reader == 5 ? Read_Block_I(lines, p[0], p[1]) : Read_Block_J(lines, p[0], p[1]);
            FUZZ_CHECK(Block_Ints.empty() || static_cast<int>(Block_Ints.size()) == Block_Int_Count);
            break;
          default: Read_Block_V(lines, p[0], p[1]); break;
        }
        FUZZ_CHECK(Block_Text.size() <= static_cast<std::size_t>(std::max(Block_Text_Count, 0)));
        for (const std::string& t : Block_Text) FUZZ_CHECK(t.size() <= 80);
        if (reader != kind && p[0] > 0) FUZZ_CHECK(Numor_Error);
      }
    }
  return 0;
}
