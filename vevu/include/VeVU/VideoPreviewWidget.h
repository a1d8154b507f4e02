#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

namespace VeVU {

class PreviewDecoder;

// Shows one frame of a file: the frame at timestamp(), decoded with FFmpeg on a worker
// thread. Requests made while one is decoding replace each other, so quick hovering keeps
// at most one pending request and the GUI never waits.
class VideoPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoPreviewWidget(QWidget *parent = nullptr);
    ~VideoPreviewWidget() override;

    void setFile(const QString &file);
    QString file() const { return m_file; }
    void setTimestamp(qint64 ms);
    qint64 timestamp() const { return m_timestamp; }
    // The picture shown (null before the first frame, after an error or an empty file).
    QImage image() const { return m_image; }

public slots:
    // Decodes the frame at timestamp() of file() and shows it when ready.
    void preview();

signals:
    void timestampChanged(qint64 ms);
    void fileChanged(const QString &file);
    // ms: the timestamp that was asked for.
    void gotFrame(qint64 ms);
    void gotError(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showResult(quint64 request, const QImage &image, const QString &error);

    QString m_file;
    qint64 m_timestamp = 0;
    QImage m_image;
    quint64 m_request = 0;
    qint64 m_requestedMs = 0;
    std::unique_ptr<PreviewDecoder> m_decoder;
};

} // namespace VeVU
