#pragma once

#include <VeVU/SubtitleAPIProxy.h>
#include <VeVU/VideoFilter.h>

#include <QColor>
#include <QFont>
#include <QPointer>

namespace VeVU {

class AVPlayer;

// The subtitles of a player: an explicit file or files found beside the media, drawn by the
// engine onto the video (and into captures) in the style set here.
class SubtitleFilter : public VideoFilter, public SubtitleAPIProxy
{
    Q_OBJECT
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY fileChanged)
    Q_PROPERTY(bool autoLoad READ autoLoad WRITE setAutoLoad NOTIFY autoLoadChanged)
public:
    explicit SubtitleFilter(QObject *parent = nullptr);

    void setPlayer(AVPlayer *player);
    // The engine draws subtitles into the frame before any output sees it.
    bool drawsNothing() const override { return true; }
    AVPlayer *player() const { return m_player; }

    QString file() const { return m_file; }
    void setFile(const QString &path);
    bool autoLoad() const { return m_autoLoad; }
    void setAutoLoad(bool enabled);
    void setEngines(const QStringList &engines) override;
    void setCodec(const QByteArray &codec) override;

    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor outlineColor() const { return m_outlineColor; }
    void setOutlineColor(const QColor &color);
    bool outline() const { return m_outline; }
    void setOutline(bool enabled);
    int bottomMargin() const { return m_bottomMargin; }
    void setBottomMargin(int pixels);
    double delay() const { return m_delay; }
    void setDelay(double seconds);
    QString fontsDir() const { return m_fontsDir; }
    void setFontsDir(const QString &dir);

    // The subtitle text shown at the current position, empty between lines.
    QString currentText() const { return m_text; }
    // The subtitle file or track in use, empty when none is.
    QString loadedSource() const { return m_loadedSource; }

signals:
    void fileChanged();
    void autoLoadChanged(bool enabled);
    void loaded(const QString &source);
    void loadFailed(const QString &source);
    void textChanged(const QString &text);

protected:
    void process(Statistics *statistics, VideoFrame *frame) override;

private:
    void applyStyle();
    void applyVisibility();
    void applyAutoLoad();
    void onStarted();
    void onEngineProperty(const QString &name, const QVariant &value);
    void loadSubtitles();
    void set(QLatin1String name, const QVariant &value);

    QPointer<AVPlayer> m_player;
    QString m_file;
    bool m_autoLoad = true;
    QFont m_font;
    QColor m_color{Qt::white};
    QColor m_outlineColor{Qt::blue};
    bool m_outline = true;
    int m_bottomMargin = 8;
    double m_delay = 0;
    QString m_fontsDir;
    QString m_text;
    QString m_loadedSource;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace VeVU
