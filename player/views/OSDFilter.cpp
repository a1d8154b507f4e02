/*
 * Draws a message and the playback time onto video frames. The message is guarded by a mutex, and
 * process() works on a copy, so the lock is not held while painting.
 */
#include "OSDFilter.h"

OSDFilter::OSDFilter(QObject *parent) : VeVU::VideoFilter(parent) {}

bool OSDFilter::isSupported(VeVU::VideoFilterContext::Type type) const
{
    return type == VeVU::VideoFilterContext::Painter || type == VeVU::VideoFilterContext::X11;
}

void OSDFilter::showMessage(const QString &message)
{
    QMutexLocker lock(&m_messageMutex);
    m_message = message;
}

bool OSDFilter::drawsNothing() const
{
    QMutexLocker lock(&m_messageMutex);
    return showType() == ShowNone && m_message.isEmpty();
}

void OSDFilter::clearMessage()
{
    // Takes no lock itself: showMessage() locks the same non-recursive mutex, and locking it twice
    // would deadlock.
    showMessage(QString());
}

QString OSDFilter::message() const
{
    QMutexLocker lock(&m_messageMutex);
    return m_message;
}

void OSDFilter::process(VeVU::Statistics *statistics, VeVU::VideoFrame *)
{
    VeVU::VideoFilterContext *painter = context();
    const QString note = message();
    if (!note.isEmpty()) {
        const int margin = 8;
        painter->drawPlainText(QRectF(painter->rect).adjusted(margin, margin, -margin, -margin),
                               Qt::AlignTop | Qt::AlignLeft, note);
    }
    // Comes after the message, which therefore appears even with the time switched off or no
    // statistics.
    if (showType() == ShowNone || !statistics)
        return;
    painter->drawPlainText(painter->rect, Qt::AlignCenter, text(*statistics));
}
