#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/ui/LyricsSettings.h"
#include "platform/base/Services.h"

class QLineEdit;
class QPushButton;

// Saving a finished timing and converting lyrics files, without widgets: the
// dialogs and messages go through the services.
class SaveConvert {
public:
    struct Deps {
        Prompts* prompts = nullptr;
        FileDialogs* dialogs = nullptr;
        LyricsSettings* settings = nullptr;
        QString iniPath;  // where folder keys are written
    };
    explicit SaveConvert(Deps deps) : deps_(std::move(deps)) {}

    enum class Format { AKS, LRC, TXT, SRT };

    // The save dialog's filter (Qt form), in the order the mode offers them:
    // karaoke AKS, LRC, TXT, SRT; line mode LRC, TXT, SRT.
    static QString saveFilter(std::uint8_t mode);
    // The remembered folder and the song's name with the mode's extension.
    static QString suggestedSaveName(std::uint8_t mode, const QString& songFile, const QString& folder);
    // The format of the filter entry the user chose (an entry of saveFilter);
    // the mode's first format for any other text.
    static Format formatForFilter(std::uint8_t mode, const QString& selectedFilter);
    // The name the file is written under: the format's extension replaces
    // another lyrics extension, and is added to a name without it, so the
    // name always tells the format.
    static QString nameForFormat(const QString& fileName, Format format);
    static QString extension(Format format);

    // The save command of the preview page; true when the file was written.
    bool btnExportClick(std::uint8_t mode, const QStringList& script, const QString& songFile,
                        const QStringList& infoTags);

    // The conversions menu, in the menu's order.
    static const QList<ConversionKind>& conversionKinds();
    static QString menuCaption(ConversionKind kind);  // "AKS --> LRC" ...
    static QString dialogCaption(ConversionKind kind);
    static QString inputFilter(ConversionKind kind);
    static QString outputFilter(ConversionKind kind);

    // Runs one conversion and reports it; false when nothing was written.
    bool runConversion(ConversionKind kind, const QString& inputName, const QString& outputName);

    const Deps& deps() const { return deps_; }
    // Remembers a folder key in the settings and the file.
    void storeFolder(QString LyricsSettings::*member, const QString& key, const QString& chosenFile);

private:
    Deps deps_;
};

// The conversion dialog's rules: the two browse commands fill the names, OK
// asks before overwriting.
class ConvertForm {
public:
    // owner: the dialog, over which its boxes show; null: where the prompts put them.
    ConvertForm(SaveConvert& commands, ConversionKind kind, QObject* owner = nullptr)
        : commands_(commands), kind_(kind), owner_(owner) {}

    QString fExt() const { return SourceExtension(kind_); }
    QString tExt() const { return TargetExtension(kind_); }
    ConversionKind kind() const { return kind_; }

    // A file that cannot be read is told and empties the input.
    void browseInput();
    bool outputBrowseEnabled() const;
    void browseOutput();
    // OK: true when the dialog closes confirmed; without an input it is told
    // and the dialog stays.
    bool confirm();

    QString input;
    QString output;
    bool confirmed = false;  // the OK button's Tag

private:
    Prompts::Answer ask(const QString& text, Prompts::Icon icon, Prompts::Buttons buttons);

    SaveConvert& commands_;
    ConversionKind kind_;
    QObject* owner_;
    QString lastInput_;
};

// TfrmConvert: the widgets around ConvertForm.
class TfrmConvert : public QDialog {
    Q_OBJECT
public:
    TfrmConvert(SaveConvert& commands, ConversionKind kind, QWidget* parent = nullptr);
    ConvertForm& form() { return form_; }
    void refresh();

private:
    ConvertForm form_;
    QLineEdit* inputEdit_ = nullptr;
    QLineEdit* outputEdit_ = nullptr;
    QPushButton* outputBrowse_ = nullptr;
};

// A conversion menu command: the dialog modally, then the conversion.
void RunConversionCommand(SaveConvert& commands, ConversionKind kind, QWidget* parent);
