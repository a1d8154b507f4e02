// The frame stages on the worker threads: the pool's ranges, and frames of every version that
// come out byte for byte as on one thread, also with several handles busy at once.
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/cpu_budget.h"
#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;
using kyr::ThreadPool;
using kyr_test::Encoder;

// unique_ptr skips the deleter for a null handle, so a failed create call can be wrapped and
// tested like any other result.
struct DecoderDeleter {
    void operator()(dec_info *h) const { kyr_dec_destroy(h); }
};
using Decoder = std::unique_ptr<dec_info, DecoderDeleter>;

// A thread count from 1 to 256 written as a plain number wins over the CPU count. Anything else
// ("0", "-3", "257", "4x", an empty string) falls back to the CPUs, which are raised to at least 1
// and capped at max_pool_threads.
TEST(ThreadPoolSize, ComesFromTheEnvironmentOrTheAvailableCpus)
{
    struct Row {
        const char *environment;
        unsigned cpus;
        int expected;
    };
    const Row rows[] = {
        {nullptr, 8, 8}, {"1", 8, 1},  {"4", 2, 4},     {"256", 1, 256},
        {"0", 8, 8},     {"-3", 8, 8}, {"257", 8, 8},   {"4x", 8, 8},
        {"", 6, 6},      {"x", 0, 1},  {nullptr, 0, 1}, {nullptr, 1000, kyr::max_pool_threads},
    };
    for (const Row &r : rows)
        EXPECT_EQ(kyr::configured_threads(r.environment, r.cpus), r.expected)
            << (r.environment ? r.environment : "(unset)") << " " << r.cpus;
    // The expected value is computed from the live environment, so this holds whether or not the
    // test run itself sets KYR_THREADS.
    EXPECT_EQ(kyr::pool_threads(),
              kyr::configured_threads(std::getenv("KYR_THREADS"), unsigned(kyr::available_cpus())));
}

// The pool program's output in a child process pinned to the first `cpus` CPUs of this
// process's mask, with KYR_THREADS set to threads (nullptr: unset); -1 when it did not run.
int pool_size_pinned_to(int cpus, const char *threads)
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0)
        return -1;
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    // CPU numbers in the mask can have gaps, so the loop counts the CPUs it takes and not the
    // numbers it passes: with a mask of {2, 5, 7} and cpus = 2 it pins to {2, 5}.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu) {
        if (CPU_ISSET(cpu, &mine)) {
            CPU_SET(cpu, &pinned);
            ++taken;
        }
    }
    // Built before fork because it may allocate. Another thread could hold the allocator's lock at
    // the moment of the fork, and the child would then wait for it forever.
    const std::string variable = std::string("KYR_THREADS=") + (threads ? threads : "");
    // This is the child's whole environment, so a KYR_THREADS set for the test run does not leak
    // into it. With threads null the first entry already ends the list.
    char *const environment[] = {threads ? const_cast<char *>(variable.c_str()) : nullptr, nullptr};
    char *const arguments[] = {const_cast<char *>(KYR_POOL_SIZE_PATH), nullptr};
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // Only system calls between fork and exec: the parent has threads.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        // The affinity mask survives execve, so the program starts out already pinned.
        if (sched_setaffinity(0, sizeof pinned, &pinned) != 0)
            _exit(3);
        execve(arguments[0], arguments, environment);
        // Reached only when execve fails. _exit leaves out the exit handlers and the stdio buffers
        // copied from the parent, which would otherwise run or be flushed twice.
        _exit(4);
    }
    // The parent must drop its own copy of the write end, or the read loop below never sees end of
    // file.
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    // A failed fork gets this far too: with no writer left the read loop ends at once, and child <
    // 0 gives -1. Exit codes 3 and 4 from the child also end up as -1.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        return -1;
    return std::atoi(text.c_str());
}

// Pin counts above this process's own mask are skipped, since the child could not be given that
// many CPUs. The expected size is also held down by available_cpus: if that is 2, pinning to 3
// CPUs still expects 2 threads. KYR_THREADS=5 overrides both.
TEST(ThreadPoolSize, FollowsTheAffinityMaskUnlessKyrThreadsSaysOtherwise)
{
    const int cpus = kyr::affinity_cpus();
    ASSERT_GE(cpus, 1);
    const int quota = kyr::available_cpus();
    for (int pinned : {1, 2, 3}) {
        if (pinned > cpus)
            continue;
        EXPECT_EQ(pool_size_pinned_to(pinned, nullptr), std::min(pinned, quota)) << pinned;
        EXPECT_EQ(pool_size_pinned_to(pinned, "5"), 5) << pinned;
    }
    EXPECT_EQ(pool_size_pinned_to(1, "0"), 1); // not a thread count: the mask decides
}

// A cgroup v2 hierarchy laid out in a scratch directory, described by the texts the kernel
// gives in /proc/self/mountinfo and /proc/self/cgroup.
class CgroupQuota : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs a mutable string, and root_ can
        // be set only after the call.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kyr_cgroup_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Creates the groups without any cpu.max file; each test writes the limits it needs.
        std::filesystem::create_directories(root_ / "sys.slice" / "box" / "job");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Each call replaces the group's former limit. The temporary stream is closed at the end of
    // the statement, so the text is in the file before the next line of the test reads it.
    void write(const std::string &group, const std::string &cpu_max)
    {
        std::ofstream(root_ / group / "cpu.max") << cpu_max << "\n";
    }
    // The hierarchy mounted at root_, or (with a cgroup namespace) its group hierarchy_root
    // mounted at root_ + hierarchy_root.
    std::string mountinfo(const std::string &hierarchy_root = "/") const
    {
        const std::string point =
            hierarchy_root == "/" ? root_.string() : root_.string() + hierarchy_root;
        // An ordinary mount and a v1 cgroup mount come first, so the parser has to pick the
        // cgroup2 line by its file system type and not by its position.
        return "25 1 0:23 / / rw - ext4 /dev/sda1 rw\n"
               "33 25 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
               "42 25 0:39 "
               + hierarchy_root + " " + point + " rw,relatime shared:9 - cgroup2 cgroup2 rw\n";
    }

    std::filesystem::path root_;
};

// The limits build on each other, so the order of the writes matters. 250000/100000 is 2.5 CPUs
// and gives 3; adding 0.5 for the job gives 1; the 4 CPUs of sys.slice then change nothing,
// because the smallest limit wins. A result of 0 means no limit.
TEST_F(CgroupQuota, TheSmallestLimitOnThePathRoundedUpToWholeCpus)
{
    const std::string job = "1:cpu:/\n0::/sys.slice/box/job\n";
    EXPECT_EQ(kyr::cgroup_cpu_limit(mountinfo(), job), 0); // no cpu.max anywhere
    write("sys.slice/box/job", "max 100000");
    EXPECT_EQ(kyr::cgroup_cpu_limit(mountinfo(), job), 0);
    write("sys.slice/box", "250000 100000");
    EXPECT_EQ(kyr::cgroup_cpu_limit(mountinfo(), job), 3);
    write("sys.slice/box/job", "50000 100000");
    EXPECT_EQ(kyr::cgroup_cpu_limit(mountinfo(), job), 1);
    write("sys.slice", "200000 50000");
    EXPECT_EQ(kyr::cgroup_cpu_limit(mountinfo(), job), 1);
    // Inside a cgroup namespace the kernel shows paths below the hierarchy's root.
    write("sys.slice/box/job", "max 100000");
    // With the job back at "max", the 2.5 CPUs of box are again the smallest limit, hence 3. The
    // mount shows /sys.slice as its root, so that prefix must come off the group path before the
    // rest is looked up below the mount point.
    EXPECT_EQ(kyr::cgroup_cpu_limit(mountinfo("/sys.slice"), "0::/sys.slice/box/job\n"), 3);
    EXPECT_EQ(kyr::cgroup_cpu_limit(mountinfo(), "1:cpu:/\n"), 0); // no v2 membership
    // The group path is there but no cgroup2 mount, so there is nowhere to look up a limit.
    EXPECT_EQ(kyr::cgroup_cpu_limit("25 1 0:23 / / rw - ext4 /dev/sda1 rw\n", job), 0);
}

TEST(CpuMax, QuotaOverPeriodRoundedUp)
{
    // 100001/100000 is just over one CPU and rounds up to 2. A quota without a period still
    // counts, while negative or unreadable quotas and a zero period are taken as no limit (0) and
    // not as an error.
    const struct {
        const char *text;
        int cpus;
    } rows[] = {{"max 100000", 0},      {"100000 100000", 1}, {"100001 100000", 2},
                {"1500000 100000", 15}, {"20000", 1},         {"", 0},
                {"-1 100000", 0},       {"abc 100000", 0},    {"100000 0", 0}};
    for (const auto &r : rows)
        EXPECT_EQ(kyr::cpu_max_limit(r.text), r.cpus) << r.text;
}

// Every index of [0, count) is handed out exactly once, in ranges that do not overlap, also
// when several threads split work at the same time.
TEST(ThreadPoolRanges, CoverEveryIndexOnceFromSeveralCallers)
{
    // The counts include none at all, fewer items than a pool may have threads, and 997, a prime
    // that no pool size but 1 divides evenly.
    const int64_t counts[] = {0, 1, 2, 7, 64, 997};
    std::vector<std::thread> callers;
    callers.reserve(4);
    // The threads only count failures here; the one expectation runs on the test's own thread
    // after the joins.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                for (int64_t count : counts) {
                    std::vector<std::atomic<int>> seen(size_t(count) + 1);
                    ThreadPool::instance().parallel_for(count, [&](int64_t begin, int64_t end) {
                        // An empty range is a failure too, so for count 0 the body must not be
                        // called at all.
                        if (begin >= end || begin < 0 || end > count)
                            ++failures;
                        for (int64_t i = begin; i < end; ++i)
                            ++seen[size_t(i)];
                    });
                    // Checked as soon as parallel_for returns, so a call that came back before its
                    // last range was done would show up as indices not yet seen.
                    for (int64_t i = 0; i < count; ++i)
                        if (seen[size_t(i)] != 1)
                            ++failures;
                }
            }
        });
    }
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(failures, 0);
}

enum class Kind { V10, V11, V12, V21 };

// dctmode reaches the encoder for 1.1 and 1.2 only: the 1.0 parameters have no such field, and
// make_encoder passes 0 for 2.1.
struct Case {
    const char *name;
    Kind kind;
    int width, height, format, quality;
    uint32_t dctmode;
    int thumbnail;
};

bool packed(const Case &c)
{
    return c.format == KYR_FORMAT_RGB24 || c.format == KYR_FORMAT_RGB32;
}

Encoder make_encoder(const Case &c)
{
    const kyr_enc_param_ext2 p{c.width, c.height,  c.format,    c.quality,
                               1,       c.dctmode, c.thumbnail, 0};
    switch (c.kind) {
    case Kind::V10: {
        const kyr_enc_param base{c.width, c.height, c.format, c.quality, 1};
        return Encoder(kyr_enc_create(&base));
    }
    case Kind::V11:
        return Encoder(kyr_enc_create_ext2(&p));
    case Kind::V12:
        return Encoder(kyr_enc_create_rgb(&p));
    case Kind::V21: {
        const kyr_enc_param_ext v2{c.width, c.height, c.format, c.quality, 1, 0, c.thumbnail};
        // This create call returns the handle as an integer, so only a positive value is turned
        // into a pointer; zero and negative values become a null Encoder.
        const intptr_t h = kyr_enc_create_v2(&v2);
        return Encoder(h > 0 ? reinterpret_cast<enc_info_t *>(h) : nullptr);
    }
    }
    return nullptr;
}

// 1.0 and 1.1 share one create call; 1.2 and 2.1 have their own.
Decoder make_decoder(const Case &c)
{
    const kyr_dec_param_ext p{c.width, c.height, c.format, 1, 0};
    const kyr_dec_param_v2 v2{c.width, c.height, c.format, 1, 0, KYR_VERSION_2_1};
    switch (c.kind) {
    case Kind::V12:
        return Decoder(kyr_dec_create_rgb(&p));
    case Kind::V21:
        return Decoder(kyr_dec_create_v2(&v2));
    default:
        return Decoder(kyr_dec_create_ext(&p));
    }
}

// What one case produces: the frame, its decoded picture, and the thumbnail or a region.
struct Output {
    // A step that fails leaves its vector empty. Two failed runs therefore compare equal, and
    // callers have to check for empty output separately.
    Bytes frame, picture, extra;
    bool operator==(const Output &o) const
    {
        return frame == o.frame && picture == o.picture && extra == o.extra;
    }
};

Bytes encode(const Case &c, enc_info_t *enc, const Bytes &src)
{
    // Six times the source plus 64 KiB leaves room for pictures that grow when coded: a 100-byte
    // source gets 600 + 65536 = 66136 bytes.
    Bytes frame(src.size() * 6 + (1 << 16));
    int length = 0;
    // 1.2 frames have entry points of their own with the same signature, so a function pointer
    // covers both; decode does the same.
    const auto run = c.kind == Kind::V12 ? kyr_enc_encode_rgb : kyr_enc_encode;
    if (run(enc, src.data(), int(src.size()), frame.data(), &length, int(frame.size())) != 0)
        return {};
    frame.resize(size_t(length));
    return frame;
}

Bytes decode(const Case &c, dec_info *dec, const Bytes &frame)
{
    // The buffer keeps its full size whatever the decoder reports in size, so bytes the decoder
    // left untouched stay zero and take part in the comparison.
    Bytes out(size_t(kyr_test::source_bytes(c.width, c.height, c.format, packed(c))));
    int size = 0;
    const auto run = c.kind == Kind::V12 ? kyr_dec_decode_rgb : kyr_dec_decode;
    if (run(dec, frame.data(), int(frame.size()), out.data(), &size, int(out.size())) != 0)
        return {};
    return out;
}

// The embedded thumbnail of 1.1 frames that carry one, a region of other 1.1 pictures.
Bytes decode_extra(const Case &c, dec_info *dec, const Bytes &frame)
{
    // Room for the whole picture, which is more than the half-width, half-height region needs.
    Bytes out(size_t(kyr_test::source_bytes(c.width, c.height, c.format, packed(c))));
    int size = 0;
    if (c.kind == Kind::V11 && c.thumbnail) {
        int width = 0, height = 0;
        if (kyr_dec_decode_thumbnail(dec, frame.data(), int(frame.size()), out.data(), &size,
                                     int(out.size()), 1, &width, &height)
            != 0)
            return {};
    } else if (c.kind == Kind::V11) {
        if (kyr_dec_decode_pos(dec, frame.data(), int(frame.size()), out.data(), &size,
                               int(out.size()), 8, 16, c.width / 2, c.height / 2)
            != 0)
            return {};
    }
    // For versions other than 1.1 neither branch runs, size is still 0 and the result is empty.
    out.resize(size_t(size));
    return out;
}

// Natural pictures are the same for the same size and format: each is made once.
const Bytes &source(const Case &c)
{
    // Inserting into a std::map does not move its other elements, so references handed out earlier
    // stay valid. There is no lock: call this from the test's own thread only, as both users do.
    static std::map<std::tuple<int, int, int>, Bytes> made;
    Bytes &src = made[{c.width, c.height, c.format}];
    if (src.empty())
        src = kyr_test::natural_picture(c.width, c.height, c.format, packed(c));
    return src;
}

// Creates new handles for each call, so no state carries over between runs and several threads can
// call it at once. If either handle is missing the output is empty.
Output run_case(const Case &c, const Bytes &src)
{
    Encoder enc = make_encoder(c);
    Decoder dec = make_decoder(c);
    EXPECT_TRUE(enc && dec) << c.name << ": " << kyr_test::only_message();
    if (!enc || !dec)
        return {};
    Output out;
    out.frame = encode(c, enc.get(), src);
    out.picture = decode(c, dec.get(), out.frame);
    out.extra = decode_extra(c, dec.get(), out.frame);
    return out;
}

Output run_on_one_thread(const Case &c, const Bytes &src)
{
    // Must outlive run_case: the pool goes back to several threads when the scope ends.
    ThreadPool::SerialScope serial;
    return run_case(c, src);
}

// HandlesOnSeveralThreadsAtOnce picks entries by index, so new cases belong at the end. Several
// sizes are not multiples of 16, which gives partly filled blocks at the edges: 333 is 20 * 16 +
// 13.
const Case cases[] = {
    {"1.0 4:2:0", Kind::V10, 333, 197, KYR_FORMAT_YUV420, 75, 0, 0},
    {"1.1 4:2:0 accurate", Kind::V11, 333, 197, KYR_FORMAT_YUV420, 95, 0, 0},
    {"1.1 4:2:2 fast", Kind::V11, 250, 130, KYR_FORMAT_YUV422, 75, 1, 0},
    {"1.1 thumbnail", Kind::V11, 3120, 2000, KYR_FORMAT_YUV420, 75, 0, 1},
    {"1.2 RGB24", Kind::V12, 161, 97, KYR_FORMAT_RGB24, 75, 0, 0},
    {"1.2 RGB32", Kind::V12, 120, 72, KYR_FORMAT_RGB32, 90, 1, 0},
    {"2.1 4:2:0", Kind::V21, 520, 400, KYR_FORMAT_YUV420, 26, 0, 0},
    {"2.1 4:2:2 coarse", Kind::V21, 300, 260, KYR_FORMAT_YUV422, 45, 0, 0},
    {"2.1 thumbnail", Kind::V21, 3120, 2000, KYR_FORMAT_YUV420, 30, 0, 1},
};

class ThreadedFrames : public kyr_test::MessageTest
{
};

TEST_F(ThreadedFrames, EqualTheOneThreadOutputOfEveryVersion)
{
    for (const Case &c : cases) {
        const Bytes &src = source(c);
        const Output serial = run_on_one_thread(c, src);
        // Without these checks a case that fails in both runs would pass, as empty output equals
        // empty output.
        ASSERT_FALSE(serial.frame.empty()) << c.name << ": " << kyr_test::only_message();
        ASSERT_FALSE(serial.picture.empty()) << c.name << ": " << kyr_test::only_message();
        EXPECT_EQ(serial.extra.empty(), c.kind != Kind::V11) << c.name;
        // Comparing inside EXPECT_TRUE keeps whole pictures out of the log when they differ.
        EXPECT_TRUE(run_case(c, src) == serial) << c.name;
    }
}

// A block too long for its length byte fails the frame the same way on the pool: one message,
// for the first such block in stream order, whichever thread met it.
TEST_F(ThreadedFrames, ReportTheFirstOverlongBlockOnly)
{
    const Case c = {"1.1", Kind::V11, 256, 256, KYR_FORMAT_YUV420, 75, 0, 0};
    Encoder enc = make_encoder(c);
    ASSERT_TRUE(enc);
    // x and y count blocks, not samples: block (5, 29) starts at sample (40, 232), the position
    // the expected message gives. All 64 coefficients at 1023 make the block longer than 255
    // bytes.
    auto fill_block = [&](int plane, int x, int y) {
        const int width = enc->geometry.planes[plane].padded_width;
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u)
                enc->plane_coefficients[plane][(8 * y + v) * width + 8 * x + u] = 1023;
    };
    // The coefficients are set directly, without encoding a picture. Everything else is zeroed
    // first, so that the three filled blocks are the only ones that can be too long.
    for (int plane = 0; plane < 3; ++plane)
        std::fill_n(enc->plane_coefficients[plane],
                    enc->geometry.planes[plane].padded_width
                        * enc->geometry.planes[plane].padded_height,
                    int16_t(0));
    fill_block(0, 5, 29); // the first in stream order
    fill_block(0, 2, 31);
    // Block (0, 0) of plane 2 would be reported as x:0, y:0, so the expected message also requires
    // plane 0 to come first.
    fill_block(2, 0, 0);
    for (bool serial : {true, false}) {
        // Held by pointer so that only the first pass is serial; it is destroyed at the end of
        // that pass, before the pool's turn.
        std::unique_ptr<ThreadPool::SerialScope> scope(serial ? new ThreadPool::SerialScope
                                                              : nullptr);
        kyr_test::clear_messages();
        int length = 0, posinfo_len = 0;
        uint8_t *posinfo = nullptr;
        EXPECT_EQ(
            jpeg_cpu_huff_encode_frame(enc.get(), nullptr, 0, &length, &posinfo, &posinfo_len), -1);
        EXPECT_EQ(kyr_test::only_message(),
                  "[jchuff_cpu_encode_run] block x:40, y:232 needs more than 255 bytes\n")
            << (serial ? "one thread" : "pool");
    }
}

// Handles are independent: each thread codes its own case over and over while the others do,
// and every result equals that case's one-thread output.
TEST_F(ThreadedFrames, HandlesOnSeveralThreadsAtOnce)
{
    // Covers all four versions but leaves out the two 3120x2000 cases, which would make the
    // repeated rounds slow.
    const Case concurrent[] = {cases[0], cases[1], cases[4], cases[6], cases[7]};
    std::vector<Bytes> sources;
    std::vector<Output> expected;
    for (const Case &c : concurrent) {
        sources.push_back(source(c));
        // The expected output is complete before any thread starts. From then on sources and
        // expected are only read, so they need no lock.
        expected.push_back(run_on_one_thread(c, sources.back()));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(concurrent); ++i) {
        // i is captured by value because the loop changes it while the threads run; the vectors
        // outlive the threads, which are joined below.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 4; ++round)
                if (!(run_case(concurrent[i], sources[i]) == expected[i]))
                    ++mismatches;
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
