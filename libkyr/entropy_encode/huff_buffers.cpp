// Working buffers of the Huffman stage: a 256-byte slot, a length byte and an offset per block.
// The merged data goes straight into the caller's output once the frame's size is known, so
// there is no merge buffer for versions 1.x.
#include "kyr/buffers.h"
#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"
#include "kyr/shared_tables.h"

#include <cstddef>
#include <cstdlib>

namespace {

// Sets up and tears down the per-block buffers of the Huffman stage. Init allocates one slot, one
// length byte and one offset for each unit of the geometry, then split_planes gives each plane its
// own stretch of those shared arrays. The plane pointers own nothing, so uninit releases the base
// buffers and clears the pointers into them. The geometry and the plane coefficients have to be in
// the handle before init runs.
void split_planes(enc_info_t *h)
{
    size_t units = 0;
    for (int i = 0; i < h->geometry.plane_count; ++i) {
        h->huff_coefficients[i] = h->plane_coefficients[i];
        h->plane_slots[i] = h->slotbuf + units * kyr::block_slot_size;
        h->plane_lengths[i] = h->lenbuf + units;
        h->plane_offsets[i] = h->offsetbuf + units;
        // Planes of 4, 1 and 1 units start at blocks 0, 4 and 5, the same index in all three
        // arrays.
        units += size_t(h->geometry.planes[i].units);
    }
}

int huff_init(enc_info_t *h, const char *func)
{
    if (h == nullptr) {
        kyr::report_null_handle(func);
        return -1;
    }
    h->huff_tables = &kyr::encoder_huffman_tables();
    const size_t blocks = size_t(h->geometry.unit_count);
    h->slotbuf = kyr::allocate_zeroed<uint8_t>(blocks * kyr::block_slot_size);
    // After a failed allocation the earlier buffers stay in the handle, where
    // jpeg_cpu_huff_encode_uninit finds them. Each size is set only once its buffer exists.
    if (h->slotbuf == nullptr) {
        KYR_DEBUG("[%s] malloc outputbuf failed\n", func);
        return -1;
    }
    h->slotbuf_size = blocks * kyr::block_slot_size;
    h->lenbuf = kyr::allocate_zeroed<uint8_t>(blocks);
    if (h->lenbuf == nullptr) {
        KYR_DEBUG("[%s] malloc lenbuf failed\n", func);
        return -1;
    }
    h->lenbuf_size = blocks;
    h->offsetbuf = kyr::allocate_zeroed<int32_t>(blocks);
    if (h->offsetbuf == nullptr) {
        KYR_DEBUG("[%s] malloc offsetbuf failed\n", func);
        return -1;
    }
    h->offsetbuf_size = blocks;
    split_planes(h);
    h->posinfo_len = static_cast<int32_t>(blocks);
    return 0;
}

} // namespace

extern "C" {

int jpeg_cpu_huff_encode_init(enc_info_t *h)
{
    return huff_init(h, "jpeg_cpu_huff_encode_init");
}

int jpeg_cpu_huff_encode_init_rgb(enc_info_t *h)
{
    return huff_init(h, "jpeg_cpu_huff_encode_init_rgb");
}

int jpeg_cpu_huff_encode_uninit(enc_info_t *h)
{
    if (h == nullptr) {
        kyr::report_null_handle("jpeg_cpu_huff_encode_uninit");
        return -1;
    }
    kyr::release_buffer(h->slotbuf);
    kyr::release_buffer(h->lenbuf);
    kyr::release_buffer(h->lenbuf16);
    kyr::release_buffer(h->offsetbuf);
    kyr::release_buffer(h->mergebuf);
    h->slotbuf_size = h->lenbuf_size = h->lenbuf16_size = 0;
    h->offsetbuf_size = h->mergebuf_size = 0;
    // All four entries are cleared whatever the plane count, as they would otherwise point into
    // released memory.
    for (int i = 0; i < 4; ++i) {
        h->huff_coefficients[i] = nullptr;
        h->plane_slots[i] = nullptr;
        h->plane_lengths[i] = nullptr;
        h->plane_offsets[i] = nullptr;
    }
    h->posinfo_len = 0;
    return 0;
}

} // extern "C"
