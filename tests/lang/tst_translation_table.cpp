// The window's translation table as compiled in: its sections, rows, order and exact texts; the line
// format reader and the comma text of the lists.

#include "app/lang/AccessibleNames.h"
#include "lang/CommaText.h"
#include "lang/TranslationTable.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Compares the compiled-in translation table with section names, row counts, keys and texts
// written out here, then feeds small texts to the line parser and to the comma text functions.
// Lookups by section name go through SectionOf(), which gives an empty section in place of a
// missing one, so a wrong name ends in a failed check and not in a null pointer. Texts are
// compared exactly, so a change to a checked text in the table needs the same change here. The
// tests share only constants and the built-in table, which they just read, so none depends on
// another having run.
const TTranslationSection &SectionOf(QStringView name) {
    static const TTranslationSection missing;
    const TTranslationSection *section = TTranslationTable::Builtin().Section(name);
    return section ? *section : missing;
}

// Keeps the order of the rows and any key that comes twice, so comparing the result with a list
// also finds rows that are moved, missing or repeated.
QStringList KeysOf(const TTranslationSection &section) {
    QStringList keys;
    for (const TTranslationRow &row : section.Rows)
        keys.append(row.Key);
    return keys;
}

// French is left as {} where the table has no French text. Qt compares a null and an empty QString
// as equal, so it does not matter which of the two the table gives.
struct TExpectedRow {
    QString Key;
    QString English;
    QString French;
};

// The sixteen rows of one schedule slot, as the table must hold them.
QList<TExpectedRow> SlotRows(int slot) {
    // The label numbers follow no formula, so they are listed per slot as from, to and flashing:
    // slot 2 has Label4, Label5 and Label18, slot 7 has Label14, Label15 and Label16.
    static const int labelNumbers[7][3] = {{1, 2, 17},   {4, 5, 18},   {6, 7, 19},  {8, 9, 20},
                                           {10, 11, 21}, {12, 13, 22}, {14, 15, 16}};
    // The slot must be 1 to 7; it is turned into an index from 0, and any other number would read
    // outside the array.
    const auto *labels = labelNumbers[slot - 1];
    const QString n = QString::number(slot);
    // The order counts as much as the texts, because propertyRowsInTableOrderWithTheirTexts()
    // compares these rows with the table one index at a time.
    return {
        {u"TabSchedule"_s + n + u".Text"_s, n, {}},
        {u"teFromTime"_s + n + u".Format"_s, u"HH:nn"_s, {}},
        {u"teToTime"_s + n + u".Format"_s, u"HH:nn"_s, {}},
        {u"cbSunday"_s + n + u".Text"_s, u"Sun"_s, u"Dim"_s},
        {u"cbMonday"_s + n + u".Text"_s, u"Mon"_s, u"Lun"_s},
        {u"cbTuesday"_s + n + u".Text"_s, u"Tue"_s, u"Mar"_s},
        {u"cbWednesday"_s + n + u".Text"_s, u"Wed"_s, u"Mer"_s},
        {u"cbThursday"_s + n + u".Text"_s, u"Thu"_s, u"Jeu"_s},
        {u"cbFriday"_s + n + u".Text"_s, u"Fri"_s, u"Ven"_s},
        {u"cbSaturday"_s + n + u".Text"_s, u"Sat"_s, u"Sam"_s},
        {u"cbEnabled"_s + n + u".Text"_s, u"Schedule "_s + n + u" Enabled"_s,
         u"Cédule "_s + n + u" en fonction"_s},
        {u"Label%1.Text"_s.arg(labels[0]), u"From"_s, u"De"_s},
        {u"Label%1.Text"_s.arg(labels[1]), u"To"_s, u"à"_s},
        {u"sbFromDay"_s + n + u".Text"_s, u"1"_s, {}},
        {u"sbToDay"_s + n + u".Text"_s, u"31"_s, {}},
        {u"Label%1.Text"_s.arg(labels[2]), u"Flashing"_s, u"Clignotement"_s},
    };
}

// One list serves the first-month and the last-month rows of all seven slots, so a text changed in
// the table for one slot alone makes that slot's row fail.
const QStringList EnglishMonths = {u"January"_s,   u"Febuary"_s, u"March"_s,    u"April"_s,
                                   u"Mai"_s,       u"June"_s,    u"Jully"_s,    u"August"_s,
                                   u"September"_s, u"October"_s, u"November"_s, u"December"_s};
const QStringList FrenchMonths = {u"Janvier"_s,   u"Février"_s, u"Mars"_s,     u"Avril"_s,
                                  u"Mai"_s,       u"Juin"_s,    u"Juillet"_s,  u"Août"_s,
                                  u"Septembre"_s, u"Octobre"_s, u"Novembre"_s, u"Décembre"_s};
// Shared in the same way by the always-on flash list and the flash lists of the seven slots.
const QStringList EnglishFlash = {u"Alternate 500/500"_s, u"Alternate 400/400"_s, u"Alternate 300/300"_s,
                                  u"Alternate 200/200"_s};
const QStringList FrenchFlash = {u"Alternance 500/500"_s, u"Alternance 400/400"_s, u"Alternance 300/300"_s,
                                 u"Alternance 200/200"_s};

} // namespace

class TestTranslationTable : public QObject {
    Q_OBJECT

private slots:
    void builtinTableReadsWithoutErrors() {
        // The resource is read and parsed again here because the parser's error list is needed,
        // and Builtin() is not asked for one.
        QFile file(u":/lang/TranslationTable.txt"_s);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        const QByteArray bytes = file.readAll();
        // Looked for in the raw bytes, before decoding, since decoding can drop the mark without a
        // trace.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF")); // plain UTF-8, no byte-order mark
        QStringList errors;
        // The parsed table is thrown away; only the errors matter. The parser skips a bad line and
        // goes on, so without this check a broken row would just be missing.
        TTranslationTable::Parse(QString::fromUtf8(bytes), &errors);
        QCOMPARE(errors, QStringList());
    }

    void sectionsInTableOrderWithTheirRowCounts() {
        // A row added to or taken from the table needs its count changed here. Sections with 0
        // rows must still be present, in their place. Some counts can be checked against other
        // tests: the 24 rows of stMultiLines_Unicode are the keys built in listRowsInTableOrder().
        const QList<QPair<QString, qsizetype>> expected = {{u"stCaptions_Unicode"_s, 1},
                                                           {u"stHints_Unicode"_s, 0},
                                                           {u"stDisplayLabels_Unicode"_s, 0},
                                                           {u"stFonts_Unicode"_s, 0},
                                                           {u"stMultiLines_Unicode"_s, 24},
                                                           {u"stDlgsCaptions_Unicode"_s, 15},
                                                           {u"stStrings_Unicode"_s, 10},
                                                           {u"stOtherStrings_Unicode"_s, 139},
                                                           {u"stLocales_Unicode"_s, 0},
                                                           {u"stCollections_Unicode"_s, 0},
                                                           {u"stCharSets_Unicode"_s, 0},
                                                           {u"stAddedTexts_Unicode"_s, 3},
                                                           {u"ProfilesAndBackups"_s, 15},
                                                           {u"History"_s, 47},
                                                           {u"WindowChecks"_s, 5},
                                                           {u"ConfigWords"_s, 21},
                                                           {u"Report"_s, 43},
                                                           {u"TeamHistory"_s, 9},
                                                           {u"BeaconNetworks"_s, 74},
                                                           {u"AccessibleNames"_s, 27},
                                                           {u"HistoryAccessibleNames"_s, 7},
                                                           {u"BeaconNetworksAccessibleNames"_s, 11},
                                                           {u"WindowReadings"_s, 76},
                                                           {u"ReportForManagers"_s, 23},
                                                           {u"TeamTrust"_s, 2},
                                                           {u"HistoryLayouts"_s, 2},
                                                           {u"RoundInTheField"_s, 6}};
        QList<QPair<QString, qsizetype>> actual;
        // Both sides are lists and not maps, so a section that has moved fails as surely as one
        // that is missing.
        for (const TTranslationSection &section : TTranslationTable::Builtin().Sections())
            actual.append({section.Name, section.Rows.size()});
        QCOMPARE(actual, expected);
    }

    void everyRowHasBothLanguageColumnsAndAnEnglishText() {
        for (const TTranslationSection &section : TTranslationTable::Builtin().Sections()) {
            for (const TTranslationRow &row : section.Rows) {
                // An empty French text still counts as a column, so the size is 2 for rows with
                // English alone as well. Only the English text must have something in it.
                QCOMPARE(row.Texts.size(), 2);
                QVERIFY2(!row.Text(1).isEmpty(), qPrintable(row.Key));
            }
        }
    }

    void accessibleNamesSayTheNumberTheirPatternStandsFor_data() {
        QTest::addColumn<QString>("section");
        // The section constants are string views, while the column holds QString; the type
        // streamed in must match the column's, hence toString().
        QTest::newRow("window") << SECTION_ACCESSIBLE_NAMES.toString();
        QTest::newRow("history") << SECTION_HISTORY_ACCESSIBLE_NAMES.toString();
        QTest::newRow("beacon networks") << u"BeaconNetworksAccessibleNames"_s;
    }

    void accessibleNamesSayTheNumberTheirPatternStandsFor() {
        // A screen reader speaks every name in both languages; a pattern's number must be in both texts
        // (else slots would share one name) and a plain row's texts have none to fill.
        QFETCH(QString, section);
        const TTranslationSection &names = SectionOf(section);
        // Without this check a misspelt section would pass: SectionOf() would give an empty
        // section and the loop would check nothing.
        QVERIFY(!names.Rows.isEmpty());
        for (const TTranslationRow &row : names.Rows) {
            // Stricter than the check on the whole table, which lets the French text be empty.
            QVERIFY2(!row.Text(LANGUAGE_FRENCH).isEmpty(), qPrintable(row.Key));
            const bool pattern = row.Key.endsWith(u"%1"_s);
            // The key without its %1 is the prefix that control names must begin with. A key of %1
            // alone would have no prefix to tell its controls by.
            QVERIFY2(!pattern || !row.Key.chopped(2).isEmpty(), qPrintable(row.Key));
            // The %1 may stand only once, and only at the end. A key such as a%1b does not end
            // with it, so it counts as a plain row, for which the expected count is 0, and fails.
            QCOMPARE(row.Key.count(u"%1"_s), qsizetype(pattern ? 1 : 0));
            // The comparison works both ways: a pattern's text without %1 fails, and so does a
            // plain row's text that has one, since nothing would fill it in.
            for (const int language : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH})
                QVERIFY2(row.Text(language).contains(u"%1"_s) == pattern, qPrintable(row.Key));
        }
    }

    void rowTexts_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");

        // Copied into QString because the section column is declared with that type.
        const QString captions = SECTION_CAPTIONS.toString();
        const QString dialogs = SECTION_DIALOG_CAPTIONS.toString();
        const QString strings = SECTION_STRINGS.toString();
        const QString others = SECTION_OTHER_STRINGS.toString();
        const QString lists = SECTION_MULTI_LINES.toString();

        QTest::newRow("window caption") << captions << u"TfrmMain"_s << u"Corvane Services - Beacon"_s
                                        << u"Corvane Services - Signaux lumineux"_s;
        QTest::newRow("mode list") << lists << u"cbMode.Items"_s << u"OFF,\"Always ON\",Scheduled"_s
                                   << u"\"Hors fonction\",\"Toujours en fonction\",Cédulé"_s;
        QTest::newRow("light id list") << lists << u"cbConnectLightID.Items"_s << u"None"_s << u"Aucun"_s;

        QTest::newRow("Warning") << dialogs << u"Warning"_s << u"Warning"_s << u"Avertissement"_s;
        QTest::newRow("Error") << dialogs << u"Error"_s << u"Error"_s << u"Erreur"_s;
        QTest::newRow("Information") << dialogs << u"Information"_s << u"Information"_s << u"Information"_s;
        QTest::newRow("Confirm") << dialogs << u"Confirm"_s << u"Confirm"_s << u"Confirmation"_s;
        QTest::newRow("Yes") << dialogs << u"Yes"_s << u"&Yes"_s << u"OUi"_s;
        QTest::newRow("No") << dialogs << u"No"_s << u"&No"_s << u"Non"_s;
        QTest::newRow("OK") << dialogs << u"OK"_s << u"OK"_s << u"Ok"_s;
        QTest::newRow("Cancel") << dialogs << u"Cancel"_s << u"Cancel"_s << u"Annuler"_s;
        QTest::newRow("Abort") << dialogs << u"Abort"_s << u"&Abort"_s << u"Annuler"_s;
        QTest::newRow("Retry") << dialogs << u"Retry"_s << u"&Retry"_s << u"Réesayer"_s;
        QTest::newRow("Ignore") << dialogs << u"Ignore"_s << u"&Ignore"_s << u"Ignorer"_s;
        QTest::newRow("All") << dialogs << u"All"_s << u"&All"_s << u"Tous"_s;
        QTest::newRow("No To All") << dialogs << u"No To All"_s << u"N&o to All"_s << u"Non à tous"_s;
        QTest::newRow("Yes To All") << dialogs << u"Yes To All"_s << u"Yes to &All"_s << u"Oui à tous"_s;
        QTest::newRow("Help") << dialogs << u"Help"_s << u"&Help"_s << u"Aide"_s;

        QTest::newRow("IDS_NO_ACCESS_POINT")
            << strings << u"IDS_NO_ACCESS_POINT"_s << u"Access point unavailable"_s
            << u"Point d'accès non disponnible"_s;
        // The blank in front belongs to the text, so neither the table nor the parser may trim it.
        QTest::newRow("IDS_ACCESS_POINT, leading blanks")
            << strings << u"IDS_ACCESS_POINT"_s << u" WiFi"_s << u" Wifi"_s;
        QTest::newRow("IDS_QUERY_FILENAME")
            << strings << u"IDS_QUERY_FILENAME"_s << u"Filename"_s << u"Nom du fichier"_s;
        QTest::newRow("IDS_OPERATION_SUCCESS")
            << strings << u"IDS_OPERATION_SUCCESS"_s << u"Operation successfull"_s << u"Opération réussie"_s;
        QTest::newRow("IDS_BEACON_MODE_OFF")
            << strings << u"IDS_BEACON_MODE_OFF"_s << u"Off"_s << u"Éteint"_s;
        QTest::newRow("IDS_BEACON_MODE_ON")
            << strings << u"IDS_BEACON_MODE_ON"_s << u"Always On"_s << u"Toujours en fonction"_s;
        QTest::newRow("IDS_BEACON_MODE_SCHEDULE")
            << strings << u"IDS_BEACON_MODE_SCHEDULE"_s << u"Scheduled"_s << u"Cédulé"_s;
        QTest::newRow("IDS_BEACON_MODE_SCHEDULE_MASTER") << strings << u"IDS_BEACON_MODE_SCHEDULE_MASTER"_s
                                                         << u"Scheduled (Master)"_s << u"Cédulé (Maître)"_s;
        QTest::newRow("IDS_NA") << strings << u"IDS_NA"_s << u"N/A"_s << u"N/D"_s;
        QTest::newRow("IDS_OPERATION_FAILED")
            << strings << u"IDS_OPERATION_FAILED"_s << u"Operation failed"_s << u"Échec de l'opération"_s;

        // The French column is empty in this row, and Text(2) must then give an empty text; it
        // does not fall back to English. Such a fallback, where wanted, has to come from the
        // caller.
        QTest::newRow("window style")
            << others << u"TfrmMain.StyleLookup"_s << u"backgroundstyle"_s << QString();
        QTest::newRow("header text") << others << u"HeaderLabel.Text"_s << u"Corvane Services - Beacon"_s
                                     << u"Corvane Services - Signaux lumineux"_s;
        QTest::newRow("access point radio")
            << others << u"rbConnectionAP.Text"_s << u"Local Wifi access point"_s
            << u"Connexion Point d'accès Wifi"_s;
        QTest::newRow("radio group") << others << u"rbConnectNetwork.GroupName"_s << u"ConnType"_s
                                     << QString();
        QTest::newRow("public network radio")
            << others << u"rbConnectNetwork.Text"_s << u"Public Network"_s << u"Réseau publique"_s;
        QTest::newRow("group box") << others << u"GroupBox1.Text"_s << u"Connection details"_s
                                   << u"Détails de la connexion"_s;
        QTest::newRow("apply button")
            << others << u"btnApplyConfig.Text"_s << u"Apply parameters"_s << u"Appliquer les paramètres"_s;
        QTest::newRow("devices label") << others << u"Label23.Text"_s << u"Send schedule to these devices"_s
                                       << u"Envoyer la cédule aux appareils"_s;
        // A text that is the same in both languages is written in both columns, unlike the rows
        // with an empty French text.
        QTest::newRow("version, same in both")
            << others << u"Label24.Text"_s << u"Version:"_s << u"Version:"_s;
        QTest::newRow("node address placeholder")
            << others << u"LabelNodeAddress.Text"_s << u"00000"_s << QString();
        QTest::newRow("clock placeholder")
            << others << u"LabelDeviceTime.Text"_s << u"2017-01-01 22:44"_s << QString();
        QTest::newRow("voltage placeholder") << others << u"LabelDeviceVBatt.Text"_s << u"0 V"_s << QString();

        const QString added = SECTION_ADDED_TEXTS.toString();
        QTest::newRow("refresh button's tool tip")
            << added << u"btnRefreshConnectionDetails.Hint"_s << u"Refresh"_s << u"Actualiser"_s;
        // The text begins with a blank before the dash, and the comparison includes it.
        QTest::newRow("demo title, leading blank")
            << added << u"IDS_DEMO_TITLE"_s << u" — DEMO"_s << u" — DÉMO"_s;
        QTest::newRow("demo notice") << added << u"IDS_DEMO_NOTICE"_s
                                     << u"DEMO: simulated beacon on this computer"_s
                                     << u"DÉMO : balise simulée sur cet ordinateur"_s;
    }

    void rowTexts() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        const TTranslationRow *row = SectionOf(section).Row(key);
        // Row() gives null for a key that is not there, so this stands before the first use of the
        // row and prints the key that was looked for.
        QVERIFY2(row, qPrintable(key));
        // Languages count from 1: 1 is English and 2 is French.
        QTEST(row->Text(1), "english");
        QTEST(row->Text(2), "french");
    }

    // The keys come to 1 + 7 x 3 + 2 = 24, the count expected for this section in
    // sectionsInTableOrderWithTheirRowCounts().
    void listRowsInTableOrder() {
        QStringList expected = {u"cbConnectLightID.Items"_s};
        for (int slot = 1; slot <= 7; ++slot) {
            // The three lists of a slot stand together: cbFromMonth1, cbToMonth1, cbFlashMode1,
            // then cbFromMonth2. Swapping the two loops would give another order and fail.
            for (const QString &prefix : {u"cbFromMonth"_s, u"cbToMonth"_s, u"cbFlashMode"_s})
                expected.append(prefix + QString::number(slot) + u".Items"_s);
        }
        // cbFlashMode0 has the name of a slot's list but stands outside the slots, at the very
        // end.
        expected << u"cbMode.Items"_s << u"cbFlashMode0.Items"_s;
        QCOMPARE(KeysOf(SectionOf(SECTION_MULTI_LINES)), expected);
    }

    void listItems_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("english");
        QTest::addColumn<QStringList>("french");
        QTest::newRow("light id") << u"cbConnectLightID.Items"_s << QStringList{u"None"_s}
                                  << QStringList{u"Aucun"_s};
        QTest::newRow("mode") << u"cbMode.Items"_s << QStringList{u"OFF"_s, u"Always ON"_s, u"Scheduled"_s}
                              << QStringList{u"Hors fonction"_s, u"Toujours en fonction"_s, u"Cédulé"_s};
        QTest::newRow("always-on flash") << u"cbFlashMode0.Items"_s << EnglishFlash << FrenchFlash;
        // With the three rows above, these 7 x 3 rows make 24, so each list in the section has its
        // items checked.
        for (int slot = 1; slot <= 7; ++slot) {
            const QString n = QString::number(slot);
            // The slot goes into the name of the test row, so a failure says which slot's list is
            // wrong.
            QTest::addRow("first month %d", slot)
                << u"cbFromMonth"_s + n + u".Items"_s << EnglishMonths << FrenchMonths;
            QTest::addRow("last month %d", slot)
                << u"cbToMonth"_s + n + u".Items"_s << EnglishMonths << FrenchMonths;
            QTest::addRow("flash %d", slot)
                << u"cbFlashMode"_s + n + u".Items"_s << EnglishFlash << FrenchFlash;
        }
    }

    void listItems() {
        QFETCH(QString, key);
        const TTranslationRow *row = SectionOf(SECTION_MULTI_LINES).Row(key);
        QVERIFY2(row, qPrintable(key));
        // The items are compared after the comma text is taken apart, so this does not notice a
        // change in quoting alone. The raw form of the mode and light id lists is checked in
        // rowTexts().
        QTEST(ItemsFromCommaText(row->Text(1)), "english");
        QTEST(ItemsFromCommaText(row->Text(2)), "french");
    }

    void propertyRowsInTableOrderWithTheirTexts() {
        // The expected list is put together in three parts: 12 rows before the slots, 7 x 16 = 112
        // rows for the slots, and 15 after them, 139 in all. That is also the count expected for
        // the section, so a row added here changes both places.
        QList<TExpectedRow> expected = {
            {u"TfrmMain.StyleLookup"_s, u"backgroundstyle"_s, {}},
            {u"HeaderLabel.StyleLookup"_s, u"toollabel"_s, {}},
            {u"HeaderLabel.Text"_s, u"Corvane Services - Beacon"_s, u"Corvane Services - Signaux lumineux"_s},
            {u"Footer.StyleLookup"_s, u"bottomtoolbar"_s, {}},
            {u"Panel1.StyleLookup"_s, u"panelstyle"_s, {}},
            {u"rbConnectionAP.GroupName"_s, u"ConnType"_s, {}},
            {u"rbConnectionAP.Text"_s, u"Local Wifi access point"_s, u"Connexion Point d'accès Wifi"_s},
            {u"rbConnectNetwork.GroupName"_s, u"ConnType"_s, {}},
            {u"rbConnectNetwork.Text"_s, u"Public Network"_s, u"Réseau publique"_s},
            {u"GroupBox1.Text"_s, u"Connection details"_s, u"Détails de la connexion"_s},
            {u"Label35.Text"_s, u"Address:"_s, u"Adresse:"_s},
            {u"btnRefreshConnectionDetails.StyleLookup"_s, u"refreshtoolbutton"_s, {}},
        };
        // The slots must be added in rising order between the two fixed parts, since position is
        // compared.
        for (int slot = 1; slot <= 7; ++slot)
            expected += SlotRows(slot);
        expected += QList<TExpectedRow>{
            {u"Label3.Text"_s, u"Mode"_s, {}},
            {u"editSlave1.Text"_s, u"0"_s, {}},
            {u"editSlave2.Text"_s, u"0"_s, {}},
            {u"editSlave3.Text"_s, u"0"_s, {}},
            {u"btnApplyConfig.Text"_s, u"Apply parameters"_s, u"Appliquer les paramètres"_s},
            {u"AniIndicator1.StyleLookup"_s, u"aniindicatorstyle"_s, {}},
            {u"Label23.Text"_s, u"Send schedule to these devices"_s, u"Envoyer la cédule aux appareils"_s},
            {u"LabelFlashing0.Text"_s, u"Flashing"_s, u"Clignotement"_s},
            {u"LabelNodeAddress.Text"_s, u"00000"_s, {}},
            {u"Label24.Text"_s, u"Version:"_s, u"Version:"_s},
            {u"LabelDeviceVersion.Text"_s, u"0.0.0"_s, {}},
            {u"Label25.Text"_s, u"Time:"_s, u"Heure:"_s},
            {u"LabelDeviceTime.Text"_s, u"2017-01-01 22:44"_s, {}},
            {u"Label27.Text"_s, u"Voltage:"_s, u"Tension:"_s},
            {u"LabelDeviceVBatt.Text"_s, u"0 V"_s, {}},
        };

        const QList<TTranslationRow> &rows = SectionOf(SECTION_OTHER_STRINGS).Rows;
        // Must come before the loop, which uses one index for both lists: with a shorter expected
        // list, at(index) would run past its end.
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype index = 0; index < rows.size(); ++index) {
            // Tells which row failed, as QVERIFY2 alone would not. The index counts from 0, so the
            // first row of slot 1 is reported as "row 12: TabSchedule1.Text".
            const QByteArray where =
                "row " + QByteArray::number(index) + ": " + expected.at(index).Key.toUtf8();
            // The key is checked before the texts, so two rows that changed places are reported as
            // a wrong key and not as a wrong translation.
            QVERIFY2(rows.at(index).Key == expected.at(index).Key, where.constData());
            QVERIFY2(rows.at(index).Text(1) == expected.at(index).English, where.constData());
            QVERIFY2(rows.at(index).Text(2) == expected.at(index).French, where.constData());
        }
    }

    void messageKeysInTableOrder() {
        // The whole list is compared, so a new message key has to be added here at its place, and
        // the section's count of 10 raised with it.
        QCOMPARE(KeysOf(SectionOf(SECTION_STRINGS)),
                 (QStringList{u"IDS_NO_ACCESS_POINT"_s, u"IDS_ACCESS_POINT"_s, u"IDS_QUERY_FILENAME"_s,
                              u"IDS_OPERATION_SUCCESS"_s, u"IDS_BEACON_MODE_OFF"_s, u"IDS_BEACON_MODE_ON"_s,
                              u"IDS_BEACON_MODE_SCHEDULE"_s, u"IDS_BEACON_MODE_SCHEDULE_MASTER"_s,
                              u"IDS_NA"_s, u"IDS_OPERATION_FAILED"_s}));
    }

    void textOfALanguageOutOfRangeIsEmpty() {
        const TTranslationRow *row = SectionOf(SECTION_STRINGS).Row(u"IDS_NA");
        QVERIFY(row);
        // 0 and 3 are the numbers just outside the valid 1 and 2. They must give an empty text,
        // not English and not a read outside the list of texts.
        QCOMPARE(row->Text(0), QString());
        QCOMPARE(row->Text(3), QString());
    }

    void parserKeepsGoodLinesAndReportsBadOnes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sectionNames");
        QTest::addColumn<QStringList>("keys"); // "section/key" of every kept row
        // Holds only the part of each error that names the line, counted from 1.
        QTest::addColumn<QStringList>("errorLines");

        // Section B has no rows and is kept all the same.
        QTest::newRow("plain") << u"[A]\nk\tone\ttwo\n[B]\n"_s << QStringList{u"A"_s, u"B"_s}
                               << QStringList{u"A/k"_s} << QStringList{};
        // The carriage return must go before a line is looked at; left in place, the first line
        // would not end with its closing bracket.
        QTest::newRow("windows line ends")
            << u"[A]\r\nk\tone\ttwo\r\n"_s << QStringList{u"A"_s} << QStringList{u"A/k"_s} << QStringList{};
        // The line that starts with # has the tabs of a full row and must still be skipped. The
        // row k has two empty texts, which is no error, since both columns are there.
        QTest::newRow("comments and blank lines")
            << u"# note\n\n[A]\n# k\tx\ty\nk\t\t\n"_s << QStringList{u"A"_s} << QStringList{u"A/k"_s}
            << QStringList{};
        // The row is dropped because no section is open yet, but the section that follows is read
        // as usual.
        QTest::newRow("row before a section")
            << u"k\tone\ttwo\n[A]\n"_s << QStringList{u"A"_s} << QStringList{} << QStringList{u"line 1"_s};
        QTest::newRow("too few texts") << u"[A]\nk\tone\nm\tx\ty\n"_s << QStringList{u"A"_s}
                                       << QStringList{u"A/m"_s} << QStringList{u"line 2"_s};
        QTest::newRow("too many texts") << u"[A]\nk\tone\ttwo\tthree\n"_s << QStringList{u"A"_s}
                                        << QStringList{} << QStringList{u"line 2"_s};
        // The line begins with a tab, so its key is empty although both texts are there.
        QTest::newRow("row without key")
            << u"[A]\n\tone\ttwo\n"_s << QStringList{u"A"_s} << QStringList{} << QStringList{u"line 2"_s};
        // The second [A] is reported and opens no new section, but the row after it is kept and
        // goes to the A already there.
        QTest::newRow("section twice") << u"[A]\n[A]\nk\tx\ty\n"_s << QStringList{u"A"_s}
                                       << QStringList{u"A/k"_s} << QStringList{u"line 2"_s};
        QTest::newRow("nameless section")
            << u"[]\n"_s << QStringList{} << QStringList{} << QStringList{u"line 1"_s};
    }

    void parserKeepsGoodLinesAndReportsBadOnes() {
        QFETCH(QString, text);
        QStringList errors;
        // The table is still returned when there are errors, with the good lines in it; the errors
        // come back beside it through the pointer.
        const TTranslationTable table = TTranslationTable::Parse(text, &errors);
        QStringList sectionNames;
        QStringList keys;
        for (const TTranslationSection &section : table.Sections()) {
            sectionNames.append(section.Name);
            // The section is put before the key, so a row kept under the wrong section shows up
            // too.
            for (const TTranslationRow &row : section.Rows)
                keys.append(section.Name + u'/' + row.Key);
        }
        QStringList errorLines;
        for (const QString &error : errors)
            errorLines.append(error.section(u':', 0, 0));
        QTEST(sectionNames, "sectionNames");
        QTEST(keys, "keys");
        QTEST(errorLines, "errorLines");
    }

    void parserKeepsBlanksAndEmptyTexts() {
        // The row's only separators are tabs, so the blanks around the first text are part of it.
        // The tab just before the line end gives the second, empty text.
        const TTranslationTable table = TTranslationTable::Parse(u"[S]\nk\t lead and trail \t\n"_s);
        const TTranslationRow *row = table.Section(u"S")->Row(u"k");
        QVERIFY(row);
        QCOMPARE(row->Text(1), u" lead and trail "_s);
        QCOMPARE(row->Text(2), QString());
    }

    void commaTextToItems_data() {
        QTest::addColumn<QString>("commaText");
        QTest::addColumn<QStringList>("items");
        // An empty text gives no items at all, not one empty item; compare the quoted empty row
        // below.
        QTest::newRow("empty text") << QString() << QStringList{};
        QTest::newRow("one unquoted") << u"None"_s << QStringList{u"None"_s};
        QTest::newRow("mixed") << u"OFF,\"Always ON\",Scheduled"_s
                               << QStringList{u"OFF"_s, u"Always ON"_s, u"Scheduled"_s};
        QTest::newRow("all quoted") << u"\"a b\",\"c\""_s << QStringList{u"a b"_s, u"c"_s};
        // A comma inside quotes does not part items: there are two here, not three.
        QTest::newRow("comma inside quotes") << u"\"x,y\",z"_s << QStringList{u"x,y"_s, u"z"_s};
        // Inside quotes, two quotes in a row stand for one, so the first item reads say "hi" and
        // the quotes around it are gone.
        QTest::newRow("doubled quotes") << u"\"say \"\"hi\"\"\",b"_s << QStringList{u"say \"hi\""_s, u"b"_s};
        QTest::newRow("non-ASCII") << u"Février,Août,\"Cédulé (Maître)\""_s
                                   << QStringList{u"Février"_s, u"Août"_s, u"Cédulé (Maître)"_s};
        // Each comma starts another item, even with nothing after it: three commas give four
        // items, the second and the last of them empty.
        QTest::newRow("empty items") << u"a,,b,"_s << QStringList{u"a"_s, QString(), u"b"_s, QString()};
        // A pair of quotes is how a single empty item is told from no items.
        QTest::newRow("quoted empty") << u"\"\""_s << QStringList{QString()};
        // The end of the text closes an open quote, and the comma before it stays part of the
        // item.
        QTest::newRow("unterminated quote") << u"\"open, end"_s << QStringList{u"open, end"_s};
        // What follows the closing quote is joined to the same item up to the next comma, so "a"b
        // gives ab.
        QTest::newRow("text after closing quote") << u"\"a\"b,c"_s << QStringList{u"ab"_s, u"c"_s};
    }

    void commaTextToItems() {
        QFETCH(QString, commaText);
        QTEST(ItemsFromCommaText(commaText), "items");
    }

    void itemsToCommaText_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("commaText");
        QTest::newRow("none") << QStringList{} << QString();
        // Quotes are added only where an item needs them: Always ON has a blank, the other two are
        // written bare.
        QTest::newRow("mode list") << QStringList{u"OFF"_s, u"Always ON"_s, u"Scheduled"_s}
                                   << u"OFF,\"Always ON\",Scheduled"_s;
        // The quote inside the first item is doubled and the comma in the second is protected,
        // both by putting the item in quotes.
        QTest::newRow("quote and comma") << QStringList{u"a\"b"_s, u"c,d"_s} << u"\"a\"\"b\",\"c,d\""_s;
        // Written bare, one empty item would be an empty text, which reads back as no items.
        QTest::newRow("empty item") << QStringList{QString()} << u"\"\""_s;
        QTest::newRow("non-ASCII") << QStringList{u"Décembre"_s} << u"Décembre"_s;
    }

    void itemsToCommaText() {
        QFETCH(QStringList, items);
        QTEST(CommaTextFromItems(items), "commaText");
        // Items must survive being written and read back. The other direction is not promised: "c"
        // in quotes reads as c, which is then written without them.
        QCOMPARE(ItemsFromCommaText(CommaTextFromItems(items)), items);
    }
};

// Nothing here needs a window: the table and the comma text are plain strings, so an application
// without a GUI is enough.
QTEST_GUILESS_MAIN(TestTranslationTable)
#include "tst_translation_table.moc"
