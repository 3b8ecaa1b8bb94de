// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/menu_window.h"

#include <QEvent>
#include <QMenu>
#include <QObject>

namespace kovra {

namespace {

// Closes the menu it watches when the menu's window loses the focus.
class CloseOnDeactivation : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate)
            static_cast<QMenu*>(watched)->close();
        return false;
    }
};

}  // namespace

DetachedMenu::DetachedMenu(QMenu* menu, Qt::WindowFlags flags)
    : menu_(menu), home_(menu->parentWidget()), flags_(menu->windowFlags()) {
    if (home_ != nullptr || flags != flags_)
        menu->setParent(nullptr, flags);
}

DetachedMenu::~DetachedMenu() {
    if (menu_ != nullptr && (home_ != nullptr || menu_->windowFlags() != flags_))
        menu_->setParent(home_, flags_);
}

void ExecMenuAsWindow(QMenu* menu, QPoint at) {
    menu->setFixedSize(menu->sizeHint());
    const DetachedMenu detached(menu, Qt::Window | Qt::FramelessWindowHint);
    // Both end with this call: the filter and the connection's context.
    CloseOnDeactivation closer;
    menu->installEventFilter(&closer);
    QObject::connect(menu, &QMenu::triggered, &closer, [menu] { menu->close(); });
    menu->exec(at);
}

}  // namespace kovra
