// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace kovra::test {

// Whether a mouse click that comes from the window system, as a user's does,
// reaches the window: false while a modal dialog blocks it. A plain window of
// its own stands in for the notification-area icon's window, which an
// application-modal dialog would block too.
inline bool ClickReaches(QWidget* window) {
    class Probe : public QObject {
    public:
        explicit Probe(QWidget* target) : target_(target) {}
        bool reached = false;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->window() == target_)
                reached = true;
            return false;
        }

    private:
        QWidget* target_;
    } probe(window);
    qApp->installEventFilter(&probe);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      QPoint(window->width() / 2, window->height() / 2));
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&probe);
    return probe.reached;
}

}  // namespace kovra::test
