// kyr_bench: libkyr against its peers on the same pictures in one run. The main tables run with
// one thread everywhere (KYR_THREADS=1 for libkyr); thread scaling runs the libkyr rows again in
// child processes with KYR_THREADS=1, 2, 4 and 8.
//
//   kyr_bench [--y4m FILE]...      pictures from Y4M files instead of the made 1080p and 4K ones
#include "bench_picture.h"
#include "kyr_codec.h"
#include "peer_codecs.h"

#include "kyr/kyr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

constexpr int x264_qp = 26;  // the x264 settings
constexpr int kyr21_qp = 26; // the same quantiser scale for version 2.1
const int qualities[] = {75, 95};
const int scaling_threads[] = {1, 2, 4, 8};

std::vector<Picture> pictures_from(int argc, char **argv)
{
    std::vector<Picture> pictures;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--y4m") == 0 && i + 1 < argc) {
            Picture p;
            if (!read_y4m(argv[++i], &p))
                std::exit(1);
            pictures.push_back(std::move(p));
        }
    }
    if (pictures.empty()) {
        pictures.push_back(natural_picture(1920, 1080));
        pictures.push_back(natural_picture(3840, 2160));
    }
    return pictures;
}

void print_jpeg_table(const std::vector<Picture> &pictures)
{
    std::printf("\nVersion 1.1 (accurate DCT) against TurboJPEG (accurate DCT, planar 4:2:0), "
                "one thread, MP/s\n");
    std::printf("%-10s %3s | %8s %8s %6s | %8s %8s %6s | %5s %5s | %6s %6s | %s\n", "picture", "q",
                "kyr enc", "tj enc", "ratio", "kyr dec", "tj dec", "ratio", "bpp", "tj", "PSNR",
                "tj", "allocs/frame enc,dec");
    for (const Picture &p : pictures) {
        for (int q : qualities) {
            const KyrMeasurement k = measure_kyr(p, KyrVersion::V11, q);
            const Measurement t = measure_turbojpeg(p, q);
            std::printf("%-10s %3d | %8.0f %8.0f %6.2f | %8.0f %8.0f %6.2f | %5.2f %5.2f | %6.2f "
                        "%6.2f | %.0f, %.0f\n",
                        p.name.c_str(), q, k.encode_mps, t.encode_mps, k.encode_mps / t.encode_mps,
                        k.decode_mps, t.decode_mps, k.decode_mps / t.decode_mps, k.bits_per_pixel,
                        t.bits_per_pixel, k.psnr, t.psnr, k.encode_allocations,
                        k.decode_allocations);
        }
    }
}

void print_h264_table(const std::vector<Picture> &pictures)
{
    std::printf("\nVersion 2.1 (qp %d) against x264 intra-only CAVLC (qp %d, --ipratio 1.0, one "
                "thread) and FFmpeg's H.264 decoder, MP/s\n",
                kyr21_qp, x264_qp);
    std::printf("%-10s %-20s | %8s %8s | %5s %6s | %9s %9s\n", "picture", "codec", "encode",
                "decode", "bpp", "PSNR", "kyr/enc", "kyr/dec");
    for (const Picture &p : pictures) {
        const KyrMeasurement k = measure_kyr(p, KyrVersion::V21, kyr21_qp);
        std::printf("%-10s %-20s | %8.0f %8.0f | %5.2f %6.2f | %9s %9s   allocs/frame %.0f, %.0f\n",
                    p.name.c_str(), "kyr 2.1", k.encode_mps, k.decode_mps, k.bits_per_pixel, k.psnr,
                    "", "", k.encode_allocations, k.decode_allocations);
        for (const char *preset : {"superfast", "ultrafast"}) {
            const Measurement x = measure_x264(p, preset, x264_qp);
            const std::string name = std::string("x264 ") + preset + " / FFmpeg";
            std::printf("%-10s %-20s | %8.0f %8.0f | %5.2f %6.2f | %9.2f %9.2f\n", p.name.c_str(),
                        name.c_str(), x.encode_mps, x.decode_mps, x.bits_per_pixel, x.psnr,
                        k.encode_mps / x.encode_mps, k.decode_mps / x.decode_mps);
        }
    }
}

void print_region_table(const std::vector<Picture> &pictures)
{
    std::printf(
        "\nA 64x64 region of a 1.1 frame (q75) against the full-frame decode, one thread\n");
    std::printf("%-10s | %9s %9s | %8s | %s\n", "picture", "full ms", "region ms", "share",
                "allocs/region");
    for (const Picture &p : pictures) {
        const RegionTimes t = measure_region(p, 75);
        std::printf("%-10s | %9.3f %9.3f | %7.2f%% | %.0f\n", p.name.c_str(), 1e3 * t.full,
                    1e3 * t.region, 100 * t.region / t.full, t.region_allocations);
    }
}

// Child: the libkyr rows with the pool size the parent put in KYR_THREADS.
void print_scaling_rows(const std::vector<Picture> &pictures)
{
    for (const Picture &p : pictures) {
        for (KyrVersion v : {KyrVersion::V11, KyrVersion::V21}) {
            const KyrMeasurement k = measure_kyr(p, v, v == KyrVersion::V11 ? 75 : kyr21_qp);
            std::printf("%s %s %f %f %.0f %.0f\n", p.name.c_str(),
                        v == KyrVersion::V11 ? "1.1" : "2.1", k.encode_mps, k.decode_mps,
                        k.encode_allocations, k.decode_allocations);
        }
    }
}

struct ScalingRow {
    double encode = 0, decode = 0, encode_allocations = 0, decode_allocations = 0;
};

void print_scaling_table(int argc, char **argv)
{
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
        return;
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += std::string(" '") + argv[i] + "'";
    std::map<std::string, std::map<int, ScalingRow>> rows; // "picture version" -> threads
    std::vector<std::string> order;
    for (int n : scaling_threads) {
        const std::string command =
            "KYR_THREADS=" + std::to_string(n) + " '" + exe + "' --scaling-child" + arguments;
        FILE *child = popen(command.c_str(), "r");
        if (!child)
            return;
        char picture[512], version[8];
        ScalingRow r;
        while (std::fscanf(child, "%511s %7s %lf %lf %lf %lf", picture, version, &r.encode,
                           &r.decode, &r.encode_allocations, &r.decode_allocations)
               == 6) {
            const std::string key = std::string(picture) + " " + version;
            if (rows.find(key) == rows.end())
                order.push_back(key);
            rows[key][n] = r;
        }
        pclose(child);
    }
    std::printf("\nThread scaling of one frame (1.1 q75, 2.1 qp %d): MP/s, and speed-up over one "
                "thread (goal 0.7 N)\n",
                kyr21_qp);
    std::printf("%-16s %3s | %8s %6s | %8s %6s | %s\n", "picture", "N", "encode", "x", "decode",
                "x", "allocs/frame enc,dec");
    for (const std::string &key : order) {
        const ScalingRow &one = rows[key][1];
        for (int n : scaling_threads) {
            const ScalingRow &r = rows[key][n];
            std::printf("%-16s %3d | %8.0f %6.2f | %8.0f %6.2f | %.0f, %.0f\n", key.c_str(), n,
                        r.encode, r.encode / one.encode, r.decode, r.decode / one.decode,
                        r.encode_allocations, r.decode_allocations);
        }
    }
}

// Library messages go to stderr, without the traces of every handle's create and destroy.
void library_message(const char *format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    if (!std::strstr(text, ",handle:0x"))
        std::fputs(text, stderr);
}

} // namespace

int main(int argc, char **argv)
{
    kyr_set_output_callback(library_message);
    const bool child = argc > 1 && std::strcmp(argv[1], "--scaling-child") == 0;
    const std::vector<Picture> pictures = pictures_from(argc - child, argv + child);
    if (child) {
        print_scaling_rows(pictures);
        return 0;
    }
    setenv("KYR_THREADS", "1", 1); // before the first handle creates the pool
    std::printf("kyr_bench: fastest of at least 7 repetitions after a warm-up; PSNR over all "
                "samples of Y, Cb and Cr\n");
    print_jpeg_table(pictures);
    print_h264_table(pictures);
    print_region_table(pictures);
    std::fflush(stdout);
    print_scaling_table(argc, argv);
    return 0;
}
