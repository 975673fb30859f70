#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class SlideshowSettings;

// One fixed drop-down list without widgets: its items and the selected row.
struct ChoiceList {
    QStringList items;
    int selected = -1;
    QString selectedText() const { return selected >= 0 && selected < items.size() ? items[selected] : QString(); }
};

// The rules of the encoder settings dialog: the four lists offered by the
// current profile string, the rebuilt string on OK and the shipped string on
// Default. Works on the profile rows of the settings, which keep the current
// string of each row and store the user's rows.
class EncoderSettingsModel {
public:
    EncoderSettingsModel(SlideshowSettings& settings, int profileIndex);

    // The lists as the dialog is designed, used when a profile offers none.
    static QStringList designedFrameSizes();  // item 0 automatic, then 36 sizes
    static QStringList designedFrameRates();

    // Fills and selects the four lists from a profile string.
    void SetParams(const QString& profile);

    ChoiceList cboFrameSize;
    ChoiceList cboVEncoder;
    ChoiceList cboFrameRate;
    ChoiceList cboAEncoder;
    QString LastStr;  // the choice lists of the profile last shown

    QString profile() const;  // the row's current string
    // The string OK would store.
    QString composedProfile() const;
    // OK: the composed string becomes the row's current string and its user
    // row in the settings file; false when the file could not be written.
    bool accept();
    // Default: the row's shipped string comes back (in memory only) and is shown.
    void restoreDefault();

    // The frame-size text without its " (ratio)" part.
    static QString sizeText(const QString& item);
    // The profile list item's description after OK: caption, then the size and
    // video encoder, then the audio encoder, each on its own line.
    QString description(const QString& caption) const;

private:
    // The size text OK stores for the automatic item: the profile's own
    // automatic text (often empty), else "自動".
    QString automaticSizeText() const;

    SlideshowSettings& settings_;
    int row_;
    // Current values of the profile last shown, used for a list with no selection.
    QString size_, vcodec_, fps_, acodec_;
};

// The modal encoder settings dialog; Tag (result()) is 1 after OK.
class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    TfrmSettings(SlideshowSettings& settings, int profileIndex, QWidget* parent = nullptr);

    EncoderSettingsModel& model() { return model_; }
    int Tag = 0;
    bool writeFailed = false;  // OK could not store the user row

    QComboBox* cboFrameSize = nullptr;
    QComboBox* cboVEncoder = nullptr;
    QComboBox* cboFrameRate = nullptr;
    QComboBox* cboAEncoder = nullptr;
    QPushButton* btnDefualt = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Opens the dialog modally; true (Tag 1) after OK.
    static bool run(SlideshowSettings& settings, int profileIndex, QWidget* parent);

private:
    void showModel();
    void readBack();
    void btnOKClick();
    void btnDefualtClick();

    EncoderSettingsModel model_;
    bool filling_ = false;
};
