#include "platform/error/error.h"

namespace platform {

Error::Error(const QString& message) : Error(message, message) {}

Error::Error(const QString& userText, const QString& technical)
    : std::runtime_error(technical.toStdString()),
      message_(technical),
      userText_(userText.isEmpty() ? technical : userText)
{
}

// Out of line, so that the family's type information lives in this library only.
Error::~Error() = default;

QString userTextOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->userText();
    return technicalTextOf(e);
}

QString technicalTextOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString toolTextOf(const std::exception& e)
{
    const QString user = userTextOf(e);
    const QString technical = technicalTextOf(e);
    return technical == user ? user : user + QLatin1Char('\n') + technical;
}

}  // namespace platform
