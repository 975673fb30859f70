// Writes a contact sheet of transitions for eyes to check: one row per entry,
// one column per progress. The outgoing picture is a grey grid marked "OLD";
// the incoming one has four coloured quarters (red top left, green top right,
// blue bottom left, yellow bottom right) and "NEW", so that direction, mirroring
// and stretching can be told at a glance.
//
//   effects_contact_sheet [-e 1-13,16-30] [-p 10,30,50,70,90] [-s 192x144] [-o sheet.png]
#include <QCommandLineParser>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <cstdio>
#include <vector>

#include "effects/Compose.h"
#include "effects/TransitionTable.h"

namespace {

// Hands the effects code the image's own pixel memory and its real row pitch (bytesPerLine, not
// width times four), so composed pixels land directly in the QImage.
effects::Frame32 view(QImage& image) {
    return {image.bits(), image.bytesPerLine(), image.width(), image.height()};
}
effects::ConstFrame32 constView(const QImage& image) {
    return {image.constBits(), image.bytesPerLine(), image.width(), image.height()};
}

// Grey background with lighter lines every 16 pixels and a bold label a quarter of the cell high;
// at the default 144-pixel height the text is 36 pixels.
QImage outgoingPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(70, 70, 80));
    QPainter p(&image);
    p.setPen(QColor(150, 150, 160));
    for (int x = 0; x < w; x += 16) p.drawLine(x, 0, x, h);
    for (int y = 0; y < h; y += 16) p.drawLine(0, y, w, y);
    QFont font;
    font.setPixelSize(h / 4);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, "OLD");
    return image;
}

QImage incomingPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, QColor(210, 40, 40));
    // The right and bottom parts use w - w / 2 and h - h / 2 so odd sizes leave no gap: at w = 193
    // the left quarters are 96 wide and the right ones 97.
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(40, 170, 60));
    p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(40, 70, 210));
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(230, 200, 40));
    QFont font;
    font.setPixelSize(h / 4);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, "NEW");
    p.setPen(QPen(Qt::white, 2));
    // A 2-pixel white border just inside the edges, so a shifted or stretched incoming picture
    // shows where its edges went.
    p.drawRect(1, 1, w - 3, h - 3);
    return image;
}

// "1-13,16,20-22" -> the numbers.
std::vector<int> parseList(const QString& text, int low, int high) {
    std::vector<int> out;
    // Each comma part is a single number or a range: "20-22" gives 20, 21, 22, while a reversed
    // range such as "5-3" gives nothing. Text that is not a number reads as 0. Duplicates are kept
    // and produce repeated rows or columns. Values outside low..high are dropped without a
    // message.
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.split('-');
        const int a = ends.value(0).toInt();
        const int b = ends.size() > 1 ? ends.value(1).toInt() : a;
        for (int v = a; v <= b; ++v)
            if (v >= low && v <= high) out.push_back(v);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Draws without a display unless the caller already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({{"e", "entries"}, "Entries, e.g. 1-13,16-30.", "list", "1-13,16-30,33-57,129-136,173-176"});
    parser.addOption({{"p", "progress"}, "Progresses in percent.", "list", "10,30,50,70,90"});
    parser.addOption({{"s", "size"}, "Cell size WxH.", "size", "192x144"});
    parser.addOption({{"o", "output"}, "PNG file to write.", "file", "contact-sheet.png"});
    parser.process(app);

    // Entries are clamped to 1..TransitionCount here, since n later indexes TransitionEffects
    // directly.
    const std::vector<int> entries = parseList(parser.value("entries"), 1, effects::TransitionCount);
    const std::vector<int> progresses = parseList(parser.value("progress"), 0, 100);
    const QStringList size = parser.value("size").split('x');
    // "192x144" gives 192 and 144; a missing or bad part reads as 0 and is raised to 1.
    const int w = qMax(1, size.value(0).toInt()), h = qMax(1, size.value(1).toInt());
    // A list can end up empty once parseList has filtered it, and then there is no cell to draw.
    if (entries.empty() || progresses.empty()) {
        std::fprintf(stderr, "nothing to draw\n");
        return 1;
    }

    const int labelWidth = 260, gap = 4, header = 20;
    // Each column takes the cell width plus the gap: with five progresses at 192 the sheet is 260
    // + 5 × 196 = 1240 pixels wide.
    QImage sheet(labelWidth + int(progresses.size()) * (w + gap), header + int(entries.size()) * (h + gap),
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font;
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (size_t c = 0; c < progresses.size(); ++c)
        painter.drawText(QRect(labelWidth + int(c) * (w + gap), 0, w, header), Qt::AlignCenter,
                         QString("%1 %").arg(progresses[c]));

    const QImage outgoing = outgoingPicture(w, h);
    const QImage incoming = incomingPicture(w, h);
    // A single frame buffer serves every cell; drawImage copies it into the sheet before the next
    // compose overwrites it.
    QImage frame(w, h, QImage::Format_RGB32);
    effects::LcgRandom random;
    for (size_t r = 0; r < entries.size(); ++r) {
        const int n = entries[r];
        const int top = header + int(r) * (h + gap);
        // The label reads like "007  name". The three-digit zero padding comes from arg(n, 3, 10,
        // '0'). The name is built from its data and size rather than taken as a terminated string.
        painter.drawText(QRect(4, top, labelWidth - 8, h), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                         QString("%1  %2").arg(n, 3, 10, QChar('0')).arg(
                             QString::fromUtf8(effects::TransitionEffects[size_t(n)].Name.data(),
                                               qsizetype(effects::TransitionEffects[size_t(n)].Name.size()))));
        // One pattern key per transition, as the callers give.
        const effects::EffectContext context{uint32_t(0x9E3779B9u * unsigned(n)), random};
        for (size_t c = 0; c < progresses.size(); ++c) {
            // The progress is passed in percent, 0..100, as parseList limited it.
            effects::ComposeTransitionFrame(view(frame), constView(outgoing), constView(incoming), n, progresses[c],
                                            context);
            painter.drawImage(labelWidth + int(c) * (w + gap), top, frame);
        }
    }
    // Finishes painting on the sheet before it is saved.
    painter.end();
    // A failed write exits with 1 and names the file on stderr.
    if (!sheet.save(parser.value("output"), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value("output")));
        return 1;
    }
    return 0;
}
