// The two committed connection pictures: their exact BMP layout, that Qt reads them as 48 x 48 indexed
// images, and what they show (white corners, cream disc, blue-grey arcs, red dot, and on the second the red
// stroke along the diagonal and nowhere else).

#include "tests/support/TestFiles.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int SIDE = 48;
constexpr qint64 FileSize = 3382;
constexpr quint32 PixelOffset = 1078;

QString PicturePath(const QString &name) {
    return QStringLiteral(ZY_RESOURCES_DIR) + u'/' + name;
}

template <typename T>
T LittleEndianAt(const QByteArray &bytes, qsizetype offset) {
    if (offset < 0 || offset + qsizetype(sizeof(T)) > bytes.size())
        return T{};
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

bool IsRed(QRgb colour) {
    return qRed(colour) > 170 && qGreen(colour) < 90 && qBlue(colour) < 90;
}

bool IsDarkBlueGrey(QRgb colour) {
    return qRed(colour) < 110 && qGreen(colour) < 120 && qBlue(colour) < 140 && qBlue(colour) >= qRed(colour);
}

bool IsCream(QRgb colour) {
    return qRed(colour) > 235 && qGreen(colour) > 225 && qBlue(colour) > 190 && qBlue(colour) < 240 &&
           qRed(colour) > qBlue(colour);
}

QImage Load(const QString &name) {
    return QImage(PicturePath(name), "BMP");
}

} // namespace

class TestConnectionPictures : public QObject {
    Q_OBJECT

private slots:
    void fileLayout_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("BITMAP_1") << u"BITMAP_1.bmp"_s;
        QTest::newRow("BITMAP_2") << u"BITMAP_2.bmp"_s;
    }

    void fileLayout() {
        QFETCH(QString, name);
        const QByteArray bytes = FileBytes(PicturePath(name));
        QCOMPARE(bytes.size(), FileSize);
        QCOMPARE(bytes.first(2), QByteArray("BM"));
        QCOMPARE(LittleEndianAt<quint32>(bytes, 2), quint32(FileSize));
        QCOMPARE(LittleEndianAt<quint32>(bytes, 10), PixelOffset);
        QCOMPARE(LittleEndianAt<quint32>(bytes, 14), 40u); // BITMAPINFOHEADER
        QCOMPARE(LittleEndianAt<qint32>(bytes, 18), SIDE);
        QCOMPARE(LittleEndianAt<qint32>(bytes, 22), SIDE); // positive height: rows bottom-up
        QCOMPARE(LittleEndianAt<quint16>(bytes, 26), quint16(1));
        QCOMPARE(LittleEndianAt<quint16>(bytes, 28), quint16(8));
        QCOMPARE(LittleEndianAt<quint32>(bytes, 30), 0u); // uncompressed
        QCOMPARE(LittleEndianAt<quint32>(bytes, 34), quint32(SIDE * SIDE));
        QCOMPARE(LittleEndianAt<quint32>(bytes, 46), 256u);
        QCOMPARE(PixelOffset, 14u + 40u + 256u * 4u); // the full colour table sits between header and pixels
    }

    void qtReadsAnIndexedImage_data() { fileLayout_data(); }

    void qtReadsAnIndexedImage() {
        QFETCH(QString, name);
        const QImage image = Load(name);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(SIDE, SIDE));
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QCOMPARE(image.colorCount(), 256);
    }

    void bothShowTheSymbolOnACreamDisc_data() { fileLayout_data(); }

    void bothShowTheSymbolOnACreamDisc() {
        QFETCH(QString, name);
        const QImage image = Load(name);
        QVERIFY(!image.isNull());
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(SIDE - 1, 0), QPoint(0, SIDE - 1), QPoint(SIDE - 1, SIDE - 1)})
            QCOMPARE(image.pixel(corner), qRgb(255, 255, 255));
        QVERIFY(IsCream(image.pixel(24, 6)));          // above the arcs
        QVERIFY(IsCream(image.pixel(10, 30)));         // left of the dot, clear of arcs and stroke
        QVERIFY(IsRed(image.pixel(24, 34)));           // the dot
        QVERIFY(IsDarkBlueGrey(image.pixel(24, 14)));  // top of the outer arc
        QVERIFY(IsDarkBlueGrey(image.pixel(31, 21)));  // middle arc, right of the top
        QVERIFY(IsDarkBlueGrey(image.pixel(18, 27)));  // inner arc, left of the top
        QVERIFY(IsDarkBlueGrey(image.pixel(39, 20)));  // right end of the outer arc
        QVERIFY(!IsDarkBlueGrey(image.pixel(24, 17))); // gap between outer and middle arc
    }

    void theSecondIsCrossedOutAlongTheDiagonalOnly() {
        const QImage connected = Load(u"BITMAP_1.bmp"_s);
        const QImage crossed = Load(u"BITMAP_2.bmp"_s);
        QVERIFY(!connected.isNull() && !crossed.isNull());

        for (int i = 12; i <= 36; ++i) {
            const QByteArray where = "diagonal pixel " + QByteArray::number(i);
            QVERIFY2(IsRed(crossed.pixel(i, i)), where.constData());
        }
        int differingOnDiagonal = 0;
        for (int i = 0; i < SIDE; ++i)
            differingOnDiagonal += connected.pixel(i, i) != crossed.pixel(i, i) ? 1 : 0;
        QVERIFY(differingOnDiagonal >= 25);

        for (int y = 0; y < SIDE; ++y) {
            for (int x = 0; x < SIDE; ++x) {
                if (std::abs(x - y) < 8)
                    continue;
                const QByteArray where = "pixel " + QByteArray::number(x) + "," + QByteArray::number(y);
                QVERIFY2(connected.pixel(x, y) == crossed.pixel(x, y), where.constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestConnectionPictures)
#include "tst_connection_pictures.moc"
