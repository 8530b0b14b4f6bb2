// The team server's address as the operator types it (libpq's URL form) and the service file entry it may
// name, on arbitrary text.
//
// Byte 0 chooses the form. URL (bit 0 clear): the rest is the address. Checked: an accepted address holds
// no password (neither user:password@ nor a password option), and each of its options is
// given back, by name, exactly as the address spelt it (the first of a name), whatever quotes and
// backslashes it holds; a refusal, and the address as messages show it, never repeat the password the
// text holds (as Qt's tolerant reading of it finds one, where it appears only once). Service (bit 0 set):
// the first line is the entry's name, the rest the file. Checked: a value found is one trimmed line, and
// none is found for an entry the file does not name.

#include "fuzz/support/FuzzCheck.h"
#include "history/TeamServerAddress.h"

#include <QUrl>
#include <QUrlQuery>

#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// The words of the refusals themselves, which a short password may happen to spell.
const QString &Wording() {
    static const QString wording = [] {
        QString all;
        for (const QString &url :
             {u""_s, u"postgresql://u:p@h/d"_s, u"postgresql://h/a/b"_s, u"postgresql://h/d?Bad=1"_s,
              u"postgresql://h/d?a=;"_s, u"postgresql://h/d?sslpassword=x"_s}) {
            QString error;
            ParseTeamServerAddress(url, error);
            all += error + u'\n';
        }
        return all;
    }();
    return wording;
}

// A password appears in the text only where it stands as one; a short one could be anything else too.
bool Telling(const QString &text, const QString &password) {
    return password.size() >= 3 && text.count(password) == 1 && !Wording().contains(password);
}

void CheckUrl(const QString &url) {
    QString error;
    const auto address = ParseTeamServerAddress(url, error);
    const QUrl tolerant(url, QUrl::TolerantMode);
    QStringList secrets;
    if (!tolerant.password().isEmpty())
        secrets.append(u':' + tolerant.password(QUrl::FullyEncoded) + u'@');
    // A name however it is spelt (%73slpassword), its value as the text holds it.
    const auto decoded = QUrlQuery(tolerant).queryItems(QUrl::FullyDecoded);
    const auto encoded = QUrlQuery(tolerant).queryItems(QUrl::FullyEncoded);
    for (qsizetype index = 0; index < decoded.size() && index < encoded.size(); ++index) {
        const QString &name = decoded[index].first;
        if (name.compare(u"password"_s, Qt::CaseInsensitive) == 0 ||
            name.compare(u"sslpassword"_s, Qt::CaseInsensitive) == 0)
            secrets.append(u'=' + encoded[index].second);
    }
    const QString shown = AddressForDisplay(url);
    // Each as the text spells it, with what stands before it (and, for user:password@, after it): only
    // where the text spells it as Qt gives it back (not, say, a raw byte Qt escapes).
    for (QString secret : secrets) {
        if (!url.contains(secret))
            continue;
        secret = secret.mid(1, secret.endsWith(u'@') ? secret.size() - 2 : -1);
        if (!Telling(url, secret))
            continue;
        FUZZ_REQUIRE(!shown.contains(secret));
        FUZZ_REQUIRE(address || !error.contains(secret));
    }
    if (!address) {
        FUZZ_REQUIRE(!error.isEmpty());
        return;
    }
    const QUrl strict(url, QUrl::StrictMode);
    FUZZ_REQUIRE(strict.password().isEmpty());
    QStringList seen;
    for (const auto &[name, value] : QUrlQuery(strict).queryItems(QUrl::FullyDecoded)) {
        FUZZ_REQUIRE(name != u"password"_s);
        if (seen.contains(name))
            continue;
        seen.append(name);
        FUZZ_REQUIRE(address->Option(name) == value);
    }
    // What prompts and messages name the server by.
    FUZZ_REQUIRE(!address->Key().isEmpty());
}

void CheckService(const QString &text) {
    const QString service = text.section(u'\n', 0, 0);
    const QString file = text.section(u'\n', 1);
    for (const QString &option : {u"sslmode"_s, u"host"_s}) {
        const QString value = ServiceFileOption(file, service, option);
        FUZZ_REQUIRE(!value.contains(u'\n'));
        FUZZ_REQUIRE(value == value.trimmed());
        if (!file.contains(u'[' + service + u']'))
            FUZZ_REQUIRE(value.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if ((data[0] & 1) == 0)
        CheckUrl(text);
    else
        CheckService(text);
    return 0;
}
