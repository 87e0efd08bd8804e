#pragma once

#include "platform/MessageBoxes.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// Answers the program's message boxes in tests: records each one and answers Yes/No
// questions from a queue (then `defaultAnswer`). `onShow` runs while the box would be
// open, for tests that act at that moment.
class ScriptedMessageBoxes final : public platform::MessageBoxes {
public:
    struct Shown {
        QPointer<QWidget> parent;
        platform::Message message;
    };

    bool show(QWidget* parent, const platform::Message& message) override {
        shown.append({parent, message});
        if (onShow)
            onShow(message);
        if (!message.yesNo)
            return false;
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }

    int count() const { return int(shown.size()); }
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().message.text; }
    QString lastTitle() const { return shown.isEmpty() ? QString() : shown.last().message.title; }

    QList<Shown> shown;
    QList<bool> answers;
    bool defaultAnswer = false;
    std::function<void(const platform::Message&)> onShow;
};
