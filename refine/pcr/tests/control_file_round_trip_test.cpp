// Whole control files read, written, read and written again: the second text must be the
// first, byte for byte. The fixtures in data/round_trip are complete files, one per kind of
// run, pattern and phase; they name the data and reflection files made in SetUp.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Get_File;
using testing::Msg;
using testing::Put_File;

std::vector<std::string> Fixtures() {
  std::vector<std::string> v;
  const std::filesystem::path dir = std::filesystem::path(RVS_TEST_DATA) / "round_trip";
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".pcr") v.push_back(std::filesystem::absolute(e.path()).string());
  std::sort(v.begin(), v.end());
  return v;
}

class RoundTrip : public testing::Pcr_Dir_Test, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat", "b.dat", "c.dat", "d.dat", "laue1.hkl", "laue2.hkl", "flux.his"});
  }
  static std::string Messages() {
    std::string s;
    for (int k = 1; k <= gemlat::FindFMT_Messages.Count; ++k) s += Msg(k) + "\n";
    return s;
  }
};

TEST_P(RoundTrip, SecondWritingEqualsTheFirst) {
  const std::string text = Get_File(GetParam());
  ASSERT_FALSE(text.empty()) << GetParam();
  ASSERT_EQ(Read_Text(text), 0) << Messages();
  Pcr_Text first;
  ASSERT_TRUE(Compose_Control_File(first));
  EXPECT_FALSE(first.Overflow()) << first.Overflow_Line();
  ASSERT_EQ(Read_Text(first.Joined()), 0) << first.Joined() << Messages();
  Pcr_Text second;
  ASSERT_TRUE(Compose_Control_File(second));
  EXPECT_EQ(second.Joined(), first.Joined());
}

// A file cut after any of its lines: what was read of it is composed without harm, and a
// refused file is never taken for a whole model.
TEST_P(RoundTrip, CutFilesComposeWithoutHarm) {
  const std::string text = Get_File(GetParam());
  std::vector<std::size_t> ends;
  for (std::size_t k = text.find('\n'); k != std::string::npos; k = text.find('\n', k + 1)) ends.push_back(k + 1);
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    const std::string cut = text.substr(0, ends[i]);
    const int code = Read_Text(cut);
    Pcr_Text out;
    const bool whole = Compose_Control_File(out);
    if (code != 0) {
      EXPECT_FALSE(whole) << "cut after line " << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, ::testing::ValuesIn(Fixtures()), [](const auto& info) {
  std::string s = std::filesystem::path(info.param).stem().string();
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
});

}  // namespace
}  // namespace rivano
