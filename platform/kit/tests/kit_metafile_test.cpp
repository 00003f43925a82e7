// The kit's palette and its Windows metafile writer. The metafile is read back record by
// record (placeable header and checksum, record chain, object slots, coordinates and
// colours); wmf2svg (libwmf-bin) is not installed on this machine, so no outside reader
// checks it here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"

namespace {

// Reads two bytes low byte first: D7 CD gives 0xCDD7. The cast to unsigned char matters where char
// is signed, since a byte of 0x80 or more would otherwise set the high bits of the result. The
// caller must keep at + 1 inside the string.
std::uint16_t W16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
std::uint32_t W32(const std::string& s, std::size_t at) { return W16(s, at) | (std::uint32_t(W16(s, at + 2)) << 16); }

struct Record {
  std::uint16_t function;
  std::vector<std::int16_t> params;
};

// The records of a placeable metafile; fails the test on a broken structure.
std::vector<Record> Records(const std::string& d, std::uint16_t& objects) {
  std::vector<Record> out;
  EXPECT_GE(d.size(), 40u);
  EXPECT_EQ(W32(d, 0), 0x9AC6CDD7u);
  std::uint16_t sum = 0;
  // The checksum is the exclusive-or of the ten 16-bit words ahead of it, bytes 0 to 19.
  for (std::size_t i = 0; i < 20; i += 2) sum ^= W16(d, i);
  EXPECT_EQ(W16(d, 20), sum);
  // The standard header follows the 22-byte placeable one and takes 9 words, 18 bytes, so the
  // first record starts at byte 40.
  const std::size_t h = 22;
  EXPECT_EQ(W16(d, h), 1);
  EXPECT_EQ(W16(d, h + 2), 9);
  EXPECT_EQ(W16(d, h + 4), 0x0300);
  // The size field counts 16-bit words and leaves out the placeable header.
  EXPECT_EQ(W32(d, h + 6) * 2, d.size() - 22);
  objects = W16(d, h + 10);
  const std::uint32_t max_words = W32(d, h + 12);
  std::size_t at = h + 18;
  std::uint32_t largest = 0;
  // A record needs at least 6 bytes: a 32-bit length in words, which counts itself, and the
  // function number.
  while (at + 6 <= d.size()) {
    const std::uint32_t words = W32(d, at);
    EXPECT_GE(words, 3u);
    // A length of 0 would keep the loop on the same record for good, and one past the end would
    // read outside the data. Stopping here leaves the position short of the end, so the size check
    // after the loop fails too.
    if (words < 3 || at + words * 2 > d.size()) break;
    largest = std::max(largest, words);
    Record r{W16(d, at + 4), {}};
    for (std::size_t k = at + 6; k < at + words * 2; k += 2) r.params.push_back(static_cast<std::int16_t>(W16(d, k)));
    out.push_back(r);
    at += words * 2;
    // Function 0 ends the chain; bytes left after it show up as a position that differs from the
    // file size.
    if (r.function == 0) break;
  }
  EXPECT_EQ(at, d.size());
  EXPECT_EQ(largest, max_words);
  EXPECT_FALSE(out.empty());
  if (!out.empty()) EXPECT_EQ(out.back().function, 0);
  return out;
}

TEST(Kit_Palette, NumberedColoursWithSettableRGB) {
  kit::Kit_Init();
  EXPECT_EQ(kit::Palette_Colour(0), 0x000000);
  EXPECT_EQ(kit::Palette_Colour(12), 0x0000FF);
  EXPECT_EQ(kit::Palette_Colour(256), -1);
  kit::IGrPaletteRGB(40, 10, 20, 30);
  // Red sits in the high byte, so 10, 20, 30 becomes 0x0A141E, the value the drawn line must carry
  // below instead of the number 40.
  EXPECT_EQ(kit::Palette_Colour(40), (10 << 16) | (20 << 8) | 30);
  int handle = 0;
  kit::WBitmapCreate(handle, 50, 40);
  kit::IGrSelect(kit::Target_Bitmap, handle);
  kit::IGrColourPalette(40);
  kit::IGrJoin(0.1, 0.1, 0.9, 0.9);
  const kit::Display_List* list = kit::Target_Display_List(kit::Target_Bitmap, handle);
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(list->items.empty());
  EXPECT_EQ(list->items.back().colour, 0x0A141Eu);
  // Cleared first so that the error checked next can only come from the call with 256, which must
  // also leave colour 41 at its default.
  kit::Kit_Clear_Error();
  kit::IGrPaletteRGB(41, 256, 0, 0);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_Out_Of_Range);
  std::array<int, kit::kPalette_Size> defaults{};
  kit::Default_Palette(defaults);
  EXPECT_EQ(kit::Palette_Colour(41), defaults[41]);
  kit::Kit_Init();
  EXPECT_NE(kit::Palette_Colour(40), (10 << 16) | (20 << 8) | 30);   // reset with the kit
}

TEST(Kit_Metafile, RecordsOfADisplayList) {
  kit::Display_List list;
  list.width = 320;
  list.height = 200;
  list.background = 0xFFFFFF;
  kit::Primitive line;
  line.kind = kit::Prim_Kind::Polyline;
  // The fractions show the rounding to whole units: 30.4 becomes 30 and 40.6 becomes 41.
  line.points = {{10, 20}, {30.4, 40.6}, {50, 60}};
  line.colour = 0x112233;
  line.line_type = 2;
  kit::Primitive poly;
  poly.kind = kit::Prim_Kind::Polygon;
  poly.points = {{0, 0}, {100, 0}, {50, 80}};
  poly.filled = true;
  poly.colour = 0xFF0000;
  kit::Primitive circle;
  circle.kind = kit::Prim_Kind::Ellipse;
  circle.points = {{160, 100}};
  circle.rx = 20;
  circle.ry = 10;
  kit::Primitive text;
  text.kind = kit::Prim_Kind::Text;
  text.points = {{5, 190}};
  text.text = "Ti1";
  text.justify = kit::Justify_Centre;
  // Differs from the first line only in its exclusive-or flag, so a second polyline record could
  // only come from it.
  kit::Primitive rubber = line;
  rubber.exclusive_or = true;
  list.items = {line, poly, circle, text, rubber};
  std::uint16_t objects = 0;
  const std::vector<Record> recs = Records(kit::WMF_Data(list), objects);
  EXPECT_EQ(objects, 2);
  std::map<int, int> count;
  for (const Record& r : recs) ++count[r.function];
  EXPECT_EQ(count[0x0325], 1);   // one polyline: the rubber band is left out
  EXPECT_EQ(count[0x0324], 1);
  EXPECT_EQ(count[0x0418], 1);
  EXPECT_EQ(count[0x0521], 1);
  EXPECT_EQ(count[0x02FA], count[0x02FC]);   // a pen and a brush per figure
  // Created and deleted in pairs: no slot stays in use.
  EXPECT_EQ(count[0x02FA] + count[0x02FC] + count[0x02FB], count[0x01F0]);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const Record& r = recs[i];
    if (r.function == 0x0325) {
      // The point count comes first, then x and y of each point.
      EXPECT_EQ(r.params, (std::vector<std::int16_t>{3, 10, 20, 30, 41, 50, 60}));
      // Its pen: dashed, colour 0x00BBGGRR.
      const Record& pen = recs[i - 4];
      // The pen is expected exactly four records before its polyline, so a change in the order of
      // the writer's records breaks this lookup. The assertion stops the test before parameters of
      // another record are read.
      ASSERT_EQ(pen.function, 0x02FA);
      EXPECT_EQ(pen.params[0], 1);
      // The colour is split over two words, low word first: 0x2211 and 0x0033 join to 0x332211,
      // which is 0x112233 with red and blue exchanged. Going through the unsigned type keeps a
      // negative word from spreading its sign.
      EXPECT_EQ(static_cast<std::uint16_t>(pen.params[3]) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(pen.params[4])) << 16),
                0x332211u);
    }
    // The order is bottom, right, top, left: 100 + 10, 160 + 20, 100 - 10, 160 - 20.
    if (r.function == 0x0418) EXPECT_EQ(r.params, (std::vector<std::int16_t>{110, 180, 90, 140}));
    if (r.function == 0x0521) {
      EXPECT_EQ(r.params[0], 3);
      // Characters are packed two to a word, the first in the low byte. Three characters fill two
      // words, which puts y at index 3 and x at index 4.
      EXPECT_EQ(r.params[1], static_cast<std::int16_t>('T' | ('i' << 8)));
      EXPECT_EQ(r.params[3], 190);
      EXPECT_EQ(r.params[4], 5);
    }
  }
  EXPECT_FALSE(kit::Write_WMF(list, "/no/such/folder/x.wmf"));
}

// The metafile hard-copy device writes the Windows metafile unless the enhanced one is asked
// for (option 27 = 2); a name without an extension gets ".wmf".
TEST(Kit_Metafile, HardcopyDeviceWritesTheWindowsMetafile) {
  // A file that cannot be opened gives an empty string, which the size assertion in the loop then
  // reports.
  auto slurp = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    std::string name, written;
    int option27;
    bool placeable;
  };
  const std::string dir = ::testing::TempDir();
  const Case cases[] = {{dir + "/hard_a.wmf", dir + "/hard_a.wmf", 0, true},
                        {dir + "/hard_b", dir + "/hard_b.wmf", 1, true},
                        {dir + "/hard_c", dir + "/hard_c.emf", 2, false}};
  for (const Case& c : cases) {
    kit::Kit_Init();
    kit::headless::Use();
    kit::WindowOpen({.title = "plot", .width = 300, .height = 200});
    // A file left by an earlier run would otherwise pass for this one's output.
    std::filesystem::remove(c.written);
    kit::IGrHardCopySelect(1, kit::Hard_Metafile);
    kit::IGrHardCopyOptions(27, c.option27);
    kit::IGrHardCopy(c.name);
    // Drawn between naming the copy and the closing "S", so this line is what the file must
    // contain.
    kit::IGrJoin(0, 0, 1, 1);
    kit::IGrHardCopy("S");
    const std::string d = slurp(c.written);
    ASSERT_GE(d.size(), 44u) << c.written;
    if (c.placeable) {
      std::uint16_t objects = 0;
      const std::vector<Record> recs = Records(d, objects);
      bool line = false;
      // Either a polyline (0x0325) or a line-to record (0x0213) counts as the drawn line.
      for (const Record& r : recs) line = line || r.function == 0x0325 || r.function == 0x0213;
      EXPECT_TRUE(line) << c.written;
    } else {
      // An enhanced metafile has its signature at byte 40; the 44 bytes asserted above cover it.
      EXPECT_EQ(d.substr(40, 4), std::string(" EMF"));
    }
  }
}

}  // namespace
