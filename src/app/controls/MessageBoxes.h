#pragma once

// The program's two kinds of message box: a plain message with an OK button, and the error box that the
// general error handling shows. Both go through replaceable presenters so tests can answer them.

#include <QString>

#include <exception>
#include <functional>

using TMessagePresenter = std::function<void(const QString &text)>;

// A question with two answers: the texts of its buttons, the first one going on with what was asked.
struct TQuestion {
    QString Text;
    QString Proceed;
    QString Cancel;
};
// True when the technician chose to go on; closing the box, Escape and the default button do not.
using TQuestionPresenter = std::function<bool(const TQuestion &question)>;

void ShowMessage(const QString &text);
void ShowErrorBox(const QString &text);
bool AskQuestion(const TQuestion &question);

// Install another presenter; returns the previous one. An empty presenter restores the real box.
TMessagePresenter SetMessagePresenter(TMessagePresenter presenter);
TMessagePresenter SetErrorPresenter(TMessagePresenter presenter);
TQuestionPresenter SetQuestionPresenter(TQuestionPresenter presenter);

// The general error handling: the error's message in an error box.
void HandleUncaughtError(const std::exception &error);

// Runs one event handler so that no error leaves it into Qt's event loop.
template <class Handler>
void RunGuarded(Handler &&handler) {
    try {
        handler();
    } catch (const std::exception &error) {
        HandleUncaughtError(error);
    }
}
