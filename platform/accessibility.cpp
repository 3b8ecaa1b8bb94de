// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace kovra {

namespace {

// The property that marks a label as a static text.
constexpr char kStaticText[] = "kovraStaticText";

// A static text as screen readers get it: a read-only text field whose Text
// interface holds the label's text, read when asked for, so that a key that
// changes the text costs nothing here. Its name is its accessible name where it
// has one (a display named after its role), otherwise its text.
class StaticTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit StaticTextAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return label()->accessibleName().isEmpty() ? label()->text()
                                                           : label()->accessibleName();
            case QAccessible::Value:
                return label()->text();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    // The Text interface: one line of text, never selected, with no caret of
    // its own.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString whole = label()->text();
        const qsizetype end =
            endOffset < 0 ? whole.size() : std::min<qsizetype>(endOffset, whole.size());
        const qsizetype start = std::clamp<qsizetype>(startOffset, 0, end);
        return whole.sliced(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(label()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // One run of the same (default) attributes over the whole text: a reader
    // that builds the text from the runs gets all of it.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    // Qt's own search for the word or sentence at the offset never ends at the
    // end of the text, where a reader asks after the last character: there the
    // item is the last one; a character there is none.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        const int count = characterCount();
        if (offset < 0 || offset >= count) {
            if (boundary == QAccessible::CharBoundary || count == 0) {
                *startOffset = *endOffset = count;
                return {};
            }
            offset = count - 1;
        }
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    }

private:
    const QLabel* label() const { return static_cast<const QLabel*>(widget()); }
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// A notification: a widget of no size, named after its message, which screen
// readers speak as it shows.
class Notification : public QWidget {
public:
    using QWidget::QWidget;
};

class NotificationAccessible : public QAccessibleWidget {
public:
    explicit NotificationAccessible(QWidget* notification)
        : QAccessibleWidget(notification, QAccessible::Notification) {}
};
#endif

QAccessibleInterface* AccessibleInterface(const QString&, QObject* object) {
    if (auto* label = qobject_cast<QLabel*>(object); label && label->property(kStaticText).toBool())
        return new StaticTextAccessible(label);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (auto* notification = dynamic_cast<Notification*>(object))
        return new NotificationAccessible(notification);
#endif
    return nullptr;
}

void InstallFactory() {
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(&AccessibleInterface), true);
}

// Assistive technology as Qt reaches it.
class QtAssistiveTechnology : public AssistiveTechnology {
public:
    bool Listening() override { return QAccessible::isActive(); }
    void Notify(QAccessibleEvent& event) override { QAccessible::updateAccessibility(&event); }
    void Announce(QWidget* window, const QString& message) override {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QAccessibleAnnouncementEvent event(window, message);
        QAccessible::updateAccessibility(&event);
#else
        // Each message is a notification of its own: a screen reader that reads a
        // notification's name after it showed never hears an older message from
        // its cache. The one before stays while it may still be read.
        InstallFactory();
        static QPointer<Notification> previous;
        static QPointer<Notification> latest;
        delete previous.data();
        previous = latest;
        auto* notification = new Notification(window->window());
        latest = notification;
        notification->setAttribute(Qt::WA_TransparentForMouseEvents);
        notification->setGeometry(0, 0, 0, 0);
        notification->setAccessibleName(message);
        notification->show();
#endif
    }
};

QtAssistiveTechnology qtAssistiveTechnology;
AssistiveTechnology* listener = &qtAssistiveTechnology;

}  // namespace

AssistiveTechnology* SetAssistiveTechnology(AssistiveTechnology* replacement) {
    return std::exchange(listener, replacement != nullptr ? replacement : &qtAssistiveTechnology);
}

bool AssistiveTechnologyListens() {
    return listener->Listening();
}

void MakeAccessibleStaticText(QLabel* label) {
    InstallFactory();
    label->setProperty(kStaticText, true);
}

void NotifyTextReplaced(QLabel* label, const QString& before) {
    if (!listener->Listening())
        return;
    QAccessibleTextUpdateEvent event(label, 0, before, label->text());
    listener->Notify(event);
}

void NotifyTextAppended(QLabel* label, qsizetype at, const QString& appended) {
    if (!listener->Listening())
        return;
    QAccessibleTextInsertEvent event(label, static_cast<int>(at), appended);
    listener->Notify(event);
}

void Announce(QWidget* window, const QString& message) {
    if (listener->Listening())
        listener->Announce(window, message);
}

}  // namespace kovra
