// What the link knows about the attached device, shared by the poll and the
// procedures. The window renders the visibility flags; the core only sets them.
#pragma once

#include <string>

namespace valkoran {

struct LinkState {
    bool m_bEscIdentified = false;
    int m_nEscShown = 0;        // 0 none on screen, 2 shown
    bool m_bEscAbsent = false;  // last probe while identified was not the ready answer
    int m_nLinkState = 0;       // 0 normal, 2 Yes to "Connect ESC?", 3 No, 4 the No acted on
    int m_nUpdateTarget = 3;    // 0 program card, 1 ESC
    int m_nCardKind = 3;        // 3 LED card, 7 LCD card
    std::string m_strCardType;  // "LED" or "LCD"
    bool m_bReadButtonVisible = false;
    bool m_bUpdateButtonVisible = false;
};

} // namespace valkoran
