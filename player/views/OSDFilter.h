#pragma once

#include "OSD.h"

#include <VeVU/VideoFilter.h>

#include <QMutex>
#include <QString>

// Draws the OSD text centred over every displayed frame, and a short message (what a capture
// did) in the top left corner while one is set.
class OSDFilter : public VeVU::VideoFilter, public VeVU::OSD
{
    Q_OBJECT

public:
    explicit OSDFilter(QObject *parent = nullptr);

    bool isSupported(VeVU::VideoFilterContext::Type type) const override;
    bool drawsNothing() const override;

    void showMessage(const QString &message);
    void clearMessage();
    QString message() const;

protected:
    void process(VeVU::Statistics *statistics, VeVU::VideoFrame *frame = nullptr) override;

private:
    // Set on the GUI thread, read on the video output path.
    mutable QMutex m_messageMutex;
    QString m_message;
};
