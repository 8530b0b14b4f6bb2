#pragma once

#include <QIcon>

// The refresh button's symbol: a sea-green circular arrow.
QIcon RefreshIcon();
