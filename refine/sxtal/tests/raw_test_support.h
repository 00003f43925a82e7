// Shared pieces of the raw-intensity and Laue tests: a run with small reflection arrays in a
// temporary directory (from the reflection-list tests), the raw-data setup of a small
// orthorhombic crystal with its two data sets, and the lines written to standard output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/units/units.h"
#include "refine/pcr/pcr_model.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/tests/reflections_test_support.h"
#include "refine/sxtal/laue_wavelengths.h"
#include "refine/sxtal/raw_intensities.h"

namespace raw_test {

inline std::string Data(const std::string& name) { return std::string(RVS_TEST_DATA) + "/" + name; }

// The crystal of the fixtures laue_set1.int and laue_set2.int.
inline gemlat::Cell_Type Crystal_Cell() { return reflections_test::Cell(5.0f, 6.0f, 7.0f); }
inline const char* Crystal_Group = "P 21 21 21";

class Raw_Test : public reflections_test::Reflections_Test {
 public:
  explicit Raw_Test(int max_reflx = 200) : Reflections_Test(max_reflx), max_(max_reflx) {}
  void SetUp() override {
    Reflections_Test::SetUp();
    rivano::Reset_Integrated_Intensities();
    rivano::Reset_Raw_Intensities();
    rivano::Reset_Laue_Data();
    for (auto& ph : rivano::Pcr_Model_State().Phases) ph = rivano::Phase_Record{};
    s.Files = {Data("laue_set1.int"), Data("laue_set2.int")};
    s.Lambda_Min = 0.8f;
    s.Lambda_Max = 3.2f;
    s.Dmin = 1.7283f;
    s.Rmub = 2.0f;
    s.Group = reflections_test::Group(Crystal_Group);
    units::Set_Output_Sink(6, [this](std::string_view text, bool) { stdout_.emplace_back(text); });
  }
  void TearDown() override {
    units::Set_Output_Sink(6, {});
    for (auto& ph : rivano::Pcr_Model_State().Phases) ph = rivano::Phase_Record{};
    rivano::Reset_Laue_Data();
    rivano::Reset_Raw_Intensities();
    rivano::Reset_Integrated_Intensities();
    Reflections_Test::TearDown();
  }
  // Reads phase ph of pattern p with the setup; "" or the stop box.
  std::string Read(int p = 1, int ph = 1) {
    return Run([&] { rivano::Read_Raw_Intensities(p, ph, s); });
  }
  // A data set written to the temporary directory as the only file of the setup.
  std::string Read_Text(const std::string& text, int p = 1, int ph = 1) {
    units_test::Put_File("set.int", text);
    s.Files = {"set.int"};
    return Read(p, ph);
  }
  rivano::Int_Phase_Data& D(int ph = 1, int p = 1) { return rivano::Integrated_Intensities()(ph, p); }
  // Slot of the j-th observation (1 = first stored).
  int Slot(int j) const { return max_ - j + 1; }
  int Max() const { return max_; }

  rivano::Raw_Setup s;
  std::vector<std::string> stdout_;

 private:
  int max_;
};

}  // namespace raw_test
