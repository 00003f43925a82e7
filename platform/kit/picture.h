// Reading PNG and BMP pictures (the pictures a dialog shows from a file), and comparing a
// picture with a reference one, for the tests of the programs that draw.
#pragma once

#include <string>
#include <string_view>

#include "platform/kit/graphics.h"

namespace kit {

// Decodes a PNG (bit depths 1 to 16; grey, RGB, palette, with or without alpha; not
// interlaced) into RGB rows; alpha is laid over white. False with a message for anything
// else or a damaged file; a picture over 16384 pixels a side is refused.
bool Decode_PNG(std::string_view bytes, Image& image, std::string* message = nullptr);
bool Read_PNG(std::string_view file, Image& image, std::string* message = nullptr);
// Decodes a Windows bitmap: 1, 4 and 8 bits with a palette, 16, 24 and 32 bits (with or
// without bit masks), rows from the bottom or the top, not compressed. False with a message
// for anything else or a damaged file; a picture over 16384 pixels a side is refused.
bool Decode_BMP(std::string_view bytes, Image& image, std::string* message = nullptr);
// A picture file, PNG or BMP, told by its first bytes (not by its name).
bool Read_Picture_File(std::string_view file, Image& image, std::string* message = nullptr);

// Two pictures agree when they have the same size and at most allowed_fraction of their
// pixels differ by more than tolerance in some channel.
struct Picture_Difference {
  bool same_size = false;
  long differing = 0;         // pixels beyond the tolerance
  double fraction = 1;        // of all pixels
  int largest = 0;            // largest channel difference
  bool Agrees(double allowed_fraction) const {
    return same_size && fraction <= allowed_fraction;
  }
};
Picture_Difference Compare_Images(const Image& actual, const Image& reference, int tolerance);
// The difference picture: the reference faded, differing pixels in red.
Image Difference_Image(const Image& actual, const Image& reference, int tolerance);

// Compares a picture with the reference PNG file. On failure the picture is written to
// failure_prefix + ".actual.png" and the difference to failure_prefix + ".difference.png",
// and message says what differed and where those files are. With RVS_UPDATE_PICTURES set
// to 1 in the environment the picture is written as the new reference and the comparison
// passes.
bool Compare_Picture(const Image& actual, std::string_view reference_file, int tolerance,
                     double allowed_fraction, std::string_view failure_prefix,
                     std::string& message);

}  // namespace kit
