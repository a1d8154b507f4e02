// A second program on the desktop that drags URLs, as a file manager does: it shows a small
// window at the given position, prints "ready" and starts the drag when the left button is
// pressed on it and moved. The drop's outcome goes to stdout ("dropped" or "refused").
//   drag_source_helper X Y URL...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(const QList<QUrl> &urls) : m_urls(urls) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed || !(event->buttons() & Qt::LeftButton))
            return;
        m_pressed = false;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("%s\n", action == Qt::IgnoreAction ? "refused" : "dropped");
        std::fflush(stdout);
        // The target fetches the data after the drop: stay until it is done.
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> m_urls;
    bool m_pressed = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i)
        urls.append(QUrl(QString::fromLocal8Bit(argv[i])));
    DragSource source(urls);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.resize(120, 80);
    source.move(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
    source.show();
    std::printf("ready %llu\n", static_cast<unsigned long long>(source.winId()));
    std::fflush(stdout);
    return app.exec();
}
