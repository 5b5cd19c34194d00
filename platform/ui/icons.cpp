#include "platform/ui/icons.h"

#include <QApplication>
#include <QHash>

namespace platform::ui {

const QIcon& standardIcon(QStyle::StandardPixmap which)
{
    static QHash<int, QIcon> icons;
    auto it = icons.find(int(which));
    if (it == icons.end())
        it = icons.insert(int(which), QApplication::style()->standardIcon(which));
    return *it;
}

}  // namespace platform::ui
