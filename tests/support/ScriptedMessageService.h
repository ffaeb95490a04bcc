#pragma once

#include "MessageService.h"

#include <QList>
#include <QStringList>

// The message and input boxes for tests: records every box and answers from a script, without
// showing anything. An unscripted Yes/No box answers `defaultAnswer`, an unscripted input box "".
class ScriptedMessageService : public MessageService {
public:
    struct InputRequest {
        QString prompt;
        QString title;
    };

    MessageAnswer show(const Message& message) override;
    QString input(const QString& prompt, const QString& title) override;
    // Answers the next save dialog with `path`; an unscripted one is cancelled.
    QString saveFileName(const SaveQuestion& question) override;
    void answerNextSave(const QString& path) { saveAnswers.append(path); }
    // Answers the next open dialog with `path`; an unscripted one is cancelled.
    QString openFileName(const OpenQuestion& question) override;
    void answerNextOpen(const QString& path) { openAnswers.append(path); }
    // Records the notice and the window it was for.
    void notify(const QString& text, QWidget* window = nullptr) override { notices.append({text, window}); }

    void answerNext(MessageAnswer answer) { answers.append(answer); }
    void answerNextInput(const QString& text) { inputAnswers.append(text); }
    void clear();

    // The texts of the boxes shown so far, in order.
    QStringList texts() const;
    const Message& last() const { return messages.last(); }

    QList<Message> messages;
    QList<InputRequest> inputs;
    QList<MessageAnswer> answers;
    QStringList inputAnswers;
    QList<SaveQuestion> saveQuestions;
    QStringList saveAnswers;
    QList<OpenQuestion> openQuestions;
    QStringList openAnswers;
    struct Notice {
        QString text;
        QWidget* window;
    };
    QList<Notice> notices;
    MessageAnswer defaultAnswer = MessageAnswer::No;
    // Called while a box is "open", for tests that look at the windows at that moment.
    std::function<void(const Message&)> onShow;
};
