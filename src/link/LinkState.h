// SPDX-License-Identifier: GPL-3.0-or-later
// What the link knows about the attached device, shared by the poll and the
// procedures. The window renders the visibility flags; the core only sets them.
#pragma once

#include <string>

namespace valkoran {

// The states the link keeps, named. The members of LinkState keep the device documents'
// names and their int type (the numbers are the documents' values); these names are
// what the code writes and compares them with.
//
// m_nLinkState: how the person answered "Connect ESC?".
struct LinkPhase {
    enum Value : int {
        Normal = 0,       // nothing asked, or the answer acted on
        ConnectYes = 2,   // Yes to "Connect ESC?", the poll confirms next
        ConnectNo = 3,    // No, the poll declines next
        Declined = 4,     // the No acted on: the ESC waits for a read to go on
    };
};
// m_nUpdateTarget: what the firmware button updates.
struct UpdateTarget {
    enum Value : int {
        Card = 0, // a program card answered the poll
        Esc = 1,  // an ESC in update mode, or one that was declined
        None = 3, // nothing to update
    };
};
// m_nCardKind: the program card that answered; also the number of lines after which
// the card update closes a group (a group is kind + 1 lines).
struct CardKind {
    enum Value : int {
        Led = 3,
        Lcd = 7,
    };
};

struct LinkState {
    bool m_bEscIdentified = false; // the identification sequence has run for the attached ESC
    int m_nEscShown = 0;           // 0 none on screen, 2 shown
    bool m_bEscAbsent = false;     // last probe while identified was not the ready answer
    bool m_bAbsentNoticed = false; // set with m_bEscAbsent the first time
    bool m_bAlternateProbes = true;
    int m_nNextProbe = 0;          // 0: 250 next, 1: 249 next
    int m_nLastProbe = 0;          // 1: 250 was sent, 2: 249 was sent
    int m_nMissCount = 0;
    int m_nAskCount = 0;
    int m_nUpdateModeCount = 0;
    int m_nLinkState = LinkPhase::Normal;   // a LinkPhase
    int m_nUpdateTarget = UpdateTarget::None; // an UpdateTarget
    int m_nCardKind = CardKind::Led;        // a CardKind
    std::string m_strCardType;     // "LED" or "LCD"
    int m_nShownModelClass = 0;    // what the window was last laid out for
    int m_nShownVariant = '0';

    // What the window shows, set by the procedures.
    bool m_bReadButtonVisible = false;   // 1006
    bool m_bUpdateButtonVisible = false; // 1009
    bool m_bSideButtonsVisible = false;  // 1003..1010 and the close button 1000
    bool m_bStatusPanelVisible = false;
    bool m_bEscView = false;             // the status column shows the ESC
    bool m_bProgressVisible = false;     // 1030
    bool m_bPageControlsVisible = true;
    // Drift ESCs show static 1087 and one of 1047 / 1088, chosen by the editor's selector.
    bool m_bDriftStaticVisible = false;  // 1087
    bool m_bDriftStaticAVisible = false; // 1047
    bool m_bDriftStaticBVisible = false; // 1088
    int m_nDriftSelector = 1;            // 1 shows 1047, 2 shows 1088
};

} // namespace valkoran
