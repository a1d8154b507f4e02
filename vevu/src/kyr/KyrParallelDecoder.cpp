#include "KyrParallelDecoder.h"

#include "KyrFrameDecoder.h"
#include "KyrLibrary.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

#include <sched.h>

namespace VeVU {

namespace {
// libkyr spreads each frame over its own threads, so two frames at once keep up with any
// playback rate (a 1080p frame takes a few ms); more workers only add handles (about 9 MB each
// at 1080p) and pictures.
constexpr int kMaxWorkers = 2;
// Decoded frames held beyond the one being read: the engine takes one per frame time, and a few
// cover a decode that is late. The engine's demuxer holds a few more (KyrPlayback::prepare).
constexpr int kFramesAhead = 3;
constexpr qint64 kRingBudget = qint64(64) << 20; // bytes of decoded pictures held
constexpr int kMaxLookBack = 25;                 // earlier frames tried in place of a refused one

// Black: zero RGB, or studio-range black in YUV.
std::vector<uint8_t> blackPicture(const KyrFrameIndex &index)
{
    std::vector<uint8_t> picture(size_t(index.pictureSize()), 0);
    const bool yuv = index.format() == KYR_FORMAT_YUV420 || index.format() == KYR_FORMAT_YUV422;
    if (yuv) {
        const size_t luma = size_t(index.width()) * size_t(index.height());
        std::fill(picture.begin(), picture.begin() + qint64(luma), uint8_t(16));
        std::fill(picture.begin() + qint64(luma), picture.end(), uint8_t(128));
    }
    return picture;
}
} // namespace

int KyrParallelDecoder::defaultWorkerCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int available = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(available, 1, kMaxWorkers);
}

KyrParallelDecoder::KyrParallelDecoder(const KyrLibrary &library, const KyrFrameIndex &index,
                                       const uint8_t *frames, int workers)
    : m_library(library), m_index(index), m_frames(frames)
{
    workers = std::clamp(workers, 1, kMaxWorkers);
    // The one being read and a few ahead, at least one per worker; large pictures get fewer.
    const qint64 affordable = kRingBudget / std::max<qint64>(1, index.pictureSize());
    const int wanted = std::max(workers, kFramesAhead) + 1;
    m_slots.resize(size_t(std::clamp<qint64>(affordable, workers + 1, wanted)));
    for (Slot &slot : m_slots)
        slot.picture.resize(size_t(index.pictureSize()));
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

KyrParallelDecoder::~KyrParallelDecoder()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

int KyrParallelDecoder::refusedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refused;
}

bool KyrParallelDecoder::inWindow(int n) const
{
    return n >= m_base && n < m_base + int(m_slots.size()) && n < m_index.frameCount();
}

// The first frame of the window that is neither decoded nor being decoded and whose slot is
// free, or -1.
int KyrParallelDecoder::nextToDecode()
{
    for (int n = m_base; inWindow(n); ++n) {
        const Slot &slot = slotOf(n);
        if (slot.ready != n && slot.pending == -1)
            return n;
    }
    return -1;
}

// Frame n, or for a refused frame the nearest earlier one the decoder takes (black if none).
bool KyrParallelDecoder::decodeOrReplace(KyrFrameDecoder &decoder, int n,
                                         std::vector<uint8_t> &picture) const
{
    const auto decodeFrame = [&](int i) {
        const KyrFrameIndex::Frame &frame = m_index.frame(i);
        if (frame.damaged)
            return -1; // not a frame at all
        return decoder.decode(m_frames + frame.offset, frame.size, picture.data());
    };
    const int result = decodeFrame(n);
    if (result == 0)
        return true;
    const int lowest = std::max(0, n - kMaxLookBack);
    int earlier = n - 1;
    while (earlier >= lowest && decodeFrame(earlier) != 0)
        --earlier;
    if (earlier < lowest)
        picture = blackPicture(m_index);
    qWarning().noquote() << QStringLiteral("VeVU: %1: frame %2 refused by the decoder (%3), "
                                           "skipped: %4 is shown in its place")
                                .arg(m_index.path())
                                .arg(n)
                                .arg(result)
                                .arg(earlier >= lowest ? QStringLiteral("frame %1").arg(earlier)
                                                       : QStringLiteral("black"));
    return false;
}

void KyrParallelDecoder::work()
{
    KyrFrameDecoder decoder(m_library, m_index);
    std::vector<uint8_t> picture(size_t(m_index.pictureSize()));
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        int n = -1;
        m_changed.wait(lock, [&] { return m_stopping || (n = nextToDecode()) >= 0; });
        if (m_stopping)
            return;
        Slot &slot = slotOf(n);
        slot.pending = n;
        lock.unlock();
        const bool decoded = decodeOrReplace(decoder, n, picture);
        lock.lock();
        slot.pending = -1;
        if (!decoded)
            ++m_refused;
        if (inWindow(n)) {
            slot.picture.swap(picture);
            slot.ready = n;
        }
        m_changed.notify_all();
    }
}

void KyrParallelDecoder::advanceTo(int n)
{
    if (n == m_base)
        return;
    m_base = n;
    m_changed.notify_all();
}

void KyrParallelDecoder::read(int n, qint64 offset, qint64 count, uint8_t *dst)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    advanceTo(n);
    Slot &slot = slotOf(n);
    m_changed.wait(lock, [&] { return slot.ready == n; });
    std::memcpy(dst, slot.picture.data() + offset, size_t(count));
}

} // namespace VeVU
