// Writes the seed corpus of the decode fuzz target: small frames of every version, built bit
// by bit with the test helpers. Run it to refresh libkyr/fuzz/corpus/decode.
#include "coded_frames.h"

#include "kyr/kyr.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void write(const std::string &dir, const char *name, const std::vector<uint8_t> &bytes)
{
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Blocks with AC coefficients up to the last zig-zag position.
std::vector<uint8_t> textured(const kyr_test::HuffmanPicture &p)
{
    const bool rgb = p.format == KYR_FORMAT_RGB24 || p.format == KYR_FORMAT_RGB32;
    return kyr_test::huffman_frame(p, [&](int plane, int column, int row) {
        const int v = plane * 7 + column * 3 + row;
        const kyr_test::Block block = {v * 9 - 60, {{1, v % 5 - 6}, {5, 3}, {30, v + 1}, {63, 1}}};
        return kyr_test::code_block(block, plane > 0 && !rgb ? 1 : 0);
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    kyr_test::HuffmanPicture p;
    write(dir, "v10_16x16_420", textured(p));
    p.version = 0x11;
    p.width = 24;
    p.height = 9;
    p.format = 4;
    p.dctmode = 1;
    p.quant[0] = 12;
    p.quant[1] = 20;
    write(dir, "v11_24x9_422_fast", textured(p));
    p.version = 0x12;
    p.width = 9;
    p.height = 3;
    p.format = 6;
    p.dctmode = 0;
    write(dir, "v12_9x3_rgb32", textured(p));
    p.format = 5;
    write(dir, "v12_9x3_rgb24", textured(p));
    write(dir, "v21_65x64_predskip",
          kyr_test::predskip_frame(65, 64, 30, [](int plane, int mb, int block) {
              return (plane * 50 + mb * 20 + block * 3) & 255;
          }));
    // Intra macroblocks without residuals: the 310 bits of side information, modes varied.
    write(dir, "v21_64x64_intra", kyr_test::cavlc_frame(64, 64, 22, false, [](int plane, int) {
              kyr_test::BitWriter mb;
              mb.put(0, 32).put(0, 32);
              for (int j = 0; j < 8; ++j)
                  for (int k = 0; k < 8; ++k) {
                      if (j == 3 && k == 3)
                          mb.put(uint32_t(90 + 40 * plane), 8); // centre level
                      else
                          mb.put(uint32_t(j + k), j == 3 || k == 3 ? 1 : 2).put("00");
                  }
              return mb;
          }));
    return 0;
}
