/*
 * Builds the prompt and passes its answer on once. OK is enabled only while the field holds text,
 * so Answered never carries an empty passphrase; cancelling closes the dialog without that signal.
 */
#include "app/networks/PassphrasePrompt.h"

#include "app/lang/AccessibleNames.h"
#include "app/networks/NetworkTexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TPassphrasePrompt::TPassphrasePrompt(const QString &question, bool keyringUsable, const TsiLang &lang,
                                     QWidget *parent)
    : QDialog(parent) {
    setObjectName(u"PassphrasePrompt"_s);
    setWindowTitle(NetworkText(lang, u"IDS_NET_PASSPHRASE_TITLE"_s));
    setWindowModality(Qt::WindowModal);
    // The prompt must be created with new, and a plain pointer to it is not valid after it closes.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(question, this);
    label->setObjectName(u"PassphraseQuestion"_s);
    label->setWordWrap(true);
    layout->addWidget(label);
    FField = new QLineEdit(this);
    FField->setObjectName(u"editPassphrase"_s);
    FField->setEchoMode(QLineEdit::Password);
    label->setBuddy(FField);
    layout->addWidget(FField);
    FRemember = new QCheckBox(NetworkText(lang, u"IDS_NET_REMEMBER"_s), this);
    FRemember->setObjectName(u"cbRememberPassphrase"_s);
    FRemember->setVisible(keyringUsable);
    layout->addWidget(FRemember);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(NetworkText(lang, u"IDS_NET_OK"_s), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"btnPassphraseOk"_s);
    ok->setDefault(true);
    buttons->addButton(NetworkText(lang, u"IDS_NET_CANCEL"_s), QDialogButtonBox::RejectRole)
        ->setObjectName(u"btnPassphraseCancel"_s);
    layout->addWidget(buttons);
    // textChanged fires on changes only, so the button must start disabled to match the empty
    // field.
    ok->setEnabled(false);
    connect(FField, &QLineEdit::textChanged, ok,
            [ok](const QString &text) { ok->setEnabled(!text.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const QString passphrase = FField->text();
        // isHidden tells whether the box itself was hidden, whereas isVisible would also be false
        // when a parent is not shown.
        const bool remember = !FRemember->isHidden() && FRemember->isChecked();
        // The field forgets it at once: the prompt itself lingers until deleted.
        FField->clear();
        // Closing only schedules the deletion, so the signal below can still be emitted.
        // finished() comes before Answered, so a listener cannot take it alone for a cancel.
        accept();
        emit Answered(passphrase, remember);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ApplyAccessibleNames(*this, lang, SECTION_NETWORK_ACCESSIBLE_NAMES);
}
