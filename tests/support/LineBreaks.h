#pragma once

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace testing_support {

// The most visible characters a label's line breaking would have to keep on
// one line (zero-width spaces offered as break places do not count).
inline int longestUnbreakable(const QString& text) {
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype from = 0, longest = 0;
    for (qsizetype at = lines.toNextBoundary(); at != -1; at = lines.toNextBoundary()) {
        longest = std::max(longest, at - from - text.mid(from, at - from).count(QChar(0x200B)));
        from = at;
    }
    return int(longest);
}

}  // namespace testing_support
