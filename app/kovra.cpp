// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the application object, the main window, the message loop.

#include <QApplication>

#include "app/locale_separators.h"
#include "app/main.h"
#include "platform/accessibility_bus.h"
#include "platform/application.h"
#include "platform/close_on_signals.h"
#include "platform/widgets.h"

namespace {

// The program's objects and its message loop, all gone when it returns.
int Run() {
    // The program ends when its main window closes, not when its last visible
    // window does: in tray mode no window is visible.
    QApplication::setQuitOnLastWindowClosed(false);
    kovra::Application().SetTitle("Kovra");

    kovra::LocaleSeparatorWatcher separators;
    kovra::CloseOnSignals closeOnSignals;  // SIGTERM, SIGINT, SIGHUP: closed as by the title bar
    auto form = std::make_unique<kovra::TForm1>();
    closeOnSignals.SetWindow(form.get());
    kovra::ConnectHandler(&separators, &kovra::LocaleSeparatorWatcher::separatorsChanged,
                          form.get(), &kovra::TForm1::ApplySeparators);
    form->show();
    form->activateWindow();
    const int result = QApplication::exec();
    form.reset();  // the main window's components go first, a tray icon among them
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Before the first widget, which starts Qt's accessibility.
    kovra::CheckAccessibilityBus();
    return kovra::EndOfProgram(Run());
}
