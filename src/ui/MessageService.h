#pragma once

#include "DataError.h"

#include <QString>

class QWidget;

// Every modal box of the program goes through this service: the real one shows Qt boxes, the
// scripted one in the tests records what was asked and gives scripted answers.
enum class MessageIcon { None, Information, Warning, Critical };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// A save dialog: its title, the file it proposes (folder and name) and the kinds of file it offers,
// as "Berkas Excel (*.xlsx)".
struct SaveQuestion {
    QString title;
    QString proposedPath;
    QString filter;
};

// An open dialog: its title, the folder it starts in and the kinds of file it offers.
struct OpenQuestion {
    QString title;
    QString folder;
    QString filter;
};

struct Message {
    QString text;
    QString title; // empty: the application title is shown
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    // More to read or copy, behind the box's "Tampilkan Rincian..." button; empty for none.
    QString detail = {};
    // The button Enter presses in a Yes/No box.
    MessageAnswer defaultAnswer = MessageAnswer::Yes;
};

class MessageService {
public:
    virtual ~MessageService() = default;

    virtual MessageAnswer show(const Message& message) = 0;
    // An input box: a prompt, a title and an answer field that starts empty. Cancel gives the empty text.
    virtual QString input(const QString& prompt, const QString& title) = 0;
    // A save dialog; the chosen file's full path, or the empty text when the user cancels. An
    // existing file is replaced only after the user has agreed to it in the dialog.
    virtual QString saveFileName(const SaveQuestion& question) = 0;
    // An open dialog; the chosen existing file's full path, or the empty text when the user cancels
    // (which a service without dialogs always does).
    virtual QString openFileName(const OpenQuestion& question) {
        Q_UNUSED(question);
        return {};
    }
    // A short word on `window` (the active window when none is given) after work that leaves it
    // looking as before, where a box that must be closed would be too much: "Disimpan ke ...". A
    // service without a screen says nothing.
    virtual void notify(const QString& text, QWidget* window = nullptr) {
        Q_UNUSED(text);
        Q_UNUSED(window);
    }

    // An OK box.
    void inform(const QString& text, MessageIcon icon = MessageIcon::None, const QString& title = {}) {
        show({text, title, icon, MessageButtons::Ok});
    }
    // A Yes/No box; true for Yes.
    bool ask(const QString& text, const QString& title, MessageIcon icon = MessageIcon::None) {
        return show({text, title, icon, MessageButtons::YesNo}) == MessageAnswer::Yes;
    }
    // A Yes/No box whose Yes loses data (a delete): No is the default, so a stray Enter loses nothing.
    bool askBeforeLosing(const QString& text, const QString& title) {
        return show({.text = text,
                     .title = title,
                     .icon = MessageIcon::None,
                     .buttons = MessageButtons::YesNo,
                     .defaultAnswer = MessageAnswer::No}) == MessageAnswer::Yes;
    }
    // A failure of the database or a report, under the application title.
    void reportError(const QString& text, const QString& detail = {}) {
        show({text, {}, MessageIcon::Critical, MessageButtons::Ok, detail});
    }
    void reportError(const DataError& error) { reportError(error.text(), error.detail()); }
};

// The real boxes. Untitled boxes show the application title.
class QtMessageService : public MessageService {
public:
    explicit QtMessageService(QString applicationTitle) : applicationTitle_(std::move(applicationTitle)) {}
    MessageAnswer show(const Message& message) override;
    QString input(const QString& prompt, const QString& title) override;
    QString saveFileName(const SaveQuestion& question) override;
    QString openFileName(const OpenQuestion& question) override;
    void notify(const QString& text, QWidget* window = nullptr) override;

private:
    QString applicationTitle_;
};
