#include "platform/ui/icons.h"

#include <QApplication>
#include <QHash>

namespace platform::ui {

const QIcon& standardIcon(QStyle::StandardPixmap which)
{
    // Filled again when the application's style is another one (a style set later, or
    // another application object in the same process).
    static const QStyle* madeBy = nullptr;
    static QHash<int, QIcon> icons;
    QStyle* style = QApplication::style();
    if (style != madeBy) {
        icons.clear();
        madeBy = style;
    }
    auto it = icons.find(int(which));
    if (it == icons.end())
        it = icons.insert(int(which), style->standardIcon(which));
    return *it;
}

}  // namespace platform::ui
