#pragma once

#include <QImage>
#include <QObject>
#include <QThreadPool>

namespace VeVU {

class AVPlayer;
class MpvSession;

// Saves the displayed frame of a player as an image file in a directory.
class VideoCapture : public QObject
{
    Q_OBJECT
public:
    explicit VideoCapture(QObject *parent = nullptr);
    ~VideoCapture() override;

    void setCaptureDir(const QString &dir) { m_dir = dir; }
    QString captureDir() const { return m_dir; }
    // An image writer format ("png", "jpg", ...); "Original" keeps the frame lossless (png).
    void setSaveFormat(const QString &format) { m_format = format; }
    QString saveFormat() const { return m_format; }
    // 0 to 100, -1 for the writer's default.
    void setQuality(int quality) { m_quality = quality; }
    int quality() const { return m_quality; }
    // File name stem; the position in milliseconds is appended. Default: the media's name.
    void setCaptureName(const QString &name) { m_name = name; }
    QString captureName() const { return m_name; }
    void setAutoSave(bool save) { m_autoSave = save; }
    bool autoSave() const { return m_autoSave; }

public slots:
    void capture();

signals:
    void imageCaptured(const QImage &image);
    void saved(const QString &path);
    void failed();
    void failedWithReason(const QString &reason);

private:
    friend class AVPlayer;
    void attach(MpvSession *session, AVPlayer *player);
    void save(const QImage &image, const QString &path);
    QByteArray writerFormat() const;
    QString targetPath() const;
    void fail(const QString &reason);

    MpvSession *m_session = nullptr;
    AVPlayer *m_player = nullptr;
    QString m_dir;
    QString m_format{QStringLiteral("png")};
    int m_quality = -1;
    QString m_name;
    bool m_autoSave = true;
    QThreadPool m_writers;
};

} // namespace VeVU
