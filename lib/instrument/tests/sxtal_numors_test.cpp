// Single-crystal numor readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_numors.h"
#include "lib/instrument/tests/numor_writer.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

using numor_test::Numor_Writer;

std::string Tmp(const std::string& n) { return (std::filesystem::path(::testing::TempDir()) / n).string(); }
// Reads the message left by the latest call, so it must be taken before the next read. Leading
// blanks are kept, which is why several expected texts start with one.
std::string Msg() { return std::string(ftext::Trim(Numor_Error_Message)); }

// Values are numbered from 1 in the numor and from 0 in the vector, so value 18, the wavelength,
// is v[17]. The nine UB values run row by row: 2 ends up in ub_matrix[0][1] and 4 in
// ub_matrix[1][0].
std::vector<double> Header_F() {
  std::vector<double> v(50, 0.0);
  for (int k = 9; k <= 17; ++k) v[static_cast<std::size_t>(k - 1)] = k - 8;   // UB 1..9
  v[17] = 1.17;    // wavelength
  v[35] = 10.0;    // scan start
  v[36] = 0.5;     // step
  v[47] = 295.0;   // sample temperature
  return v;
}
// The readers size their tables from values 2, 5, 7 and 24: detector kind, number of angles,
// frames and pixels. The other integers stay zero.
std::vector<long long> Header_I(int angles, int frames, int pixels, int detector = 2) {
  std::vector<long long> v(31, 0);
  v[1] = detector;
  v[4] = angles;
  v[6] = frames;
  v[23] = pixels;
  return v;
}

void Head(Numor_Writer& w, const char* inst, const char* scan, int angles, int frames, int pixels, int detector = 2) {
  w.R(4242);
  w.A(std::string(inst) + " 24-Jun-15  user      local     ");
  std::string a2 = "Crystal of YMnO3";
  // Pads the title to 72 characters so that the scan type starts at column 73. The 16-character
  // title receives 56 blanks.
  a2 += std::string(72 - a2.size(), ' ') + scan;
  w.A(a2);
  w.I(Header_I(angles, frames, pixels, detector));
  w.F(Header_F());
}

// A 2-frame R49 numor of a 4 x 3 detector, each frame an S block with its F and I blocks.
void R49_Numor(const std::string& path, int frames = 2, bool cut_last = false) {
  Numor_Writer w;
  Head(w, "R49", "omega", 4, frames, 12);
  for (int f = 1; f <= frames; ++f) {
    w.S({f, 0, 0, 0, 0, 0});
    // Three leading values (time, monitor, total counts) and four angles make the 7 rows of a
    // frame. Time and angles are stored in thousandths: in frame 2 the first angle is 11000 and is
    // read back as 11.
    w.F({1000.0 * f, 500.0, 77.0, 10000.0 + 500.0 * f, 20000, 30000, 40000});
    std::vector<long long> c(12);
    for (int k = 0; k < 12; ++k) c[static_cast<std::size_t>(k)] = 100 * f + k;
    w.I(c);
  }
  // The final line belongs to the counts of the last frame, so dropping it leaves the header and
  // earlier frames whole.
  if (cut_last) w.lines.resize(w.lines.size() - 1);
  w.Save(path);
}

TEST(SxtalNumors, R49FrameByFrame) {
  const std::string f = Tmp("rvs_r49_000042");
  R49_Numor(f);
  SXTAL_Numor_Type r;
  // The instrument name is accepted in lower case with a leading blank.
  Read_SXTAL_Numor(f, " r49", r);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.numor, 4242);
  EXPECT_EQ(ftext::Trim(r.file_name), f);
  EXPECT_EQ(ftext::Trim(r.scan_type), "omega");
  EXPECT_EQ(r.n_frames, 2);
  EXPECT_EQ(r.n_pixels, 12);
  EXPECT_FLOAT_EQ(r.ub_matrix[0][1], 2.0f);
  EXPECT_FLOAT_EQ(r.ub_matrix[1][0], 4.0f);
  EXPECT_FLOAT_EQ(r.wavelength, 1.17f);
  ASSERT_EQ(r.counts_cols, 2);
  // Both indices of cnt start at 1: pixel 12 of frame 2 is 100 * 2 + 11 = 211.
  EXPECT_EQ(r.cnt(12, 2), 211.0f);
  EXPECT_FLOAT_EQ(r.fv(1, 2), 2.0f);
  EXPECT_FLOAT_EQ(r.fv(4, 2), 11.0f);
  {
    std::ifstream in(f);
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    // The two frames occupy equal numbers of lines, so the header plus two frames must account for
    // the whole text.
    EXPECT_EQ(r.n_header_lines + 2 * r.n_frame_lines, lines);
  }
  // A selection, repeated numbers and numbers outside dropped; a second call on the record.
  const std::vector<int> sel = {2, 0, 2, 99};
  Read_SXTAL_Numor(f, "R49", r, nullptr, &sel);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.selected_frames, (std::vector<int>{2, 2}));
  // Columns follow the selection, not the frame number. After selecting {2, 2}, column 1 holds
  // frame 2, whose first count is 200.
  EXPECT_EQ(r.cnt(1, 1), 200.0f);
  const std::vector<int> one = {1};
  // Going back to frame 1 after frame 2 must work, so reading cannot depend on frames being asked
  // for in rising order.
  Read_SXTAL_Numor(f, "R49", r, nullptr, &one);
  EXPECT_EQ(r.cnt(1, 1), 100.0f);
  const std::vector<int> none = {0, 3};
  // Neither 0 nor 3 exists in a 2-frame numor. Once both are dropped nothing is left, which is an
  // error and not an empty result.
  Read_SXTAL_Numor(f, "R49", r, nullptr, &none);
  EXPECT_EQ(Msg(), " Invalid frames selection.");
  // A file that ends inside its last frame: that frame is refused.
  const std::string g = Tmp("rvs_r49_cut");
  R49_Numor(g, 2, true);
  SXTAL_Numor_Type q;
  Read_SXTAL_Numor(g, "R49", q);
  EXPECT_TRUE(Numor_Error);
  // Only the first 71 characters are compared, which stops just before the frame number.
  EXPECT_EQ(Msg().substr(0, 71), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: ");
  // Another file read into another record: the first file is read again afterwards.
  Read_SXTAL_Numor(f, "R49", r, nullptr, &one);
  EXPECT_FALSE(Numor_Error) << Msg();
  // Header only: no tables.
  SXTAL_Numor_Type h;
  const bool yes = true;
  Read_SXTAL_Numor(f, "R49", h, &yes);
  // The frame count comes from the header and is filled in, although no counts table is allocated.
  EXPECT_FALSE(h.counts_allocated());
  EXPECT_EQ(h.n_frames, 2);
  Numor_Writer bad;
  bad.S();
  bad.Save(g);
  SXTAL_Numor_Type b;
  Read_SXTAL_Numor(g, "R49", b);
  EXPECT_EQ(Msg(), " " + g + " has no header.");
  Close_R49_File();
}

TEST(SxtalNumors, R12FramesAndRefusals) {
  const std::string f = Tmp("rvs_r12_000001");
  Numor_Writer w;
  Head(w, "R12", "        ", 4, 4, 3);
  // Rows per frame are 3 + 4 angles = 7. The blocks cover a short frame, one with two values too
  // many, an empty one and the shortest non-empty one accepted here. Frames have no S block in
  // this layout.
  const std::vector<std::vector<double>> fr = {{1000, 5, 6, 7000, 8000}, {1000, 5, 6, 7000, 8000, 9000, 1, 2, 3}, {}, {1, 2, 3, 4}};
  for (std::size_t i = 0; i < fr.size(); ++i) {
    w.F(fr[i]);
    w.I({1, 2, 3});
  }
  w.Save(f);
  SXTAL_Numor_Type r;
  Read_SXTAL_Numor(f, "R12", r);
  ASSERT_FALSE(Numor_Error) << Msg();
  // The blank scan type in the header is reported as a q-scan.
  EXPECT_EQ(ftext::Trim(r.scan_type), "q-scan");
  EXPECT_EQ(r.fv_rows, 7);
  EXPECT_FLOAT_EQ(r.fv(5, 1), 8.0f);
  EXPECT_FLOAT_EQ(r.fv(7, 2), 0.001f);   // values beyond the 7 rows are not stored
  // A frame with an empty F block reads as zeros, and its counts are still read.
  EXPECT_EQ(r.fv(1, 3), 0.0f);
  EXPECT_EQ(r.cnt(3, 3), 3.0f);
  // Three values fail for their frame; fewer frame blocks than frames fail orderly.
  Numor_Writer w3;
  Head(w3, "R12", "omega", 4, 2, 3);
  // Three values hold no angle at all, so frame 1 is refused, although an empty block was accepted
  // above.
  w3.F({1, 2, 3});
  w3.I({1, 2, 3});
  w3.F({1, 2, 3, 4});
  w3.I({1, 2, 3});
  w3.Save(f);
  Read_SXTAL_Numor(f, "R12", r);
  EXPECT_EQ(Msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:  4242");
  Numor_Writer w4;
  // The header announces five frames but one is written, so the reader runs out of blocks.
  Head(w4, "R12", "omega", 4, 5, 3);
  w4.F({1, 2, 3, 4});
  w4.I({1, 2, 3});
  w4.Save(f);
  Read_SXTAL_Numor(f, "R12", r);
  EXPECT_TRUE(Numor_Error);
  // R41 with a point detector; names without a reader; compressed names.
  Numor_Writer p;
  Head(p, "R41", "omega", 4, 1, 3, 1);
  p.Save(f);
  const bool yes = true;
  // The detector kind is in the header, so the refusal comes even when only the header is
  // requested.
  Read_SXTAL_Numor(f, "R41", r, &yes);
  EXPECT_EQ(Msg(), "This numor was made using Point detector in the R41 Instrument");
  Read_SXTAL_Numor(f, "R12x", r);
  EXPECT_EQ(Msg(), " Not Implemented for the SXTAL Instrument name: R12x");
  // No file of this name is written by the test; the .Z ending alone leads to the refusal.
  Read_SXTAL_Numor(f + ".Z", "R12", r);
  EXPECT_EQ(Msg(), " Numor file is compressed. Please uncompress the numor before to use this routine");
  Read_SXTAL_Numor(f, "R46", r);
  EXPECT_EQ(Msg(), "This numor does not correspond with R46 Format");
}

}  // namespace
}  // namespace gemlat

#include "lib/instrument/keyed_numors.h"

namespace gemlat {
namespace {

TEST(KeyedNumors, R52GroupsAndListing) {
  // Builds one text line of names, padded to 16 characters apiece. An empty entry keeps its slot,
  // so later names stay aligned with their values.
  auto names = [](std::initializer_list<const char*> n) {
    std::string l;
    for (const char* s : n) l += ftext::Fixed(s, 16);
    return l;
  };
  Numor_Writer w;
  w.R(1234);
  w.A("R52 Vanadium  24-Jun-15 10:00   ");
  // Tabs separate the entries and a colon splits name from value. The blank after the colon stays
  // in the value, so the listing later shows two blanks before it.
  w.A("Name: V rod\tLocal Contact: Dr. X\tExperimentalist: Y\tProposal Number: 5-01" + std::string(20, ' '));
  w.S();
  // Twelve values with names in groups of five: index 9 is the fifth name of the second group, and
  // index 11 the second name of the last.
  w.F(std::vector<double>(12, 1.5), {"header", names({"Wave", "Mono", "", "T1", "T2"}), names({"a", "b", "c", "d", "e"}), names({"f", "g"})});
  for (int k = 2; k <= 6; ++k) w.F({static_cast<double>(k)});
  w.J({4, 5, 6});
  const std::string f = Tmp("rvs_keyed_r52");
  w.Save(f);
  Keyed_Numor_Type r;
  Read_Keyed_Numor_R52(f, r);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.numor, 1234);
  EXPECT_EQ(r.instrument, "R52 ");
  const auto& g1 = r.groups[0];
  ASSERT_EQ(g1.count, 4);
  EXPECT_EQ(ftext::Trim(g1.names[1]), "Local Contact");
  EXPECT_EQ(ftext::Trim(g1.text_values[1]), " Dr. X");
  EXPECT_TRUE(ftext::Trim(r.title).empty());
  const auto& g2 = r.groups[1];
  ASSERT_EQ(g2.count, 12);
  EXPECT_EQ(ftext::Trim(g2.names[0]), "Wave");
  EXPECT_EQ(ftext::Trim(g2.names[9]), "e");
  EXPECT_EQ(ftext::Trim(g2.names[11]), "g");   // text line 4 gives names 11 and 12
  EXPECT_TRUE(ftext::Trim(g2.names[2]).empty());
  EXPECT_EQ(r.groups[8].int_values, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(r.groups[5].count, 0);
  const auto l = Numor_Information_Lines(r);
  EXPECT_EQ(l[1], "Numor: 001234");
  EXPECT_EQ(l[2].substr(49, 6), "Date: ");
  EXPECT_NE(std::find(l.begin(), l.end(), "Wave:   1.5000000    "), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "Local Contact:  Dr. X"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), " N. of Counts:        3"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "#---- Sample Status ----#"), l.end());
  std::vector<std::string> written;
  // The sink captures what is written to unit 6 and holds a reference to the local vector, so it
  // has to be removed before the test returns.
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { written.emplace_back(t); });
  Write_Numor_Information(r);
  units::Set_Output_Sink(6, {});
  EXPECT_EQ(written, l);
  // Five F blocks: refused, the record in its initial state.
  w.lines.clear();
  w.R(1);
  w.A("R52 ");
  w.A("x");
  w.S();
  // One F block fewer than the six written above. The record still holds the first numor at this
  // point, so numor = 0 afterwards shows that a refusal clears earlier contents.
  for (int k = 1; k <= 5; ++k) w.F({1});
  w.J({1});
  w.Save(f);
  Read_Keyed_Numor_R52(f, r);
  EXPECT_EQ(Msg(), "This numor: " + f + " does not correspond with R52 Format");
  EXPECT_EQ(r.numor, 0);
}

}  // namespace
}  // namespace gemlat
