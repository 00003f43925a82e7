// The PNG reader and the picture comparison.
#include "platform/kit/picture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/os/os.h"

namespace kit {

namespace {

// Reads four bytes, highest first, as PNG stores its numbers. The caller must make sure that at +
// 3 is inside s. The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more
// does not run into a sign bit.
std::uint32_t U32(std::string_view s, std::size_t at) {
  auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(s[at + i])); };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// The result is false in every case, so a caller can report and leave in one return statement;
// message may be null.
bool Fail(std::string* message, const std::string& why) {
  if (message) *message = why;
  return false;
}

bool Read_Bytes(std::string_view file, std::string& bytes, std::string* message) {
  std::error_code ec;
  // Checked first because on some systems a folder can be opened as a stream and fails only on
  // reading.
  if (std::filesystem::is_directory(std::string(file), ec)) return Fail(message, std::string(file) + " is a folder");
  std::ifstream in{std::string(file), std::ios::binary};
  if (!in) return Fail(message, "cannot open " + std::string(file));
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {   // a read error of the file system
    // Turns the exception into the stream's error state, so that both ways of failing meet in the
    // test below.
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) return Fail(message, "cannot read " + std::string(file));
  return true;
}

// The PNG predictor: whichever of left (a), above (b) and upper left (c) lies nearest to a + b -
// c. With 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and 20 is chosen. Ties
// go to a, then b; another order would decode wrong pixels.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

// Collects the chunks, checks the header, inflates the joined picture data in one go, then undoes
// each row's filter and turns its pixels into RGB laid over white. The image is emptied at the
// start and again on errors found after it was filled, so a false result leaves it empty.
bool Decode_PNG(std::string_view data, Image& image, std::string* message) {
  image = Image{};
  if (data.size() < 8 || data.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8))
    return Fail(message, "not a PNG file");
  std::size_t at = 8;
  std::uint32_t width = 0, height = 0;
  int depth = 0, type = -1, interlace = 0;
  bool have_header = false, ended = false;
  std::string idat, palette, trns;
  // 12 bytes is the smallest chunk: length, kind and checksum around an empty body.
  while (at + 12 <= data.size()) {
    const std::uint32_t len = U32(data, at);
    // The loop condition keeps this subtraction from wrapping, and comparing against the remainder
    // avoids adding an untested length to at.
    if (len > data.size() - at - 12) return Fail(message, "the file is truncated");
    // The checksum covers the kind and the body but not the length.
    const std::string_view type_and_body = data.substr(at + 4, len + 4);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type_and_body.data()),
                            static_cast<uInt>(type_and_body.size()));
    if (crc != U32(data, at + 8 + len)) return Fail(message, "a chunk's checksum is wrong");
    const std::string_view kind = type_and_body.substr(0, 4), body = type_and_body.substr(4);
    if (kind == "IHDR") {
      if (len != 13) return Fail(message, "the header chunk is damaged");
      width = U32(body, 0);
      height = U32(body, 4);
      depth = static_cast<unsigned char>(body[8]);
      type = static_cast<unsigned char>(body[9]);
      interlace = static_cast<unsigned char>(body[12]);
      have_header = true;
    } else if (kind == "PLTE") {
      palette = std::string(body);
    } else if (kind == "tRNS") {
      trns = std::string(body);
    } else if (kind == "IDAT") {
      // The limit keeps the total within the 32-bit count that zlib takes below.
      if (idat.size() + body.size() > (std::size_t(1) << 31)) return Fail(message, "too much picture data");
      // The chunks cut one compressed stream at arbitrary places, so they are joined before
      // inflating.
      idat += body;
    } else if (kind == "IEND") {
      ended = true;
      break;
    }
    at += 12 + len;
  }
  if (!have_header) return Fail(message, "no header chunk");
  if (!ended) return Fail(message, "the file is truncated");
  // These limits also keep expected below 2^32 at the largest pixel of 8 bytes, so the cast to
  // avail_out loses nothing.
  if (width == 0 || height == 0 || width > 16384 || height > 16384)
    return Fail(message, "picture size out of range");
  if (interlace != 0) return Fail(message, "interlaced pictures are not read");
  int channels = 0;
  switch (type) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return Fail(message, "unknown colour type");
  }
  const bool depth_ok = (type == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                        (type == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                        ((type == 2 || type == 4 || type == 6) && (depth == 8 || depth == 16));
  if (!depth_ok) return Fail(message, "unsupported bit depth");
  if (type == 3 && (palette.empty() || palette.size() % 3 != 0))
    return Fail(message, "a palette picture without a palette");
  const std::size_t bits_per_pixel = std::size_t(channels) * depth;
  // Each row starts on a whole byte: 10 pixels of 1 bit take 2 bytes.
  const std::size_t row = (std::size_t(width) * bits_per_pixel + 7) / 8;
  // The filters work on bytes, not pixels; this is the distance to the matching byte on the left,
  // at least 1 for packed pixels.
  const std::size_t bpp = std::max<std::size_t>(1, bits_per_pixel / 8);
  // One extra byte a row holds the number of its filter.
  const std::size_t expected = (row + 1) * height;
  std::string raw(expected, '\0');
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Fail(message, "cannot inflate");
  z.next_in = reinterpret_cast<Bytef*>(idat.data());
  z.avail_in = static_cast<uInt>(idat.size());
  z.next_out = reinterpret_cast<Bytef*>(raw.data());
  z.avail_out = static_cast<uInt>(raw.size());
  const int rc = inflate(&z, Z_FINISH);
  const std::size_t got = raw.size() - z.avail_out;
  // Called before the result is tested, so that the failure return below does not leak the
  // inflater.
  inflateEnd(&z);
  // The number of bytes decides: a stream that filled all the rows is accepted even if its end was
  // not reached.
  if ((rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) || got != expected)
    return Fail(message, "the picture data are damaged or short");
  // Undo the filters row by row.
  std::vector<std::uint8_t> prev(row, 0), cur(row, 0);
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgb.assign(std::size_t(width) * height * 3, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* src = reinterpret_cast<const unsigned char*>(raw.data()) + y * (row + 1);
    const int filter = src[0];
    for (std::size_t i = 0; i < row; ++i) {
      const int x = src[1 + i];
      // All three are bytes already restored, so a row must be worked from left to right and prev
      // must hold the unfiltered row above. Neighbours left of the picture count as 0.
      const int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      int v = 0;
      switch (filter) {
        case 0: v = x; break;
        case 1: v = x + a; break;
        case 2: v = x + b; break;
        // The sum is made in int, so its carry survives the halving: 200 and 100 give 150.
        case 3: v = x + (a + b) / 2; break;
        case 4: v = x + Paeth(a, b, c); break;
        default: image = Image{}; return Fail(message, "unknown row filter");
      }
      // Filter sums wrap at 256: 250 + 10 gives 4.
      cur[i] = static_cast<std::uint8_t>(v & 0xFF);
    }
    auto sample = [&](std::size_t x, int ch) -> int {   // 0..255
      const std::size_t bit = (x * channels + ch) * depth;
      // The first byte of a 16-bit sample is its high one, so the low half is dropped.
      if (depth == 16) return cur[bit / 8];
      if (depth == 8) return cur[bit / 8];
      // Packed pixels start at the top bits of a byte: at depth 2, pixel 1 has shift 4. Such
      // samples are returned unscaled, because a palette index must stay as it is.
      const int shift = 8 - depth - static_cast<int>(bit % 8);
      return (cur[bit / 8] >> shift) & ((1 << depth) - 1);
    };
    // Stretches packed grey to the full range: the factors are 255, 85 and 17 for depths 1, 2 and
    // 4.
    const int scale = depth < 8 ? 255 / ((1 << depth) - 1) : 1;
    for (std::uint32_t x = 0; x < width; ++x) {
      int r = 0, g = 0, b = 0, alpha = 255;
      switch (type) {
        case 0: r = g = b = sample(x, 0) * scale; break;
        case 2: r = sample(x, 0); g = sample(x, 1); b = sample(x, 2); break;
        case 3: {
          const std::size_t k = static_cast<std::size_t>(sample(x, 0));
          if (k * 3 + 2 >= palette.size()) {
            image = Image{};
            return Fail(message, "a palette index beyond the palette");
          }
          r = static_cast<unsigned char>(palette[k * 3]);
          g = static_cast<unsigned char>(palette[k * 3 + 1]);
          b = static_cast<unsigned char>(palette[k * 3 + 2]);
          // The transparency table may be shorter than the palette; entries beyond it stay opaque.
          if (k < trns.size()) alpha = static_cast<unsigned char>(trns[k]);
          break;
        }
        case 4: r = g = b = sample(x, 0); alpha = sample(x, 1); break;
        case 6: r = sample(x, 0); g = sample(x, 1); b = sample(x, 2); alpha = sample(x, 3); break;
      }
      // The 127 rounds to the nearest value: black at alpha 128 gives 127.
      auto over_white = [&](int v) { return (v * alpha + 255 * (255 - alpha) + 127) / 255; };
      std::uint8_t* px = &image.rgb[(std::size_t(y) * width + x) * 3];
      px[0] = static_cast<std::uint8_t>(over_white(r));
      px[1] = static_cast<std::uint8_t>(over_white(g));
      px[2] = static_cast<std::uint8_t>(over_white(b));
    }
    // The restored row becomes the row above for the next pass, which overwrites all of cur.
    std::swap(prev, cur);
  }
  return true;
}

bool Read_PNG(std::string_view file, Image& image, std::string* message) {
  // Needed here too, since a failed read returns before Decode_PNG can empty the image.
  image = Image{};
  std::string bytes;
  return Read_Bytes(file, bytes, message) && Decode_PNG(bytes, image, message);
}

namespace {
// Reads up to four bytes, lowest first, by starting at the last one: 0x34, 0x12 gives 0x1234. The
// caller checks the range.
std::uint32_t LE(std::string_view s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
// The value of the bits of mask in pixel p, scaled to 0..255 (0 for an empty mask).
int Masked(std::uint32_t p, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  // Ends because the mask is not zero. Mask 0x7C00 becomes 0x1F with shift 10, so pixel 0x4000
  // holds 16 of 31 and scales to 132.
  while (!(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  // 64 bits, since a wide mask's value times 255 would overflow 32.
  const std::uint64_t v = (p >> shift) & mask;
  return static_cast<int>((v * 255 + mask / 2) / mask);
}
}  // namespace

// Reads the size and depth from either header form, settles the channel masks or the palette, and
// checks that all rows lie inside the data before it copies pixels. As in Decode_PNG, a failure
// leaves the image empty.
bool Decode_BMP(std::string_view data, Image& image, std::string* message) {
  image = Image{};
  if (data.substr(0, 2) != "BM") return Fail(message, "not a BMP file");
  // 14 bytes of file header and 12 of the smallest bitmap header, so the fields read next are
  // present.
  if (data.size() < 26) return Fail(message, "the file is truncated");
  const std::uint32_t offset = LE(data, 10, 4), header = LE(data, 14, 4);
  if (header != 12 && header < 40) return Fail(message, "the bitmap header is damaged");
  if (data.size() < 14 + std::size_t(header)) return Fail(message, "the file is truncated");
  std::int64_t width = 0, height = 0;
  int bits = 0;
  std::uint32_t compression = 0, colours = 0;
  if (header == 12) {   // the old core header: 16-bit sizes, 3-byte palette entries
    width = LE(data, 18, 2);
    height = LE(data, 20, 2);
    bits = static_cast<int>(LE(data, 24, 2));
  } else {
    width = static_cast<std::int32_t>(LE(data, 18, 4));
    // The cast to 32 signed bits keeps a negative height; holding it in 64 bits lets even the
    // lowest value be negated below.
    height = static_cast<std::int32_t>(LE(data, 22, 4));
    bits = static_cast<int>(LE(data, 28, 2));
    compression = LE(data, 30, 4);
    colours = LE(data, 46, 4);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return Fail(message, "picture size out of range");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Fail(message, "a bitmap of " + std::to_string(bits) + " bits a pixel is not read");
  // bit masks: given after the header (compression 3), else the usual ones
  std::uint32_t red = 0x7C00, green = 0x03E0, blue = 0x001F;
  if (bits == 32) red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  if (compression == 3 && (bits == 16 || bits == 32)) {
    // The masks start at byte 54, right after the first 40 bytes of the bitmap header, also when
    // that header is longer.
    if (data.size() < 14 + std::size_t(40) + 12) return Fail(message, "the file is truncated");
    red = LE(data, 54, 4);
    green = LE(data, 58, 4);
    blue = LE(data, 62, 4);
  } else if (compression != 0) {
    return Fail(message, "compressed bitmaps are not read");
  }
  std::vector<std::array<std::uint8_t, 3>> palette;
  if (bits <= 8) {
    const std::size_t entry = header == 12 ? 3 : 4;
    // A colour count of 0 stands for the full palette of the depth, such as 16 at 4 bits.
    std::size_t n = colours != 0 ? colours : (std::size_t(1) << bits);
    if (n > 256) return Fail(message, "the palette is damaged");
    std::size_t at = 14 + std::size_t(header);
    if (at + n * entry > data.size()) return Fail(message, "the file is truncated");
    // Entries are stored blue, green, red and are turned round here; the fourth byte of the longer
    // form is skipped.
    for (std::size_t k = 0; k < n; ++k, at += entry)
      palette.push_back({static_cast<std::uint8_t>(data[at + 2]), static_cast<std::uint8_t>(data[at + 1]),
                         static_cast<std::uint8_t>(data[at])});
  }
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  // Rows are padded to four bytes: 5 pixels of 24 bits need 15 and take 16.
  const std::size_t row = (w * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  // offset is tested first, so the subtraction cannot wrap. Once this passes, every row read below
  // is inside data.
  if (offset > data.size() || row * h > data.size() - offset) return Fail(message, "the file is truncated");
  image.width = static_cast<int>(w);
  image.height = static_cast<int>(h);
  image.rgb.assign(w * h * 3, 0);
  for (std::size_t y = 0; y < h; ++y) {
    // Unless the height was negative, the bottom row is stored first, so y = 0 reads the last one.
    const std::string_view line = data.substr(offset + row * (top_down ? y : h - 1 - y), row);
    std::uint8_t* out = &image.rgb[y * w * 3];
    for (std::size_t x = 0; x < w; ++x, out += 3) {
      if (bits <= 8) {
        const std::size_t bit = x * static_cast<std::size_t>(bits);
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        const std::size_t k = (static_cast<unsigned char>(line[bit / 8]) >> shift) & ((1u << bits) - 1);
        // The palette may hold fewer colours than the depth can number.
        if (k >= palette.size()) {
          image = Image{};
          return Fail(message, "a palette index beyond the palette");
        }
        std::copy(palette[k].begin(), palette[k].end(), out);
      } else if (bits == 24) {
        out[0] = static_cast<std::uint8_t>(line[x * 3 + 2]);
        out[1] = static_cast<std::uint8_t>(line[x * 3 + 1]);
        out[2] = static_cast<std::uint8_t>(line[x * 3]);
      } else {
        const std::uint32_t p = LE(line, x * static_cast<std::size_t>(bits / 8), bits / 8);
        out[0] = static_cast<std::uint8_t>(Masked(p, red));
        out[1] = static_cast<std::uint8_t>(Masked(p, green));
        out[2] = static_cast<std::uint8_t>(Masked(p, blue));
      }
    }
  }
  return true;
}

// The leading bytes choose the decoder, not the file's name.
bool Read_Picture_File(std::string_view file, Image& image, std::string* message) {
  image = Image{};
  std::string bytes;
  if (!Read_Bytes(file, bytes, message)) return false;
  if (bytes.rfind("\x89PNG", 0) == 0) return Decode_PNG(bytes, image, message);
  if (bytes.rfind("BM", 0) == 0) return Decode_BMP(bytes, image, message);
  return Fail(message, bytes.empty() ? "the file is empty" : "not a PNG or BMP picture");
}

// A pixel is judged by its worst channel. Images of different size, or whose data do not match
// their size, return at once with only same_size set, which also keeps the loop's indexes in
// range.
Picture_Difference Compare_Images(const Image& a, const Image& b, int tolerance) {
  Picture_Difference d;
  d.same_size = a.width == b.width && a.height == b.height &&
                a.rgb.size() == std::size_t(a.width) * a.height * 3 && b.rgb.size() == a.rgb.size();
  if (!d.same_size) return d;
  const std::size_t n = std::size_t(a.width) * a.height;
  for (std::size_t i = 0; i < n; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.rgb[i * 3 + c]) - int(b.rgb[i * 3 + c])));
    d.largest = std::max(d.largest, worst);
    // A difference equal to the tolerance still agrees; largest records it all the same.
    if (worst > tolerance) ++d.differing;
  }
  // Empty images give 0 instead of a division by zero.
  d.fraction = n ? double(d.differing) / double(n) : 0;
  return d;
}

// Covers the larger width and height of the two: red where they differ beyond the tolerance, a
// pale grey of b where they agree.
Image Difference_Image(const Image& a, const Image& b, int tolerance) {
  Image out;
  out.width = std::max(a.width, b.width);
  out.height = std::max(a.height, b.height);
  out.rgb.assign(std::size_t(out.width) * out.height * 3, 255);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      std::uint8_t* px = &out.rgb[(std::size_t(y) * out.width + x) * 3];
      const bool in_a = x < a.width && y < a.height, in_b = x < b.width && y < b.height;
      if (!in_a || !in_b) {   // outside one of them: blue
        px[0] = 0;
        px[1] = 0;
        px[2] = 255;
        continue;
      }
      const std::uint32_t pa = a.Pixel(x, y), pb = b.Pixel(x, y);
      int worst = 0;
      for (int s = 0; s < 24; s += 8)
        worst = std::max(worst, std::abs(int((pa >> s) & 0xFF) - int((pb >> s) & 0xFF)));
      if (worst > tolerance) {
        px[0] = 255;
        px[1] = 0;
        px[2] = 0;
      } else {
        // Squeezed into 191 to 254, so the red and blue marks stand out.
        const int grey = (int((pb >> 16) & 0xFF) + int((pb >> 8) & 0xFF) + int(pb & 0xFF)) / 3;
        px[0] = px[1] = px[2] = static_cast<std::uint8_t>(191 + grey / 4);
      }
    }
  return out;
}

// Returns true with an empty message on agreement. Otherwise it writes the actual picture, and a
// difference picture if the reference could be read, under failure_prefix and describes the
// mismatch in message.
bool Compare_Picture(const Image& actual, std::string_view reference_file, int tolerance,
                     double allowed_fraction, std::string_view failure_prefix,
                     std::string& message) {
  message.clear();
  // With the value "1" nothing is compared: the actual picture replaces the reference and the call
  // succeeds if the write does.
  if (auto u = osys::Get_Env("RVS_UPDATE_PICTURES"); u && *u == "1") {
    if (!Write_PNG(actual, reference_file)) {
      message = "cannot write the reference " + std::string(reference_file);
      return false;
    }
    return true;
  }
  Image reference;
  std::string why;
  const bool have = Read_PNG(reference_file, reference, &why);
  Picture_Difference d;
  if (have) {
    d = Compare_Images(actual, reference, tolerance);
    if (d.Agrees(allowed_fraction)) return true;
  }
  const std::string prefix(failure_prefix);
  Write_PNG(actual, prefix + ".actual.png");
  if (have) Write_PNG(Difference_Image(actual, reference, tolerance), prefix + ".difference.png");
  std::ostringstream m;
  // The order matters: without a reference, d still has its initial values and says nothing about
  // the pictures.
  if (!have) {
    m << "reference " << reference_file << ": " << why;
  } else if (!d.same_size) {
    m << "size " << actual.width << "x" << actual.height << " against the reference's "
      << reference.width << "x" << reference.height;
  } else {
    m << d.differing << " pixels (" << d.fraction * 100 << "%) differ by more than " << tolerance
      << " (largest " << d.largest << "), allowed " << allowed_fraction * 100 << "%";
  }
  m << "; picture in " << prefix << ".actual.png";
  if (have) m << ", difference in " << prefix << ".difference.png";
  message = m.str();
  return false;
}

}  // namespace kit
