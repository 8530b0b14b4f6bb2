/*
 * Shows plain messages, errors and two-button questions as modal boxes over the active window.
 * Each public call goes through a stored function object that starts out as the real box. The Set
 * functions swap that object and hand back the previous one, so a caller can restore it
 * afterwards. The stored objects are shared by the whole program and have no lock of their own.
 */
#include "app/controls/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget *ActiveWindow() {
    return QApplication::activeWindow();
}

void RealMessage(const QString &text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ZyBeaconCfg"), text, QMessageBox::Ok,
                    ActiveWindow());
    box.exec();
}

void RealError(const QString &text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ZyBeaconCfg"), text, QMessageBox::Ok,
                    ActiveWindow());
    box.exec();
}

bool RealQuestion(const TQuestion &question) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("ZyBeaconCfg"), question.Text, QMessageBox::NoButton,
                    ActiveWindow());
    QPushButton *proceed = box.addButton(question.Proceed, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(question.Cancel, QMessageBox::RejectRole);
    // What the beacon holds is at stake: Enter alone never goes on.
    box.setDefaultButton(cancel);
    // Escape and the window's close button count as a click on cancel, so the comparison below
    // gives false for them.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == proceed;
}

// Built on first use and returned by reference, so that the setter can replace the stored function
// in place.
TMessagePresenter &MessagePresenter() {
    static TMessagePresenter presenter = RealMessage;
    return presenter;
}

TMessagePresenter &ErrorPresenter() {
    static TMessagePresenter presenter = RealError;
    return presenter;
}

TQuestionPresenter &QuestionPresenter() {
    static TQuestionPresenter presenter = RealQuestion;
    return presenter;
}

} // namespace

void ShowMessage(const QString &text) {
    MessagePresenter()(text);
}

void ShowErrorBox(const QString &text) {
    ErrorPresenter()(text);
}

bool AskQuestion(const TQuestion &question) {
    return QuestionPresenter()(question);
}

TQuestionPresenter SetQuestionPresenter(TQuestionPresenter presenter) {
    // Calling an empty std::function throws, so an empty presenter is replaced by the real box
    // before it is stored.
    return std::exchange(QuestionPresenter(), presenter ? std::move(presenter) : RealQuestion);
}

TMessagePresenter SetMessagePresenter(TMessagePresenter presenter) {
    return std::exchange(MessagePresenter(), presenter ? std::move(presenter) : RealMessage);
}

TMessagePresenter SetErrorPresenter(TMessagePresenter presenter) {
    return std::exchange(ErrorPresenter(), presenter ? std::move(presenter) : RealError);
}

void HandleUncaughtError(const std::exception &error) {
    ShowErrorBox(QString::fromUtf8(error.what()));
}
