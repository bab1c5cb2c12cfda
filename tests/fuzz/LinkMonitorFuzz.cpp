// SPDX-License-Identifier: GPL-3.0-or-later
// The link poll over a port whose reads hand out the input: a few ticks per input,
// whatever is attached answering with the fuzzer's bytes. After the ticks the record
// the poll filled in goes through the catalogue texts and the editor.
//
// Input: a flag byte (bit 0 internal mode, bit 1 safe mode, bit 2 the person says Yes
// to "Connect ESC?", bit 3 lossy reads, bit 4 no bridge to scan), a tick count byte
// (1..8 ticks), then per tick a byte that fails the open when its low nibble is 0xF,
// and the answers. With lossy reads every read first takes a byte: below 0xE0 the
// answer arrives whole, otherwise only that byte modulo the length of it arrives.
// Once the input is used up the port no longer opens.
#include "FuzzSupport.h"
#include "SettingsChecks.h"

#include "link/Clock.h"
#include "link/Discovery.h"
#include "link/EscSession.h"
#include "link/LinkMonitor.h"

#include <cstring>

using namespace valkoran;

namespace {

class StreamPort final : public SerialPort {
public:
    StreamPort(fuzz::Bytes& in, bool lossy) : in_(in), lossy_(lossy) {}

    bool failNextOpen = false;

    bool open(const std::string&, int, bool) override
    {
        open_ = !failNextOpen && !in_.Empty();
        failNextOpen = false;
        return open_;
    }
    bool isOpen() const override { return open_; }
    bool purge() override { return open_; }
    bool write(const uint8_t*, size_t count, size_t& written) override
    {
        written = open_ ? count : 0;
        return open_;
    }
    bool read(uint8_t* buffer, size_t count, size_t& got, int) override
    {
        got = 0;
        if (!open_) return false;
        size_t arriving = count;
        if (lossy_) {
            const uint8_t b = in_.Next();
            if (b >= 0xE0) arriving = count ? b % count : 0;
        }
        const std::string_view part = in_.Take(arriving);
        if (!part.empty()) std::memcpy(buffer, part.data(), part.size());
        got = part.size();
        return got == count;
    }
    void close() override { open_ = false; }

private:
    fuzz::Bytes& in_;
    bool lossy_;
    bool open_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Bytes in(data, size);
    const uint8_t flags = in.Next();
    const int ticks = 1 + in.Next() % 8;

    StreamPort port(in, flags & 8);
    fuzz::QuietHost host;
    host.yes = flags & 4;
    EscSession esc(port, host);
    esc.InternalMode = flags & 1;
    esc.m_bSafeMode = flags & 2;
    esc.link.m_strComPort = "/dev/fuzz";
    esc.link.StartLinkTimer();
    FixedBridgeSource bridges;
    if (!(flags & 16)) bridges.list = {Bridge{kCp210xVendorId, 0xEA60, "0001", "/dev/fuzz"}};
    VirtualClock clock;
    LinkMonitor monitor(esc, bridges, clock, host);
    int events = 0;
    monitor.onEvent = [&](LinkEvent) { ++events; };

    for (int t = 0; t < ticks; ++t) {
        port.failNextOpen = (in.Next() & 0x0F) == 0x0F;
        monitor.PollEscLink();

        const LinkState& st = esc.state;
        FUZZ_CHECK(!port.isOpen());
        FUZZ_CHECK(st.m_nEscShown == 0 || st.m_nEscShown == 2);
        FUZZ_CHECK(st.m_nEscShown == 0 || st.m_bEscIdentified);
        FUZZ_CHECK(st.m_nLinkState == 0 || st.m_nLinkState == 2 || st.m_nLinkState == 3 || st.m_nLinkState == 4);
        FUZZ_CHECK(st.m_nUpdateTarget == 0 || st.m_nUpdateTarget == 1 || st.m_nUpdateTarget == 3);
        FUZZ_CHECK(st.m_nCardKind == 3 || st.m_nCardKind == 7);
        FUZZ_CHECK(st.m_nNextProbe == 0 || st.m_nNextProbe == 1);
        FUZZ_CHECK(st.m_nUpdateModeCount >= 0 && st.m_nUpdateModeCount < kAnswersToAct);
        FUZZ_CHECK(esc.link.m_strComPort == "/dev/fuzz");
    }

    fuzz::CheckCatalogue(esc.settings);
    fuzz::CheckEditor(esc, host);
    return 0;
}
