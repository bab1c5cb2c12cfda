// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: a frameless, skinned window that owns the ESC session, the link
// poll, the editor and the pictures, routes every command to the procedure that
// handles it and paints the page the state asks for.
#pragma once

#include "seams/Clock.h"
#include "link/Discovery.h"
#include "link/EscSession.h"
#include "link/LinkMonitor.h"
#include "link/QtSerialPort.h"
#include "editor/Editor.h"
#include "store/DbSQLite.h"
#include "store/Lookups.h"
#include "skin/ImageButton.h"
#include "skin/Pictures.h"
#include "app/Sound.h"
#include "app/FirmwareDialogs.h"
#include "app/SetupDialogs.h"
#include "firmware/Catalogue.h"
#include "firmware/Update.h"

#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QComboBox;
class QPushButton;
class QTableWidget;
class QLabel;

namespace valkoran::app {

class StatusPanel;
class WindowHost;

// Control identifiers of the window's commands.
enum ControlId : int {
    IdClose = 1000,
    IdToggleSize = 1001,
    IdHome = 1003,
    IdParamMode = 1004,
    IdSend = 1005,
    IdRead = 1006,
    IdDefaults = 1007,
    IdRotation = 1008,
    IdFirmware = 1009,
    IdTeam = 1010,
    IdStyle = 1011,
    IdCustom = 1104,
    IdBoostList = 1144,
    IdSaveSetup = 1150,
    IdLoadSetup = 1151,
};

// Page button of a slot: 1012..1021 for slots 1..10, 1055..1058 for 11..14.
int PageButtonId(int slot);


class MainWindow : public QWidget {
public:
    struct Options {
        std::string port;                       // skip discovery and use this device
        BridgeSource* bridges = nullptr;        // where bridges come from (default: the port enumeration)
        QString assets;                         // the assets folder (default: beside the executable)
        std::optional<int> availableHeight;     // the screen's, for choosing the layout
        Host* host = nullptr;                   // message boxes etc. (default: dialogs)
        bool startPoll = true;
        QString configFile;                     // the user's settings (default: in XDG_CONFIG_HOME)
        SerialPort* serial = nullptr;           // the port seam (default: the system's serial ports)
        Clock* clock = nullptr;                 // the time seam (default: the wall clock)
    };

    explicit MainWindow(Options options);
    ~MainWindow() override;

    // A command of the window (button click, or the same command from a test).
    void OnCommand(int id);
    void ToggleWindowSize();
    void CloseMainWindow();
    // Key S: safe mode on or off, with its message and label.
    void ToggleSafeMode();
    void ShowSafeModeLabel();
    QLabel* safeModeLabel() const { return safeLabel_; }
    // The recommendation list (1299): read again from the database for the ESC's
    // generation; the rows on screen change only when the database says otherwise.
    void RebuildRecommendations();
    QTableWidget* recommendationList() const { return boostList_; }
    const std::vector<Recommendation>& recommendationRows() const { return recommendations_; }
    void RecommendationClicked(int row);

    EscSession& esc() { return esc_; }
    FirmwareUpdater& updater() { return *updater_; }
    CFirmwareListDlg& firmwareList() { return *firmwareList_; }
    // Tests give their own chooser instead of the dialogs.
    void setChooser(FirmwareChooser* chooser);
    void setSetupChooser(SetupFileChooser* chooser) { setupChooser_ = chooser ? chooser : &setupDialogs_; }
    // The folder the setup dialogs open in: the last one used, else the default one.
    QString setupFolder() const;
    void RememberFolderOf(const QString& file);
    Editor& editor() { return *editor_; }
    LinkMonitor& monitor() { return monitor_; }
    bool bigScreen() const { return m_bBigScreen; }
    bool internalMode() const { return esc_.InternalMode; }
    const QString& pcVersion() const { return m_strPcVersion; }
    QString backgroundName() const;
    QWidget* control(int id) const;
    StatusPanel* statusPanel() const { return status_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void ApplyLayout();
    void PlaceControls();
    void SetButtonPictures();
    void UpdateEditorControls();
    void RefreshCustomList();
    bool HomePageShown() const;
    void SaveSetupCommand();
    void LoadSetupCommand();
    void OnLinkEvent(LinkEvent e);
    void HandleKey(int key);
    void StartWindowMove();
    void PaintStartPage(QPainter& p);
    void PaintHomePage(QPainter& p);
    void PaintStatusColumn(QPainter& p);
    void PaintParameterPage(QPainter& p);
    void PaintProgress(QPainter& p);
    void PaintDriftArea(QPainter& p);
    void Apply(const MouseResult& r);
    skin::ImageSet CurrentSet() const;

    // The link timer: a QTimer whose tick is the poll.
    class PollTimer final : public LinkTimer {
    public:
        explicit PollTimer(MainWindow& w);
        void start(int periodMs) override { timer.start(periodMs); }
        void stop() override { timer.stop(); }
        QTimer timer;
    };

    Options options_;
    std::unique_ptr<WindowHost> ownHost_;
    Host& host_;
    std::unique_ptr<QtSerialPort> ownSerial_;
    SerialPort& serial_;
    std::unique_ptr<SystemClock> ownClock_;
    Clock& clock_;
    std::unique_ptr<BridgeSource> ownBridges_;
    BridgeSource& bridges_;
    PollTimer timer_;
    EscSession esc_;
    LinkMonitor monitor_;
    std::unique_ptr<Editor> editor_;
    skin::Pictures pictures_;
    SoundCues sounds_;

    bool m_bBigScreen = false;
    QString m_strPcVersion;
    int progress_ = 0;

    std::map<int, skin::ImageButton*> buttons_;
    QComboBox* customList_ = nullptr;
    StatusPanel* status_ = nullptr;
    QLabel* safeLabel_ = nullptr;
    QPushButton* boostButton_ = nullptr;
    QTableWidget* boostList_ = nullptr;
    CDbSQLite db_;
    QString assets_;
    std::vector<Recommendation> recommendations_;
    bool missingTableTold_ = false;
    bool rebuildQueued_ = false;
    DialogChooser dialogs_{this};
    SetupFileDialogs setupDialogs_{this};
    SetupFileChooser* setupChooser_ = &setupDialogs_;
    QString lastSetupFolder_;
    QString configFile_;
    std::unique_ptr<CFirmwareListDlg> firmwareList_;
    std::unique_ptr<FirmwareUpdater> updater_;
};

} // namespace valkoran::app
