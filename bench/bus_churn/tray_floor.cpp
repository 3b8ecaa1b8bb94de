// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the bus churn benchmark: a window and a tray icon, nothing else.

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(294, 244);
    window.show();
    QSystemTrayIcon icon(QIcon::fromTheme("application-x-executable"));
    icon.show();
    return QApplication::exec();
}
