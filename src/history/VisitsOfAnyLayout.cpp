#include "history/VisitsOfAnyLayout.h"

#include "history/VisitRow.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// The place of the derived identities among all name-based UUIDs.
const QUuid DerivedVisitNamespace = QUuid::fromString(u"6f3c2a1e-8d47-4b9a-a2e5-0c91d7b48f36"_s);

// The columns of VisitFromRow's row that make a visit's identity: everything the first layout kept of a
// visit except its id (a copy made through SQL may number the rows anew), and the origin, which a visit
// recorded before names were kept does not have. Later columns (the network) are left out: a visit that
// got its identity before they existed keeps it.
constexpr int FirstIdentityColumn = 2; // origin
constexpr int LastIdentityColumn = 13; // config_hex

} // namespace

QStringList VisitColumnsOf(const QSqlDatabase &database) {
    QStringList columns;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (query.exec(u"SELECT name FROM pragma_table_info('visit')"_s)) {
        while (query.next())
            columns.append(query.value(0).toString());
    }
    return columns;
}

QString VisitSelectListOf(const QStringList &fileColumns, bool withOccurrence) {
    QStringList list = VisitSelectColumns(TVisitDatabase::Sqlite);
    QStringList identity;
    for (int index = 0; index < list.size(); ++index) {
        const bool present = fileColumns.contains(list[index], Qt::CaseInsensitive);
        if (present && index >= FirstIdentityColumn && index <= LastIdentityColumn)
            identity.append(list[index]);
        if (!present)
            list[index] = u"NULL"_s;
    }
    if (withOccurrence) {
        // A column the file lacks is empty in every row and parts nothing.
        list.append(u"row_number() OVER (PARTITION BY %1 ORDER BY id) - 1"_s.arg(
            identity.isEmpty() ? u"NULL"_s : identity.join(u", "_s)));
    }
    return list.join(u", "_s);
}

QString DerivedVisitUuid(const QSqlQuery &row) {
    // Each value with its length, an empty one told apart from none, so no two rows give the same text.
    QString name = u"visit"_s;
    for (int column = FirstIdentityColumn; column <= LastIdentityColumn; ++column) {
        const QVariant value = row.value(column);
        if (value.isNull()) {
            name += u"|-"_s;
            continue;
        }
        const QString text = value.toString();
        name += u"|%1:%2"_s.arg(text.size()).arg(text);
    }
    name += u"|#"_s + QString::number(row.value(VisitOccurrenceColumn).toLongLong());
    return QUuid::createUuidV5(DerivedVisitNamespace, name).toString(QUuid::WithoutBraces);
}
