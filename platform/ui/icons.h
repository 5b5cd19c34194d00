#pragma once
// The style's standard pictures for the module's buttons, one icon per picture.

#include <QIcon>
#include <QStyle>

namespace platform::ui {

// The application style's icon for `which`, the same icon object on every call. Qt keeps
// the pixmaps painted from an icon in its pixmap cache under that icon's key: an icon asked
// of the style anew for each window (a preview per print) leaves one more entry behind
// each time the window is painted, and those pile up to the cache's limit and fragment
// the heap beyond it.
const QIcon& standardIcon(QStyle::StandardPixmap which);

}  // namespace platform::ui
