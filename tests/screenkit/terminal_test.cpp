// The terminal backend on a pseudo-terminal: a child process runs it on the pty's far side
// and reports over a socket what it got; the test plays the terminal (types bytes, sends
// signals) and checks that the pty's modes come back exactly as they were.
#include "screenkit/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

namespace sk {
namespace {

constexpr int kPatienceMs = 20000;  // generous: only a broken backend ever waits this long

void report(int fd, const std::string& line) {
    std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size());
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A child process on a new 80 x 25 pty. It starts when go() is called, so that the pty's
// modes can be read before it touches them.
class PtyChild {
    // clang-format off
public:
    explicit PtyChild(std::function<int(int report_fd)> body) {
        int sockets[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) std::abort();
        struct winsize size {};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            close(sockets[0]);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            unsetenv("NO_COLOR");
            char go;
            if (read(sockets[1], &go, 1) != 1) _exit(3);
            _exit(body(sockets[1]));
        }
        close(sockets[1]);
        channel_ = sockets[0];
        tcgetattr(master_, &before_);
    }
    // clang-format on
    ~PtyChild() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(channel_);
    }

    void go() { [[maybe_unused]] ssize_t n = write(channel_, "g", 1); }
    void type(std::string_view bytes) { [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size()); }
    void signal(int sig) { kill(pid_, sig); }

    // The child's next report line, while keeping its terminal output flowing.
    std::string next_report() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        for (;;) {
            if (auto nl = reports_.find('\n'); nl != std::string::npos) {
                std::string line = reports_.substr(0, nl);
                reports_.erase(0, nl + 1);
                return line;
            }
            if (channel_done_ || std::chrono::steady_clock::now() > deadline) return "(no report)";
            pump(50);
        }
    }

    // Waits for the child to end; its wait status. Meanwhile the pty's modes are looked at
    // every millisecond or so (noflsh_with_signals).
    int wait() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (status_ < 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                break;
            }
            termios now{};
            tcgetattr(master_, &now);
            if ((now.c_lflag & ISIG) != 0 && (now.c_lflag & NOFLSH) != 0) noflsh_with_signals_ = true;
            pump(1);
        }
        while (!master_done_ && pump(0)) {
        }
        return status_;
    }

    // Waits until the terminal has been sent text (the screen is drawn), times over.
    bool wait_output(std::string_view text, int times = 1) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (count(text) < times) {
            if (master_done_ || std::chrono::steady_clock::now() > deadline) return false;
            pump(50);
        }
        return true;
    }

    const std::string& output() const { return output_; }
    // Whether the pty was seen with the keyboard's signals on and NOFLSH (which the
    // modes the test started with do not have) while the child was leaving.
    bool noflsh_with_signals() const { return noflsh_with_signals_; }
    int count(std::string_view text) const {
        int n = 0;
        for (std::size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++n;
        return n;
    }
    bool modes_as_before() const {
        termios now{};
        tcgetattr(master_, &now);
        return same_modes(now, before_);
    }

private:
    // Reads what the pty and the report channel have; true when anything came.
    bool pump(int wait_ms) {
        struct pollfd fds[2] = {{master_done_ ? -1 : master_, POLLIN, 0}, {channel_done_ ? -1 : channel_, POLLIN, 0}};
        if (poll(fds, 2, wait_ms) <= 0) return false;
        char buffer[4096];
        bool got = false;
        if (fds[0].revents != 0) {
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                output_.append(buffer, static_cast<std::size_t>(n));
                got = true;
            } else {
                master_done_ = true;  // EIO once the child side is closed
            }
        }
        if (fds[1].revents != 0) {
            ssize_t n = read(channel_, buffer, sizeof buffer);
            if (n > 0) {
                reports_.append(buffer, static_cast<std::size_t>(n));
                got = true;
            } else {
                channel_done_ = true;
            }
        }
        return got;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int channel_ = -1;
    int status_ = -1;
    bool master_done_ = false, channel_done_ = false;
    bool noflsh_with_signals_ = false;
    termios before_{};
    std::string output_, reports_;
};

// Runs on the backend directly: keys as the terminal sends them, no key within a wait,
// a signal, and the modes after the backend is gone.
int key_reader(int fd) {
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    std::string error;
    auto backend = TerminalBackend::open(error);
    if (!backend) {
        report(fd, "open failed: " + error);
        return 2;
    }
    Screen screen;
    screen.write_at("hello from the grid", 3, 5, 0x1E);
    report(fd, "idle " + std::to_string(backend->read_key(screen, 0)));
    report(fd, "mono " + std::to_string(backend->monochrome_display()));
    const dos::Date today = backend->today();
    char date[48];
    std::snprintf(date, sizeof date, "today %02d-%02d-%04d", today.month, today.day, today.year);
    report(fd, date);
    for (;;) {
        int k = backend->read_key(screen, kPatienceMs);
        report(fd, "key " + std::to_string(k));
        if (k == key::kSignalled || k == 0) {
            report(fd, "signal " + std::to_string(backend->pending_signal()));
            break;
        }
    }
    backend.reset();
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    report(fd, same_modes(before, after) ? "restored" : "modes changed");
    return 0;
}

TEST(TerminalBackend, ReadsKeysAndSignalsAndRestoresTheModes) {
    PtyChild child(key_reader);
    child.go();
    EXPECT_EQ(child.next_report(), "idle 0");
    EXPECT_EQ(child.next_report(), "mono 0");
    std::string today = child.next_report();
    EXPECT_TRUE(std::regex_match(today, std::regex("today [01][0-9]-[0-3][0-9]-[0-9]{4}"))) << today;

    struct {
        const char* bytes;
        int code;
    } keys[] = {{"a", 'a'},
                {"\x1b[A", key::kUp},
                {"\xc3\xa9", 130},
                {"\x7f", key::kBackspace},
                {"\x1bOP", key::kF1},
                {"\x1b"
                 "x",
                 key::alt('x')},
                {"\x1b", key::kEscape},
                {"\r", key::kEnter}};
    for (const auto& k : keys) {
        child.type(k.bytes);
        EXPECT_EQ(child.next_report(), "key " + std::to_string(k.code)) << k.bytes;
    }
    child.signal(SIGINT);
    EXPECT_EQ(child.next_report(), "key " + std::to_string(key::kSignalled));
    EXPECT_EQ(child.next_report(), "signal " + std::to_string(SIGINT));
    EXPECT_EQ(child.next_report(), "restored");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(child.output().find("hello from the grid"), std::string::npos);
    EXPECT_TRUE(child.modes_as_before());
}

// A program under run_on_terminal: reports when it waits for keys, ends on "q".
int program(int fd) {
    return run_on_terminal("demo", [fd](Console& console) {
        console.write_at("drawn", 1, 1, 7);
        report(fd, "ready");
        while (console.read_key() != KeyEvent{'q', false}) {
        }
    });
}

struct EndCase {
    const char* name;
    std::function<void(PtyChild&)> end;
    bool exited;  // else killed by signal
    int code;     // exit code or signal
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class RunOnTerminal : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunOnTerminal, EndsAndLeavesTheTerminalAsItWas) {
    const EndCase& c = GetParam();
    PtyChild child(program);
    child.go();
    ASSERT_EQ(child.next_report(), "ready");
    ASSERT_TRUE(child.wait_output("drawn"));
    c.end(child);
    int status = child.wait();
    if (c.exited) {
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.code);
    } else {
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.code);
    }
    EXPECT_TRUE(child.modes_as_before());
    // The alternate screen was entered and left again, and the cursor is visible.
    const std::string& out = child.output();
    std::size_t entered = out.rfind("\x1b[?1049h");
    std::size_t left = out.rfind("\x1b[?1049l");
    ASSERT_NE(entered, std::string::npos);
    ASSERT_NE(left, std::string::npos);
    EXPECT_GT(left, entered);
    std::size_t hidden = out.rfind("\x1b[?25l");
    std::size_t shown = out.rfind("\x1b[?25h");
    EXPECT_TRUE(hidden == std::string::npos || (shown != std::string::npos && shown > hidden));
}

// clang-format off
std::string EndName(const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(WaysOut, RunOnTerminal, ::testing::Values(
    EndCase{"EndOfRun", [](PtyChild& c) { c.type("q"); }, true, 0},
    EndCase{"CtrlC", [](PtyChild& c) { c.type("\x03"); }, true, 0},
    EndCase{"Sigint", [](PtyChild& c) { c.signal(SIGINT); }, true, 0},
    EndCase{"Sigterm", [](PtyChild& c) { c.signal(SIGTERM); }, false, SIGTERM},
    EndCase{"Sighup", [](PtyChild& c) { c.signal(SIGHUP); }, false, SIGHUP},
    EndCase{"Crash", [](PtyChild& c) { c.signal(SIGSEGV); }, false, SIGSEGV},
    EndCase{"Abort", [](PtyChild& c) { c.signal(SIGABRT); }, false, SIGABRT}),
    EndName);
// clang-format on

// On the backend directly: reports each key until "q", then, once the backend is gone,
// what the terminal sent that it did not read.
int leaver(int fd) {
    std::string error;
    auto backend = TerminalBackend::open(error);
    if (!backend) {
        report(fd, "open failed: " + error);
        return 2;
    }
    Screen screen;
    screen.write_at("leaving", 1, 1, 7);
    for (int k; (k = backend->read_key(screen, kPatienceMs)) != 'q';) {
        report(fd, "key " + std::to_string(k));
        if (k == 0 || k == key::kSignalled) return 3;
    }
    backend.reset();
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    char rest[64];
    const ssize_t n = read(STDIN_FILENO, rest, sizeof rest);
    report(fd, "left " + std::string(rest, n > 0 ? static_cast<std::size_t>(n) : 0));
    return 0;
}

constexpr std::string_view kQuestion = "\x1b[c";
constexpr std::string_view kAnswer = "\x1b[?1;2c";

// A terminal that answers the device attributes question, asked with the first frame: the
// answer is no key. Leaving, the backend asks again after the bytes that put the terminal
// back and gives the terminal its own modes only once that answer has come; what the
// terminal sends after it is left unread, for the shell.
TEST(TerminalBackend, LeavesOnceTheTerminalHasAnswered) {
    PtyChild child(leaver);
    child.go();
    ASSERT_TRUE(child.wait_output(kQuestion));
    EXPECT_LT(child.output().find("leaving"), child.output().find(kQuestion));
    child.type(std::string(kAnswer) + "a");
    EXPECT_EQ(child.next_report(), "key 97");

    child.type("q");
    ASSERT_TRUE(child.wait_output(kQuestion, 2));
    EXPECT_LT(child.output().rfind("\x1b[?1049l"), child.output().rfind(kQuestion));
    EXPECT_FALSE(child.modes_as_before());
    usleep(100 * 1000);  // well within the time the terminal is given to answer
    EXPECT_FALSE(child.modes_as_before()) << "the terminal got its modes back before it answered";
    child.type(std::string(kAnswer) + "zz");
    EXPECT_EQ(child.next_report(), "left zz");
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(child.modes_as_before());
}

// A terminal that has not answered the first question in the time it is given is asked
// nothing more, and the run still leaves it as it was (the PtyChild of the tests above
// never answers either, and leaves within that time). Its own modes come back with NOFLSH
// first, so that a Ctrl-C typed then cannot throw away the bytes that put it back before
// it has read them.
TEST(TerminalBackend, LeavesATerminalThatNeverAnswers) {
    PtyChild child(leaver);
    child.go();
    ASSERT_TRUE(child.wait_output("leaving"));
    usleep((TerminalBackend::kFirstAnswerMs + 200) * 1000);
    child.type("zq");
    const int status = child.wait();
    EXPECT_EQ(child.next_report(), "key 122");
    EXPECT_EQ(child.next_report(), "left ");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(child.noflsh_with_signals());
    EXPECT_TRUE(child.modes_as_before());
    EXPECT_EQ(child.count(kQuestion), 1);
    EXPECT_NE(child.output().rfind("\x1b[?1049l"), std::string::npos);
}

TEST(RunOnTerminal, RefusesWhatIsNotATerminal) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        FILE* null = std::fopen("/dev/null", "r");
        dup2(fileno(null), STDIN_FILENO);
        dup2(err[1], STDERR_FILENO);
        _exit(run_on_terminal("purslog", [](Console&) { std::abort(); }));
    }
    close(err[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(text, "purslog: standard input and output must be a terminal\n");
}

}  // namespace
}  // namespace sk
