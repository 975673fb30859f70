/*
 * Maps Chinese text between simplified and traditional script, and converts bytes between legacy
 * code pages; each byte-level conversion decodes to UTF-16, maps the script and encodes back. Two
 * function-local static ScriptMapper objects, built on first use, each hold one direction. A
 * mapper opens OpenCC at most once and falls back to an ICU transliterator, also created at most
 * once, when OpenCC cannot be opened, fails on a piece of text, or the testing flag forces ICU.
 * Each mapper serialises its calls with its own mutex, so the handles and their "tried" flags are
 * only touched under that lock.
 */
#include "common/GB2BigUni.h"

#include <QList>
#include <QStringView>
#include <atomic>
#include <memory>
#include <mutex>
#include <opencc/opencc.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "platform/base/LegacyCodePage.h"

namespace {

// Set only through the testing hook and read on every mapping call, so a change takes effect on
// the next call without reopening either library.
std::atomic<bool> g_forceIcu{false};

// One direction of the mapping. OpenCC's tables are loaded on first use; when
// they cannot be opened the ICU transliterator takes over. Calls are serialised
// because lyrics may be read on the audio thread while the GUI reads others.
class ScriptMapper {
public:
    ScriptMapper(const char* openccConfig, const char* icuId) : config_(openccConfig), icuId_(icuId) {}
    // opencc_ stays null when no configuration opened, so only a handle that really opened is
    // closed.
    ~ScriptMapper() {
        if (opencc_) opencc_close(opencc_);
    }
    ScriptMapper(const ScriptMapper&) = delete;
    ScriptMapper& operator=(const ScriptMapper&) = delete;

    QString map(const QString& text) {
        // Empty text returns before the lock is taken, so it never causes any tables to load.
        if (text.isEmpty()) return text;
        std::lock_guard lock(mutex_);
        if (!g_forceIcu.load()) {
            if (opencc_t o = openOpencc()) {
                // OpenCC hands back a zero-terminated string, so zero characters
                // are kept out of what it sees.
                QString result;
                result.reserve(text.size());
                bool failed = false;
                // Example: "a\0\0b" splits into "a", "", "b"; the loop puts one zero before every
                // part after the first, so the zero characters come back in their places around
                // the mapped pieces.
                const QList<QStringView> parts = QStringView(text).split(QChar(0));
                for (qsizetype k = 0; k < parts.size() && !failed; ++k) {
                    if (k > 0) result.append(QChar(0));
                    if (parts[k].isEmpty()) continue;
                    const QByteArray utf8 = parts[k].toUtf8();
                    char* out = opencc_convert_utf8(o, utf8.constData(), size_t(utf8.size()));
                    // A null result throws away the partial output; the ICU path below then maps
                    // the whole text from the start.
                    if (!out) {
                        failed = true;
                        break;
                    }
                    result.append(QString::fromUtf8(out));
                    opencc_convert_utf8_free(out);
                }
                if (!failed) return result;
            }
        }
        if (icu::Transliterator* t = openIcu()) {
            // QChar and UChar are both 16-bit code units, so the text is handed over as UTF-16
            // without conversion; transliterate rewrites u in place.
            icu::UnicodeString u(reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()));
            t->transliterate(u);
            return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
        }
        // With neither library available the text comes back unchanged.
        return text;
    }

private:
    opencc_t openOpencc() {
        // The flag is set before the attempt, so a failed open is never retried: opencc_ stays
        // null and every later call goes straight to ICU.
        if (!triedOpencc_) {
            triedOpencc_ = true;
            // The bare name is looked up in OpenCC's data folder; the full path
            // covers builds whose search path differs.
            const std::string names[] = {config_, std::string("/usr/share/opencc/") + config_};
            for (const std::string& name : names) {
                opencc_t o = opencc_open(name.c_str());
                // opencc_open reports failure as (opencc_t)-1 rather than null, hence the cast in
                // the comparison.
                if (o != reinterpret_cast<opencc_t>(-1)) {
                    opencc_ = o;
                    break;
                }
            }
        }
        return opencc_;
    }

    icu::Transliterator* openIcu() {
        if (!triedIcu_) {
            triedIcu_ = true;
            UErrorCode err = U_ZERO_ERROR;
            icu_.reset(icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(icuId_), UTRANS_FORWARD, err));
            // A failed creation leaves icu_ empty, so get() returns null and map hands the text
            // back unchanged.
            if (U_FAILURE(err)) icu_.reset();
        }
        return icu_.get();
    }

    const char* config_;
    const char* icuId_;
    std::mutex mutex_;
    bool triedOpencc_ = false;
    opencc_t opencc_ = nullptr;
    bool triedIcu_ = false;
    std::unique_ptr<icu::Transliterator> icu_;
};

ScriptMapper& toTraditional() {
    // Constructed on the first call; the destructor at program exit closes the OpenCC handle if
    // one was opened.
    static ScriptMapper mapper("s2t.json", "Simplified-Traditional");
    return mapper;
}

ScriptMapper& toSimplified() {
    static ScriptMapper mapper("t2s.json", "Traditional-Simplified");
    return mapper;
}

}  // namespace

QString CodePageToWide(const QByteArray& text, int codePage) { return LegacyCodePage::decode(text, codePage); }

QByteArray WideToCodePage(const QString& text, int codePage) { return LegacyCodePage::encode(text, codePage); }

QString SimplifiedToTraditional(const QString& text) { return toTraditional().map(text); }

QString TraditionalToSimplified(const QString& text) { return toSimplified().map(text); }

// Decoded as code page 936, mapped to traditional script, then encoded in code page 950.
QByteArray GbToBig5(const QByteArray& text) {
    return WideToCodePage(SimplifiedToTraditional(CodePageToWide(text, LegacyCodePage::SimplifiedChinese)),
                          LegacyCodePage::TraditionalChinese);
}

QByteArray Big5ToGb(const QByteArray& text) {
    return WideToCodePage(TraditionalToSimplified(CodePageToWide(text, LegacyCodePage::TraditionalChinese)),
                          LegacyCodePage::SimplifiedChinese);
}

namespace GB2BigUniTesting {
void forceIcuFallback(bool on) { g_forceIcu.store(on); }
}  // namespace GB2BigUniTesting
