#include "app/controls/StylePictures.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>

#include <cstddef>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A number as QPixmap writes it into its cache keys: each byte from the lowest, low digit first.
template <class Number>
QString KeyDigits(Number value) {
    static constexpr char Digits[] = "0123456789abcdef";
    QString text;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    for (std::size_t index = 0; index < sizeof value; ++index) {
        text += QLatin1Char(Digits[bytes[index] & 0xF]);
        text += QLatin1Char(Digits[bytes[index] >> 4]);
    }
    return text;
}

// The key under which QPixmap(path) looks for a picture it loaded from that file before.
QString PixmapCacheKey(const QFileInfo &file) {
    constexpr uint PixmapType = 0; // QPlatformPixmap::PixmapType
    return u"qt_pixmap"_s + file.absoluteFilePath() +
           KeyDigits(uint(file.lastModified().toSecsSinceEpoch())) + KeyDigits(quint64(file.size())) +
           KeyDigits(PixmapType);
}

void Preload(const QString &path, const char *format) {
    const QFileInfo file(path);
    if (!file.exists())
        return;
    const QString key = PixmapCacheKey(file);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return;
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    if (!picture.isNull())
        QPixmapCache::insert(key, QPixmap::fromImage(picture));
}

} // namespace

void PreloadStylePictures() {
    static bool done = false;
    if (std::exchange(done, true) || QApplication::style()->name() != u"fusion"_s)
        return;
    Preload(u":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"_s, "png");
}
