#pragma once
#include <QString>

// Search keys for Chinese names: operators find 张三丰 by typing "zsf".
namespace pinyin {

// The initials of a name in Hanyu Pinyin, lower case: one letter per Chinese
// character (its reading's first letter), Latin letters and digits kept as they
// are (lower-cased), everything else dropped. "张三丰" → "zsf", "李Tom 2" → "ltom2".
// The readings come from ICU's Han-Latin transliterator; a character it cannot
// read is dropped.
QString initials(const QString &name);

// A keyword the initials can be searched with: plain Latin letters and digits only
// (what an operator types for initials); otherwise empty.
QString searchableKeyword(const QString &keyword);

} // namespace pinyin
