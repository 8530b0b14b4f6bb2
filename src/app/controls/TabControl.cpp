#include "app/controls/TabControl.h"

#include <QTabBar>

namespace {

constexpr int CaptionHeight = 26;

class TFullWidthTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        const int total = parentWidget() ? parentWidget()->width() : width();
        const int tabs = qMax(1, count());
        // Spread the remainder over the first tabs so the captions fill the bar exactly.
        const int widthOfThis = total / tabs + (index < total % tabs ? 1 : 0);
        return {widthOfThis, CaptionHeight};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

} // namespace

TTabControl::TTabControl(QWidget *parent) : QTabWidget(parent) {
    auto *bar = new TFullWidthTabBar(this);
    bar->setExpanding(true);
    bar->setUsesScrollButtons(false);
    bar->setElideMode(Qt::ElideNone);
    bar->setDrawBase(true);
    setTabBar(bar);
    // No frame around the pages: each page is the whole area below the captions, 405 x 191.
    setDocumentMode(true);
}
