// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What screen readers get beyond Qt's own accessible widgets: static texts that
// read as read-only text fields, notice of their changed texts, and spoken
// announcements of a new value. Nothing here costs anything while no assistive
// technology listens (QAccessible::isActive()).

#include <QString>

class QAccessibleEvent;
class QLabel;
class QWidget;

namespace kovra {

// Where the notices and announcements below go: assistive technology through
// Qt, unless a test stands in for it (Qt's offscreen platform has no
// assistive technology to listen).
class AssistiveTechnology {
public:
    virtual ~AssistiveTechnology() = default;
    // Whether any listens; nothing is sent otherwise.
    virtual bool Listening() = 0;
    virtual void Notify(QAccessibleEvent& event) = 0;
    virtual void Announce(QWidget* window, const QString& message) = 0;
};

// Installs listener (not owned) and returns the previous one; nullptr restores
// assistive technology through Qt.
AssistiveTechnology* SetAssistiveTechnology(AssistiveTechnology* listener);

// Whether assistive technology listens.
bool AssistiveTechnologyListens();

// Makes label read, for screen readers, as a read-only text field: its text
// through the Text interface, its name its accessible name where it has one,
// otherwise its text.
void MakeAccessibleStaticText(QLabel* label);

// Tells screen readers that label's text, before that the text before, was
// replaced.
void NotifyTextReplaced(QLabel* label, const QString& before);
// Tells screen readers that appended was appended to label's text at position at.
void NotifyTextAppended(QLabel* label, qsizetype at, const QString& appended);

// Has the screen reader speak message, a new value in window (a control of it),
// wherever the keyboard focus is. Qt 6.8 and later send it as an announcement;
// before, as a notification object that shows in window, which screen readers
// speak as it appears.
void Announce(QWidget* window, const QString& message);

}  // namespace kovra
