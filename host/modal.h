#pragma once

class QWidget;

namespace korvo::host {

// Shows a window application-modal and returns when it has been closed (hidden or
// destroyed). A dialog runs its own exec().
void showModalAndWait(QWidget* window);

}  // namespace korvo::host
