/*
 * Reads one PNG or PPM file into a packed RGB or RGBA Picture and writes one back, throwing
 * ToolError on failure. ImageReader loads the whole file in its constructor, so a bad file fails
 * there and not in next(), which hands the picture over once. ImageWriter keeps the picture in
 * memory, converted from YUV where needed, and touches the disk only in finish(). The calls must
 * therefore come as one write() and then finish(); a second write() or a finish() without a
 * picture throws.
 */
#include "image_io.h"

#include "colour_conversion.h"
#include "tool_error.h"

#include <kyr/kyr.h>
#include <png.h>

#include <cctype>
#include <fstream>

namespace kyr_tool {
namespace {

Picture read_png(const std::string &path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw ToolError(path + ": " + image.message);
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Setting the format between begin and finish makes libpng convert to it, so palette, grey and
    // 16-bit files also arrive as 8-bit RGB or RGBA.
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (image.width < 1 || image.width > 32767 || image.height < 1 || image.height > 32767) {
        // Releases the read state that begin left open; finish_read, which would free it, is not
        // reached from here.
        png_image_free(&image);
        throw ToolError(path + ": picture size outside 1x1..32767x32767");
    }
    Picture picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.format = alpha ? KYR_FORMAT_RGB32 : KYR_FORMAT_RGB24;
    picture.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.bytes.data(), 0, nullptr))
        throw ToolError(path + ": " + image.message);
    return picture;
}

// The next whitespace-separated header number of a PPM file, skipping comments.
int ppm_number(std::istream &in, const std::string &path)
{
    int c = in.get();
    while (c != EOF && (std::isspace(c) || c == '#')) {
        // The inner loop stops on the newline; the get() below it then moves to the next line,
        // which may be another comment.
        if (c == '#')
            while (c != EOF && c != '\n')
                c = in.get();
        c = in.get();
    }
    long value = 0;
    int digits = 0;
    // Nine digits at most keep the value within int (999999999). A tenth digit stays in c and
    // fails the check below.
    while (c != EOF && std::isdigit(c) && digits < 9) {
        value = value * 10 + (c - '0');
        ++digits;
        c = in.get();
    }
    // The one whitespace character that ends the number has been consumed by now. After maxval
    // this leaves the stream at the first pixel byte, so nothing more may be read here.
    if (digits == 0 || (c != EOF && !std::isspace(c)))
        throw ToolError(path + ": damaged PPM header");
    return int(value);
}

Picture read_ppm(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ToolError("cannot open " + path);
    char magic[2] = {};
    in.read(magic, 2);
    if (magic[0] != 'P' || magic[1] != '6')
        throw ToolError(path + ": not a binary PPM (P6) file");
    Picture picture;
    picture.width = ppm_number(in, path);
    picture.height = ppm_number(in, path);
    const int maxval = ppm_number(in, path);
    if (maxval != 255)
        throw ToolError(path + ": only 8-bit PPM (maxval 255) is supported");
    if (picture.width < 1 || picture.width > 32767 || picture.height < 1 || picture.height > 32767)
        throw ToolError(path + ": picture size outside 1x1..32767x32767");
    picture.format = KYR_FORMAT_RGB24;
    picture.bytes.resize(picture_size(picture.width, picture.height, picture.format));
    in.read(reinterpret_cast<char *>(picture.bytes.data()), std::streamsize(picture.bytes.size()));
    if (size_t(in.gcount()) != picture.bytes.size())
        throw ToolError(path + ": truncated PPM data");
    return picture;
}

void write_png(const std::string &path, const Picture &picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = picture.format == KYR_FORMAT_RGB32 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.bytes.data(), 0, nullptr))
        throw ToolError(path + ": " + image.message);
}

void write_ppm(const std::string &path, const Picture &picture)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw ToolError("cannot create " + path);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    const int channels = channels_of(picture.format);
    // Steps by the pixel size but writes three bytes: a 2x1 RGBA picture of 8 bytes gives bytes
    // 0-2 and 4-6.
    for (size_t i = 0; i < picture.bytes.size(); i += size_t(channels))
        out.write(reinterpret_cast<const char *>(&picture.bytes[i]), 3);
    // Pushes the buffered bytes out before the test, so that a full disk shows in the stream
    // state.
    out.flush();
    if (!out)
        throw ToolError("writing " + path + " failed");
}

} // namespace

Picture read_image(const std::string &path, FileKind kind)
{
    return kind == FileKind::Png ? read_png(path) : read_ppm(path);
}

void write_image(const std::string &path, FileKind kind, const Picture &picture)
{
    if (kind == FileKind::Png)
        write_png(path, picture);
    else
        write_ppm(path, picture);
}

ImageReader::ImageReader(const std::string &path, FileKind kind) : picture_(read_image(path, kind))
{}

bool ImageReader::next(Picture &picture)
{
    if (delivered_)
        return false;
    picture = std::move(picture_);
    delivered_ = true;
    return true;
}

void ImageWriter::write(const Picture &picture)
{
    if (++count_ > 1)
        throw ToolError(path_ + ": an image holds one picture, but the stream has more frames");
    picture_ = is_rgb_format(picture.format) ? picture : yuv_to_rgb(picture);
}

void ImageWriter::finish()
{
    if (count_ == 0)
        throw ToolError(path_ + ": the stream has no frame to write");
    write_image(path_, kind_, picture_);
}

} // namespace kyr_tool
