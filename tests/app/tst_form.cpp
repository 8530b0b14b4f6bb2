// The window as built: every control found by its composed name, the form's own defaults, the bands, and
// what the operator sees once the window has started.

#include "AniIndicator.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

namespace {

QStringList Items(const QComboBox &combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

QString TextOf(const QWidget &window, const QString &name) {
    const QObject *control = window.findChild<QObject *>(name);
    if (!control)
        return u"<missing>"_s;
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    return u"<no text>"_s;
}

} // namespace

class TestForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void composedNamesResolveToTheirClassOnTheirPage_data();
    void composedNamesResolveToTheirClassOnTheirPage();
    void slotTagsAreThoseOfTheForm();
    void formDefaultsBeforeAnyHandlerRuns();
    void bandsOfTheWindow_data();
    void bandsOfTheWindow();
    void startUpShowsFrenchTexts_data();
    void startUpShowsFrenchTexts();
    void startUpState();
    void englishOnRequest();
    void busyIndicatorTwiceOnThenOnceOff();
};

void TestForm::composedNamesResolveToTheirClassOnTheirPage_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("className");
    const std::pair<const char *, const char *> names[] = {
        {"TabSchedule", "QWidget"},   {"cbEnabled", "QCheckBox"},  {"sbFromDay", "QSpinBox"},
        {"cbFromMonth", "QComboBox"}, {"teFromTime", "QTimeEdit"}, {"sbToDay", "QSpinBox"},
        {"cbToMonth", "QComboBox"},   {"teToTime", "QTimeEdit"},   {"cbSunday", "QCheckBox"},
        {"cbMonday", "QCheckBox"},    {"cbTuesday", "QCheckBox"},  {"cbWednesday", "QCheckBox"},
        {"cbThursday", "QCheckBox"},  {"cbFriday", "QCheckBox"},   {"cbSaturday", "QCheckBox"},
        {"cbFlashMode", "QComboBox"}};
    for (const auto &[prefix, className] : names)
        QTest::newRow(prefix) << QString::fromLatin1(prefix) << QString::fromLatin1(className);
}

void TestForm::composedNamesResolveToTheirClassOnTheirPage() {
    QFETCH(QString, prefix);
    QFETCH(QString, className);
    const auto window = MakeWindow({.runCreationHandler = false});
    const auto *tabs = Find<QTabWidget>(*window, u"TabControl1"_s);

    for (int slot = 1; slot <= 7; ++slot) {
        const QString name = prefix + QString::number(slot);
        const auto matches = window->findChildren<QWidget *>(name);
        QCOMPARE(matches.size(), 1);
        QVERIFY2(matches.first()->inherits(className.toLatin1().constData()), qPrintable(name));
        const QWidget *page = tabs->widget(slot - 1);
        QVERIFY2(page == matches.first() || page->isAncestorOf(matches.first()), qPrintable(name));
    }
    if (prefix != u"cbFlashMode"_s) // cbFlashMode0 is the pattern of mode "Always ON", never composed
        QVERIFY(!window->findChild<QWidget *>(prefix + u'0'));
    QVERIFY(!window->findChild<QWidget *>(prefix + u'8'));
}

void TestForm::slotTagsAreThoseOfTheForm() {
    const auto window = MakeWindow({.runCreationHandler = false});
    const auto tag = [&window](const QString &name) { return Find<QObject>(*window, name)->property("Tag"); };
    QVERIFY(!tag(u"TabSchedule1"_s).isValid());
    for (int slot = 1; slot <= 7; ++slot) {
        for (const char *prefix :
             {"cbEnabled", "cbFromMonth", "cbToMonth", "teFromTime", "teToTime", "sbFromDay", "sbToDay"})
            QCOMPARE(tag(QString::fromLatin1(prefix) + QString::number(slot)).toInt(), slot);
        QVERIFY(!tag(u"cbFlashMode"_s + QString::number(slot)).isValid());
        if (slot > 1)
            QCOMPARE(tag(u"TabSchedule"_s + QString::number(slot)).toInt(), slot);
    }
    const QStringList days{u"cbSunday1"_s,   u"cbMonday1"_s, u"cbTuesday1"_s, u"cbWednesday1"_s,
                           u"cbThursday1"_s, u"cbFriday1"_s, u"cbSaturday1"_s};
    const QList<int> tags{64, 32, 16, 8, 4, 2, 1};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(tag(days[i]).toInt(), tags[i]);
    QVERIFY(!tag(u"cbSunday2"_s).isValid());
}

void TestForm::formDefaultsBeforeAnyHandlerRuns() {
    const auto window = MakeWindow({.runCreationHandler = false});
    QCOMPARE(window->windowTitle(), u"Corvane Services - Beacon"_s);
    QCOMPARE(Find<QComboBox>(*window, u"cbMode"_s)->currentIndex(), 0);
    QCOMPARE(Find<QComboBox>(*window, u"cbFlashMode0"_s)->currentIndex(), 0);
    QCOMPARE(Items(*Find<QComboBox>(*window, u"cbMode"_s)),
             (QStringList{u"OFF"_s, u"Always ON"_s, u"Scheduled"_s}));
    const QStringList months{u"January"_s,   u"Febuary"_s, u"March"_s,    u"April"_s,
                             u"Mai"_s,       u"June"_s,    u"Jully"_s,    u"August"_s,
                             u"September"_s, u"October"_s, u"November"_s, u"December"_s};
    for (int slot = 1; slot <= 7; ++slot) {
        QCOMPARE(FindSlot<QComboBox>(*window, "cbFlashMode", slot)->currentIndex(), 0);
        QCOMPARE(FindSlot<QComboBox>(*window, "cbFromMonth", slot)->currentIndex(), 0);
        QCOMPARE(FindSlot<QComboBox>(*window, "cbToMonth", slot)->currentIndex(), 11);
        QCOMPARE(Items(*FindSlot<QComboBox>(*window, "cbToMonth", slot)), months);
        QCOMPARE(FindSlot<QSpinBox>(*window, "sbFromDay", slot)->value(), 1);
        QCOMPARE(FindSlot<QSpinBox>(*window, "sbToDay", slot)->value(), 31);
        QCOMPARE(FindSlot<QSpinBox>(*window, "sbToDay", slot)->maximum(), 31);
        QCOMPARE(FindSlot<QCheckBox>(*window, "cbEnabled", slot)->text(), u"Schedule %1 Enabled"_s.arg(slot));
    }
    const auto boxes = window->findChildren<QAbstractButton *>();
    for (const QAbstractButton *box : boxes) {
        if (box->isCheckable())
            QCOMPARE(box->isChecked(), box->objectName() == u"rbConnectionAP"_s);
    }
    QVERIFY(Find<TAniIndicator>(*window, u"AniIndicator1"_s)->isHidden());
    QVERIFY(!Find<QWidget>(*window, u"rbConnectNetwork"_s)->isEnabled());
    QVERIFY(!Find<QWidget>(*window, u"cbConnectLightID"_s)->isEnabled());
    QCOMPARE(Find<QComboBox>(*window, u"cbConnectLightID"_s)->currentIndex(), -1);
    for (int index = 0; index < 7; ++index)
        QCOMPARE(Find<QTabWidget>(*window, u"TabControl1"_s)->tabBar()->tabTextColor(index),
                 QColor::fromRgba(0xFF000000));
}

void TestForm::bandsOfTheWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    QTest::newRow("header") << u"Header"_s << 0 << 48;
    QTest::newRow("connection area") << u"Panel1"_s << 48 << 145;
    QTest::newRow("mode area") << u"Panel3"_s << 193 << 96;
    QTest::newRow("schedule tabs") << u"TabControl1"_s << 289 << 217;
    QTest::newRow("empty strip") << u"Panel10"_s << 506 << 31;
    QTest::newRow("apply") << u"btnApplyConfig"_s << 559 << 32;
    QTest::newRow("bottom bar") << u"Footer"_s << 591 << 23;
}

void TestForm::bandsOfTheWindow() {
    QFETCH(QString, name);
    QFETCH(int, top);
    QFETCH(int, height);
    const auto window = MakeWindow();
    window->show();
    QCOMPARE(window->size(), QSize(405, 614));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    const QWidget *band = Find<QWidget>(*window, name);
    QCOMPARE(band->parentWidget(), window.get());
    QCOMPARE(band->geometry(), QRect(0, top, 405, height));
}

void TestForm::startUpShowsFrenchTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const std::pair<const char16_t *, const char16_t *> rows[] = {
        {u"HeaderLabel", u"Corvane Services - Signaux lumineux"},
        {u"GroupBox1", u"Détails de la connexion"},
        {u"Label35", u"Adresse:"},
        {u"Label24", u"Version:"},
        {u"Label25", u"Heure:"},
        {u"Label27", u"Tension:"},
        {u"Label23", u"Envoyer la cédule aux appareils"},
        {u"LabelFlashing0", u"Clignotement"},
        {u"btnApplyConfig", u"Appliquer les paramètres"},
        {u"cbEnabled3", u"Cédule 3 en fonction"},
        {u"cbSunday5", u"Dim"},
        {u"cbSaturday7", u"Sam"},
        {u"Label1", u"De"},
        {u"Label2", u"à"},
        {u"Label17", u"Clignotement"},
        {u"Label14", u"De"},
        {u"Label16", u"Clignotement"},
        // No French text: the form's own stays.
        {u"Label3", u"Mode"},
        {u"LabelNodeAddress", u"00000"},
        {u"LabelDeviceVersion", u"0.0.0"},
        {u"LabelDeviceTime", u"2017-01-01 22:44"},
        {u"LabelDeviceVBatt", u"0 V"},
        // Written by the access point detection (no beacon network among the addresses).
        {u"rbConnectionAP", u"Point d'accès non disponnible"},
    };
    for (const auto &[name, text] : rows)
        QTest::newRow(qPrintable(QString::fromUtf16(name)))
            << QString::fromUtf16(name) << QString::fromUtf16(text);
}

void TestForm::startUpShowsFrenchTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    // The beacon's own endpoint: detection sends nothing, and nothing else here talks to the beacon.
    const auto window = MakeWindow({.endpoint = std::nullopt});
    QCOMPARE(TextOf(*window, name), text);
}

void TestForm::startUpState() {
    const auto window = MakeWindow({.endpoint = std::nullopt});
    QCOMPARE(window->windowTitle(), u"Corvane Services - Signaux lumineux"_s);
    // Only the endpoint's text is compared; nothing in this test talks to the beacon.
    QCOMPARE(window->BeaconEndpoint().Host, u"192.168.12.1"_s);
    QCOMPARE(window->BeaconEndpoint().Port, quint16(40020));

    const auto *mode = Find<QComboBox>(*window, u"cbMode"_s);
    QCOMPARE(Items(*mode), (QStringList{u"Hors fonction"_s, u"Toujours en fonction"_s, u"Cédulé"_s}));
    QCOMPARE(mode->currentText(), u"Toujours en fonction"_s);
    QCOMPARE(Find<QComboBox>(*window, u"cbFlashMode0"_s)->currentText(), u"Alternance 500/500"_s);
    QCOMPARE(FindSlot<QComboBox>(*window, "cbToMonth", 4)->currentText(), u"Décembre"_s);
    QCOMPARE(FindSlot<QComboBox>(*window, "cbFromMonth", 4)->currentText(), u"Janvier"_s);
    QCOMPARE(FindSlot<QComboBox>(*window, "cbFlashMode", 2)->currentText(), u"Alternance 400/400"_s);

    const auto *tabs = Find<QTabWidget>(*window, u"TabControl1"_s);
    QCOMPARE(tabs->currentWidget()->objectName(), u"TabSchedule1"_s);
    for (int index = 0; index < 7; ++index)
        QCOMPARE(tabs->tabText(index), QString::number(index + 1));
    QVERIFY(!tabs->isEnabled());
    QVERIFY(!Find<QWidget>(*window, u"cbFlashMode0"_s)->isHidden());
    QVERIFY(!Find<QWidget>(*window, u"LabelFlashing0"_s)->isHidden());
    QVERIFY(Find<QWidget>(*window, u"rbConnectNetwork"_s)->isHidden());
    QVERIFY(Find<QWidget>(*window, u"cbConnectLightID"_s)->isHidden());

    const auto *busy = Find<TAniIndicator>(*window, u"AniIndicator1"_s);
    QVERIFY(busy->isHidden());
    QVERIFY(!busy->isEnabled());
    QVERIFY(!busy->IsAnimating());
    QVERIFY(!window->OperationRunning());
    QVERIFY(!window->ValidNodeConfig());
}

void TestForm::englishOnRequest() {
    const auto window = MakeWindow({.endpoint = std::nullopt, .language = 1});
    QCOMPARE(window->windowTitle(), u"Corvane Services - Beacon"_s);
    QCOMPARE(Find<QComboBox>(*window, u"cbMode"_s)->currentText(), u"Always ON"_s);
    QCOMPARE(TextOf(*window, u"rbConnectionAP"_s), u"Access point unavailable"_s);
}

void TestForm::busyIndicatorTwiceOnThenOnceOff() {
    const auto window = MakeWindow();
    const auto *busy = Find<TAniIndicator>(*window, u"AniIndicator1"_s);
    window->SetOperationRunning(true);
    window->SetOperationRunning(true);
    QVERIFY(!busy->isHidden());
    QVERIFY(busy->IsAnimating());
    QVERIFY(window->OperationRunning());
    window->SetOperationRunning(false);
    QVERIFY(busy->isHidden());
    QVERIFY(!busy->IsAnimating());
    QVERIFY(!window->OperationRunning());
}

QTEST_MAIN(TestForm)
#include "tst_form.moc"
