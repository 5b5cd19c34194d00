#pragma once
// The one family of failures of our engines (database, translator, report, PDF,
// spreadsheet, conversions, report composition). Each carries two texts:
//   - userText(): what the user reads, always Portuguese;
//   - message() / what(): the technical text, as the engine or the server said it (a
//     SQLite or operating-system text may be English). It is the exception's message: the
//     server's error-text function and the accounting marker look at it, and the error
//     window keeps it as the technical information the user can copy.
// When both are the same (a message written for the user), only one is given.

#include <QString>

#include <exception>
#include <stdexcept>

namespace platform {

class Error : public std::runtime_error {
public:
    // A message meant for the user: it is both texts.
    explicit Error(const QString& message);
    Error(const QString& userText, const QString& technical);
    ~Error() override;

    const QString& message() const { return message_; }
    const QString& userText() const { return userText_; }

private:
    QString message_;
    QString userText_;
};

// The text for the user of any exception: userText() for the family, the message otherwise.
QString userTextOf(const std::exception& e);
// The technical text of any exception (what()).
QString technicalTextOf(const std::exception& e);
// What a command-line tool prints: the user's text, then the technical text on lines of its
// own when it says something else (a driver's diagnostic, the server's own words).
QString toolTextOf(const std::exception& e);

}  // namespace platform
