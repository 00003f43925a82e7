// Numor file access: ".Z" expansion.
#include "lib/instrument/numor_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace gemlat {

bool Uncompress_LZW(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, std::string& message,
                    std::size_t max_out) {
  out.clear();
  auto fail = [&](const char* m) {
    out.clear();
    message = m;
    return false;
  };
  if (in.size() < 3 || in[0] != 0x1f || in[1] != 0x9d) return fail("not a compressed (.Z) file");
  const int maxbits = in[2] & 0x1f;
  const bool block = (in[2] & 0x80) != 0;
  if (maxbits < 9 || maxbits > 16) return fail("compressed file with a code width outside 9 to 16 bits");
  const long maxmax = 1L << maxbits;
  std::vector<std::uint16_t> prefix(static_cast<std::size_t>(maxmax), 0);
  std::vector<std::uint8_t> suffix(static_cast<std::size_t>(maxmax), 0);
  for (int i = 0; i < 256; ++i) suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const std::uint64_t inbits = static_cast<std::uint64_t>(in.size()) * 8;
  std::uint64_t pos = 24, phase = 24;
  int n_bits = 9;
  long maxcode = (1L << n_bits) - 1;
  long free_ent = block ? 257 : 256;
  long oldcode = -1;
  std::uint8_t finchar = 0;
  std::vector<std::uint8_t> stack;
  // Codes come in groups of n_bits bytes (eight codes); a change of width or a clear
  // discards the rest of the group.
  auto align = [&]() {
    const std::uint64_t g = static_cast<std::uint64_t>(n_bits) * 8;
    const std::uint64_t used = pos - phase;
    pos = phase + (used + g - 1) / g * g;
    phase = pos;
  };
  while (true) {
    if (free_ent > maxcode && n_bits < maxbits) {
      align();
      ++n_bits;
      maxcode = n_bits == maxbits ? maxmax : (1L << n_bits) - 1;
    }
    if (pos + static_cast<std::uint64_t>(n_bits) > inbits) break;
    long code = 0;
    for (int b = 0; b < n_bits; ++b) {
      const std::uint64_t p = pos + static_cast<std::uint64_t>(b);
      code |= static_cast<long>((in[static_cast<std::size_t>(p >> 3)] >> (p & 7)) & 1) << b;
    }
    pos += static_cast<std::uint64_t>(n_bits);
    if (oldcode == -1) {
      if (code >= 256) return fail("corrupt compressed file: first code not a byte");
      oldcode = code;
      finchar = static_cast<std::uint8_t>(code);
      out.push_back(finchar);
      continue;
    }
    if (code == 256 && block) {
      align();
      n_bits = 9;
      maxcode = (1L << n_bits) - 1;
      free_ent = 256;   // the next code adds no entry (slot 256 is the clear code)
      oldcode = -1;
      // The code after a clear is a byte again, read as the first code.
      if (pos + static_cast<std::uint64_t>(n_bits) > inbits) break;
      long c2 = 0;
      for (int b = 0; b < n_bits; ++b) {
        const std::uint64_t p = pos + static_cast<std::uint64_t>(b);
        c2 |= static_cast<long>((in[static_cast<std::size_t>(p >> 3)] >> (p & 7)) & 1) << b;
      }
      pos += static_cast<std::uint64_t>(n_bits);
      if (c2 >= 256) return fail("corrupt compressed file: code after a clear not a byte");
      free_ent = 257;
      oldcode = c2;
      finchar = static_cast<std::uint8_t>(c2);
      out.push_back(finchar);
      continue;
    }
    const long incode = code;
    stack.clear();
    if (code >= free_ent) {
      if (code > free_ent) return fail("corrupt compressed file: code beyond the table");
      stack.push_back(finchar);
      code = oldcode;
    }
    while (code >= 256) {
      stack.push_back(suffix[static_cast<std::size_t>(code)]);
      code = prefix[static_cast<std::size_t>(code)];
      if (stack.size() > static_cast<std::size_t>(maxmax)) return fail("corrupt compressed file: loop in the table");
    }
    finchar = suffix[static_cast<std::size_t>(code)];
    stack.push_back(finchar);
    if (out.size() + stack.size() > max_out) return fail("compressed file expands beyond the size allowed");
    out.insert(out.end(), stack.rbegin(), stack.rend());
    if (free_ent < maxmax) {
      prefix[static_cast<std::size_t>(free_ent)] = static_cast<std::uint16_t>(oldcode);
      suffix[static_cast<std::size_t>(free_ent)] = finchar;
      ++free_ent;
    }
    oldcode = incode;
  }
  return true;
}

bool Expand_Compressed_Numor(const std::string& compressed, const std::string& out_path, std::string& message) {
  namespace fs = std::filesystem;
  std::ifstream f(compressed, std::ios::binary);
  if (!f) {
    message = "Cannot read the compressed numor: " + compressed;
    return false;
  }
  const std::vector<std::uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> out;
  std::string why;
  if (!Uncompress_LZW(in, out, why)) {
    message = "Cannot expand the numor " + compressed + ": " + why;
    return false;
  }
  const std::string tmp = out_path + ".tmp~";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!o) {
      std::error_code ec;
      fs::remove(tmp, ec);
      message = "Cannot write the expanded numor: " + out_path;
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, out_path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    message = "Cannot write the expanded numor: " + out_path;
    return false;
  }
  return true;
}

}  // namespace gemlat
