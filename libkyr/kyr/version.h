#ifndef KYR_VERSION_H
#define KYR_VERSION_H

namespace kyr {

// The stream version selected with kyr_enc_set_version (major x 16 + minor); 0 when none.
int selected_stream_version();

} // namespace kyr

#endif
