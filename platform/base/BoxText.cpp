#include "platform/base/BoxText.h"

#include <QTextBoundaryFinder>
#include <vector>

QString BreakableForBox(const QString& text) {
    // Short enough that a run wraps inside the narrowest box.
    constexpr int kRun = 24;
    // Where a line may end already (after a space or a "/", between Japanese
    // characters) nothing is added: an ordinary path reads and copies as it is.
    std::vector<bool> mayBreakBefore(size_t(text.size()) + 1, false);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    for (qsizetype at = lines.toNextBoundary(); at != -1; at = lines.toNextBoundary()) mayBreakBefore[size_t(at)] = true;
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (mayBreakBefore[size_t(i)]) {
            run = 0;
        } else if (run >= kRun && !c.isLowSurrogate() && !c.isMark()) {
            out += QChar(0x200B);  // zero width space
            run = 0;
        }
        out += c;
        ++run;
    }
    return out;
}
