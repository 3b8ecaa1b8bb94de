// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"
#include "platform/ascii_digits.h"
#include "platform/display_text.h"
#include "platform/drawn_picture.h"

namespace kovra {

namespace {

// The property that marks a label as sizing itself to its caption.
constexpr char kAutoSize[] = "autoSize";

void FitIfAutoSize(QLabel* label) {
    if (label != nullptr && label->property(kAutoSize).toBool())
        label->adjustSize();
}

// Longer texts are cut to their two ends before they are decoded and measured:
// no caption is ever this wide on the screen, and decoding and measuring a huge
// text would freeze the window.
constexpr std::size_t kMeasuredEnds = 512;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The stored text as it is shown, decoded as DisplayText decodes it.
QString ShownText(std::string_view bytes) {
    if (bytes.size() <= 2 * kMeasuredEnds)
        return DisplayText(bytes);
    // Each end is cut where a character begins.
    std::size_t headEnd = kMeasuredEnds;
    while (headEnd > 0 && IsContinuationByte(bytes[headEnd]))
        --headEnd;
    std::size_t tailStart = bytes.size() - kMeasuredEnds;
    while (tailStart < bytes.size() && IsContinuationByte(bytes[tailStart]))
        ++tailStart;
    return DisplayText(bytes.substr(0, headEnd)) + QChar(0x2026) +
           DisplayText(bytes.substr(tailStart));
}

QString Elided(std::string_view text, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(ShownText(text), Qt::ElideMiddle, std::max(width, 0));
}

// Screen readers get a caption's whole text, whatever the control shows of it.
void NameWhole(QWidget* control, const QString& shown, std::string_view text) {
    const QString whole = DisplayText(text);
    control->setAccessibleName(shown == whole ? QString() : whole);
}

// The end of a one-line text that a room width pixels wide can show, and one
// character more: however long the text grows, drawing it costs the same. A text
// of no more characters than the room has pixels is kept whole: drawn
// right-aligned and clipped, it shows the same end, and measuring it character
// by character would cost more than drawing it.
QString VisibleEnd(const QString& text, const QFontMetrics& metrics, int width) {
    if (text.size() <= width)
        return text;
    qsizetype start = text.size();
    for (int used = 0; start > 0 && used <= width;)
        used += metrics.horizontalAdvance(text.at(--start));
    if (start > 0 && text.at(start).isLowSurrogate())
        --start;
    return text.sliced(start);
}

// A label that draws its text at its alignment within its frame, whatever the
// text's width, clipped to the frame: a right-aligned text wider than the label is
// cut on the left, so its end stays in view.
class StaticTextLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // One painter draws the frame and the text, instead of QFrame's own for the
    // frame and a second for the text: a key's repaint starts a single painter.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        painter.setClipRect(room);
        const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
        const bool endInView = !wordWrap() && (alignment() & Qt::AlignRight);
        style()->drawItemText(&painter, room, flags, palette(), isEnabled(),
                              endInView ? VisibleEnd(text(), fontMetrics(), room.width()) : text(),
                              foregroundRole());
    }
};

bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Keeps an edit box to one line of text. What the user inserts ends at the
// cursor; the text it went into held no line break, so every line break belongs
// to the insertion, whose first line alone is kept. Other control characters
// are dropped wherever they are.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        QString kept;
        kept.reserve(input.size());
        int cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (IsLineBreak(c) && i < pos) {
                // The rest of the insertion, up to the cursor, goes with its break.
                cursor -= static_cast<int>(pos - i);
                i = pos - 1;
                continue;
            }
            if (c.category() == QChar::Other_Control || IsLineBreak(c)) {
                if (i < pos)
                    --cursor;
                continue;
            }
            kept += c;
        }
        input = kept;
        pos = cursor;
        return Acceptable;
    }
};

// A spin box that writes its value in ASCII digits and reads digits of any script.
class AsciiDigitSpinBox : public QSpinBox {
public:
    explicit AsciiDigitSpinBox(QWidget* parent) : QSpinBox(parent) { setLocale(QLocale::c()); }

protected:
    QValidator::State validate(QString& input, int& pos) const override {
        input = WithAsciiDigits(input);
        return QSpinBox::validate(input, pos);
    }
};

// Qt on X11 keeps the hint that a window starts minimised from the last time it
// minimised the window itself, even after the window manager has restored it;
// shown again after a hide, the window would come back minimised. Passing the
// hidden window through another state writes the hint anew. A window that Qt
// knows to be minimised needs none of this: restoring it writes the hint.
void RenewStartStateHint(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || window->isVisible() || QGuiApplication::platformName() != "xcb" ||
        (handle->windowStates() & Qt::WindowMinimized))
        return;
    handle->setWindowStates(Qt::WindowMaximized);
    handle->setWindowStates(Qt::WindowNoState);
}

// Where the window goes so that, framed by the margins its window manager gave
// it (none before it is framed), it sits at the centre of the work area of its
// screen: the position of its client area. Nothing when there is no screen.
std::optional<QPoint> CentredPosition(const QWidget* window) {
    const QScreen* screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return std::nullopt;
    const QWindow* handle = window->windowHandle();
    const QMargins frame = handle != nullptr ? handle->frameMargins() : QMargins();
    QRect framed(QPoint(), window->size().grownBy(frame));
    framed.moveCenter(screen->availableGeometry().center());
    return framed.topLeft() + QPoint(frame.left(), frame.top());
}

// Places the client area itself: QWidget::move() places the frame by the
// margins the widget last heard of, which can be older than the window's.
void MoveToScreenCentre(QWidget* window) {
    if (const auto position = CentredPosition(window))
        window->setGeometry(QRect(*position, window->size()));
}

// Centres its window again once the window manager has framed it, and until it
// sits there: the window manager may frame and place it in several steps, each
// seen as an exposure or a move of the window. Where no frame comes (Wayland, a
// window manager without frames), or the window manager keeps the window
// elsewhere, it gives up after a few such events.
class CentreWhenFramed : public QObject {
public:
    explicit CentreWhenFramed(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose && event->type() != QEvent::Move)
            return false;
        const auto* handle = static_cast<QWindow*>(watched);
        const bool framed = !handle->frameMargins().isNull();
        const bool centred = handle->position() == CentredPosition(window_);
        if (framed && !centred)
            MoveToScreenCentre(window_);
        if ((framed && centred) || ++events_ == kEventsAtMost) {
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    static constexpr int kEventsAtMost = 12;
    QWidget* window_;
    int events_ = 0;
};

}  // namespace

QFont DialogFont() {
    QFont font("Liberation Sans");
    font.setPixelSize(11);
    return font;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, int left, int top, int width,
                         int height, const QString& caption) {
    auto* button = Place(new QToolButton(parent), name, left, top, width, height);
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(caption);
    return button;
}

namespace {

// Adds the strip's two images to the icon, its bottom-left colour made transparent.
void AddGlyphStrip(QIcon& icon, QImage strip) {
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = strip.pixel(0, strip.height() - 1);
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            if (strip.pixel(x, y) == transparent)
                strip.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    const int half = strip.width() / 2;
    icon.addPixmap(QPixmap::fromImage(strip.copy(0, 0, half, strip.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(strip.copy(half, 0, strip.width() - half, strip.height())),
                   QIcon::Disabled);
}

}  // namespace

QIcon ButtonGlyph(const QString& resource) {
    const QImage strip(resource);
    if (strip.isNull())
        return {};
    QIcon icon;
    AddGlyphStrip(icon, strip);
    // The drawing at twice the size, which the icon takes at a device pixel ratio of 2.
    const QImage twice(TwiceName(resource));
    if (!twice.isNull())
        AddGlyphStrip(icon, twice);
    return icon;
}

QLabel* Label(QWidget* parent, const char* name, int left, int top, int width, int height,
              const QString& caption, Qt::Alignment alignment) {
    auto* label = Place(new QLabel(caption, parent), name, left, top, width, height);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

QLabel* AutoSizeLabel(QWidget* parent, const char* name, int left, int top,
                      const QString& caption) {
    auto* label = Place(new QLabel(caption, parent), name, left, top, 0, 0);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(kAutoSize, true);
    label->adjustSize();
    return label;
}

QLabel* StaticText(QWidget* parent, const char* name, int left, int top, int width, int height,
                   Qt::Alignment alignment) {
    auto* text = Place(new StaticTextLabel(parent), name, left, top, width, height);
    MakeAccessibleStaticText(text);
    // Its size is the layout's, whatever its text: a new text asks for no new layout.
    text->setFixedSize(width, height);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(alignment);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Its text holds no links and is not selected: otherwise the label lays out
    // a document of its whole text for every key that reaches it. (This sets
    // the focus policy too, so it comes first.)
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setFocusPolicy(Qt::StrongFocus);
    return text;
}

QLineEdit* LineEdit(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* edit = Place(new QLineEdit(parent), name, left, top, width, height);
    edit->setValidator(new OneLineValidator(edit));
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

QSpinBox* Spinner(QWidget* parent, const char* name, int left, int top, int width, int height) {
    return Place(new AsciiDigitSpinBox(parent), name, left, top, width, height);
}

QLabel* Picture(QWidget* parent, const char* name, int left, int top, int width, int height) {
    return Place(new QLabel(parent), name, left, top, width, height);
}

void SetBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
    FitIfAutoSize(qobject_cast<QLabel*>(widget));
}

void SetBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

void SetCaption(QLabel* label, const std::string& text) {
    // A label that sizes itself has the room from its left edge to its parent's
    // right edge.
    const bool autoSize = label->property(kAutoSize).toBool();
    const int room = autoSize && label->parentWidget() != nullptr
                         ? label->parentWidget()->width() - label->x()
                         : label->width();
    const int margins = 2 * (label->frameWidth() + label->margin());
    const QString shown = Elided(text, label->font(), room - margins);
    label->setText(shown);
    NameWhole(label, shown, text);
    FitIfAutoSize(label);
}

void SetCaption(QAbstractButton* button, const std::string& text) {
    // The button's style draws its caption inside a margin on each side.
    const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    const QString shown = Elided(text, button->font(), button->width() - margins);
    // A caption makes no shortcut: the button keeps the one it was given.
    const QKeySequence shortcut = button->shortcut();
    button->setText(QString(shown).replace(u'&', QStringLiteral("&&")));
    button->setShortcut(shortcut);
    NameWhole(button, shown, text);
}

void CenterOnScreen(QWidget* window) {
    MoveToScreenCentre(window);
    // The window manager frames a window once it is on the screen; until then Qt
    // knows no frame, and the window would sit low by its title bar. Centred
    // again, frame counted, when it is first drawn.
    QWindow* handle = window->windowHandle();
    if (handle != nullptr)
        handle->installEventFilter(new CentreWhenFramed(window));
}

int ShowModal(QDialog& dialog) {
    // exec() would make a dialog without a modality of its own application-modal,
    // which also blocks the notification-area icon's window on X11.
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}

void ShowNormally(QWidget* window) {
    // The modal dialogs over the window, the top one first: each is modal to the
    // window of its parent.
    std::vector<QWidget*> dialogs;
    for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window;
         modal = modal->parentWidget() != nullptr ? modal->parentWidget()->window() : nullptr) {
        dialogs.push_back(modal);
    }
    const auto bringBack = [](QWidget* shown) {
        RenewStartStateHint(shown);
        shown->setWindowState((shown->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        shown->show();
        shown->raise();
        shown->activateWindow();
    };
    bringBack(window);
    std::for_each(dialogs.rbegin(), dialogs.rend(), bringBack);
}

void Minimise(QWidget* window) {
    QWindow* handle = window->windowHandle();
    const QWindow* focus = QGuiApplication::focusWindow();
    if (handle == nullptr || focus == handle ||
        QGuiApplication::applicationState() != Qt::ApplicationActive) {
        window->showMinimized();
        return;
    }
    // Whichever comes first, the focus or the time limit, minimises the window
    // and ends the wait.
    auto* limit = new QTimer(window);
    limit->setSingleShot(true);
    const auto minimise = [window, limit] {
        QObject::disconnect(qApp, nullptr, limit, nullptr);
        limit->stop();
        limit->deleteLater();
        window->showMinimized();
    };
    QObject::connect(limit, &QTimer::timeout, limit, minimise);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, limit,
                     [handle, minimise](const QWindow* focused) {
                         if (focused == handle)
                             minimise();
                     });
    limit->start(std::chrono::milliseconds(500));
}

}  // namespace kovra
