/*
 * Decides whether a buffer holds exactly one whole frame that suits a given decode target, and
 * stores output sizes for callers. check_frame passes the frame through ordered gates: handle,
 * label, version, header size, picture size, format, and at last the sum of the part lengths. The
 * order matters, since the early gates make sure that the bytes read by later ones exist. On the
 * way, decode settings from the header are copied into the target. FrameRules carries what differs
 * between callers, including the name put in messages.
 */
#include "kyr/frame_check.h"

#include "kyr/kyr.h"
#include "kyr/messages.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

namespace kyr {

namespace {

constexpr const char *source = "kyr";

// Length fields are unsigned and summed in 64 bits: no wrap-around can make lengths that do not
// cover the buffer add up.
int64_t thumbnail_bytes(const FrameHeader &h)
{
    // The length fields count only when the thumbnail flag is set. Widening the first operand
    // keeps 4000000000 + 1000000000 at 5000000000, where 32 bits would give 705032704.
    return h.thumbnail ? int64_t(h.thumbnail_posinfo_len) + h.thumbnail_data_len : 0;
}

// The data-length message, "[func] ..." for the accelerator variants, else with file and line.
void report_data_length(const FrameRules &rules, int line, const char *format, ...)
    KYR_PRINTF(3, 4);

// Formats the details first so that either prefix can precede the same text; vsnprintf cuts them
// at 319 characters and still terminates the string.
void report_data_length(const FrameRules &rules, int line, const char *format, ...)
{
    char details[320];
    va_list args;
    va_start(args, format);
    std::vsnprintf(details, sizeof details, format, args);
    va_end(args);
    if (rules.pass)
        KYR_DEBUG("[%s] dec header data lenght invalid, %s", rules.func, details);
    else
        KYR_DEBUG("[%s:%d:%s] dec header data lenght invalid, %s", source, line, rules.func,
                  details);
}

// Demands an exact fit, so surplus bytes are refused just like missing ones: if everything but the
// main data takes 1000 bytes of a 5000-byte buffer, data_len must be 4000.
int check_lengths(const FrameRules &rules, const FrameTarget &target, const FrameHeader &h,
                  int32_t src_image_size)
{
    const bool cavlc = h.version == KYR_VERSION_2_1;
    const int32_t header_bytes = header_size(h.version);
    // Version 2.1 takes this length from the target and has no quant-table block. For Huffman
    // versions check_frame has already found the header's length equal to the target's.
    const int64_t posinfo = cavlc ? target.posinfo_len : int64_t(h.posinfo_len);
    const int64_t fixed = header_bytes + (cavlc ? 0 : qtbl_block_size);
    // The left side goes negative when the parts exceed the buffer, and in 64 bits a negative
    // value cannot equal the unsigned data_len.
    if (int64_t(src_image_size) - fixed - posinfo - thumbnail_bytes(h) == h.data_len)
        return 0;

    // These narrowed copies serve only the %d messages, where a length above INT_MAX can print as
    // negative.
    const int data_len = int(h.data_len), posinfo_len = int(h.posinfo_len);
    const int thumb_data = int(h.thumbnail_data_len), thumb_pos = int(h.thumbnail_posinfo_len);
    if (cavlc && h.thumbnail)
        report_data_length(rules, __LINE__,
                           "header.data_len:%d, src_image_size:%d, header.thumbnail_data_len:%d, "
                           "header.thumbnail_posinfo_len:%d, header.posinfo_len:%d, "
                           "sizeof(header):%d\n",
                           data_len, src_image_size, thumb_data, thumb_pos, posinfo_len,
                           header_bytes);
    else if (cavlc)
        report_data_length(rules, __LINE__,
                           "header.data_len:%d, src_image_size:%d, header.posinfo_len:%d, "
                           "sizeof(header):%d\n",
                           data_len, src_image_size, posinfo_len, header_bytes);
    else if (h.thumbnail)
        report_data_length(rules, __LINE__,
                           "header.data_len:%d, src_image_size:%d, header.thumbnail_data_len:%d, "
                           "header.thumbnail_posinfo_len:%d, header.posinfo_len:%d, "
                           "header.qtbl_len:%d, sizeof(header):%d\n",
                           data_len, src_image_size, thumb_data, thumb_pos, posinfo_len, h.qtbl_len,
                           header_bytes);
    else
        report_data_length(rules, __LINE__,
                           "header.data_len:%d, src_image_size:%d, header.posinfo_len:%d, "
                           "header.qtbl_len:%d, sizeof(header):%d\n",
                           data_len, src_image_size, posinfo_len, h.qtbl_len, header_bytes);
    return -1;
}

int check_handle(const FrameRules &rules, const FrameTarget *target)
{
    if (!target) {
        KYR_DEBUG("[%s] dec handle invalid\n", rules.func);
        return -1;
    }
    if (rules.pass && target->use_cpu) {
        KYR_DEBUG("[%s] config use_cpu invalid\n", rules.func);
        return -1;
    }
    if (target->use_queue) {
        KYR_DEBUG("[%s] Don't support queue mode\n", rules.func);
        return -1;
    }
    return 0;
}

// Prints its own message and returns true for a null frame or too few bytes. check_frame calls it
// twice, as the full header size depends on the version byte.
bool report_truncated(const FrameRules &rules, const uint8_t *frame, int32_t src_image_size,
                      int32_t needed)
{
    if (frame && src_image_size >= needed)
        return false;
    KYR_DEBUG("[%s] dec header truncated, src_image_size:%d\n", rules.func, src_image_size);
    return true;
}

// Version 1.0 forces dctmode to 0 whatever the header holds. qp and predskip change only for 2.1,
// so other frames leave the target's earlier values.
void take_frame_state(FrameTarget *target, const FrameHeader &h)
{
    target->dctmode = h.version == KYR_VERSION_1_0 ? 0 : h.dctmode;
    if (h.version == KYR_VERSION_2_1) {
        target->qp = h.qp;
        target->predskip = h.predskip;
    }
}

} // namespace

// Returns -2 only for a nonzero version outside rules.versions and -1 for other refusals, so a
// caller can tell an unsupported frame from a bad one. header may be null, and it is filled only
// on success.
int check_frame(const FrameRules &rules, FrameTarget *target, const uint8_t *frame,
                int32_t src_image_size, FrameHeader *header)
{
    if (check_handle(rules, target) != 0)
        return -1;
    // The version byte must be readable before its header size is known.
    if (report_truncated(rules, frame, src_image_size, 5))
        return -1;
    if (!kyr_frame_has_label(frame, src_image_size)) {
        KYR_DEBUG("[%s] dec header label invalid\n", rules.func);
        return -1;
    }
    const int version = frame[4];
    if (version == 0) {
        KYR_DEBUG("[%s] dec header version invalid,ver:0x%x\n", rules.func, version);
        return -1;
    }
    if (!(rules.versions & version_bit(version))) {
        KYR_DEBUG("[%s] Don't support version:%d\n", rules.func, version);
        return -2;
    }
    if (report_truncated(rules, frame, src_image_size, header_size(version)))
        return -1;

    FrameHeader h;
    kyr_read_frame_header(frame, src_image_size, &h);
    if (h.width != target->width || h.height != target->height) {
        KYR_DEBUG("[%s] dec header width/height invalid\n", rules.func);
        return -1;
    }
    // Happens before the format and length checks, so a refusal further down does not undo these
    // changes to the target.
    take_frame_state(target, h);
    // With format_of_v10_only set, a 1.1 frame in another format passes this step while a 1.0
    // frame does not; without it, the format is compared for each version.
    const bool compare_format = !rules.format_of_v10_only || version == KYR_VERSION_1_0;
    if (compare_format && h.format != target->format) {
        KYR_DEBUG("[%s] dec header format invalid,header.format:%d, decinfo->format:%d\n",
                  rules.func, h.format, target->format);
        return -1;
    }
    if (is_huffman_version(version)) {
        // check_lengths adds the constant block size rather than this field, so the two must agree
        // first.
        if (h.qtbl_len != qtbl_block_size) {
            KYR_DEBUG("[%s] dec header qtbl lenght invalid, %d!=%d\n", rules.func, h.qtbl_len,
                      qtbl_block_size);
            return -1;
        }
        // Widened so that a length above INT32_MAX cannot turn negative and match by accident.
        if (int64_t(h.posinfo_len) != target->posinfo_len) {
            KYR_DEBUG("[%s] dec header posinfo lenght invalid, %d!=%d\n", rules.func,
                      int(h.posinfo_len), target->posinfo_len);
            return -1;
        }
    }
    if (check_lengths(rules, *target, h, src_image_size) != 0)
        return -1;
    if (header)
        *header = h;
    return 0;
}

int32_t clamp_output_size(int64_t needed)
{
    return needed > INT32_MAX ? INT32_MAX : int32_t(needed);
}

// Stores the size before testing capacity, so a caller with too small a buffer can read what it
// needs. The test uses the unclamped size: an output above INT32_MAX fails for any capacity.
// out_size may be null.
int store_output_size(const char *func, int64_t needed, int32_t *out_size, int32_t capacity)
{
    if (out_size)
        *out_size = clamp_output_size(needed);
    if (int64_t(capacity) < needed) {
        KYR_DEBUG("[%s] dst data lenght invalid\n", func);
        return -1;
    }
    return 0;
}

} // namespace kyr
