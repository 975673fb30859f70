#pragma once
#include <QDialog>
#include <QFont>
#include <QStringList>

#include "lyrics-timer/ui/LyricsSettings.h"

class Prompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

// Which installed font a font list selects for a stored name: the name when it
// counts as installed and an item equals it; a stored name that is only part of
// an installed name selects the fallback's item, else the first item.
int chooseFontIndex(const QStringList& installed, const QString& stored, const QString& fallback);
// The sample's font: name, style code (0 regular, 1 bold, 2 italic, 3 both), size.
QFont sampleFont(const QString& name, int style, int size);

// The options dialog: fonts, styles and sizes of the timing view and of the
// preview, and the word-splitting rule. OK writes them; Cancel changes nothing.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    // storeDefaultFont: opened after a missing-font message, so that OK also
    // makes the first font the new fallback (and clears the flag).
    // prompts (may be null) tells a settings file that could not be written.
    TfrmOptions(LyricsSettings& settings, QStringList installedFonts, QString iniPath, bool* storeDefaultFont,
                Prompts* prompts = nullptr, QWidget* parent = nullptr);

    QComboBox* fontList(int group) const { return group == 1 ? cmbFont1 : cmbFont2; }
    QComboBox* styleList(int group) const { return group == 1 ? cmbType1 : cmbType2; }
    QSpinBox* sizeField(int group) const { return group == 1 ? spSkinSpinEdit1 : spSkinSpinEdit2; }
    QCheckBox* splitBox() const { return chbSplitWithSpace; }
    QLabel* sample(int group) const { return group == 1 ? Panel1 : Panel2; }

    // OK: false when the settings file could not be written (the values in
    // memory are taken all the same).
    bool applyAndClose();

signals:
    // The timing view draws with the new first font at once.
    void timingFontChanged();

private:
    void cmbFont1Change();
    void cmbFont2Change();

    LyricsSettings& settings_;
    QString iniPath_;
    bool* storeDefaultFont_;
    Prompts* prompts_;
    QComboBox* cmbFont1 = nullptr;
    QComboBox* cmbFont2 = nullptr;
    QComboBox* cmbType1 = nullptr;
    QComboBox* cmbType2 = nullptr;
    QSpinBox* spSkinSpinEdit1 = nullptr;
    QSpinBox* spSkinSpinEdit2 = nullptr;
    QCheckBox* chbSplitWithSpace = nullptr;
    QLabel* Panel1 = nullptr;
    QLabel* Panel2 = nullptr;
};
