#pragma once

// The window's form as the window shows it at first, without the window's own code: its schedule pages
// other than the one shown are built when their tab is chosen, in the window and here alike. The floor of
// the window's creation, in process and as a whole program.

#include "app/controls/SchedulePage.h"
#include "app/ui_MainForm.h"

#include <QWidget>

class TFormOnly : public QWidget, private Ui::TfrmMain {
public:
    TFormOnly() {
        setupUi(this);
        BuildSchedulePage(*TabControl1->widget(0), 1);
    }
};
