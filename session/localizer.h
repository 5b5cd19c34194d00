#pragma once
// Localiser of the standard controls' texts: reads "traducaodevexpress.ini" (one section per
// language, plus an optional section of custom resource strings) and serves the texts of
// the selected language. Inactive until a file has been loaded.

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace session {

class Localizer {
public:
    // Name of the optional section of custom resource strings (matched without regard to case).
    static QString customSectionName() { return QStringLiteral("CustomResource"); }

    // Parses the file; throws std::runtime_error naming the file and the problem when the
    // file cannot be read or is no valid INI. Nothing changes on failure.
    void loadFromFile(const QString& path);
    // Same, from text already read (tests, files with a known encoding).
    void loadFromText(const QString& text, const QString& origin);

    QStringList languages() const;  // language sections, in file order
    // Selects a language by its 0-based number in file order, clamped to the last one.
    void selectLanguage(int number);
    int selectedLanguage() const { return selected_; }  // -1 when none
    QString selectedLanguageName() const;

    bool active() const { return active_; }
    void setActive(bool on) { active_ = on && selected_ >= 0; }

    // Translated text of a resource string; the fallback while inactive or when unknown.
    // Custom resource strings win over the language's own.
    QString text(const QString& resourceName, const QString& fallback) const;

private:
    struct Section {
        QString name;
        std::map<QString, QString> values;
    };
    std::vector<Section> languages_;
    std::map<QString, QString> custom_;
    int selected_ = -1;
    bool active_ = false;
};

}  // namespace session
