// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/form_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "platform/application.h"
#include "tests/support/click_probe.h"
#include "tests/support/worked_example.h"

namespace kovra::test {

// Prepares everything the window depends on before a test builds it, and leaves form null: a test
// must call Start, or one of its variants, before Click, Choose or any other helper that goes
// through form.
void FormFixture::SetUp() {
    Application().SetTitle("Kovra");
    SetCurrentSeparators(Separators{",", "."});
    dir = std::make_unique<TempWorkDir>();
    messages = std::make_unique<RecordingMessages>();
}

void FormFixture::TearDown() {
    // The window goes first, while the recorder can still take a message it might show as it
    // closes and its working directory still exists.
    form.reset();
    messages.reset();
    dir.reset();
}

void FormFixture::Start() {
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCoreApplication::processEvents();
}

void FormFixture::StartQuietly() {
    Start();
    messages->Clear();
}

void FormFixture::StartWithTheLira() {
    CopyFlagFiles();
    // The settings and flags must be in the working directory before Start, because creating the
    // window reads them.
    WriteFileBytes("money.vlt", kWorkedExample);
    Start();
    QVERIFY(messages->messages.empty());
    QVERIFY(messages->errors.empty());
}

void FormFixture::Click(const char* name) {
    auto* button = form->findChild<QAbstractButton*>(name);
    // A wrong name fails here and returns, so mouseClick is not handed a null button.
    QVERIFY2(button != nullptr, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void FormFixture::Press(const char* names) {
    // The temporary UTF-8 bytes live until Click returns, which keeps the name pointer valid for
    // the whole call.
    for (const QString& name : QString(names).split(' '))
        Click(name.toUtf8().constData());
}

void FormFixture::Choose(const char* name) {
    auto* action = form->findChild<QAction*>(name);
    QVERIFY2(action != nullptr, name);
    action->trigger();
    QCoreApplication::processEvents();
}

void FormFixture::WithTable(const std::function<void(TFormNazioni&)>& inside) {
    bool ran = false;
    QPointer<TFormNazioni> table;
    // Nazioni1Click holds this function until the table closes, so the work is queued beforehand
    // and runs from the table's own event loop.
    QTimer::singleShot(0, form.get(), [&] {
        table = FormNazioni;
        if (table.isNull() || !table->isVisible())
            return;
        if (QTest::qWaitFor([&] { return QApplication::activeWindow() == table; })) {
            inside(*table);
            ran = true;
        }
        // Closes the table even when it never became active, as Nazioni1Click would otherwise keep
        // waiting. The QPointer is null if inside already destroyed it.
        if (table && table->isVisible())
            table->close();
    });
    form->Nazioni1Click();
    QVERIFY2(ran, "the table was not open while the command ran");
    QVERIFY(table.isNull());
    QCOMPARE(FormNazioni, nullptr);
}

void FormFixture::CheckModalToTheMainWindowOnly(const char* command) {
    QWidget other;
    other.resize(100, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    bool ran = false;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* parent = nullptr;
    bool otherReached = false;
    // Both flags start at the value that fails the checks below, so a reading that was not taken
    // cannot pass.
    bool mainReached = true;
    QTimer::singleShot(0, form.get(), [&] {
        QPointer<QWidget> dialog = QApplication::activeModalWidget();
        if (dialog.isNull())
            return;
        if (QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; })) {
            // Only readings are taken here. A failed QVERIFY would leave just the lambda, skip the
            // close below and keep the dialog open.
            ran = true;
            modality = dialog->windowModality();
            parent = dialog->parentWidget();
            otherReached = ClickReaches(&other);
            mainReached = ClickReaches(form.get());
        }
        if (dialog && dialog->isVisible())
            dialog->close();
    });
    Choose(command);
    QVERIFY2(ran, "no dialog was open and active while the command ran");
    QCOMPARE(modality, Qt::WindowModal);
    QCOMPARE(parent, form.get());
    QVERIFY(otherReached);
    QVERIFY(!mainReached);
    QVERIFY(ClickReaches(form.get()));
}

int RunTheProgram(QObject* context, const std::function<void()>& open,
                  const std::function<void()>& meanwhile) {
    QTimer::singleShot(0, context, [&] {
        // Queued before open blocks in its dialog, so it fires inside the dialog's wait. Placed
        // after open(), it would be queued only once the dialog had closed.
        QTimer::singleShot(0, context, meanwhile);
        open();
    });
    return QApplication::exec();
}

bool TypeIntoTheOpenTable() {
    if (FormNazioni == nullptr)
        return false;
    FormNazioni->edSpagna->setText("166");
    return true;
}

std::string WithTheTypedRate(std::string rates) {
    // Replaces the seven characters of the first "166,386" with "166". The text must contain that
    // rate, as replace throws when find gives npos.
    return rates.replace(rates.find("166,386"), 7, "166");
}

std::string Text(const QLabel* label) {
    return label->text().toStdString();
}
std::string Text(const QAbstractButton* button) {
    return button->text().toStdString();
}
std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

QString AccessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

void CopyFlagFiles() {
    // copy_file throws if the target exists, so this can run only once in a working directory.
    for (const auto& entry : std::filesystem::directory_iterator(KOVRA_FLAGS_DIR))
        std::filesystem::copy_file(entry.path(), entry.path().filename());
}

}  // namespace kovra::test
