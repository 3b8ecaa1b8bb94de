// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/form_fixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <filesystem>

#include "platform/application.h"

namespace kovra::test {

void FormFixture::SetUp() {
    Application().SetTitle("Kovra");
    SetCurrentSeparators(Separators{",", "."});
    dir = std::make_unique<TempWorkDir>();
    messages = std::make_unique<RecordingMessages>();
}

void FormFixture::TearDown() {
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

void FormFixture::Click(const char* name) {
    auto* button = form->findChild<QAbstractButton*>(name);
    QVERIFY2(button != nullptr, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void FormFixture::Press(const char* names) {
    for (const QString& name : QString(names).split(' '))
        Click(name.toUtf8().constData());
}

void FormFixture::Choose(const char* name) {
    auto* action = form->findChild<QAction*>(name);
    QVERIFY2(action != nullptr, name);
    action->trigger();
    QCoreApplication::processEvents();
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

void CopyFlagFiles() {
    for (const auto& entry : std::filesystem::directory_iterator(KOVRA_FLAGS_DIR))
        std::filesystem::copy_file(entry.path(), entry.path().filename());
}

}  // namespace kovra::test
