#pragma once

// The window's translation components: TsiLang carries the translation table and rewrites the window's
// texts when its language changes; TsiLangDispatcher holds the active language of every TsiLang linked to
// it. Languages are numbered from 1: 1 "English", 2 "Français".

#include "lang/TranslationTable.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class TsiLang;

class TsiLangDispatcher : public QObject {
    Q_OBJECT

public:
    explicit TsiLangDispatcher(QObject *parent = nullptr);
    ~TsiLangDispatcher() override;

    int ActiveLanguage() const { return FActiveLanguage; }
    // The same number does nothing; a number that is no language is ignored. Otherwise every linked
    // TsiLang switches first, then this dispatcher's Language becomes the new language's name.
    void SetActiveLanguage(int language);
    QString Language() const;
    int NumOfLanguages() const { return LANGUAGE_COUNT; }
    QStringList LangNames() const { return LanguageNames(); }

private:
    friend class TsiLang;
    void Link(TsiLang *translator);
    void Unlink(TsiLang *translator);

    int FActiveLanguage = LANGUAGE_ENGLISH;
    QList<QPointer<TsiLang>> FTranslators;
};

class TsiLang : public QObject {
    Q_OBJECT

public:
    // form: the window whose controls this component translates; its texts are those of language 1.
    explicit TsiLang(QWidget *form, QObject *parent = nullptr);
    // The same with a table of its own instead of the window's, for other forms and for tests.
    TsiLang(QWidget *form, TTranslationTable translationData, QObject *parent = nullptr);
    ~TsiLang() override;

    // Links this component to a dispatcher (nullptr unlinks) and takes the dispatcher's active language
    // without rewriting anything.
    void SetLangDispatcher(TsiLangDispatcher *dispatcher);
    TsiLangDispatcher *LangDispatcher() const { return FLangDispatcher; }

    int ActiveLanguage() const { return FActiveLanguage; }
    // Rewrites the window's texts with those of the language; the same number or a number that is no
    // language does nothing. The dispatcher calls this for every linked component.
    void SetActiveLanguage(int language);
    QString Language() const;
    int NumOfLanguages() const { return LANGUAGE_COUNT; }
    QStringList LangNames() const { return LanguageNames(); }
    // Writes the active language into a part of the window built since the last switch, whose controls
    // hold the texts of language 1.
    void ApplyActiveLanguageTo(QWidget &part) const;

    // The text of a message key in the active language. A key that is not in the messages section gives an
    // empty text; an empty text stays empty (no other language stands in for it).
    QString GetText(const QString &key) const;
    // The text of a key of a section of the window's additions (profiles, history, ...) in the active
    // language, English where that language has none; the key itself when the table lacks the row, so a
    // missing row shows up instead of leaving a blank.
    QString AddedText(QStringView section, const QString &key) const;

    const TTranslationTable &TranslationData() const { return FTranslationData; }

signals:
    // The window's texts are now those of this language.
    void LanguageChanged(int language);

private:
    QPointer<QWidget> FForm;
    QPointer<TsiLangDispatcher> FLangDispatcher;
    int FActiveLanguage = LANGUAGE_ENGLISH;
    TTranslationTable FTranslationData;
};
