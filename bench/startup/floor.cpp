// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the startup benchmark: what a Qt Widgets program of Kovra's shape
// costs with nothing of its own: one fixed-size main window with a menu bar of two
// menus, twenty-four buttons and six labels, shown at once.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolButton>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Floor");

    QMenu* main = window.menuBar()->addMenu("&Main");
    main->addAction("&Open");
    main->addAction("&Hide");
    main->addSeparator();
    QAction* exit = main->addAction("&Exit");
    QObject::connect(exit, &QAction::triggered, &window, &QWidget::close);
    QMenu* help = window.menuBar()->addMenu("?");
    help->addAction("Info");
    help->addAction("About");

    auto* client = new QWidget(&window);
    client->setFixedSize(294, 244);
    window.setCentralWidget(client);
    for (int i = 0; i < 24; ++i) {
        auto* button = new QToolButton(client);
        button->setText(QString::number(i));
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(8 + (i % 6) * 30, 56 + (i / 6) * 30, 25, 25);
    }
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QString("Label %1").arg(i), client);
        label->setGeometry(200, 8 + i * 20, 80, 17);
    }
    window.setFixedSize(window.sizeHint());
    window.show();
    return QApplication::exec();
}
