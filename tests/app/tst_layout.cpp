// The window as the operator sees it: every control in its place and size, the keyboard focus order, and
// every text whole within the room its control gives it, in both languages.

#include "tests/app/WindowFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

struct TPlace {
    QString Name;
    QString Parent;
    QRect Geometry; // relative to the parent
};

// Every placed control, from the window's layout description. Aligned controls are given where their
// alignment puts them.
QList<TPlace> Places() {
    QList<TPlace> places{
        // The window's bands.
        {u"Header"_s, u"frmMain"_s, {0, 0, 405, 48}},
        {u"Panel1"_s, u"frmMain"_s, {0, 48, 405, 145}},
        {u"Panel3"_s, u"frmMain"_s, {0, 193, 405, 96}},
        {u"TabControl1"_s, u"frmMain"_s, {0, 289, 405, 217}},
        {u"Panel10"_s, u"frmMain"_s, {0, 506, 405, 31}},
        {u"btnApplyConfig"_s, u"frmMain"_s, {0, 559, 405, 32}},
        {u"Footer"_s, u"frmMain"_s, {0, 591, 405, 23}},
        // Header bar: the label covers it; the indicator is 36 x 36 at the right, inside its margins.
        {u"HeaderLabel"_s, u"Header"_s, {0, 0, 405, 48}},
        {u"AniIndicator1"_s, u"Header"_s, {365, 6, 36, 36}},
        // Connection area.
        {u"rbConnectionAP"_s, u"Panel1"_s, {8, 8, 209, 22}},
        {u"rbConnectNetwork"_s, u"Panel1"_s, {8, 37, 161, 22}},
        {u"cbConnectLightID"_s, u"Panel1"_s, {184, 37, 89, 22}},
        {u"GroupBox1"_s, u"Panel1"_s, {0, 72, 405, 73}},
        {u"Layout11"_s, u"Panel1"_s, {359, 0, 46, 64}},
        {u"Line8"_s, u"Panel1"_s, {0, 64, 405, 8}},
        {u"imgConnection"_s, u"Layout11"_s, {8, 8, 33, 65}},
        {u"Label35"_s, u"GroupBox1"_s, {8, 24, 65, 17}},
        {u"LabelNodeAddress"_s, u"GroupBox1"_s, {72, 24, 65, 17}},
        {u"Layout5"_s, u"GroupBox1"_s, {359, 0, 46, 73}},
        {u"Label24"_s, u"GroupBox1"_s, {200, 24, 65, 17}},
        {u"LabelDeviceVersion"_s, u"GroupBox1"_s, {272, 24, 65, 17}},
        {u"Label25"_s, u"GroupBox1"_s, {8, 48, 65, 17}},
        {u"LabelDeviceTime"_s, u"GroupBox1"_s, {72, 48, 113, 17}},
        {u"Label27"_s, u"GroupBox1"_s, {200, 48, 65, 17}},
        {u"LabelDeviceVBatt"_s, u"GroupBox1"_s, {272, 48, 65, 17}},
        // 49 high at the top of its layout, drawn at scale 1.2: 46 x 58.8.
        {u"btnRefreshConnectionDetails"_s, u"Layout5"_s, {0, 0, 46, 59}},
        // Mode area.
        {u"cbMode"_s, u"Panel3"_s, {8, 32, 137, 22}},
        {u"Label3"_s, u"Panel3"_s, {8, 8, 120, 17}},
        {u"editSlave1"_s, u"Panel3"_s, {168, 32, 57, 22}},
        {u"editSlave2"_s, u"Panel3"_s, {248, 32, 57, 22}},
        {u"editSlave3"_s, u"Panel3"_s, {328, 32, 57, 22}},
        {u"Label23"_s, u"Panel3"_s, {168, 8, 217, 17}},
        {u"LabelFlashing0"_s, u"Panel3"_s, {8, 69, 105, 17}},
        {u"cbFlashMode0"_s, u"Panel3"_s, {120, 66, 169, 22}},
    };
    // The schedule pages: the same eighteen controls on each page's panel; labels and panels by their
    // own names.
    const int panels[] = {2, 4, 5, 6, 7, 8, 9};
    const int fromLabels[] = {1, 4, 6, 8, 10, 12, 14};
    const int toLabels[] = {2, 5, 7, 9, 11, 13, 15};
    const int flashingLabels[] = {17, 18, 19, 20, 21, 22, 16};
    for (int slot = 1; slot <= 7; ++slot) {
        const QString panel = u"Panel"_s + QString::number(panels[slot - 1]);
        const QString n = QString::number(slot);
        places += QList<TPlace>{
            {panel, u"TabSchedule"_s + n, {0, 0, 405, 191}},
            {u"teFromTime"_s + n, panel, {264, 40, 73, 22}},
            {u"teToTime"_s + n, panel, {264, 72, 73, 22}},
            {u"cbSunday"_s + n, panel, {16, 112, 48, 19}},
            {u"cbMonday"_s + n, panel, {66, 112, 48, 19}},
            {u"cbTuesday"_s + n, panel, {124, 112, 48, 19}},
            {u"cbWednesday"_s + n, panel, {174, 112, 48, 19}},
            {u"cbThursday"_s + n, panel, {232, 112, 48, 19}},
            {u"cbFriday"_s + n, panel, {282, 112, 48, 19}},
            {u"cbSaturday"_s + n, panel, {332, 112, 48, 19}},
            {u"cbEnabled"_s + n, panel, {8, 8, 225, 19}},
            {u"Label"_s + QString::number(fromLabels[slot - 1]), panel, {8, 43, 36, 17}},
            {u"Label"_s + QString::number(toLabels[slot - 1]), panel, {8, 76, 36, 17}},
            {u"sbFromDay"_s + n, panel, {64, 40, 76, 22}},
            {u"sbToDay"_s + n, panel, {64, 73, 76, 22}},
            {u"cbFromMonth"_s + n, panel, {152, 40, 100, 22}},
            {u"cbToMonth"_s + n, panel, {152, 72, 100, 22}},
            {u"cbFlashMode"_s + n, panel, {120, 152, 169, 22}},
            {u"Label"_s + QString::number(flashingLabels[slot - 1]), panel, {8, 155, 105, 17}},
        };
    }
    return places;
}

// Every control that takes the keyboard focus, in the order the Tab key visits them: the connection
// row, the schedule tabs page by page, the mode area, Apply.
QStringList FocusOrder() {
    QStringList order{u"rbConnectionAP"_s, u"rbConnectNetwork"_s, u"cbConnectLightID"_s,
                      u"btnRefreshConnectionDetails"_s, u"TabControl1"_s};
    const QStringList page{u"cbEnabled"_s, u"sbFromDay"_s,  u"cbFromMonth"_s, u"teFromTime"_s,
                           u"sbToDay"_s,   u"cbToMonth"_s,  u"teToTime"_s,    u"cbSunday"_s,
                           u"cbMonday"_s,  u"cbTuesday"_s,  u"cbWednesday"_s, u"cbThursday"_s,
                           u"cbFriday"_s,  u"cbSaturday"_s, u"cbFlashMode"_s};
    for (int slot = 1; slot <= 7; ++slot) {
        for (const QString &prefix : page)
            order.append(prefix + QString::number(slot));
    }
    order += QStringList{u"cbMode"_s,     u"editSlave3"_s,   u"editSlave2"_s,
                         u"editSlave1"_s, u"cbFlashMode0"_s, u"btnApplyConfig"_s};
    return order;
}

// The focus chain from the first of the named controls round to it again, keeping only those.
QStringList FocusChainThrough(const QWidget &window, const QStringList &names) {
    QWidget *first = Find<QWidget>(window, names.first());
    QStringList visited;
    QWidget *widget = first;
    do {
        if (names.contains(widget->objectName()) && !visited.contains(widget->objectName()))
            visited.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget && widget != first);
    return visited;
}

// The width a text needs and the width its control leaves for it, for one text of one control.
struct TFit {
    QString Where;
    qreal Needed = 0;
    qreal Room = 0;
};

qreal TextWidth(const QWidget &control, const QString &text) {
    return QFontMetricsF(control.font()).horizontalAdvance(text);
}

qreal LabelRoom(const QLabel &label) {
    return label.contentsRect().width() - 2 * qMax(0, label.indent());
}

qreal ButtonRoom(const QAbstractButton &button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    if (qobject_cast<const QCheckBox *>(&button))
        return button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button).width();
    if (qobject_cast<const QRadioButton *>(&button))
        return button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button).width();
    const int margin = button.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width() - margin;
}

// The list shows its selected item in the edit field, one pixel in from each side.
qreal ListRoom(const QComboBox &list) {
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.editable = list.isEditable();
    option.frame = list.hasFrame();
    return list.style()
               ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list)
               .width() -
           2;
}

QList<TFit> Fits(const QWidget &window) {
    QList<TFit> fits;
    const auto labels = window.findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        // The clock shrinks its font until the time fits (tested with the refresh).
        if (label->objectName() != u"LabelDeviceTime"_s && !label->text().isEmpty())
            fits.append({label->objectName(), TextWidth(*label, label->text()), LabelRoom(*label)});
    }
    const auto buttons = window.findChildren<QAbstractButton *>();
    for (const QAbstractButton *button : buttons) {
        if (!button->text().isEmpty() && !button->objectName().isEmpty())
            fits.append({button->objectName(), TextWidth(*button, button->text()), ButtonRoom(*button)});
    }
    const auto lists = window.findChildren<QComboBox *>();
    for (const QComboBox *list : lists) {
        for (int index = 0; index < list->count(); ++index)
            fits.append({list->objectName() + u" item "_s + list->itemText(index),
                         TextWidth(*list, list->itemText(index)), ListRoom(*list)});
    }
    return fits;
}

// The operator chooses every tab in turn, which builds each schedule page as it is shown, and comes back
// to the first; the lists of the pages built last are fitted by then.
void ChooseEveryTab(TfrmMain &window) {
    auto *tabs = Find<QTabWidget>(window, u"TabControl1"_s);
    for (int index = 0; index < tabs->count(); ++index)
        tabs->setCurrentIndex(index);
    tabs->setCurrentIndex(0);
    QCoreApplication::processEvents();
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyControlInItsPlaceAndSize();
    void focusOrderOfTheForm_data();
    void focusOrderOfTheForm();
    void addedButtonsFollowApplyInTheOrderShown();
    void everyTextFitsItsControl_data();
    void everyTextFitsItsControl();
    void addedButtonsShareTheStripWithoutCoveringAnyControl_data();
    void addedButtonsShareTheStripWithoutCoveringAnyControl();
    void noListBuildsItsPopupBeforeItIsOpened();
    void aListRefitsWhenItsItemsChangeAndItsPopupShowsThemInThatFont();
};

void TestLayout::everyControlInItsPlaceAndSize() {
    const auto window = MakeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ChooseEveryTab(*window);
    QCOMPARE(window->objectName(), u"frmMain"_s);
    QCOMPARE(window->size(), QSize(405, 614));

    const QList<TPlace> places = Places();
    for (const TPlace &place : places) {
        const QWidget *control = Find<QWidget>(*window, place.Name);
        QVERIFY2(control->parentWidget() && control->parentWidget()->objectName() == place.Parent,
                 qPrintable(place.Name + u" is not in "_s + place.Parent));
        QVERIFY2(control->geometry() == place.Geometry, qPrintable(u"%1 at %2,%3 %4 x %5"_s.arg(place.Name)
                                                                       .arg(control->x())
                                                                       .arg(control->y())
                                                                       .arg(control->width())
                                                                       .arg(control->height())));
    }
}

void TestLayout::focusOrderOfTheForm_data() {
    // The schedule pages are built in the order their tabs are first chosen (the first one at once), or
    // their controls first needed; the chain is the same whatever that order.
    QTest::addColumn<QList<int>>("buildOrder");
    QTest::addColumn<bool>("byTab");
    QTest::newRow("tabs in order") << QList<int>{1, 2, 3, 4, 5, 6, 7} << true;
    QTest::newRow("tabs last first") << QList<int>{7, 6, 5, 4, 3, 2} << true;
    QTest::newRow("tabs at random") << QList<int>{5, 2, 7, 4, 6, 3} << true;
    QTest::newRow("controls needed, gaps first") << QList<int>{4, 6, 2, 7, 3, 5} << false;
}

void TestLayout::focusOrderOfTheForm() {
    QFETCH(QList<int>, buildOrder);
    QFETCH(bool, byTab);
    const auto window = MakeWindow();
    auto *tabs = Find<QTabWidget>(*window, u"TabControl1"_s);
    for (int slot : buildOrder) {
        if (byTab)
            tabs->setCurrentIndex(slot - 1);
        else
            window->SchedulePage(slot);
    }
    const QStringList expected = FocusOrder();
    QCOMPARE(FocusChainThrough(*window, expected), expected);
    for (const QString &name : expected)
        QVERIFY2(Find<QWidget>(*window, name)->focusPolicy() & Qt::TabFocus, qPrintable(name));
}

void TestLayout::addedButtonsFollowApplyInTheOrderShown() {
    // The buttons beside the form come from the features the window holds, each made at its own time;
    // Tab goes from Apply through them, and from the last back to the connection row.
    const auto window = MakeWindow();
    const QStringList expected{u"btnOpenProfile"_s,    u"btnSaveProfile"_s, u"btnBackups"_s,
                               u"btnBeaconNetworks"_s, u"btnHistory"_s,     u"rbConnectionAP"_s};
    QStringList reached;
    QWidget *apply = Find<QWidget>(*window, u"btnApplyConfig"_s);
    for (QWidget *widget = apply->nextInFocusChain(); widget != apply && reached.size() < expected.size();
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window.get()) &&
            widget->isEnabled())
            reached.append(widget->objectName());
    }
    QCOMPARE(reached, expected);
}

void TestLayout::everyTextFitsItsControl_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("French") << 2;
    QTest::newRow("English") << 1;
}

void TestLayout::everyTextFitsItsControl() {
    QFETCH(int, language);
    const auto window = MakeWindow({.Language = language});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ChooseEveryTab(*window);

    QStringList clipped;
    const QList<TFit> fits = Fits(*window);
    QVERIFY(fits.size() > 100);
    for (const TFit &fit : fits) {
        if (fit.Needed > fit.Room)
            clipped.append(u"%1: needs %2, has %3"_s.arg(fit.Where).arg(fit.Needed).arg(fit.Room));
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u"; "_s)));
}

void TestLayout::addedButtonsShareTheStripWithoutCoveringAnyControl_data() {
    everyTextFitsItsControl_data();
}

void TestLayout::addedButtonsShareTheStripWithoutCoveringAnyControl() {
    QFETCH(int, language);
    const auto window = MakeWindow({.Language = language});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QStringList added{u"btnBeaconNetworks"_s, u"btnHistory"_s};
    const QStringList neighbours{u"btnOpenProfile"_s, u"btnSaveProfile"_s, u"btnBackups"_s,
                                 u"btnApplyConfig"_s, u"Panel10"_s};
    for (const QString &name : added) {
        const QRect button = Find<QWidget>(*window, name)->geometry();
        QVERIFY2(window->rect().contains(button), qPrintable(name));
        for (const QString &other : neighbours + added) {
            if (other != name)
                QVERIFY2(!button.intersects(Find<QWidget>(*window, other)->geometry()),
                         qPrintable(name + u" covers "_s + other));
        }
    }
}

// The popup (its view, frame and scroll bars) of a list nobody has opened costs the window's creation for
// nothing: a list's style and font reach it when it opens.
void TestLayout::noListBuildsItsPopupBeforeItIsOpened() {
    const auto window = MakeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ChooseEveryTab(*window);
    const auto lists = window->findChildren<QComboBox *>();
    QVERIFY(lists.size() > 20);
    for (const QComboBox *list : lists)
        QVERIFY2(!list->findChild<QFrame *>(QString(), Qt::FindDirectChildrenOnly),
                 qPrintable(list->objectName()));
}

void TestLayout::aListRefitsWhenItsItemsChangeAndItsPopupShowsThemInThatFont() {
    const auto window = MakeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *list = FindSlot<QComboBox>(*window, "cbFromMonth", 3); // on a page not shown
    QCoreApplication::processEvents();                           // its first fit
    const QFont before = list->font();
    // Opened once: a popup that exists, hidden, must follow the list's font all the same.
    list->showPopup();
    QVERIFY(list->view()->isVisible());
    list->hidePopup();

    const QString longest = u"Du premier au dernier jour du mois"_s;
    list->setItemText(1, longest);
    QTRY_VERIFY(list->font().pointSizeF() < before.pointSizeF());
    QVERIFY2(TextWidth(*list, longest) <= ListRoom(*list) || list->font().pointSizeF() <= 6.0,
             qPrintable(u"%1 pt"_s.arg(list->font().pointSizeF())));

    list->showPopup();
    QVERIFY(list->view()->isVisible());
    QCOMPARE(list->view()->font(), list->font());
    list->hidePopup();

    // The long item gone, the list is back at its size.
    list->setItemText(1, u"Février"_s);
    QTRY_COMPARE(list->font(), before);
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
