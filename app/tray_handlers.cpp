// SPDX-License-Identifier: GPL-3.0-or-later
// Tray mode of the main window: "SysTray" hides the window behind the
// notification-area icon; the icon's menu shows it again ("Visualizza") or ends
// the program ("Chiudi"). The menu pops up at a right click on the icon, or is
// drawn by notification areas that draw icon menus themselves. Should the
// notification area go away while the window is hidden, the window comes back.

#include <QMenu>

#include "app/main.h"
#include "platform/drawn_picture.h"
#include "platform/notify_icon.h"
#include "platform/widgets.h"
#include "trayicon/trayicon.h"

namespace kovra {

void TForm1::CreateTrayIcon() {
    TrayIcon1 = new TTrayIcon(this);
    TrayIcon1->setObjectName("TrayIcon1");
    TrayIcon1->SetActive(false);
    // The program's own icon, with its drawings at the other sizes that
    // notification areas show; a missing picture leaves the icon empty.
    TrayIcon1->Icon()->SetImages(ProgramIconImages());
    TrayIcon1->SetToolTip("Kovra 2.0");
    TrayIcon1->SetPopupMenu(pop);
    ConnectHandler(&NotificationAreaEvents(), &NotificationAreaNotifier::changed, this,
                   &TForm1::NotificationAreaChanged);
}

void TForm1::SysTray1Click() {
    // Without a notification area an icon could not be seen, and the hidden
    // window could not be brought back: the window is minimised instead.
    if (!NotificationAreaAvailable()) {
        Minimise(this);
        return;
    }
    hide();
    TrayIcon1->SetActive(true);
}

void TForm1::Visualizza1Click() {
    ShowNormally(this);
}

void TForm1::NotificationAreaChanged() {
    // A window hidden behind an icon that can no longer be seen comes back at
    // once. The icon stays active: the notification area shows it again when it
    // returns, and "SysTray" works as before.
    if (TrayIcon1->Active() && !isVisible() && !NotificationAreaAvailable())
        Visualizza1Click();
}

void TForm1::Chiudi1Click() {
    close();
}

void TForm1::RemoveTrayIcon() {
    if (TrayIcon1 == nullptr || !TrayIcon1->Active())
        return;
    TrayIcon1->SetActive(false);
}

}  // namespace kovra
