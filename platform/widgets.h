// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The helpers every form is built with: the dialog font and window flags, the
// few kinds of control the forms use, placed at their layout's pixels, and the
// one way a control's signal reaches a form's event handler.

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/application.h"

class QAbstractButton;
class QDialog;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace kovra {

// A free font with the metrics of the classic 8-point dialog font.
QFont DialogFont();

// Runs handler through the error guard each time sender emits signal, for as long
// as both sender and form live. handler is a member function of form that takes
// either nothing or the sender, the control that raised the event.
template <class Sender, class Signal, class Form, class Handler>
void ConnectHandler(Sender* sender, Signal signal, Form* form, Handler handler) {
    QObject::connect(sender, signal, form, [sender, form, handler] {
        Guarded([sender, form, handler] {
            if constexpr (std::is_invocable_v<Handler, Form*, Sender*>) {
                std::invoke(handler, form, sender);
            } else {
                std::invoke(handler, form);
            }
        });
    });
}

// Names a component and puts it at its place, in pixels of the form's layout.
template <class Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A speed button: a push button that never takes the keyboard focus.
QToolButton* SpeedButton(QWidget* parent, const char* name, int left, int top, int width,
                         int height, const QString& caption = {});

// A button glyph: a bitmap strip of two square images, the normal and the
// disabled one. The colour of the strip's bottom-left pixel is transparent. The
// strip's drawing at twice the size, where there is one, serves a device pixel
// ratio of 2.
QIcon ButtonGlyph(const QString& resource);

// Every label shows its caption as plain text, letter for letter.

// A label of fixed size.
QLabel* Label(QWidget* parent, const char* name, int left, int top, int width, int height,
              const QString& caption, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
// A label that sizes itself to its caption and font, now and whenever SetCaption or
// SetBold changes them.
QLabel* AutoSizeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption);
// A static text: a label in a sunken frame that can take the keyboard focus. Its
// text is drawn at the alignment, clipped to the frame: a right-aligned text wider
// than the frame is cut on the left, so its end stays in view.
QLabel* StaticText(QWidget* parent, const char* name, int left, int top, int width, int height,
                   Qt::Alignment alignment);
// A one-line edit box: no line break or other control character ever enters it,
// whether typed, pasted or dropped (a multi-line paste keeps its first line), and
// its text has no length limit.
QLineEdit* LineEdit(QWidget* parent, const char* name, int left, int top, int width, int height);
// A spinner bound to its edit box. The box shows the value in ASCII digits, as
// the displays show amounts, whatever digits the locale writes; digits typed in
// another script count as the digits they stand for.
QSpinBox* Spinner(QWidget* parent, const char* name, int left, int top, int width, int height);
// An image: a label that shows a picture.
QLabel* Picture(QWidget* parent, const char* name, int left, int top, int width, int height);

void SetBold(QWidget* widget);
void SetBackground(QWidget* widget, const QColor& colour);

// Captions are stored text (UTF-8, or single-byte text from a data file), shown
// as DisplayText shows them.
//
// Sets a label's caption, shown letter for letter as plain text. A caption wider
// than the label (for a label that sizes itself, wider than the room from its
// left edge to its parent's right edge) is shown with its middle elided.
void SetCaption(QLabel* label, const std::string& text);
// Sets a button's caption, shown letter for letter ("&" makes no shortcut) and
// with its middle elided when it is wider than the button.
void SetCaption(QAbstractButton* button, const std::string& text);

// The caption of a label or a button, as stored text.
template <class Control>
std::string Caption(const Control* control) {
    return control->text().toStdString();
}

// Places a window, its frame counted, at the centre of the screen it is on:
// now, and again once the window manager has framed it. Called as the window is
// first shown, from its showEvent. Where windows cannot place themselves
// (Wayland) the desktop places it.
void CenterOnScreen(QWidget* window);

// Shows a dialog modally and returns its result once it has closed. It is modal
// to its parent window only, not to the whole application: every other window of
// the program, the notification-area icon among them, keeps working meanwhile.
int ShowModal(QDialog& dialog);

// Makes a fresh Dialog for one showing, as a child of parent, and shows it with
// ShowModal; open names it while it exists. Once the wait has ended (which also
// happens without a close, when the program quits) afterWait, if given, runs on
// the dialog, and the dialog is freed, unless it went with its parent meanwhile.
template <class Dialog>
void ShowFreshModal(QWidget* parent, Dialog*& open,
                    const std::type_identity_t<std::function<void(Dialog&)>>& afterWait = {}) {
    QPointer<Dialog> dialog = new Dialog(parent);
    open = dialog;
    ShowModal(*dialog);
    if (dialog) {
        if (afterWait)
            afterWait(*dialog);
        delete dialog.data();
    }
    open = nullptr;
}

// Gives a window back as a normal window: visible, not minimised, raised and
// active, whatever state the user or the window manager left it in. The modal
// dialogs open over it come forward after it, in their order, the last one
// active: otherwise the window would report itself active with its dialog
// behind it.
void ShowNormally(QWidget* window);

// Minimises a window. While the program is active but its focus is on no window
// or another one (the menu that chose the command has just closed), Qt has asked
// for the window to be activated, and the window is minimised once that has
// given it the focus, or after half a second at most. On Wayland Qt sends the
// activation only when the compositor hands it a token, in the same answer that
// gives the focus back; a window minimised before would be shown again by it.
void Minimise(QWidget* window);

}  // namespace kovra
