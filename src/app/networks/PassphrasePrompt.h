#pragma once

// Asks for the passphrase of a secured beacon network: a password field, never echoed, and a box to keep
// it in the system's keyring (shown only where one can be used). Opened window-modal; it tells its answer
// through Answered and deletes itself when closed.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class TsiLang;

class TPassphrasePrompt : public QDialog {
    Q_OBJECT

public:
    TPassphrasePrompt(const QString &question, bool keyringUsable, const TsiLang &lang, QWidget *parent);

    QLineEdit *Field() const { return FField; }
    QCheckBox *Remember() const { return FRemember; }

signals:
    // Only when the operator gave one; a cancelled prompt says nothing more than finished().
    void Answered(const QString &passphrase, bool remember);

private:
    QLineEdit *FField = nullptr;
    QCheckBox *FRemember = nullptr;
};
