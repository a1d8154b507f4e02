// The transform stage of version 2.1 with a hook after every macroblock row it codes with
// directional prediction, so that the entropy stage can take each row while it is in the cache.
#ifndef KYR_INTRA_FDCT_H
#define KYR_INTRA_FDCT_H

#include "kyr/enc_info.h"

#include <cstdint>

namespace kyr {

// Called on the pool's threads; the rows of one range come in order.
struct IntraRowSink {
    void (*row_done)(void *context, int plane, int32_t row);
    void *context;
};

// jpeg_cpu_intra_fdct_int_frame, calling sink (when not null) after each macroblock row of the
// pass with directional prediction, which every frame starts with. A frame that then switches
// to prediction skip is transformed again without calls.
int intra_fdct_frame(enc_info_t *h, const uint8_t *src, int src_len, const IntraRowSink *sink);

} // namespace kyr

#endif
