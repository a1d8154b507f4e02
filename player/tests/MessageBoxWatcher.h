#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers every message box that shows up while it lives, as a person clicking OK would, and
// remembers their titles and texts. Boxes still up from an earlier step are closed unread: they
// are not this one's.
class MessageBoxWatcher : public QObject
{
public:
    MessageBoxWatcher()
    {
        closeBoxes(false);
        connect(&m_timer, &QTimer::timeout, this, [this] { closeBoxes(true); });
        m_timer.start(20);
    }

    QStringList titles;
    QStringList texts;

private:
    void closeBoxes(bool remember)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            if (remember) {
                titles.append(box->windowTitle());
                texts.append(box->text());
            }
            box->done(QMessageBox::Ok);
        }
    }

    QTimer m_timer;
};
