#include "Pinyin.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace pinyin {

namespace {

// One transliterator for the process: creating it loads ICU's rule data, which
// costs far more than transliterating a name. Readings are cached per character
// because names repeat their characters heavily.
class Reader
{
public:
    Reader()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_translit.reset(icu::Transliterator::createInstance(icu::UnicodeString(u"Han-Latin; Latin-ASCII; Lower"),
                                                             UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            m_translit.reset();
    }

    // First letter of the character's reading; a null QChar when there is none.
    QChar initialOf(char32_t ch)
    {
        QMutexLocker lock(&m_mutex);
        if (auto it = m_cache.constFind(ch); it != m_cache.constEnd())
            return *it;
        QChar initial;
        if (m_translit) {
            icu::UnicodeString s{UChar32(ch)};
            m_translit->transliterate(s);
            for (int i = 0; i < s.length(); ++i) {
                const char16_t c = s.charAt(i);
                if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
                    initial = QChar(c);
                    break;
                }
            }
        }
        m_cache.insert(ch, initial);
        return initial;
    }

private:
    std::unique_ptr<icu::Transliterator> m_translit;
    QHash<char32_t, QChar> m_cache;
    QMutex m_mutex;
};

Reader &reader()
{
    static Reader r;
    return r;
}

bool isPlainAlnum(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

} // namespace

QString initials(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (char32_t c : name.toUcs4()) {
        if (isPlainAlnum(c)) {
            out += QChar(char16_t(c)).toLower();
            continue;
        }
        // Only Han characters have a reading worth an initial; letters with
        // accents, punctuation and blanks do not help anyone type a name.
        if (QChar::script(c) != QChar::Script_Han)
            continue;
        const QChar i = reader().initialOf(c);
        if (!i.isNull())
            out += i;
    }
    return out;
}

QString searchableKeyword(const QString &keyword)
{
    const QString k = keyword.trimmed();
    if (k.isEmpty())
        return {};
    for (QChar c : k)
        if (!isPlainAlnum(c.unicode()))
            return {};
    return k.toLower();
}

} // namespace pinyin
