// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/message_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "platform/application.h"
#include "platform/display_text.h"
#include "platform/drawn_picture.h"
#include "platform/replaceable.h"
#include "platform/widgets.h"

namespace kovra {

namespace {

class DialogPresenter final : public MessagePresenter {
public:
    void ShowMessage(std::string_view text) override { Show(QMessageBox::NoIcon, text); }
    void ShowErrorBox(std::string_view text) override { Show(QMessageBox::Critical, text); }

private:
    static void Show(QMessageBox::Icon icon, std::string_view text) {
        QMessageBox box(icon, DisplayText(Application().Title()), DisplayText(text),
                        QMessageBox::Ok, Owner());
        box.setObjectName("MessageDialog");
        // The program's icon in the title bar, also for a box that no window owns.
        box.setWindowIcon(ProgramIcon());
        // Messages quote what the user typed: shown as text, never as markup.
        box.setTextFormat(Qt::PlainText);
        ShowModal(box);
    }

    // The window a message box is modal to: the modal dialog on top, whose
    // handler it interrupts, else the main window while it is shown. A box shown
    // before the main window or while it is hidden in the notification area
    // blocks no window and stands centred on the screen.
    static QWidget* Owner() {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        QWidget* main = Application().MainForm();
        return main != nullptr && main->isVisible() ? main : nullptr;
    }
};

Replaceable<MessagePresenter>& Presenter() {
    static DialogPresenter realDialogs;
    static Replaceable<MessagePresenter> presenter(realDialogs);
    return presenter;
}

}  // namespace

MessagePresenter* SetMessagePresenter(MessagePresenter* presenter) {
    return Presenter().Replace(presenter);
}

void ShowMessage(std::string_view text) {
    Presenter()->ShowMessage(text);
}

void ShowErrorBox(std::string_view message) {
    Presenter()->ShowErrorBox(ErrorBoxText(message));
}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

}  // namespace kovra
