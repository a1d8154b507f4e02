#pragma once

#include "KyrFrameIndex.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace VeVU {

class KyrFrameDecoder;
class KyrLibrary;

// Decodes the frames after the one being read ahead of time on worker threads (one decoder
// handle each, no more workers than the process may use cores) into a small ring of raw
// pictures: the one being read and a few ahead. A frame the decoder refuses is logged and
// replaced by the nearest earlier frame it takes, so playback goes on.
class KyrParallelDecoder
{
public:
    // frames: the mapped stream the index describes, alive as long as this object.
    KyrParallelDecoder(const KyrLibrary &library, const KyrFrameIndex &index, const uint8_t *frames,
                       int workers = defaultWorkerCount());
    ~KyrParallelDecoder();
    KyrParallelDecoder(const KyrParallelDecoder &) = delete;
    KyrParallelDecoder &operator=(const KyrParallelDecoder &) = delete;

    // The processors this process may run on, at most a few.
    static int defaultWorkerCount();
    int workerCount() const { return int(m_workers.size()); }
    // Decoded pictures the ring holds at most (the workers' own buffers aside).
    int ringSize() const { return int(m_slots.size()); }
    // Frames the decoder refused so far.
    int refusedCount() const;

    // Copies bytes [offset, offset + count) of frame n's picture to dst, waiting for its decode.
    // Frames before n are released; frames after it are decoded next.
    void read(int n, qint64 offset, qint64 count, uint8_t *dst);

private:
    struct Slot {
        int ready = -1;   // frame held
        int pending = -1; // frame being decoded into a worker's buffer
        std::vector<uint8_t> picture;
    };

    Slot &slotOf(int n) { return m_slots[size_t(n) % m_slots.size()]; }
    bool inWindow(int n) const;
    int nextToDecode();
    bool decodeOrReplace(KyrFrameDecoder &decoder, int n, std::vector<uint8_t> &picture) const;
    void work();
    void advanceTo(int n);

    const KyrLibrary &m_library;
    const KyrFrameIndex &m_index;
    const uint8_t *m_frames;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    int m_base = 0; // the frame being read; the window starts here
    int m_refused = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace VeVU
