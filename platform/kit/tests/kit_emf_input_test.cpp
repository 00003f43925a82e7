// The enhanced-metafile writer (read back by emf2svg-conv when it is installed), the key and
// button bits of scripted mouse messages and focus moves in modeless dialogs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/kit/backend.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/units/tests/temp_dir.h"

namespace {

using units_test::Slurp;

// Draws small pictures, turns their display lists into metafile bytes and checks those record by
// record, using Le32 to read the little-endian words. Other tests send pictures through the
// hard-copy devices, play scripted mouse and focus actions into WMessage, and spread scattered
// points over a grid. The drawing and input tests share the kit's global state and start from
// Kit_Init. Le32 does no bounds check, so callers make sure that four bytes follow the offset.
std::uint32_t Le32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(s[at + i])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// The picture holds one filled circle, one line, one outlined rectangle and one text; the record
// counts below depend on exactly these.
kit::Display_List Sample_List() {
  kit::Kit_Init();
  int bmp = 0;
  kit::WBitmapCreate(bmp, 200, 100);
  kit::IGrSelect(kit::Target_Bitmap, bmp);
  kit::IGrUnits(0, 0, 200, 100);
  // Colour numbers hold red in the low byte, then green, then blue: 255 is red, 65280 green and
  // 16711680 blue.
  kit::IGrColourN(255);
  kit::IGrJoin(10, 10, 190, 90);
  kit::IGrFillPattern(kit::Fill_Solid);
  kit::IGrColourN(65280);
  kit::IGrCircle(100, 50, 20);
  // The fill pattern stays set until changed, so without this the rectangle would be filled like
  // the circle.
  kit::IGrFillPattern(kit::Fill_Outline);
  kit::IGrColourN(16711680);
  kit::IGrRectangle(20, 20, 60, 40);
  kit::IGrCharOut(150, 20, "a*");
  // Returned by value, so the caller's list does not depend on the bitmap or on a later Kit_Init.
  return *kit::Target_Display_List(kit::Target_Bitmap, bmp);
}

TEST(Kit_Emf, RecordStreamIsWellFormed) {
  const std::string emf = kit::EMF_Bytes(Sample_List());
  // 108 bytes cover the header fields read at offsets 40, 48 and 52.
  ASSERT_GE(emf.size(), 108u);
  EXPECT_EQ(Le32(emf, 0), 1u);                    // EMR_HEADER
  EXPECT_EQ(Le32(emf, 40), 0x464D4520u);          // " EMF"
  EXPECT_EQ(Le32(emf, 48), emf.size());           // nBytes
  // walk the records: every size is a positive multiple of 4, the count matches the
  // header and the last one is EMR_EOF
  std::size_t at = 0;
  std::uint32_t n = 0, last = 0, ellipses = 0, lines = 0, texts = 0;
  while (at < emf.size()) {
    const std::uint32_t type = Le32(emf, at), size = Le32(emf, at + 4);
    // A size of zero would keep the walk on the same record for ever.
    ASSERT_GT(size, 0u);
    ASSERT_EQ(size % 4, 0u);
    ASSERT_LE(at + size, emf.size());
    // In the metafile format 42 is an ellipse, 87 a 16-bit polyline, 86 a 16-bit polygon and 84 a
    // wide-character text record. The outline may be written as either of the two line types.
    if (type == 42) ++ellipses;
    if (type == 87 || type == 86) ++lines;
    if (type == 84) ++texts;
    last = type;
    at += size;
    ++n;
  }
  // The header counts itself as a record, and so does this walk.
  EXPECT_EQ(n, Le32(emf, 52));
  EXPECT_EQ(last, 14u);
  EXPECT_EQ(ellipses, 1u);
  EXPECT_EQ(lines, 2u);   // the joined line and the rectangle outline
  EXPECT_EQ(texts, 1u);
}

TEST(Kit_Emf, ReadBackByEmf2Svg) {
  // The converter is an outside program, so the test is skipped where it is missing.
  if (!std::filesystem::exists("/usr/bin/emf2svg-conv")) GTEST_SKIP() << "emf2svg-conv is not installed";
  const std::string dir = ::testing::TempDir();
  const std::string emf = dir + "/sample.emf", svg = dir + "/sample.svg";
  ASSERT_TRUE(kit::Write_EMF(Sample_List(), emf));
  osys::Run_Result r = osys::Run({"/usr/bin/emf2svg-conv", "-i", emf, "-o", svg});
  ASSERT_TRUE(r.started);
  ASSERT_EQ(r.exit_status, 0);
  const std::string text = Slurp(svg);
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("ellipse"), std::string::npos);
  EXPECT_NE(text.find("#00FF00"), std::string::npos) << text;   // the filled green disc
  EXPECT_NE(text.find("a*"), std::string::npos);
}

TEST(Kit_Emf, HardcopyDeviceWritesTheMetafile) {
  kit::Kit_Init();
  kit::headless::Use();
  kit::WindowOpen({.title = "plot", .width = 300, .height = 200});
  const std::string file = ::testing::TempDir() + "/hard.emf";
  // Removes the result of an earlier run, which could otherwise satisfy the check at the end.
  std::filesystem::remove(file);
  kit::IGrHardCopySelect(1, kit::Hard_Metafile);
  // A file name opens the device, drawing then goes to it, and "S" closes it; the file is read
  // only after that.
  kit::IGrHardCopy(file);
  kit::IGrJoin(0, 0, 1, 1);
  kit::IGrHardCopy("S");
  // The signature sits at byte 40. For a file shorter than that substr throws, which fails the
  // test too.
  EXPECT_EQ(Slurp(file).substr(40, 4), std::string(" EMF"));
}

TEST(Kit_Input, MouseMessagesCarryKeysAndHeldButtons) {
  kit::Kit_Init();
  kit::headless::Use();
  kit::WindowOpen({.title = "view", .width = 400, .height = 300});
  // Moves and releases are switched on here; the presses expected below arrive without such a
  // call.
  kit::Message_Enable(kit::Msg_Mouse_Move, true);
  kit::Message_Enable(kit::Msg_Mouse_Up, true);
  kit::headless::Set_Script(
      "mouse move 0 5 5\n"
      "mouse down 0 10 10 1\n"
      "mouse move 0 12 10\n"
      "mouse move 0 14 10 0 shift\n"
      "mouse move 0 16 10 0 ctrl\n"
      "mouse move 0 18 10 0 ctrl+shift\n"
      "mouse up 0 18 10 1\n"
      "mouse down 0 20 20 3\n");
  // The second number is a sum of bits: Ctrl 1, Shift 2, button 1 held 4, button 3 held 16. A drag
  // with Shift is 4 + 2 = 6, and with both keys 7. A press already counts its own button, while a
  // release no longer does.
  const int expect[][2] = {{kit::Msg_Mouse_Move, 0}, {kit::Msg_Mouse_Down, 4}, {kit::Msg_Mouse_Move, 4},
                           {kit::Msg_Mouse_Move, 6}, {kit::Msg_Mouse_Move, 5}, {kit::Msg_Mouse_Move, 7},
                           {kit::Msg_Mouse_Up, 0},   {kit::Msg_Mouse_Down, 16}};
  for (const auto& e : expect) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    EXPECT_EQ(kind, e[0]);
    EXPECT_EQ(m.value2, e[1]);
  }
}

TEST(Kit_Input, FocusMoveReportsTheFieldLeftAndTheFieldEntered) {
  kit::Kit_Init();
  kit::headless::Use();
  static const kit::Dialog_Resource dlg[] = {
      {.id = 7, .caption = "modeless",
       .rows = {{.id = 11, .kind = kit::Ctl_Check_Box, .caption = "a"},
                {.id = 12, .kind = kit::Ctl_Trackbar, .lo = -100, .hi = 100}}}};
  kit::Register_Dialogs(dlg);
  kit::WDialogLoad(7);
  // Modeless, so the call returns and the test can fetch the messages itself.
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  EXPECT_FALSE(kit::User_Move_Focus(7, 12, 11));   // not reported until switched on
  EXPECT_EQ(kit::Queue_Length(), 0u);
  kit::Report_Focus_Moves(true);
  // The first line changes the trackbar's value, the second moves the focus from field 12 to field
  // 11.
  kit::headless::Set_Script("field 7 12 30\nfocus 7 12 11\n");
  int kind = 0;
  kit::Win_Message m;
  kit::WMessage(kind, m);
  EXPECT_EQ(kind, kit::Msg_Field_Changed);
  EXPECT_EQ(m.value1, 12);
  // A changed value names the same field twice; a focus move names the field left and then the one
  // entered. Equal ids therefore tell the two apart.
  EXPECT_EQ(m.value2, 12);
  kit::WMessage(kind, m);
  EXPECT_EQ(kind, kit::Msg_Field_Changed);
  EXPECT_EQ(m.value1, 12);
  EXPECT_EQ(m.value2, 11);
  // The dialog has no field 99, so the move is refused even with reporting on.
  EXPECT_FALSE(kit::User_Move_Focus(7, 12, 99));
  // The switch names no dialog, so it is set back for later tests.
  kit::Report_Focus_Moves(false);
}

}  // namespace

namespace {

TEST(Kit_Gridding, NodesTakeTheWeightedMeanOfTheirPointsOrTheMissingValue) {
  kit::IPgGridSettings(1.0, 1.0, -100000.0);
  const double x[] = {0.0, 1.0, 0.9, 3.0}, y[] = {0.0, 0.0, 0.0, 3.0}, z[] = {5.0, 7.0, 9.0, 2.0};
  std::vector<double> g;
  // Four by four nodes from 0 to 3 lie one unit apart and are stored row by row, so node (x, y) is
  // g[y * 4 + x].
  kit::IPgXYZToGrid(x, y, z, 4, 4, 0, 0, 3, 3, g);
  ASSERT_EQ(g.size(), 16u);
  EXPECT_DOUBLE_EQ(g[0], 5.0);          // a point on the node alone
  // The point 9 at x = 0.9 is also near this node, but an exact hit wins over the mean.
  EXPECT_DOUBLE_EQ(g[1], 7.0);          // the node (1, 0) holds the point 7 exactly
  EXPECT_DOUBLE_EQ(g[15], 2.0);
  EXPECT_DOUBLE_EQ(g[5], -100000.0);    // (1, 1): no point within half a step
  // between points: the inverse-square mean
  const double x2[] = {0.25, 0.75}, y2[] = {0.0, 0.0}, z2[] = {4.0, 8.0};
  kit::IPgGridSettings(2.0, 2.0, -1.0);
  kit::IPgXYZToGrid(x2, y2, z2, 3, 1, 0, 0, 1, 0, g);
  // The nodes lie at 0, 0.5 and 1. The middle one is 0.25 from both points, so the weights are
  // equal and (4 + 8) / 2 = 6.
  EXPECT_DOUBLE_EQ(g[1], 6.0);
  // Distances 0.25 and 0.75 give weights 16 and about 1.78, so the mean is about 4.4, close to the
  // nearer point's 4.
  EXPECT_DOUBLE_EQ(g[0], (4.0 / 0.0625 + 8.0 / 0.5625) / (1 / 0.0625 + 1 / 0.5625));
  // With no columns the result is emptied, not left with the three values from the call before.
  kit::IPgXYZToGrid(x2, y2, z2, 0, 5, 0, 0, 1, 1, g);
  EXPECT_TRUE(g.empty());
}

}  // namespace

namespace {

TEST(Kit_Emf, PrinterDeviceHandsThePictureToThePrintCommand) {
  kit::Kit_Init();
  kit::headless::Use();
  kit::WindowOpen({.title = "plot", .width = 300, .height = 200});
  const std::string dir = ::testing::TempDir() + "/printed";
  // The folder starts empty because the files in it are counted below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Copying stands in for printing. The target folder is given as an option because the file to
  // print is added at the end of the command.
  kit::Set_Print_Command({"/bin/cp", "--target-directory=" + dir});
  kit::IGrHardCopySelect(1, kit::Hard_Printer);
  kit::IGrHardCopy("");
  kit::IGrJoin(0, 0, 1, 1);
  kit::IGrHardCopy("S");
  // These tests have no fixture to restore the print command, so it is done here.
  kit::Set_Print_Command({});
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    ++n;
    EXPECT_EQ(Slurp(e.path().string()).substr(0, 4), "%!PS");
  }
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(kit::headless::Transcript_Contains("hardcopy device 10"));
}

}  // namespace

namespace {

TEST(Kit_Emf, APutPictureGoesInAsABitmap) {
  kit::Display_List list = Sample_List();
  kit::Kit_Init();
  kit::headless::Use();
  kit::WindowOpen({.title = "plot", .width = 200, .height = 100});
  int bmp = 0;
  kit::WBitmapCreate(bmp, 50, 40);
  kit::IGrSelect(kit::Target_Bitmap, bmp);
  kit::IGrColourN(255);
  kit::IGrFillPattern(kit::Fill_Solid);
  kit::IGrRectangle(0, 0, 1, 1);
  // Drawing has gone to the bitmap until now; the window must be selected again before the picture
  // is put into it.
  kit::IGrSelect(kit::Target_Window, 0);
  kit::WindowSelect(0);
  kit::WBitmapPut(bmp, 10, 20);
  const std::string emf = kit::EMF_Bytes(*kit::Target_Display_List(kit::Target_Window, 0));
  std::size_t at = 0;
  bool dib = false;
  // Type and size take eight bytes, so the loop stops when fewer are left.
  while (at + 8 <= emf.size()) {
    const std::uint32_t type = Le32(emf, at), size = Le32(emf, at + 4);
    if (type == 81) {
      dib = true;
      // 80 bytes of fixed record fields, 40 of bitmap header and 40 rows. A row is 50 * 3 = 150
      // bytes, rounded up to a multiple of 4, which makes 6200 in all.
      EXPECT_EQ(size, 80u + 40u + 152u * 40u);   // rows of 50 pixels padded to 152 bytes
      // The record's bounds start at byte 8 with the left edge, which is the x given to
      // WBitmapPut.
      EXPECT_EQ(Le32(emf, at + 8), 10u);
    }
    ASSERT_GT(size, 0u);
    at += size;
  }
  EXPECT_TRUE(dib);
  (void)list;
  // An if instead of a skip, so the checks above still count where the converter is missing.
  if (std::filesystem::exists("/usr/bin/emf2svg-conv")) {
    const std::string dir = ::testing::TempDir();
    ASSERT_TRUE(kit::Write_EMF(*kit::Target_Display_List(kit::Target_Window, 0), dir + "/put.emf"));
    osys::Run_Result r = osys::Run({"/usr/bin/emf2svg-conv", "-i", dir + "/put.emf", "-o", dir + "/put.svg"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(Slurp(dir + "/put.svg").find("<image"), std::string::npos);
  }
}

}  // namespace
