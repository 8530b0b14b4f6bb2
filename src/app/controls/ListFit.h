#pragma once

// The drop-down lists keep their sizes from the form, which were chosen for a narrower font than many
// desktops use: "Toujours en fonction" needs more than the 137-pixel mode list leaves beside a full-size
// arrow. So the window's lists get a narrower arrow and no inner indent, and a list whose longest item
// still does not fit shows its items in a font just small enough, refitted whenever its items change.
//
// The window's lists are TFitList (the forms name the class). A plain list that is given a style or a font
// builds its popup (a view, a frame and two scroll bars) on the spot, to tell it; done to the window's
// thirty lists, that doubled the widgets the window creates, for popups nobody may ever open. A TFitList
// tells its popup only when the popup is about to be shown.

#include <QComboBox>

class TFitList : public QComboBox {
    Q_OBJECT

public:
    explicit TFitList(QWidget *parent = nullptr);

    void showPopup() override;

    // Starts fitting: the narrow-arrow style (one for the whole window), and a refit whenever the items
    // change. A refit runs once the changes in hand are done (one for a whole language switch, not one per
    // item); the first one is due as well.
    void FitWithStyle(QStyle *style);

protected:
    void changeEvent(QEvent *event) override;

private:
    bool PopupIsShown() const;
    void RefitLater();
    void Refit();

    bool FPopupBehind = false; // the popup, if any, has not been told of the last style or font change
    bool FRefitDue = false;
};

// Every TFitList within area fits its items, with the narrow-arrow style that window keeps (one for the
// whole window, made by the first call): a part of the window built later fits its lists the same way.
void FitListsToTheirItems(QWidget &area, QWidget &window);
