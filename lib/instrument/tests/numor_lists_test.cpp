// Adding powder numors into one pattern.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/instrument/numor_lists.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

Powder_Numor_Type One_Frame(const char* inst, int numor, std::vector<float> counts, float wave = 1.5f) {
  Powder_Numor_Type r;
  ftext::Assign(r.instrument, inst);
  ftext::Assign(r.title, "Nickel");
  ftext::Assign(r.header, "24-Jun-15");
  r.numor = numor;
  r.n_pixels = static_cast<int>(counts.size());
  r.n_frames = 1;
  r.scan = {10.0f, 0.1f, 0};
  r.monitor = 500;
  r.time = 30;
  r.wavelength = wave;
  Allocate_Counts(r, r.n_pixels, 1);
  r.counts = counts;
  return r;
}

std::string Title(const Diffraction_Pattern_Type& p) { return std::string(ftext::Trim(p.title)); }

TEST(AddNumors, SumOfOneFrameAndNormalisation) {
  std::vector<Powder_Numor_Type> l = {One_Frame("R52", 1234, {4, 9, 1})};
  Diffraction_Pattern_Type p;
  Add_Powder_Numors(l, 1, {true}, p);
  ASSERT_FALSE(Numor_Error);
  ASSERT_EQ(p.npts, 3);
  EXPECT_FLOAT_EQ(p.x[2], 10.2f);
  EXPECT_EQ(p.y, (std::vector<float>{4, 9, 1}));
  EXPECT_EQ(p.sigma, p.y);
  EXPECT_EQ(Title(p), "Nickel, Instr: R52, Header:24-Jun-15  Numors added from    1234 to    1234");
  EXPECT_EQ(ftext::Trim(p.scattering_variable), "2theta");
  // norm 1000 on a monitor of 500 doubles y and quadruples the variances; the limits are
  // those of the normalised values.
  l.push_back(One_Frame("R52", 1235, {1, 1, 1}, 1.55f));
  const float norm = 1000;
  Add_Powder_Numors(l, 2, {true, true}, p, &norm);
  ASSERT_FALSE(Numor_Error);
  EXPECT_EQ(p.y, (std::vector<float>{5, 10, 2}));   // monitor 1000: factor 1
  const float by_time = -120;
  Add_Powder_Numors(l, 2, {true, false}, p, &by_time);
  EXPECT_EQ(p.y, (std::vector<float>{16, 36, 4}));
  EXPECT_EQ(p.sigma, (std::vector<float>{64, 144, 16}));
  EXPECT_FLOAT_EQ(p.norm_monitor, 2000.0f);
  EXPECT_FLOAT_EQ(p.ymax, 36.0f);
  EXPECT_FLOAT_EQ(p.ymin, 4.0f);
  // Refusals: wavelengths 0.2 apart; a numor shorter than the first.
  l[1].wavelength = 1.7f;
  Add_Powder_Numors(l, 2, {true, true}, p);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), "Impossible to add the numors selected. Not all Numors have the same Wavelength!");
  EXPECT_EQ(Title(p), "  Numors added from    1234 to    1235");
  l[1] = One_Frame("R52", 1235, {1, 1});
  Add_Powder_Numors(l, 2, {true, true}, p);
  EXPECT_TRUE(Numor_Error);
  EXPECT_EQ(p.npts, 0);
  Add_Powder_Numors(l, 0, {}, p);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Number of Numors in the List was zero!");
  Add_Powder_Numors(l, 2, {false, false}, p);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Number of active Numors in the List was zero!");
  // R8B has no rule: a default pattern with the title text.
  l[0] = One_Frame("R8B", 7, {1});
  Add_Powder_Numors(l, 1, {true}, p);
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(p.npts, 0);
  EXPECT_EQ(Title(p), "  Numors added from       7 to       7");
}

TEST(AddNumors, R7AMergeAgainstCubicSplines) {
  // Two detectors 6 degrees apart scanned over six frames; reference: scipy CubicSpline with
  // the end secants as end slopes.
  Powder_Numor_Type r;
  ftext::Assign(r.instrument, "R7A");
  r.numor = 5;
  r.n_pixels = 2;
  r.n_frames = 6;
  r.time = 10;
  Allocate_Counts(r, 2, 6);
  Allocate_Frame_Values(r, 4, 6);
  const float a[6] = {10, 11, 12.5f, 13, 15, 17}, c1[6] = {1, 2, 3, 4, 2, 5}, c2[6] = {5, 9, 4, 7, 6, 8};
  for (int f = 1; f <= 6; ++f) {
    r.fv(2, f) = 100;
    r.fv(3, f) = a[f - 1];
    r.cnt(1, f) = c1[f - 1];
    r.cnt(2, f) = c2[f - 1];
  }
  Powder_Numor_Type other = One_Frame("R52", 1, {1});   // list entry 1 need not be selected
  std::vector<Powder_Numor_Type> l = {other, r};
  Diffraction_Pattern_Type p;
  Add_Powder_Numors(l, 2, {false, true}, p);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  ASSERT_EQ(p.npts, 14);   // 4 to 17, step 1
  struct Case {
    int x;
    float y, var;
    int m;
  };
  for (const Case& c : {Case{4, 1.0f, 1.0f, 1}, Case{8, 3.428376f, 3.428376f, 1}, Case{10, 4.019662f, 2.009831f, 2},
                        Case{11, 7.0f, 3.5f, 2}, Case{12, 4.524113f, 4.524113f, 1}, Case{14, 8.296058f, 8.296058f, 1},
                        Case{16, 6.415788f, 6.415788f, 1}}) {
    const std::size_t i = static_cast<std::size_t>(c.x - 4);
    EXPECT_FLOAT_EQ(p.x[i], static_cast<float>(c.x));
    EXPECT_NEAR(p.y[i], c.y, 2e-5f) << c.x;
    EXPECT_NEAR(p.sigma[i], c.var, 2e-5f) << c.x;
    EXPECT_EQ(p.merged_count[i], c.m) << c.x;
  }
  EXPECT_EQ(ftext::Trim(p.instr), "R7A");
  // Two frames at one angle have no grid step.
  l[1].fv(3, 2) = l[1].fv(3, 1);
  Add_Powder_Numors(l, 2, {false, true}, p);
  EXPECT_TRUE(Numor_Error);
}

TEST(AddNumors, R6Banks) {
  Powder_Numor_Type r;
  ftext::Assign(r.instrument, "R6");
  r.n_pixels = 64;
  r.n_frames = 9;
  r.monitor = 1000;
  Allocate_Counts(r, 64, 9);
  Allocate_Frame_Values(r, 9, 9);
  r.fv(3, 1) = 2.0f;
  for (int b = 1; b <= 9; ++b)
    for (int j = 1; j <= 64; ++j) r.cnt(j, b) = static_cast<float>(b);
  std::vector<Powder_Numor_Type> l = {r};
  Diffraction_Pattern_Type p;
  Add_Powder_Numors(l, 1, {true}, p);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  // Banks 15 degrees apart, 64 cells of 0.125: 2 .. 2 + 120 + 7.875.
  EXPECT_FLOAT_EQ(p.xmin, 2.0f);
  EXPECT_FLOAT_EQ(p.xmax, 129.875f);
  EXPECT_EQ(p.npts, 1024);
  EXPECT_FLOAT_EQ(p.y[0], 1.0f);
  EXPECT_FLOAT_EQ(p.y[static_cast<std::size_t>(p.npts - 1)], 9.0f);
  EXPECT_EQ(p.merged_count[70], 0);   // 10.75: between bank 1 and bank 2
  EXPECT_FLOAT_EQ(p.sigma[70], 1.0f);
  const int bank = 2;
  Add_Powder_Numors(l, 1, {true}, p, nullptr, &bank);
  EXPECT_EQ(p.merged_count[0], 0);
  EXPECT_FLOAT_EQ(p.y[120], 2.0f);   // 17.0 in bank 2
}

}  // namespace
}  // namespace gemlat

#include <fstream>
#include <iterator>

#include "lib/instrument/numor_files.h"
#include "lib/instrument/powder_numors.h"

namespace gemlat {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(CompressedNumors, DecodesTheCompressForm) {
  // The .Z files were made by our compressor and checked with "gzip -dc"; the text one runs
  // the codes up to 12 bits.
  for (const char* name : {"r7a_004711", "r52_012345", "text.txt"}) {
    const std::string base = std::string(RVS_TEST_DATA) + "/" + name;
    std::vector<std::uint8_t> out;
    std::string msg;
    ASSERT_TRUE(Uncompress_LZW(Bytes(base + ".Z"), out, msg)) << name << ": " << msg;
    EXPECT_EQ(out, Bytes(base)) << name;
  }
  const std::string tmp = (std::filesystem::temp_directory_path() / "rvs_expanded_004711").string();
  std::string msg;
  ASSERT_TRUE(Expand_Compressed_Numor(std::string(RVS_TEST_DATA) + "/r7a_004711.Z", tmp, msg)) << msg;
  Powder_Numor_Type r;
  Read_Powder_Numor(tmp, "R7A", r);
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(r.numor, 4711);
  // Refusals: not the form, a truncated stream, a code beyond the table, a bomb.
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(Uncompress_LZW({0x1f, 0x8b, 0x08}, out, msg));
  EXPECT_FALSE(Uncompress_LZW({0x1f, 0x9d, 0x88}, out, msg));   // 8 bits
  EXPECT_FALSE(Uncompress_LZW({0x1f, 0x9d, 0x90, 0x41, 0xff, 0xff}, out, msg));
  EXPECT_TRUE(out.empty());
  auto z = Bytes(std::string(RVS_TEST_DATA) + "/text.txt.Z");
  EXPECT_FALSE(Uncompress_LZW(z, out, msg, 100));
  z.resize(z.size() / 2);
  EXPECT_TRUE(Uncompress_LZW(z, out, msg));   // a cut stream gives its beginning
  EXPECT_FALSE(Expand_Compressed_Numor("/nonexistent/000001.Z", tmp, msg));
}

}  // namespace
}  // namespace gemlat
