// esc-sim: a simulated ESC behind a pseudo-terminal.
//
// The PC side opens the link path (a symlink to the pty's slave) as if it
// were the USB serial bridge, once per operation. The simulator keeps its own
// descriptor of the slave open for its whole life, so the master never sees a
// hang-up when the PC closes the port.

#include "sim/Device.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bytes of one frame arrive together; a quiet line this long in the middle
// of a frame means the PC gave up on it and purged.
constexpr auto kFrameGap = 30ms;
constexpr int kIdlePollMs = 200;

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

struct Options {
    std::string link;
    std::string profile = "pro";
    std::string stateFile;
    bool paced = false;
    double latencyMs = 0;
    escsim::Faults faults;
};

void usage(FILE* to)
{
    std::fprintf(to,
                 "usage: esc-sim --link PATH [--profile NAME] [--paced] [--latency MS]\n"
                 "               [--stop-after N] [--short] [--garbage] [--never-ack]\n"
                 "               [--ack-no-change] [--state-file FILE]\n"
                 "       esc-sim --list-profiles\n");
}

bool parseNumber(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && out >= 0;
}

// Returns -1 to go on, otherwise the exit code.
int parseArgs(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "esc-sim: %s needs %s\n", a.c_str(), what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--link") {
            const char* v = value("a path");
            if (!v) return 2;
            o.link = v;
        } else if (a == "--profile") {
            const char* v = value("a name");
            if (!v) return 2;
            o.profile = v;
        } else if (a == "--state-file") {
            const char* v = value("a path");
            if (!v) return 2;
            o.stateFile = v;
        } else if (a == "--latency" || a == "--stop-after") {
            const char* v = value("a number");
            double n = 0;
            if (!v || !parseNumber(v, n)) {
                std::fprintf(stderr, "esc-sim: bad number for %s\n", a.c_str());
                return 2;
            }
            if (a == "--latency")
                o.latencyMs = n;
            else
                o.faults.stopAfter = static_cast<int>(n);
        } else if (a == "--paced") {
            o.paced = true;
        } else if (a == "--short") {
            o.faults.shortAnswers = true;
        } else if (a == "--garbage") {
            o.faults.garbage = true;
        } else if (a == "--never-ack") {
            o.faults.neverAck = true;
        } else if (a == "--ack-no-change") {
            o.faults.ackNoChange = true;
        } else if (a == "--list-profiles") {
            for (const std::string& n : escsim::profileNames())
                std::printf("%s\n", n.c_str());
            return 0;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "esc-sim: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (o.link.empty()) {
        usage(stderr);
        return 2;
    }
    return -1;
}

// Raw 8-bit line: 0x11, 0x13 and 0x0D are ordinary protocol bytes.
bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Points `link` at `target`; an existing symlink is replaced, anything else
// is left alone.
bool placeLink(const std::string& link, const std::string& target)
{
    struct stat st{};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "esc-sim: %s exists and is not a symlink; not replacing it\n",
                         link.c_str());
            return false;
        }
        if (unlink(link.c_str()) != 0) {
            std::fprintf(stderr, "esc-sim: cannot remove %s: %s\n", link.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "esc-sim: cannot create %s: %s\n", link.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// Removes the link only if it still points at our slave.
void removeLink(const std::string& link, const std::string& target)
{
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return;
    buf[n] = '\0';
    if (target == buf)
        unlink(link.c_str());
}

template <size_t N, typename T>
void putArray(std::string& s, const std::array<T, N>& a)
{
    s += '[';
    for (size_t i = 0; i < N; ++i) {
        if (i) s += ',';
        s += std::to_string(static_cast<unsigned>(a[i]));
    }
    s += ']';
}

void writeState(const std::string& path, const escsim::Profile& p)
{
    std::string json = "{\"values\":";
    putArray(json, p.values);
    json += ",\"custom\":";
    putArray(json, p.custom);
    json += ",\"motor_turn\":" + std::to_string(p.motorTurnRaw) + "}\n";

    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "esc-sim: cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
        return;
    }
    const bool ok = std::fwrite(json.data(), 1, json.size(), f) == json.size();
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0)
        std::fprintf(stderr, "esc-sim: cannot write %s\n", path.c_str());
}

// Writes all of `bytes`, waiting briefly for room; gives up on a line that
// stays blocked (nobody reading the slave).
void writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    int stalls = 0;
    while (done < bytes.size() && !g_stop) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EIO) {
            std::fprintf(stderr, "esc-sim: write: %s\n", std::strerror(errno));
            return;
        }
        if (++stalls > 10)
            return;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 50);
    }
}

struct Pending {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
};

// Time left until t, never negative. Kept in nanoseconds: a paced answer due in
// 2.6 ms must not wait for 3.
Clock::duration untilDue(Clock::time_point t, Clock::time_point now)
{
    return t <= now ? Clock::duration::zero() : t - now;
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (const int rc = parseArgs(argc, argv, opt); rc >= 0)
        return rc;

    std::optional<escsim::Profile> profile = escsim::profileByName(opt.profile);
    if (!profile) {
        std::fprintf(stderr, "esc-sim: unknown profile %s (try --list-profiles)\n",
                     opt.profile.c_str());
        return 2;
    }
    escsim::Device device(std::move(*profile));
    device.faults() = opt.faults;

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "esc-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* name = ptsname(master);
    if (!name) {
        std::fprintf(stderr, "esc-sim: ptsname: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string slaveName = name;
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || !makeRaw(slave)) {
        std::fprintf(stderr, "esc-sim: cannot set up %s: %s\n", slaveName.c_str(),
                     std::strerror(errno));
        return 1;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (!placeLink(opt.link, slaveName))
        return 1;
    uint64_t writtenState = device.stateChanges();
    if (!opt.stateFile.empty())
        writeState(opt.stateFile, device.profile());

    std::fprintf(stderr, "esc-sim: %s on %s\n", opt.profile.c_str(), opt.link.c_str());
    std::fflush(stderr);

    std::deque<Pending> outbox;  // paced answers, in order
    Clock::time_point lastByte = Clock::now();
    const auto latency = std::chrono::duration<double, std::milli>(opt.latencyMs);

    while (!g_stop) {
        Clock::time_point now = Clock::now();
        Clock::duration wait = std::chrono::milliseconds(kIdlePollMs);
        if (device.hasPartialFrame())
            wait = std::min(wait, untilDue(lastByte + kFrameGap, now));
        if (!outbox.empty())
            wait = std::min(wait, untilDue(outbox.front().due, now));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};

        pollfd pfd{master, POLLIN, 0};
        const int pr = ppoll(&pfd, 1, &timeout, nullptr);
        if (pr < 0 && errno != EINTR) {
            std::fprintf(stderr, "esc-sim: poll: %s\n", std::strerror(errno));
            break;
        }
        now = Clock::now();

        if (pr > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR))) {
            uint8_t buf[256];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                if (device.hasPartialFrame() && now - lastByte >= kFrameGap)
                    device.resetInput();
                lastByte = now;
                for (escsim::Reply& r : device.receiveFrames(buf, static_cast<size_t>(n))) {
                    if (r.bytes.empty())
                        continue;
                    if (!opt.paced) {
                        writeAll(master, r.bytes);
                        continue;
                    }
                    const auto wire = std::chrono::duration<double>(
                        escsim::wireSeconds(r.requestBytes, r.bytes.size()));
                    auto due = now + std::chrono::duration_cast<Clock::duration>(wire + latency);
                    if (!outbox.empty() && due < outbox.back().due)
                        due = outbox.back().due;
                    outbox.push_back({due, std::move(r.bytes)});
                }
            } else if (n < 0 && errno == EIO) {
                // No slave open (should not happen while we hold one): wait and retry.
                poll(nullptr, 0, 50);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                std::fprintf(stderr, "esc-sim: read: %s\n", std::strerror(errno));
                break;
            }
        } else if (pr == 0 && device.hasPartialFrame() && now - lastByte >= kFrameGap) {
            device.resetInput();
        } else if (pr == 0 && outbox.empty()) {
            // Idle: undo an exclusive lock a PC program may have left behind
            // when it died with the port open (the tty lives on through our
            // descriptor, and with it the lock).
            ioctl(slave, TIOCNXCL);
        }

        while (!outbox.empty() && outbox.front().due <= Clock::now()) {
            writeAll(master, outbox.front().bytes);
            outbox.pop_front();
        }

        if (!opt.stateFile.empty() && device.stateChanges() != writtenState) {
            writtenState = device.stateChanges();
            writeState(opt.stateFile, device.profile());
        }
    }

    removeLink(opt.link, slaveName);
    close(slave);
    close(master);
    return 0;
}
