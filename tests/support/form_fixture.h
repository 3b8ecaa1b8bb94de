// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fixture of every widget test: each test runs in a fresh temporary working
// directory, its message boxes are recorded instead of shown, and "," is the
// decimal separator. Start() creates the main window there and shows it.
//
// A Qt Test class derives from it and calls SetUp() from its init() slot and
// TearDown() from its cleanup() slot; the test functions then use dir, messages
// and form.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>

#include "app/main.h"
#include "nazioni/nazioni.h"
#include "tests/support/recording_messages.h"
#include "tests/support/work_dir.h"

namespace kovra::test {

class FormFixture {
protected:
    void SetUp();
    void TearDown();

    // Creates the main window, which loads money.vlt from the working directory,
    // shows it and lets its first activation run.
    void Start();
    // Start(), then forgets the messages of the start itself.
    void StartQuietly();
    // Start() with the worked example's settings (the Lira chosen, 2 decimals)
    // and the flag files in the working directory; the start says nothing.
    void StartWithTheLira();
    // A real mouse click on the main window's button of that name.
    void Click(const char* name);
    // Clicks, in turn, the buttons named in a space-separated list.
    void Press(const char* names);
    // Runs the main window's menu command of that name, as a click on it would.
    void Choose(const char* name);
    // Runs "&Nazioni" and does `inside` with the open, active currency table,
    // which is then closed by its title bar unless `inside` ended it. Checks
    // that the table is gone afterwards and its form variable cleared.
    void WithTable(const std::function<void(TFormNazioni&)>& inside);
    // Runs the main window's menu command of that name, which opens a dialog,
    // and checks that while the dialog is open the main window takes no click
    // and every other window does: the notification-area icon's window stays
    // usable. The dialog is then closed by its title bar.
    void CheckModalToTheMainWindowOnly(const char* command);

    std::unique_ptr<TempWorkDir> dir;
    std::unique_ptr<RecordingMessages> messages;
    std::unique_ptr<TForm1> form;
};

// The text a control shows, as the program reads it.
std::string Text(const QLabel* label);
std::string Text(const QAbstractButton* button);
std::string Text(const QLineEdit* edit);
// The name a screen reader hears for a control.
QString AccessibleName(QWidget* widget);

// Runs the program's event loop, as the program's entry does, until the program
// ends, and gives its exit code. Inside the loop, open runs first and opens a
// modal dialog; meanwhile runs inside the dialog's own wait and ends the program.
int RunTheProgram(QObject* context, const std::function<void()>& open,
                  const std::function<void()>& meanwhile);

// Types "166" into the Spagna row of the open currency table, if one is open,
// and tells whether one was.
bool TypeIntoTheOpenTable();
// The rates file text with the Spagna rate as TypeIntoTheOpenTable types it.
std::string WithTheTypedRate(std::string rates);

// Copies the program's flag icon files into the working directory, where the
// program looks for them.
void CopyFlagFiles();

}  // namespace kovra::test
