/*
 * Takes the current frame, subtitles included, from the engine, announces it as an image and, when
 * auto-save is on, writes it to disk. capture() asks the session for a raw screenshot and
 * continues in the callback; save() then hands the encoding to the m_writers pool. The worker
 * sends its result back to this object's thread, where saved() is emitted. Failures on any of
 * these steps end in fail().
 */
#include <VeVU/VideoCapture.h>

#include <VeVU/AVPlayer.h>

#include "mpv/EngineProperties.h"
#include "mpv/MpvSession.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

namespace VeVU {
namespace {

// A raw engine screenshot: width, height, stride and "bgr0" bytes, copied into an image.
QImage imageFromScreenshot(const QVariantMap &shot)
{
    const int width = shot.value(EngineField::width).toInt();
    const int height = shot.value(EngineField::height).toInt();
    const int stride = shot.value(EngineField::stride).toInt();
    const QByteArray data = shot.value(EngineField::data).toByteArray();
    // These checks guard the memcpy below: a row must hold four bytes per pixel and the data must
    // cover every row. The product is computed in 64 bits so that large values cannot overflow.
    if (width <= 0 || height <= 0 || stride < width * 4
        || shot.value(EngineField::format).toString() != QLatin1String("bgr0")
        || data.size() < qint64(stride) * height)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    // Rows are copied one by one because the stride may exceed the pixels: at width 1918 a row has
    // 7672 bytes of pixels but may take 7680.
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), data.constData() + qint64(y) * stride, size_t(width) * 4);
    return image;
}

} // namespace

VideoCapture::VideoCapture(QObject *parent) : QObject(parent) {}

VideoCapture::~VideoCapture()
{
    // Running workers use this object for tr() and to post their result, so it must outlive them.
    m_writers.waitForDone();
}

void VideoCapture::attach(MpvSession *session, AVPlayer *player)
{
    m_session = session;
    m_player = player;
}

void VideoCapture::capture()
{
    if (!m_session || !m_player || !m_player->isPlaying()) {
        fail(tr("Nothing is playing"));
        return;
    }
    // The path is fixed now, since it contains the position, which may have moved on when the
    // frame arrives.
    const QString path = targetPath();
    m_session->command(
        {EngineCommand::screenshotRaw, QStringLiteral("subtitles")},
        [this, path](int error, const QVariant &result) {
            if (error < 0) {
                fail(tr("The engine gave no frame: %1").arg(MpvSession::errorText(error)));
                return;
            }
            const QImage image = imageFromScreenshot(result.toMap());
            if (image.isNull()) {
                fail(tr("The engine gave no usable frame"));
                return;
            }
            // The image is announced before saving starts and whether or not it is saved.
            emit imageCaptured(image);
            if (m_autoSave)
                save(image, path);
        });
}

QByteArray VideoCapture::writerFormat() const
{
    // "Original" keeps the frame without loss.
    if (m_format.isEmpty() || m_format.compare(QLatin1String("Original"), Qt::CaseInsensitive) == 0)
        return "png";
    // Qt lists its image formats in lower case, so "JPG" has to become "jpg" to pass the check in
    // save().
    return m_format.toLower().toLatin1();
}

QString VideoCapture::targetPath() const
{
    // The name set by the user comes first, then the media's file name without its last suffix,
    // then "capture". For "movie.mkv" at position 5000, with no directory set and "png" as format,
    // the result is "movie_5000.png" in the temporary directory.
    QString stem = m_name;
    if (stem.isEmpty())
        stem = QFileInfo(QUrl(m_player->file()).isLocalFile() ? QUrl(m_player->file()).toLocalFile()
                                                              : m_player->file())
                   .completeBaseName();
    if (stem.isEmpty())
        stem = QStringLiteral("capture");
    const QString dir = m_dir.isEmpty() ? QDir::tempPath() : m_dir;
    return QStringLiteral("%1/%2_%3.%4")
        .arg(dir, stem)
        .arg(m_player->position())
        .arg(QString::fromLatin1(writerFormat()));
}

void VideoCapture::save(const QImage &image, const QString &path)
{
    const QByteArray format = writerFormat();
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        fail(tr("The image format '%1' cannot be written").arg(QString::fromLatin1(format)));
        return;
    }
    // Copied here so that the worker does not read a member that this thread may change.
    const int quality = m_quality;
    // Encoding a large frame takes long enough to be felt: it runs in a worker thread.
    m_writers.start([this, image, path, format, quality] {
        QString problem;
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            problem = tr("The directory of '%1' cannot be created").arg(path);
        } else {
            QImageWriter writer(path, format);
            writer.setQuality(quality);
            if (!writer.write(image))
                problem = tr("'%1' cannot be written: %2").arg(path, writer.errorString());
        }
        // The queued call runs in this object's thread, so the signals are not emitted from the
        // worker. An empty problem text stands for success.
        QMetaObject::invokeMethod(
            this,
            [this, path, problem] {
                if (problem.isEmpty())
                    emit saved(path);
                else
                    fail(problem);
            },
            Qt::QueuedConnection);
    });
}

void VideoCapture::fail(const QString &reason)
{
    qWarning() << "VeVU capture:" << reason;
    // The signal with the reason goes out before the plain one.
    emit failedWithReason(reason);
    emit failed();
}

} // namespace VeVU
