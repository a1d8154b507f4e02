#pragma once

#include <QObject>

namespace VeVU {

// The signal side of a renderer (renderers are not QObjects themselves): it became ready to
// take the engine's video.
class VideoReadyNotifier : public QObject
{
    Q_OBJECT
signals:
    void readyForVideo();
};

} // namespace VeVU
