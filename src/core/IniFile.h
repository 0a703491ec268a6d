#pragma once
#include <QString>

// The program's Config.ini. Sections and keys compare without regard to case
// ("other" and "Other" are one section), and every read and write goes straight
// to the file, so a value one window writes is what the next read returns.
// A file that is not valid UTF-8 is read as GB18030 (how Chinese Windows editors
// save it) and written back in that code page.
class IniFile
{
public:
    explicit IniFile(QString path = {});

    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    bool exists() const;

    // Missing key: empty text.
    QString readString(const QString &section, const QString &key) const;
    // Missing key or a value that is not a whole number: the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool hasKey(const QString &section, const QString &key) const;

    // False, and nothing written, for a value with a line break or another control
    // character: one value is one line.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);

private:
    QString m_path;
};
