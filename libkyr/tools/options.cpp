/*
 * Turns the argument vector into an Options value, or throws UsageError with a message for the
 * user. parse_options() reads the command first, because it decides which flags are accepted, then
 * walks the other arguments, collecting file names and passing each flag to apply_flag(), which
 * calls the parser for its value. Rules that join several arguments, such as the file count or -s
 * with -f, are checked after the loop, since flags may come in any order. A request for help
 * returns before those checks.
 */
#include "options.h"

#include <kyr/kyr.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kyr_tool {
namespace {

int parse_int(const std::string &text, const std::string &what)
{
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The end test rejects trailing text such as "12x". An empty text needs its own test, because
    // strtol returns 0 for it with end at the terminator. The explicit limits matter where long
    // has 64 bits; they also refuse -2147483648.
    if (text.empty() || *end != '\0' || errno != 0 || value < -2147483647L || value > 2147483647L)
        throw UsageError("invalid " + what + " '" + text + "'");
    return int(value);
}

std::vector<std::string> split(const std::string &text, char separator)
{
    // Starts with one empty part, so the result is never empty and parts[0] always exists. Empty
    // pieces are kept: "1,,2" gives "1", "" and "2", and parse_int() then rejects the empty one.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

int parse_version(const std::string &text)
{
    if (text == "1.0")
        return KYR_VERSION_1_0;
    if (text == "1.1")
        return KYR_VERSION_1_1;
    if (text == "1.2")
        return KYR_VERSION_1_2;
    if (text == "2.1")
        return KYR_VERSION_2_1;
    throw UsageError("unknown stream version '" + text + "' (1.0, 1.1, 1.2 or 2.1)");
}

void parse_size(const std::string &text, Options &options)
{
    const std::vector<std::string> parts = split(text, 'x');
    if (parts.size() != 2)
        throw UsageError("invalid size '" + text + "' (expected WxH)");
    const int width = parse_int(parts[0], "width");
    const int height = parse_int(parts[1], "height");
    if (width < 1 || width > 32767 || height < 1 || height > 32767)
        throw UsageError("size '" + text + "' outside 1x1..32767x32767");
    // Width and height are set together and only after both passed, so a test of raw_width alone
    // also answers for raw_height.
    options.raw_width = width;
    options.raw_height = height;
}

int parse_raw_format(const std::string &text)
{
    if (text == "420")
        return KYR_FORMAT_YUV420;
    if (text == "422")
        return KYR_FORMAT_YUV422;
    throw UsageError("unknown raw format '" + text + "' (420 or 422)");
}

void parse_rate(const std::string &text, Options &options)
{
    const std::vector<std::string> parts = split(text, '/');
    if (parts.size() > 2)
        throw UsageError("invalid frame rate '" + text + "'");
    const int num = parse_int(parts[0], "frame rate");
    // "30000/1001" gives 30000 and 1001; a plain "25" has one part and gets the denominator 1.
    const int den = parts.size() == 2 ? parse_int(parts[1], "frame rate") : 1;
    if (num < 1 || den < 1)
        throw UsageError("frame rate '" + text + "' must be positive");
    options.rate_num = num;
    options.rate_den = den;
}

Region parse_region(const std::string &text)
{
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() != 4)
        throw UsageError("invalid region '" + text + "' (expected x,y,w,h)");
    // A braced list is evaluated from left to right, so the first bad number is the one reported.
    Region region{parse_int(parts[0], "region x"), parse_int(parts[1], "region y"),
                  parse_int(parts[2], "region width"), parse_int(parts[3], "region height")};
    // The picture size is not known yet, so only the signs are checked here, not whether the
    // region fits the picture.
    if (region.x < 0 || region.y < 0 || region.width < 1 || region.height < 1)
        throw UsageError("region '" + text + "' needs x,y >= 0 and w,h >= 1");
    return region;
}

Command parse_command(const std::string &name)
{
    if (name == "encode")
        return Command::Encode;
    if (name == "decode")
        return Command::Decode;
    if (name == "info")
        return Command::Info;
    if (name == "help" || name == "--help" || name == "-h")
        return Command::Help;
    throw UsageError("unknown command '" + name + "'");
}

// Which flags each command takes; a flag of another command is reported, not ignored.
bool applies(const std::string &flag, Command command)
{
    if (command == Command::Encode)
        return flag == "-v" || flag == "-q" || flag == "--fast-dct" || flag == "--thumbnail"
               || flag == "-s" || flag == "-f" || flag == "--quiet";
    if (command == Command::Decode)
        return flag == "-r" || flag == "--region" || flag == "--thumbnail" || flag == "--quiet";
    // Info and Help take no flags; --help and -h never get here, as parse_options() handles them
    // earlier.
    return false;
}

bool takes_value(const std::string &flag)
{
    return flag == "-v" || flag == "-q" || flag == "-s" || flag == "-f" || flag == "-r"
           || flag == "--region";
}

bool is_known_flag(const std::string &flag)
{
    // Builds on takes_value(), so a flag with a value is listed there and only a plain switch is
    // added here.
    return takes_value(flag) || flag == "--fast-dct" || flag == "--thumbnail" || flag == "--quiet";
}

// Stores one flag that has already passed is_known_flag() and applies(). A flag without a branch
// here is dropped silently, so a new one must be added to this chain as well as to those
// functions. When a flag is repeated, the last value wins.
void apply_flag(const std::string &flag, const std::string &value, Options &options)
{
    if (flag == "-v")
        options.version = parse_version(value);
    else if (flag == "-q")
        options.quality = parse_int(value, "quality");
    else if (flag == "-s")
        parse_size(value, options);
    else if (flag == "-f")
        options.raw_format = parse_raw_format(value);
    else if (flag == "-r")
        parse_rate(value, options);
    else if (flag == "--region")
        options.region = parse_region(value);
    else if (flag == "--fast-dct")
        options.fast_dct = true;
    else if (flag == "--thumbnail")
        options.thumbnail = true;
    else if (flag == "--quiet")
        options.quiet = true;
}

} // namespace

Options parse_options(int argc, const char *const *argv)
{
    Options options;
    if (argc < 2)
        throw UsageError("no command given");
    options.command = parse_command(argv[1]);
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help wins over the command and over whatever follows it, but a bad argument before it
        // has already thrown.
        if (arg == "--help" || arg == "-h") {
            options.command = Command::Help;
            return options;
        }
        // A lone "-" and an empty argument count as file names. There is no "--" separator, so a
        // file called "-a.y4m" has to be given as "./-a.y4m".
        if (arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (!is_known_flag(arg))
            throw UsageError("unknown option '" + arg + "'");
        if (!applies(arg, options.command))
            throw UsageError("option '" + arg + "' does not apply to " + argv[1]);
        std::string value;
        if (takes_value(arg)) {
            // The next argument is taken as the value whatever it looks like, so "-q -5" reads -5
            // and "-r --help" does not show the help.
            if (++i == argc)
                throw UsageError("option '" + arg + "' needs a value");
            value = argv[i];
        }
        apply_flag(arg, value, options);
    }
    if (options.command == Command::Help)
        return options;
    const size_t wanted = options.command == Command::Info ? 1 : 2;
    if (files.size() != wanted)
        throw UsageError(std::string(argv[1]) + " takes " + (wanted == 1 ? "IN" : "IN OUT")
                         + ", got " + std::to_string(files.size()) + " file name(s)");
    options.input = files[0];
    if (wanted == 2)
        options.output = files[1];
    // equivalent() compares the files themselves, so "a.kyr" and "./a.kyr" match, as do links to
    // one file. It returns false when it fails, so an OUT that does not exist yet passes, and the
    // error code keeps it from throwing.
    std::error_code ignored;
    if (wanted == 2 && std::filesystem::equivalent(options.input, options.output, ignored))
        throw UsageError("IN and OUT are the same file");
    // Both given or both absent is fine; open_source() relies on this when it reads all three raw
    // values after testing only the width.
    if (options.raw_width.has_value() != options.raw_format.has_value())
        throw UsageError("raw input needs both -s WxH and -f 420|422");
    if (options.region && options.thumbnail)
        throw UsageError("--region and --thumbnail cannot be combined");
    return options;
}

const char *usage_text()
{
    // Adjacent literals join into one constant string, so the caller has nothing to free. The
    // defaults are repeated here as text: the frame rate of 25, for one, must be changed together
    // with rate_num and rate_den in Options.
    return "Usage:\n"
           "  kyr encode [-v 1.0|1.1|1.2|2.1] [-q N] [--fast-dct] [--thumbnail] [--quiet]\n"
           "             [-s WxH -f 420|422] IN OUT\n"
           "  kyr decode [-r FPS] [--region x,y,w,h | --thumbnail] [--quiet] IN OUT\n"
           "  kyr info IN\n"
           "  kyr --help\n"
           "\n"
           "encode  codes every picture of IN as one frame of the .kyr stream OUT (frames back to\n"
           "        back, nothing else). IN is a Y4M clip (4:2:0 or 4:2:2, 8-bit), a raw planar\n"
           "        file (with -s and -f), or a .png/.ppm picture.\n"
           "  -v V          stream version; default 1.1, and 1.2 for .png/.ppm input. Version\n"
           "                1.2 codes RGB pictures; other versions code them as 4:2:0.\n"
           "  -q N          quality 1..100 for 1.x (default 75), quantiser 0..51 for 2.1\n"
           "                (default 24)\n"
           "  --fast-dct    fast forward and inverse transform (1.1 and 1.2)\n"
           "  --thumbnail   embed a thumbnail; the library adds one only to pictures of more\n"
           "                than 6220800 pixels (1.1, 1.2 and 2.1)\n"
           "  -s WxH        picture size of raw input\n"
           "  -f 420|422    chroma format of raw input\n"
           "\n"
           "decode  turns the frames of IN into OUT: a .y4m clip, a .png/.ppm picture (RGB frames\n"
           "        as they are, a single 4:2:0 frame converted), or else raw frames back to\n"
           "        back (planar YUV, or packed RGB rows).\n"
           "  -r FPS        frame rate written to Y4M output, N or N/D (default 25); streams do\n"
           "                not store one\n"
           "  --region x,y,w,h   decode only that rectangle (versions 1.0 and 1.1)\n"
           "  --thumbnail   deliver each frame's thumbnail, or its picture when it has none\n"
           "                (versions 1.0 and 1.1)\n"
           "  --quiet       (encode and decode) no progress line and no summary\n"
           "\n"
           "info    lists every frame's version, size, format, coding mode, thumbnail and\n"
           "        lengths, then a summary line.\n"
           "\n"
           "The library codes the units of each frame on all the CPUs the process may use (its\n"
           "CPU affinity, within its cgroup's CPU quota); KYR_THREADS=N in the environment sets\n"
           "the number of threads (1: the calling thread only).\n"
           "While standard error is a terminal, a progress line shows the frames done (of the\n"
           "total when it is known) and the frame rate; the frames and the rate achieved are\n"
           "reported at the end. OUT is written through a temporary file in its folder and\n"
           "replaced only when the command succeeds: a failed run leaves an existing OUT as it\n"
           "was. Exit status: 0 success, 1 failure, 2 bad usage.\n";
}

} // namespace kyr_tool
