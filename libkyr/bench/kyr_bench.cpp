// kyr_bench: libkyr against its peers on the same pictures in one run: its made pictures and
// photographs scaled and cropped to 1080p and 4K. The peers' calls and libkyr's run interleaved
// and each figure is a median (timing.h). The main tables run with one thread everywhere
// (KYR_THREADS=1 for libkyr); thread scaling runs the libkyr rows again in child processes with
// KYR_THREADS=1, 2, 4 and 8 and sets 1.1 on N threads against TurboJPEG on one.
//
//   kyr_bench [--y4m FILE]... [--photo FILE]... [--no-photos] [--no-made] [--only TABLE]
//
// TABLE is jpeg, h264, region or scaling: that table alone.
// Without --photo the photographs are the wallpapers of scripts/setup, when installed.
#include "bench_picture.h"
#include "kyr_codec.h"
#include "peer_codecs.h"

#include "kyr/kyr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

constexpr int x264_qp = 26;  // the x264 settings
constexpr int kyr21_qp = 26; // the same quantiser scale for version 2.1
const int qualities[] = {75, 95};
// The 1 has to stay in this list, since print_scaling_table divides each row by the one-thread
// row.
const int scaling_threads[] = {1, 2, 4, 8};
const char *const default_photos[] = {
    "/usr/share/backgrounds/Dragonfly_by_Bolly.jpg",
    "/usr/share/backgrounds/seeding_by_Clements_Engelhardt.jpg",
};

std::string only_table; // empty: every table

bool wanted(const char *table)
{
    return only_table.empty() || only_table == table;
}

// Reads the options and builds the pictures, and sets only_table on the way. An unknown option, or
// one whose value is missing, ends the process with status 2; a file that cannot be used ends it
// with status 1. A scaling child runs this with the parent's options and so builds the same
// pictures.
std::vector<Picture> pictures_from(int argc, char **argv)
{
    std::vector<Picture> pictures;
    std::vector<std::string> photos;
    bool made = true, default_photo_list = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--y4m") == 0 && i + 1 < argc) {
            Picture p;
            if (!read_y4m(argv[++i], &p))
                std::exit(1);
            pictures.push_back(std::move(p));
            // A Y4M file replaces both the made pictures and the default photographs, while
            // --photo replaces only the default photographs.
            made = default_photo_list = false;
        } else if (std::strcmp(argv[i], "--photo") == 0 && i + 1 < argc) {
            photos.push_back(argv[++i]);
            default_photo_list = false;
        } else if (std::strcmp(argv[i], "--no-photos") == 0) {
            default_photo_list = false;
        } else if (std::strcmp(argv[i], "--no-made") == 0) {
            made = false;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only_table = argv[++i];
        } else {
            std::fprintf(stderr, "kyr_bench: unknown argument %s\n", argv[i]);
            std::exit(2);
        }
    }
    if (made) {
        pictures.push_back(natural_picture(1920, 1080));
        pictures.push_back(natural_picture(3840, 2160));
    }
    for (const char *path : default_photos) {
        if (!default_photo_list)
            break;
        // A default photograph that is not installed costs only a message, unlike one named with
        // --photo, which ends the run.
        if (access(path, R_OK) == 0)
            photos.push_back(path);
        else
            std::fprintf(stderr, "kyr_bench: no %s (scripts/setup installs it)\n", path);
    }
    for (const std::string &path : photos)
        for (int height : {1080, 2160}) {
            Picture p;
            // The integer arithmetic is exact for both heights: 1080 * 16 / 9 is 1920 and 2160 *
            // 16 / 9 is 3840.
            if (!photo_picture(path, height * 16 / 9, height, &p))
                std::exit(1);
            pictures.push_back(std::move(p));
        }
    return pictures;
}

void print_jpeg_table(const std::vector<Picture> &pictures)
{
    std::printf("\nVersion 1.1 (accurate DCT) against TurboJPEG (accurate DCT, planar 4:2:0), "
                "one thread, MP/s (goal: ratio >= 1.2)\n");
    std::printf("%-16s %3s | %8s %8s %6s | %8s %8s %6s | %5s %5s | %6s %6s | %s\n", "picture", "q",
                "kyr enc", "tj enc", "ratio", "kyr dec", "tj dec", "ratio", "bpp", "tj", "PSNR",
                "tj", "allocs/frame enc,dec");
    for (const Picture &p : pictures) {
        for (int q : qualities) {
            // Both codecs are built anew for each picture and quality, and a pair is left out
            // unless both could be set up, as the row compares them.
            KyrCodec kyr(p, KyrVersion::V11, q);
            TurboJpegCodec tj(p, q);
            if (!kyr.ok() || !tj.ok())
                continue;
            const std::vector<Measurement> m = measure_together({&kyr, &tj}, p);
            // The measurements come back in the order of the codec list, so index 0 is libkyr. A
            // ratio above 1 means that libkyr is faster: 600 against 400 MP/s prints 1.50.
            const Measurement &k = m[0], &t = m[1];
            std::printf("%-16s %3d | %8.0f %8.0f %6.2f | %8.0f %8.0f %6.2f | %5.2f %5.2f | %6.2f "
                        "%6.2f | %.0f, %.0f\n",
                        p.name.c_str(), q, k.encode_mps, t.encode_mps, k.encode_mps / t.encode_mps,
                        k.decode_mps, t.decode_mps, k.decode_mps / t.decode_mps, k.bits_per_pixel,
                        t.bits_per_pixel, k.psnr, t.psnr, k.encode_allocations,
                        k.decode_allocations);
            // Shows each row as soon as it is measured, also when the output goes to a file or a
            // pipe.
            std::fflush(stdout);
        }
    }
}

void print_h264_table(const std::vector<Picture> &pictures)
{
    std::printf("\nVersion 2.1 (qp %d) against x264 intra-only CAVLC (qp %d, --ipratio 1.0, one "
                "thread) and FFmpeg's H.264 decoder, MP/s (goals: encode >= 1.0 ultrafast, >= 1.5 "
                "superfast; decode >= 1.2)\n",
                kyr21_qp, x264_qp);
    std::printf("%-16s %-20s | %8s %8s | %5s %6s | %9s %9s\n", "picture", "codec", "encode",
                "decode", "bpp", "PSNR", "kyr/enc", "kyr/dec");
    for (const Picture &p : pictures) {
        KyrCodec kyr(p, KyrVersion::V21, kyr21_qp);
        X264Codec superfast(p, "superfast", x264_qp), ultrafast(p, "ultrafast", x264_qp);
        if (!kyr.ok() || !superfast.ok() || !ultrafast.ok())
            continue;
        // All three codecs are timed in one interleaved call, so both x264 rows are compared with
        // the same libkyr figures.
        const std::vector<Measurement> m = measure_together({&kyr, &superfast, &ultrafast}, p);
        const Measurement &k = m[0];
        std::printf("%-16s %-20s | %8.0f %8.0f | %5.2f %6.2f | %9s %9s   allocs/frame %.0f, %.0f\n",
                    p.name.c_str(), "kyr 2.1", k.encode_mps, k.decode_mps, k.bits_per_pixel, k.psnr,
                    "", "", k.encode_allocations, k.decode_allocations);
        // These names follow the order of the codecs in the call above. Entry 0 there is libkyr,
        // hence the i + 1 below.
        const char *names[] = {"x264 superfast/FFmpeg", "x264 ultrafast/FFmpeg"};
        for (int i = 0; i < 2; ++i) {
            const Measurement &x = m[size_t(i) + 1];
            std::printf("%-16s %-20s | %8.0f %8.0f | %5.2f %6.2f | %9.2f %9.2f\n", p.name.c_str(),
                        names[i], x.encode_mps, x.decode_mps, x.bits_per_pixel, x.psnr,
                        k.encode_mps / x.encode_mps, k.decode_mps / x.decode_mps);
        }
        std::fflush(stdout);
    }
}

void print_region_table(const std::vector<Picture> &pictures)
{
    std::printf("\nA 64x64 region of a 1.1 frame (q75) against the full-frame decode, one thread "
                "(goal <= 2%%)\n");
    std::printf("%-16s | %9s %9s | %8s | %s\n", "picture", "full ms", "region ms", "share",
                "allocs/region");
    for (const Picture &p : pictures) {
        const RegionTimes t = measure_region(p, 75);
        // The times are in seconds and are printed in milliseconds. A region of 0.05 ms against a
        // full decode of 4 ms is a share of 1.25%.
        std::printf("%-16s | %9.3f %9.3f | %7.2f%% | %.0f\n", p.name.c_str(), 1e3 * t.full,
                    1e3 * t.region, 100 * t.region / t.full, t.region_allocations);
    }
}

// One libkyr setting of the scaling table. The name travels through the child's output as a single
// field, so it must contain no white space and at most 15 characters.
struct ScalingCoding {
    const char *name;
    KyrVersion version;
    int quality;
};
// The 26 of the 2.1 entry equals kyr21_qp, which the heading of the table prints, so the two have
// to change together.
const ScalingCoding scaling_codings[] = {
    {"1.1q75", KyrVersion::V11, 75}, {"1.1q95", KyrVersion::V11, 95}, {"2.1", KyrVersion::V21, 26}};

// Child: the libkyr rows with the pool size the parent put in KYR_THREADS; the 1.1 rows
// interleaved with TurboJPEG on one thread, whose figures follow (0 for the 2.1 rows).
void print_scaling_rows(const std::vector<Picture> &pictures)
{
    for (const Picture &p : pictures) {
        for (const ScalingCoding &c : scaling_codings) {
            KyrCodec kyr(p, c.version, c.quality);
            if (!kyr.ok())
                continue;
            // Both start as zeros. In the 2.1 rows t stays that way, and the parent takes the
            // zeros to mean that there is no TurboJPEG figure.
            Measurement k, t;
            if (c.version == KyrVersion::V11) {
                TurboJpegCodec tj(p, c.quality);
                const std::vector<Measurement> m = measure_together({&kyr, &tj}, p);
                k = m[0];
                t = m[1];
            } else {
                k = measure_together({&kyr}, p)[0];
            }
            // The parent reads these eight fields with fscanf in this order, so the two formats
            // must change together. Nothing else may go to standard output in the child, because
            // the parent stops at the first text that does not fit.
            std::printf("%s %s %f %f %.0f %.0f %f %f\n", p.name.c_str(), c.name, k.encode_mps,
                        k.decode_mps, k.encode_allocations, k.decode_allocations, t.encode_mps,
                        t.decode_mps);
        }
    }
}

struct ScalingRow {
    double encode = 0, decode = 0, encode_allocations = 0, decode_allocations = 0;
    double turbojpeg_encode = 0, turbojpeg_decode = 0; // one thread, in the same child
};

int allowed_cores()
{
    // The affinity mask counts the cores this process may use, not those of the machine: under a
    // mask of 4 cores on a 16-core machine the result is 4. The number of online processors is
    // used only if the mask cannot be read.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return int(sysconf(_SC_NPROCESSORS_ONLN));
    return CPU_COUNT(&set);
}

// "x tj": the speed on N threads over TurboJPEG's on one thread, measured interleaved in the
// same child, for the 1.1 rows.
void print_scaling_table(int argc, char **argv)
{
    // readlink does not terminate its result. The zero fill and the byte held back do it.
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
        return;
    const int cores = allowed_cores();
    std::printf("\nThread scaling of one frame (1.1 q75 and q95, 2.1 qp %d) on %d allowed core%s: "
                "MP/s, speed-up over one thread (goal 0.7 N) and 1.1 on N threads over TurboJPEG "
                "on one (goal >= 6.7 at N = 8)\n",
                kyr21_qp, cores, cores == 1 ? "" : "s");
    if (cores == 1) {
        std::printf("one allowed core: the threads would share it, so no speed-up is measured "
                    "(run it without taskset, or with a mask of 8 cores or more)\n");
        return;
    }
    std::string arguments;
    // The parent's options go to each child unchanged, so that it measures the same pictures.
    for (int i = 1; i < argc; ++i)
        arguments += std::string(" '") + argv[i] + "'";
    // The map sorts by key, so order keeps the keys as they first appeared and the table follows
    // the order of the pictures.
    std::map<std::string, std::map<int, ScalingRow>> rows; // "picture coding" -> threads
    std::vector<std::string> order;
    for (int n : scaling_threads) {
        // Each thread count gets its own process, because the pool takes its size when the first
        // handle is created. The assignment in front of the command overrides the value of 1 that
        // main put in the environment.
        const std::string command =
            "KYR_THREADS=" + std::to_string(n) + " '" + exe + "' --scaling-child" + arguments;
        FILE *child = popen(command.c_str(), "r");
        if (!child)
            return;
        char picture[512], coding[16];
        ScalingRow r;
        // The loop ends at the end of the output or at the first row without all eight fields. The
        // widths 511 and 15 leave room for the terminator in each array.
        while (std::fscanf(child, "%511s %15s %lf %lf %lf %lf %lf %lf", picture, coding, &r.encode,
                           &r.decode, &r.encode_allocations, &r.decode_allocations,
                           &r.turbojpeg_encode, &r.turbojpeg_decode)
               == 8) {
            const std::string key = std::string(picture) + " " + coding;
            if (rows.find(key) == rows.end())
                order.push_back(key);
            rows[key][n] = r;
        }
        pclose(child);
    }
    std::printf("%-23s %3s | %8s %6s %6s | %8s %6s %6s | %s\n", "picture coding", "N", "encode",
                "x", "x tj", "decode", "x", "x tj", "allocs/frame enc,dec");
    for (const std::string &key : order) {
        // This reference stays valid while the loop below uses rows[key][n], since std::map does
        // not move its elements on insertion.
        const ScalingRow &one = rows[key][1];
        for (int n : scaling_threads) {
            const ScalingRow &r = rows[key][n];
            char versus_tj[2][16] = {"", ""};
            // Zeros mark the 2.1 rows, whose "x tj" columns stay blank.
            if (r.turbojpeg_encode > 0 && r.turbojpeg_decode > 0) {
                std::snprintf(versus_tj[0], 16, "%.2f", r.encode / r.turbojpeg_encode);
                std::snprintf(versus_tj[1], 16, "%.2f", r.decode / r.turbojpeg_decode);
            }
            // With 400 MP/s on one thread, 1200 on four and 300 for TurboJPEG, the row for N = 4
            // shows 3.00 under "x" and 4.00 under "x tj".
            std::printf("%-23s %3d | %8.0f %6.2f %6s | %8.0f %6.2f %6s | %.0f, %.0f%s\n",
                        key.c_str(), n, r.encode, r.encode / one.encode, versus_tj[0], r.decode,
                        r.decode / one.decode, versus_tj[1], r.encode_allocations,
                        r.decode_allocations, n > cores ? "   (more threads than cores)" : "");
        }
    }
}

// Library messages go to stderr, without the traces of every handle's create and destroy.
void library_message(const char *format, va_list args)
{
    char text[1024];
    // A message longer than 1023 characters is cut to fit and still terminated.
    std::vsnprintf(text, sizeof text, format, args);
    if (!std::strstr(text, ",handle:0x"))
        std::fputs(text, stderr);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before any handle exists, so that messages from creating handles pass the filter too.
    kyr_set_output_callback(library_message);
    const bool child = argc > 1 && std::strcmp(argv[1], "--scaling-child") == 0;
    // In a child both values shift by one, so --scaling-child lands in the place of the program
    // name, which the option loop skips: argc 3 becomes 2 and the loop sees only the last
    // argument.
    const std::vector<Picture> pictures = pictures_from(argc - child, argv + child);
    if (child) {
        print_scaling_rows(pictures);
        return 0;
    }
    // This must stay below the child's return, since the last argument overwrites an existing
    // value and would replace the thread count the parent chose.
    setenv("KYR_THREADS", "1", 1); // before the first handle creates the pool
    std::printf("kyr_bench: medians of %d interleaved runs after a warm-up; PSNR over all samples "
                "of Y, Cb and Cr\n",
                timing_runs);
    if (wanted("jpeg"))
        print_jpeg_table(pictures);
    if (wanted("h264"))
        print_h264_table(pictures);
    if (wanted("region"))
        print_region_table(pictures);
    std::fflush(stdout);
    if (wanted("scaling"))
        print_scaling_table(argc, argv);
    return 0;
}
