#include "session/localizer.h"

#include <QFile>
#include <QStringDecoder>

#include <stdexcept>

namespace session {
namespace {

[[noreturn]] void fail(const QString& origin, const QString& why)
{
    throw std::runtime_error(QStringLiteral("Arquivo de tradução \"%1\": %2").arg(origin, why).toStdString());
}

// Files written on other systems come as UTF-16 with a byte-order mark, UTF-8 with or
// without one, or in the old single-byte code page.
QString decode(const QByteArray& bytes, const QString& origin)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString s = d(bytes.mid(2));
        if (d.hasError())
            fail(origin, QStringLiteral("codificação inválida"));
        return s;
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString s = utf8(body);
    if (!utf8.hasError())
        return s;
    QStringDecoder latin1(QStringDecoder::Latin1);
    return latin1(body);
}

}  // namespace

void Localizer::loadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(path, f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        fail(path, f.errorString());
    loadFromText(decode(bytes, path), path);
}

void Localizer::loadFromText(const QString& text, const QString& origin)
{
    std::vector<Section> sections;
    Section* current = nullptr;
    int lineNo = 0;
    for (QString line : text.split(u'\n')) {
        ++lineNo;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            continue;
        if (t.startsWith(u'[')) {
            if (!t.endsWith(u']') || t.size() < 3)
                fail(origin, QStringLiteral("linha %1: seção malformada").arg(lineNo));
            const QString name = t.mid(1, t.size() - 2).trimmed();
            for (const Section& s : sections) {
                if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                    fail(origin, QStringLiteral("linha %1: seção \"%2\" repetida").arg(lineNo).arg(name));
            }
            sections.push_back({name, {}});
            current = &sections.back();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || !current)
            fail(origin, QStringLiteral("linha %1: esperado nome=texto dentro de uma seção").arg(lineNo));
        current->values[line.left(eq).trimmed()] = line.mid(eq + 1);
    }

    std::vector<Section> langs;
    std::map<QString, QString> custom;
    for (Section& s : sections) {
        if (s.name.compare(customSectionName(), Qt::CaseInsensitive) == 0)
            custom = std::move(s.values);
        else
            langs.push_back(std::move(s));
    }
    if (langs.empty())
        fail(origin, QStringLiteral("nenhuma seção de idioma"));

    languages_ = std::move(langs);
    custom_ = std::move(custom);
    selected_ = -1;
    active_ = false;
}

QStringList Localizer::languages() const
{
    QStringList names;
    for (const Section& s : languages_)
        names << s.name;
    return names;
}

void Localizer::selectLanguage(int number)
{
    if (languages_.empty()) {
        selected_ = -1;
        active_ = false;
        return;
    }
    if (number < 0)
        number = 0;
    selected_ = std::min<int>(number, static_cast<int>(languages_.size()) - 1);
}

QString Localizer::selectedLanguageName() const { return selected_ >= 0 ? languages_[selected_].name : QString(); }

QString Localizer::text(const QString& resourceName, const QString& fallback) const
{
    if (!active_ || selected_ < 0)
        return fallback;
    if (auto it = custom_.find(resourceName); it != custom_.end())
        return it->second;
    const auto& values = languages_[selected_].values;
    if (auto it = values.find(resourceName); it != values.end())
        return it->second;
    return fallback;
}

}  // namespace session
