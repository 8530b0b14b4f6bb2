#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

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

TMessagePresenter &MessagePresenter() {
    static TMessagePresenter presenter = RealMessage;
    return presenter;
}

TMessagePresenter &ErrorPresenter() {
    static TMessagePresenter presenter = RealError;
    return presenter;
}

} // namespace

void ShowMessage(const QString &text) {
    MessagePresenter()(text);
}

void ShowErrorBox(const QString &text) {
    ErrorPresenter()(text);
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
