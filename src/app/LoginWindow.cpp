/*
 * Signs a clerk in before the main menu can be opened. Enter in the user box checks the name and
 * moves on to the password box; Enter there checks the password and then the name, passes the name
 * to the data session and enables OK, which opens frmutama. Credentials supplies the comparison
 * for both values from the settings, asked anew at each check.
 */
#include "LoginWindow.h"

#include "Credentials.h"
#include "DataError.h"
#include "DataSession.h"
#include "EntryControls.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QLabel>
#include <QLineEdit>

namespace {
QLabel* addLabel(QWidget* parent, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(Twips::rect(left, top, 1080, 315));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* addBox(QWidget* parent, const char* name, int left, int top) {
    auto* box = textBox(QString::fromLatin1(name), parent);
    // A box at left 1380 ends at 3420, which leaves 240 of the window's 3660 twips, the same
    // margin as left of the captions.
    box->setGeometry(Twips::rect(left, top, 2040, 315));
    return box;
}
} // namespace

LoginWindow::LoginWindow(WindowContext context, QWidget* parent)
    : DiklatWindow(QStringLiteral("frmpassword"), QStringLiteral("Form1"), 3660, 2340, parent), context_(context) {
    buildControls();
    connect(user_, &QLineEdit::returnPressed, this, &LoginWindow::checkUser);
    connect(password_, &QLineEdit::returnPressed, this, &LoginWindow::checkPassword);
    connect(ok_, &PictureButton::clicked, this, &LoginWindow::openMainMenu);
    // Signal to signal: this window only passes the request on, and whoever is connected to
    // exitRequested acts on it.
    connect(close_, &PictureButton::clicked, this, &LoginWindow::exitRequested);
}

void LoginWindow::buildControls() {
    addLabel(this, QStringLiteral("USER"), 240, 240);
    user_ = addBox(this, "txtuser", 1380, 240);
    addLabel(this, QStringLiteral("PASSWORD"), 240, 720);
    password_ = addBox(this, "txtpass", 1380, 720);
    password_->setEchoMode(QLineEdit::Password);
    // The captions USER and PASSWORD are the window's; a screen reader says these instead.
    user_->setAccessibleName(QStringLiteral("Nama pengguna"));
    password_->setAccessibleName(QStringLiteral("Kata sandi"));

    ok_ = new PictureButton(QStringLiteral("cmdok"), QStringLiteral("OK"), Pictures::ok(), this);
    ok_->setGeometry(Twips::rect(720, 1260, 1035, 855));
    ok_->setEnabled(false);
    close_ = new PictureButton(QStringLiteral("cmdtutup"), QStringLiteral("TUTUP"), Pictures::close(), this);
    close_->setGeometry(Twips::rect(1905, 1260, 1035, 855));

    // Each call puts its second widget right after its first, so the pairs run in chain order.
    setTabOrder(user_, password_);
    setTabOrder(password_, ok_);
    setTabOrder(ok_, close_);
    user_->setFocus();
}

bool LoginWindow::userMatches() const {
    return user_->text() == Credentials::user(context_.settings);
}

void LoginWindow::checkUser() {
    if (!userMatches()) {
        context_.messages.inform(QStringLiteral("User salah"));
        user_->setFocus();
        return;
    }
    password_->setFocus();
}

void LoginWindow::checkPassword() {
    // The typed text stays in its box; the copy made for hashing is wiped where it is made.
    bool matches = false;
    try {
        matches = Credentials::passwordMatches(context_.settings, password_->text());
    } catch (const DataError& error) {
        // A failed comparison is reported and ends the check here, so it cannot count as a match.
        context_.messages.reportError(error);
        return;
    }
    if (!matches) {
        context_.messages.inform(QStringLiteral("Password salah"));
        password_->setFocus();
        return;
    }
    // Tab or a click reaches the password box without checkUser, and the name can be edited after
    // it passed, so it is compared again here.
    if (!userMatches()) {
        context_.messages.inform(QStringLiteral("User salah"));
        user_->setFocus();
        return;
    }
    // The history names the clerk who signed in.
    context_.data.signInAs(user_->text());
    unlock();
}

void LoginWindow::unlock() {
    unlocked_ = true;
    // Enabled before it is focused, since Qt gives no focus to a disabled widget.
    ok_->setEnabled(true);
    ok_->setFocus();
}

void LoginWindow::openMainMenu() {
    context_.windows.openOrReport(QStringLiteral("frmutama"), context_.messages);
}
