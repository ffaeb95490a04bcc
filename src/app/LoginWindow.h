#pragma once

#include "DiklatWindow.h"
#include "WindowContext.h"

class PictureButton;
class QLineEdit;

// frmpassword: asks for the user name and the password; only when both match does OK open the
// main menu. Once unlocked it stays unlocked until it closes.
class LoginWindow : public DiklatWindow {
    Q_OBJECT
public:
    explicit LoginWindow(WindowContext context, QWidget* parent = nullptr);

    bool unlocked() const { return unlocked_; }

Q_SIGNALS:
    // TUTUP: the program ends.
    void exitRequested();

private:
    void buildControls();
    void checkUser();
    void checkPassword();
    bool userMatches() const;
    void unlock();
    void openMainMenu();

    WindowContext context_;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    PictureButton* ok_ = nullptr;
    PictureButton* close_ = nullptr;
    bool unlocked_ = false;
};
