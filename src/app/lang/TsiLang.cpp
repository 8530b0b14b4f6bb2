#include "app/lang/TsiLang.h"

#include "app/lang/FormTranslator.h"

#include <utility>

namespace {

bool IsLanguage(int language) {
    return language >= 1 && language <= LANGUAGE_COUNT;
}

} // namespace

TsiLangDispatcher::TsiLangDispatcher(QObject *parent) : QObject(parent) {}

TsiLangDispatcher::~TsiLangDispatcher() = default;

void TsiLangDispatcher::SetActiveLanguage(int language) {
    if (language == FActiveLanguage || !IsLanguage(language))
        return;
    // A copy: a component could be unlinked while the window is rewritten.
    const QList<QPointer<TsiLang>> translators = FTranslators;
    for (const QPointer<TsiLang> &translator : translators) {
        // A translator destroyed earlier in this loop reads as null in the copied list as well, so
        // the test has to be made at each step.
        if (translator)
            translator->SetActiveLanguage(language);
    }
    FActiveLanguage = language;
}

QString TsiLangDispatcher::Language() const {
    // Languages count from 1 and the list from 0: language 2 is entry 1, "Français".
    return LanguageNames().value(FActiveLanguage - 1);
}

void TsiLangDispatcher::Link(TsiLang *translator) {
    // Entries of destroyed translators are dropped here, and the check below keeps a translator
    // from being linked, and so switched, twice.
    FTranslators.removeIf([](const QPointer<TsiLang> &linked) { return linked.isNull(); });
    if (!FTranslators.contains(translator))
        FTranslators.append(translator);
}

void TsiLangDispatcher::Unlink(TsiLang *translator) {
    FTranslators.removeIf(
        [translator](const QPointer<TsiLang> &linked) { return linked.isNull() || linked == translator; });
}

TsiLang::TsiLang(QWidget *form, QObject *parent) : TsiLang(form, TTranslationTable::Builtin(), parent) {}

TsiLang::TsiLang(QWidget *form, TTranslationTable translationData, QObject *parent)
    : QObject(parent), FForm(form), FTranslationData(std::move(translationData)) {}

TsiLang::~TsiLang() {
    if (FLangDispatcher)
        FLangDispatcher->Unlink(this);
}

void TsiLang::SetLangDispatcher(TsiLangDispatcher *dispatcher) {
    if (FLangDispatcher == dispatcher)
        return;
    if (FLangDispatcher)
        FLangDispatcher->Unlink(this);
    FLangDispatcher = dispatcher;
    if (dispatcher) {
        dispatcher->Link(this);
        // The number is set directly, so a form still showing language 1 stays as it is, and a
        // later SetActiveLanguage with this same number returns early.
        FActiveLanguage = dispatcher->ActiveLanguage();
    }
}

void TsiLang::SetActiveLanguage(int language) {
    if (language == FActiveLanguage || !IsLanguage(language))
        return;
    ApplyLanguageToForm(FForm, FTranslationData, language);
    FActiveLanguage = language;
    emit LanguageChanged(language);
}

void TsiLang::ApplyActiveLanguageTo(QWidget &part) const {
    ApplyLanguageToForm(&part, FTranslationData, FActiveLanguage);
}

QString TsiLang::Language() const {
    return LanguageNames().value(FActiveLanguage - 1);
}

QString TsiLang::GetText(const QString &key) const {
    const TTranslationSection *messages = FTranslationData.Section(SECTION_STRINGS);
    if (!messages)
        return {};
    const TTranslationRow *row = messages->Row(key);
    return row ? row->Text(FActiveLanguage) : QString();
}

QString TsiLang::AddedText(QStringView section, const QString &key) const {
    const TTranslationSection *found = FTranslationData.Section(section);
    const TTranslationRow *row = found ? found->Row(key) : nullptr;
    if (!row)
        return key;
    const QString text = row->Text(FActiveLanguage);
    return text.isEmpty() ? row->Text(LANGUAGE_ENGLISH) : text;
}
