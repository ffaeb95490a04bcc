/*
 * Stands in for the boxes a user would answer: a call is recorded first, then answered from the
 * front of its scripted queue, or with a fallback once that queue is empty.
 */
#include "ScriptedMessageService.h"

MessageAnswer ScriptedMessageService::show(const Message& message) {
    messages.append(message);
    if (onShow)
        onShow(message);
    // An OK-only box can have one answer, so it uses up a scripted one only if that is Ok. With
    // Yes queued, an OK box returns Ok and Yes waits for the next question.
    if (message.buttons == MessageButtons::Ok) {
        if (!answers.isEmpty() && answers.first() == MessageAnswer::Ok)
            answers.removeFirst();
        return MessageAnswer::Ok;
    }
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

QString ScriptedMessageService::input(const QString& prompt, const QString& title) {
    inputs.append({prompt, title});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
}

QString ScriptedMessageService::saveFileName(const SaveQuestion& question) {
    saveQuestions.append(question);
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

QString ScriptedMessageService::openFileName(const OpenQuestion& question) {
    openQuestions.append(question);
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

void ScriptedMessageService::clear() {
    messages.clear();
    inputs.clear();
    answers.clear();
    inputAnswers.clear();
    saveQuestions.clear();
    saveAnswers.clear();
    notices.clear();
}

QStringList ScriptedMessageService::texts() const {
    QStringList result;
    for (const auto& message : messages)
        result << message.text;
    return result;
}
