#pragma once

#include <QObject>
#include <QPointer>

// Plays the files the desktop asks the application to open (QEvent::FileOpen) in the target
// window, through its play(QUrl) slot.
class AppEventFilter : public QObject
{
    Q_OBJECT
public:
    explicit AppEventFilter(QObject *target = nullptr, QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> m_target;
};
