// Single-crystal numor readers: header values, frames of R12/R41/R46, the R49 frame-by-frame
// reader with its selection and its kept file, and the orderly failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/instrument/numor_blocks.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_numors.h"
#include "lib/instrument/tests/sxtal_numor_writer.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

namespace fs = std::filesystem;
using numor_test::Numor_Writer;
using numor_test::Sxtal_Numor;

std::string Msg() { return std::string(ftext::Trim(Numor_Error_Message)); }
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

std::string Temp(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / "rvs_sxtal_numor_tests";
  fs::create_directories(d);
  return (d / name).string();
}

class SxtalNumors : public ::testing::Test {
 protected:
  void TearDown() override {
    Close_R49_Numor_File();
    Header_Only = false;
  }
  std::string Save(const Numor_Writer& w, const std::string& name) {
    const std::string p = Temp(name);
    w.Save(p);
    return p;
  }
};

TEST_F(SxtalNumors, HeaderValuesComeFromTheirFixedPositions) {
  Sxtal_Numor n;
  const std::string p = Save(n.Write(), "r12_header");
  SXTAL_Numor_Type r;
  const bool ho = true;
  Read_SXTAL_Numor(p, "R12", r, &ho);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_FALSE(Header_Only);
  EXPECT_EQ(r.numor, 4242);
  EXPECT_EQ(T(r.instrument), "R12");
  EXPECT_EQ(T(r.header), "27-Dec-26    user      local co");
  EXPECT_EQ(T(r.title), "YIG single crystal");
  EXPECT_EQ(T(r.scan_type), "omega");
  EXPECT_FLOAT_EQ(r.hkl_min[2], 1.5f);
  EXPECT_FLOAT_EQ(r.angles[0], 2.0f);
  // UB from F values 9..17 = 1..9, row by row.
  EXPECT_FLOAT_EQ(r.ub_matrix[0][0], 1);
  EXPECT_FLOAT_EQ(r.ub_matrix[0][1], 2);
  EXPECT_FLOAT_EQ(r.ub_matrix[0][2], 3);
  EXPECT_FLOAT_EQ(r.ub_matrix[1][0], 4);
  EXPECT_FLOAT_EQ(r.ub_matrix[2][0], 7);
  EXPECT_FLOAT_EQ(r.wavelength, 0.8305f);
  EXPECT_FLOAT_EQ(r.hkl_max[0], 11.0f);
  EXPECT_FLOAT_EQ(r.delta_hkl[2], 13.5f);
  EXPECT_FLOAT_EQ(r.header_real_30, 15.0f);
  EXPECT_FLOAT_EQ(r.scan[0], 18.0f);
  EXPECT_FLOAT_EQ(r.preset, 19.5f);
  EXPECT_FLOAT_EQ(r.coupling_factor, 21.5f);
  EXPECT_FLOAT_EQ(r.conditions[4], 25.0f);
  EXPECT_EQ(r.principal_angle, 104);
  EXPECT_EQ(r.n_angles, 2);
  EXPECT_EQ(r.n_frames, 2);
  EXPECT_EQ(r.calc_angle_type, 109);
  EXPECT_EQ(r.n_pixels, 6);
  EXPECT_EQ(r.int_values[0], 125);
  EXPECT_EQ(r.int_values[6], 131);
  EXPECT_FALSE(r.counts_allocated());
  EXPECT_FALSE(r.frame_values_allocated());
}

TEST_F(SxtalNumors, FramesOfTheWholeFileReaders) {
  for (const char* inst : {"R12", "R41", "R46"}) {
    SCOPED_TRACE(inst);
    Sxtal_Numor n;
    n.instrument = inst;
    n.scan_type = "";
    const std::string p = Save(n.Write(), std::string("frames_") + inst);
    SXTAL_Numor_Type r;
    Read_SXTAL_Numor(p, inst, r);
    ASSERT_FALSE(Numor_Error) << Msg();
    EXPECT_EQ(T(r.scan_type), "q-scan");   // blank scan type
    ASSERT_EQ(r.fv_rows, 5);
    ASSERT_EQ(r.fv_cols, 2);
    ASSERT_EQ(r.counts_rows, 6);
    ASSERT_EQ(r.counts_cols, 2);
    // time and angles from thousandths, monitor and total counts as written
    EXPECT_FLOAT_EQ(r.fv(1, 2), 2.0f);
    EXPECT_FLOAT_EQ(r.fv(2, 2), 5002.0f);
    EXPECT_FLOAT_EQ(r.fv(3, 2), 200.0f);
    EXPECT_FLOAT_EQ(r.fv(4, 2), 12.0f);
    EXPECT_FLOAT_EQ(r.fv(5, 1), 21.0f);
    EXPECT_FLOAT_EQ(r.cnt(6, 2), 206.0f);
    EXPECT_FLOAT_EQ(r.cnt(1, 1), 101.0f);
  }
}

// R12 with four angles (seven rows): frames with 5, 7, 0 and 3 F values and more than the
// column holds.
TEST_F(SxtalNumors, R12FrameValueCounts) {
  struct Case {
    int v;
    bool fails;
    bool q_scan;
  };
  for (const Case c : {Case{5, false, false}, Case{7, false, true}, Case{0, false, false}, Case{3, true, false},
                       Case{9, false, true}}) {
    SCOPED_TRACE(c.v);
    Sxtal_Numor n;
    n.n_angles = 4;
    n.n_frames = 1;
    Numor_Writer w;
    n.Header(w);
    std::vector<double> f;
    for (int k = 1; k <= c.v; ++k) f.push_back(1000.0 * k);
    w.S({1, 0, 0, 0, 0, 0});
    w.F(f);
    w.I(n.Frame_Counts(1));
    const std::string p = Save(w, "r12_v" + std::to_string(c.v));
    SXTAL_Numor_Type r;
    Read_SXTAL_Numor(p, "R12", r);
    EXPECT_EQ(Numor_Error, c.fails) << Msg();
    if (c.fails) {
      EXPECT_EQ(Msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:  4242");
      continue;
    }
    EXPECT_EQ(T(r.scan_type), c.q_scan ? "q-scan" : "omega");
    ASSERT_EQ(r.fv_rows, 7);
    for (int k = 1; k <= 7; ++k) {
      const float want = k > c.v ? 0.0f : (k == 2 || k == 3) ? 1000.0f * k : static_cast<float>(k);
      EXPECT_FLOAT_EQ(r.fv(k, 1), want) << k;
    }
    EXPECT_FLOAT_EQ(r.cnt(3, 1), 103.0f);   // counts read also after an empty F block
  }
}

TEST_F(SxtalNumors, HeaderChecksAndDispatch) {
  Sxtal_Numor n;
  n.instrument = "R41";
  n.detector = 1;
  const std::string p41 = Save(n.Write(), "r41_point");
  SXTAL_Numor_Type r;
  const bool ho = true;
  Read_SXTAL_Numor(p41, "R41", r, &ho);
  EXPECT_EQ(Msg(), "This numor was made using Point detector in the R41 Instrument");
  Read_SXTAL_Numor(p41, "R12", r);
  EXPECT_EQ(Msg(), "This numor does not correspond with R12 Format");
  Read_SXTAL_Numor(p41, "R49", r);
  EXPECT_EQ(Msg(), "This numor does not match with R49 Format");
  Read_SXTAL_Numor(p41, "r12x", r);
  EXPECT_EQ(Msg(), " Not Implemented for the SXTAL Instrument name: r12x");
  Read_SXTAL_Numor(p41 + ".Z", "R41", r);
  EXPECT_EQ(Msg(), " Numor file is compressed. Please uncompress the numor before to use this routine");
  Read_SXTAL_Numor(Temp("nothing_here"), "R12", r);
  EXPECT_EQ(Msg(), " Problems trying to read the Numor for R12 Instrument in file " + Temp("nothing_here"));
  // Blank names: nothing happens and the record stays as it was.
  r.numor = 77;
  Read_SXTAL_Numor("  ", "R12", r);
  Read_SXTAL_Numor(p41, "", r);
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(r.numor, 77);
  // Lower case with a leading blank selects the reader.
  n.instrument = "R49";
  n.detector = 2;
  const std::string p49 = Save(n.Write(), "r49_dispatch");
  Read_SXTAL_Numor(p49, " r49", r);
  EXPECT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(T(SXTAL_Instrument_Code), "R49");
  EXPECT_EQ(r.counts_cols, 2);
}

// Frames the file does not have and sizes it cannot hold fail with the frame's message;
// the frames read before stay.
TEST_F(SxtalNumors, MissingFramesAndImpossibleSizesFailInOrder) {
  Sxtal_Numor n;
  n.n_frames = 3;
  SXTAL_Numor_Type r;
  Read_SXTAL_Numor(Save(n.Write(2), "r12_short"), "R12", r);
  EXPECT_EQ(Msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 3, Numor:  4242");
  EXPECT_FLOAT_EQ(r.cnt(1, 2), 201.0f);
  EXPECT_FLOAT_EQ(r.cnt(1, 3), 0.0f);

  // A frame whose I block is missing: the counts message.
  Numor_Writer w = n.Write(2);
  w.S({3, 0, 0, 0, 0, 0});
  w.F(n.Frame_F(3));
  Read_SXTAL_Numor(Save(w, "r12_no_counts"), "R12", r);
  EXPECT_EQ(Msg(), "Problem reading Counts in the Frame: 3");

  // Pixel count differing from the header.
  n.n_frames = 1;
  Numor_Writer w2;
  n.Header(w2);
  w2.S();
  w2.F(n.Frame_F(1));
  w2.I({1, 2, 3});
  Read_SXTAL_Numor(Save(w2, "r46_pixels"), "R12", r);
  EXPECT_EQ(Msg(), "Problem reading Counts in the Frame: 1");

  struct Size_Case {
    int frames, pixels, angles;
    const char* message;
  };
  for (const Size_Case c : {Size_Case{0, 6, 2, "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:  4242"},
                            Size_Case{-4, 6, 2, "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:  4242"},
                            Size_Case{2000000000, 6, 2, "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:  4242"},
                            Size_Case{2, 2000000000, 2, "Problem reading Counts in the Frame: 1"},
                            Size_Case{2, 6, -3, "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:  4242"},
                            Size_Case{2, 6, 2000000000, "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:  4242"}}) {
    SCOPED_TRACE(c.frames);
    Sxtal_Numor s;
    s.n_frames = c.frames;
    s.n_pixels = c.pixels;
    s.n_angles = c.angles;
    Numor_Writer ws;
    s.Header(ws);
    Sxtal_Numor real;   // one real frame of the default sizes
    real.Frame(ws, 1);
    Read_SXTAL_Numor(Save(ws, "r12_sizes"), "R12", r);
    EXPECT_EQ(Msg(), c.message);
    EXPECT_EQ(r.counts.size(), static_cast<std::size_t>(r.counts_rows) * r.counts_cols);
  }
}

TEST_F(SxtalNumors, R46NeedsExactlyTheAnglesOfTheHeader) {
  Sxtal_Numor n;
  n.instrument = "R46";
  n.n_frames = 1;
  Numor_Writer w;
  n.Header(w);
  w.S();
  w.F({1, 2, 3, 4, 5, 6});
  w.I(n.Frame_Counts(1));
  SXTAL_Numor_Type r;
  Read_SXTAL_Numor(Save(w, "r46_six"), "R46", r);
  EXPECT_EQ(Msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:  4242");
}

// ------------------------------------------------------------------ R49

class R49 : public SxtalNumors {
 protected:
  void SetUp() override {
    n.instrument = "R49";
    n.n_frames = 10;
    n.n_pixels = 12;
    path = Save(n.Write(), "r49_ten");
  }
  Sxtal_Numor n;
  std::string path;
};

TEST_F(R49, SelectionKeepsOrderAndRepeatsAndDropsWhatIsOutside) {
  SXTAL_Numor_Type r;
  const std::vector<int> sel = {3, 0, 3, 99, 7};
  Read_SXTAL_Numor(path, "R49", r, nullptr, &sel);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.selected_frames, (std::vector<int>{3, 3, 7}));
  ASSERT_EQ(r.counts_cols, 3);
  EXPECT_FLOAT_EQ(r.cnt(5, 1), 305.0f);
  EXPECT_FLOAT_EQ(r.cnt(5, 2), 305.0f);
  EXPECT_FLOAT_EQ(r.cnt(5, 3), 705.0f);
  EXPECT_FLOAT_EQ(r.fv(2, 3), 5007.0f);
  EXPECT_EQ(T(r.file_name), path);
  EXPECT_GT(r.n_header_lines, 0);
  EXPECT_EQ(r.n_frame_lines, 2 + 3 + 4);   // S marker and count line; F block; I block
  const std::vector<int> bad = {0, 11};
  Read_SXTAL_Numor(path, "R49", r, nullptr, &bad);
  EXPECT_EQ(Msg(), " Invalid frames selection.");
}

TEST_F(R49, ASecondCallOnTheSameFileDoesNotParseTheHeaderAgain) {
  SXTAL_Numor_Type r;
  const std::vector<int> five = {5}, two = {2}, nine_one = {9, 1};
  Read_SXTAL_Numor(path, "R49", r, nullptr, &five);
  ASSERT_FALSE(Numor_Error) << Msg();
  int unit = -1;
  ASSERT_TRUE(units::Inquire_Name(path, unit));   // kept open
  ftext::Assign(r.title, "kept between calls");
  Read_SXTAL_Numor(path, "R49", r, nullptr, &two);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(T(r.title), "kept between calls");
  EXPECT_FLOAT_EQ(r.cnt(1, 1), 201.0f);
  Read_SXTAL_Numor(path, "R49", r, nullptr, &nine_one);   // forward, then back
  EXPECT_FLOAT_EQ(r.cnt(1, 1), 901.0f);
  EXPECT_FLOAT_EQ(r.cnt(1, 2), 101.0f);
  // The whole numor without a selection.
  Read_SXTAL_Numor(path, "R49", r);
  ASSERT_EQ(r.counts_cols, 10);
  for (int k = 1; k <= 10; ++k) EXPECT_FLOAT_EQ(r.cnt(12, k), 100.0f * k + 12) << k;
}

TEST_F(R49, ReadingAnotherFileClosesTheFirst) {
  SXTAL_Numor_Type r;
  Read_SXTAL_Numor(path, "R49", r);
  int unit = -1;
  ASSERT_TRUE(units::Inquire_Name(path, unit));
  n.numor = 4243;
  const std::string other = Save(n.Write(), "r49_other");
  Read_SXTAL_Numor(other, "R49", r);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.numor, 4243);
  EXPECT_FALSE(units::Inquire_Name(path, unit));
  EXPECT_TRUE(units::Inquire_Name(other, unit));
}

TEST_F(R49, LayoutFailures) {
  SXTAL_Numor_Type r;
  // The first S marker on the first line: no header.
  Numor_Writer w;
  n.Frame(w, 1);
  Read_SXTAL_Numor(Save(w, "r49_no_header"), "R49", r);
  EXPECT_EQ(Msg(), " " + Temp("r49_no_header") + " has no header.");
  // The only S marker is the last line: no frame.
  Numor_Writer w2;
  n.Header(w2);
  w2.Marker('S');
  Read_SXTAL_Numor(Save(w2, "r49_no_frame"), "R49", r);
  EXPECT_EQ(Msg(), " " + Temp("r49_no_frame") + " has no frame.");
  // Missing file.
  Read_SXTAL_Numor(Temp("r49_missing"), "R49", r);
  EXPECT_EQ(Msg(), " The file " + Temp("r49_missing") + " does not exist.");
  // A file that ends inside frame 4 of 10.
  Numor_Writer w3 = n.Write(3);
  w3.S({4, 0, 0, 0, 0, 0});
  w3.F(n.Frame_F(4));
  const std::string cut = Save(w3, "r49_cut");
  const std::vector<int> four = {2, 4};
  Read_SXTAL_Numor(cut, "R49", r, nullptr, &four);
  EXPECT_EQ(Msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 4, Numor:  4242");
  EXPECT_FLOAT_EQ(r.cnt(1, 1), 201.0f);
  // Without a selection, a header counting more frames than the file holds names the first
  // missing one before any table is made.
  Sxtal_Numor big = n;
  big.n_frames = 2000000000;
  Numor_Writer w4;
  big.Header(w4);
  n.Frame(w4, 1);
  n.Frame(w4, 2);
  Read_SXTAL_Numor(Save(w4, "r49_big"), "R49", r);
  EXPECT_EQ(Msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 3, Numor:  4242");
  // A frame with the wrong number of counts.
  Numor_Writer w5 = n.Write(1);
  w5.S({2, 0, 0, 0, 0, 0});
  w5.F(n.Frame_F(2));
  w5.I({1, 2, 3});
  for (int k = 3; k <= 10; ++k) n.Frame(w5, k);
  Read_SXTAL_Numor(Save(w5, "r49_counts"), "R49", r);
  EXPECT_EQ(Msg(), "Problem reading Counts in the Frame: 2");
  // A header that failed is parsed again on the next call (after the file is mended).
  Numor_Writer w6 = n.Write();
  w6.lines[2].replace(0, 4, "R12 ");
  const std::string wrong = Save(w6, "r49_wrong_format");
  Read_SXTAL_Numor(wrong, "R49", r);
  EXPECT_EQ(Msg(), "This numor does not match with R49 Format");
  EXPECT_EQ(T(r.file_name), wrong);
  Close_R49_Numor_File();
  Save(n.Write(), "r49_wrong_format");
  Read_SXTAL_Numor(wrong, "R49", r);
  EXPECT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.counts_cols, 10);
}

TEST_F(R49, HeaderOnlyGivesNoTables) {
  SXTAL_Numor_Type r;
  const bool ho = true;
  Read_SXTAL_Numor(path, "R49", r, &ho);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.n_frames, 10);
  EXPECT_FALSE(r.counts_allocated());
  // A second header-only call on the same record returns at once with the same values.
  Read_SXTAL_Numor(path, "R49", r, &ho);
  EXPECT_EQ(r.n_frames, 10);
  EXPECT_FALSE(r.counts_allocated());
}

TEST_F(R49, CommittedTwoFrameFixture) {
  SXTAL_Numor_Type r;
  Read_SXTAL_Numor(std::string(RVS_TEST_DATA) + "/r49_004900", "R49", r);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.numor, 4900);
  EXPECT_EQ(r.n_pixels, 32);
  ASSERT_EQ(r.counts_cols, 2);
  EXPECT_FLOAT_EQ(r.cnt(32, 2), 2032.0f);
  EXPECT_FLOAT_EQ(r.fv(4, 2), 10.2f);
}

}  // namespace
}  // namespace gemlat
