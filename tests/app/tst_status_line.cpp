// The bottom bar's status line that the window's features tell in: one line over the bar, a text too long
// for it cut in its middle with the whole text in the tooltip, hidden when there is nothing to tell.

#include "app/controls/StatusLine.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The window's bottom bar: as wide as the window.
struct TBar {
    TBar() { Bar.resize(405, 23); }
    QLabel *Line() const { return Bar.findChild<QLabel *>(u"ProfileStatus"_s); }

    QWidget Bar;
};

} // namespace

class TestStatusLine : public QObject {
    Q_OBJECT

private slots:
    void tellsNothingUntilAFeatureDoes();
    void showsATextOnOneLineOverTheBar_data();
    void showsATextOnOneLineOverTheBar();
    void anEmptyTextHidesTheLine();
};

void TestStatusLine::tellsNothingUntilAFeatureDoes() {
    TBar bar;
    const TStatusLine line(bar.Bar);
    QVERIFY(bar.Line());
    QVERIFY(!bar.Line()->isVisibleTo(&bar.Bar));
    QCOMPARE(line.Text(), QString());
}

void TestStatusLine::showsATextOnOneLineOverTheBar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << u"p.json ouvert ; Appliquer l'envoie à la balise."_s << false;
    QTest::newRow("long path") << u"Enregistré dans /home/technician/Documents/sites/north-harbour/"
                                  u"entrance-lights/beacons-2026/00042-before-the-new-schedule.json"_s
                               << true;
}

void TestStatusLine::showsATextOnOneLineOverTheBar() {
    QFETCH(QString, text);
    QFETCH(bool, cut);
    TBar bar;
    TStatusLine line(bar.Bar);
    const auto *later = new QLabel(u"made after the line"_s, &bar.Bar);
    QCOMPARE(bar.Bar.children().last(), later);
    line.Show(text);

    QLabel *label = bar.Line();
    QVERIFY(label->isVisibleTo(&bar.Bar));
    QCOMPARE(label->geometry(), QRect(0, 0, 405, 23));
    QCOMPARE(line.Text(), text);
    QCOMPARE(label->toolTip(), text);
    const int room = label->width() - label->contentsMargins().left() - label->contentsMargins().right();
    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= room, qPrintable(label->text()));
    if (cut) {
        // The start and the end (the file's name) stay readable.
        QVERIFY2(label->text().contains(u'…'), qPrintable(label->text()));
        QVERIFY(label->text().startsWith(u"Enregistré dans /"_s));
        QVERIFY(label->text().endsWith(u".json"_s));
    } else {
        QCOMPARE(label->text(), text);
    }
    // Above whatever the bar shows.
    QCOMPARE(bar.Bar.children().last(), label);
}

void TestStatusLine::anEmptyTextHidesTheLine() {
    TBar bar;
    TStatusLine line(bar.Bar);
    line.Show(u"Échec de la sauvegarde automatique : disque plein"_s);
    line.Show({});
    QVERIFY(!bar.Line()->isVisibleTo(&bar.Bar));
    QCOMPARE(line.Text(), QString());
    QCOMPARE(bar.Line()->toolTip(), QString());
}

QTEST_MAIN(TestStatusLine)
#include "tst_status_line.moc"
