// SPDX-License-Identifier: GPL-3.0-or-later
// From a typed digit to the display painted with it: Kovra's main window against
// the floor, a bare Qt label of the same size and font whose window appends each
// typed character to it. One iteration is one key press and release, delivered
// as the window system's are, and the display repainted at once. The entry is
// short (emptied every 16 keys, untimed) or holds 20,000 digits already.
//
// Run on Qt's offscreen platform: QT_QPA_PLATFORM=offscreen keypress_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>
#include <fstream>
#include <memory>

#include "app/main.h"
#include "platform/application.h"
#include "tests/support/recording_messages.h"

namespace kovra {
namespace {

constexpr int kShortEntry = 16;
constexpr int kLongEntry = 20'000;

// Presses and releases the key "7" on widget, through the application object.
void TypeSeven(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(widget, &release);
}

// The floor: a window that appends each typed character to its label.
class FloorWindow : public QWidget {
public:
    FloorWindow() {
        setFixedSize(294, 244);
        display = new QLabel(this);
        display->setGeometry(15, 32, 130, 17);
        display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        QFont font = display->font();
        font.setPixelSize(13);
        font.setBold(true);
        display->setFont(font);
    }
    QLabel* display;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        display->setText(display->text() + event->text());
    }
};

// Types into target until the display reads as long as the entry should be,
// untimed, then times one key at a time, the display repainted after each.
template <class Clear>
void TypeKeys(benchmark::State& state, QWidget* target, QLabel* display, Clear clear) {
    const int entry = static_cast<int>(state.range(0));
    if (entry == kLongEntry) {
        display->setText(QString("1").repeated(kLongEntry));
        TypeSeven(target);
    }
    int typed = 0;
    for (auto _ : state) {
        if (entry == kShortEntry && typed++ % kShortEntry == 0) {
            state.PauseTiming();
            clear();
            state.ResumeTiming();
        }
        TypeSeven(target);
        display->repaint();
    }
    state.counters["length"] = static_cast<double>(display->text().size());
}

void BM_FloorLabel(benchmark::State& state) {
    FloorWindow window;
    window.show();
    QApplication::processEvents();
    window.setFocus();
    TypeKeys(state, &window, window.display, [&window] { window.display->clear(); });
}

void BM_KovraDisplay(benchmark::State& state) {
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    std::ofstream("money.vlt", std::ios::binary) << "Lira\r\n 1.93626999999955E+0003\r\n0\r\n\r\n";
    test::RecordingMessages messages;
    TForm1 form;
    form.show();
    QApplication::processEvents();
    form.stDisplay->setFocus();
    TypeKeys(state, form.stDisplay, form.stDisplay, [&form] { form.SpeedButton11->click(); });
    if (!messages.messages.empty() || !messages.errors.empty())
        state.SkipWithError("the program said something");
}

BENCHMARK(BM_FloorLabel)->Arg(kShortEntry)->Arg(kLongEntry)->Iterations(300)->Repetitions(5);
BENCHMARK(BM_KovraDisplay)->Arg(kShortEntry)->Arg(kLongEntry)->Iterations(300)->Repetitions(5);

}  // namespace
}  // namespace kovra

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kovra::Application().SetTitle("Kovra");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
