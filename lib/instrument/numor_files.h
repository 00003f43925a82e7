// Access to numor files: the expansion of compressed numors (the LZW ".Z" form of the Unix
// compress program), decoded here, with no outside program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gemlat {

// Decodes a ".Z" stream. False with a message for a stream that is not one (bad magic, bad
// code width, a code that is not in the table) or that would expand beyond max_out bytes;
// out then holds nothing.
bool Uncompress_LZW(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, std::string& message,
                    std::size_t max_out = std::size_t{1} << 28);

// Expands the compressed file into out_path, written whole (a temporary file renamed over
// it). False with a message when the file cannot be read, decoded or written.
bool Expand_Compressed_Numor(const std::string& compressed, const std::string& out_path, std::string& message);

}  // namespace gemlat
