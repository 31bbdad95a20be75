// The only file of the suite that includes curses (see terminal.hpp).
#include "terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "dostext/cp437.hpp"
#include "fallback.hpp"
#include "keys.hpp"
#include "palette.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
// curses' function-like macros that clash with names used here
#undef timeout
#undef box
#undef clear
#undef erase
#undef move
#undef refresh

namespace sk {

namespace {

// Shared with the signal handlers, which may only touch these.
volatile std::sig_atomic_t g_signal = 0;   // the last signal that ends the program
volatile std::sig_atomic_t g_resized = 0;  // SIGWINCH came
int g_wake_fd = -1;                        // write end of the pipe that wakes poll()
char g_reset[512];                         // leaves the alternate screen and bracketed paste, shows the cursor
std::size_t g_reset_length = 0;
struct termios g_saved_termios;
bool g_have_termios = false;
alignas(16) char g_alt_stack[64 * 1024];  // so that a stack overflow can still clean up

constexpr int kTerminating[] = {SIGINT, SIGTERM, SIGHUP};
// The other signals whose default is to end the process end it as SIGTERM does, unless
// the program was started with them ignored. Real-time signals count among them.
constexpr int kAlsoTerminating[] = {
    SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGXCPU,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Faults (and SIGSYS, SIGTRAP, which may be faults too) cannot wait for the next key.
constexpr int kCrashes[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
// How long the terminal is given to read the bytes that put it back (see save_modes).
constexpr useconds_t kLeavingGraceUs = 20000;

void wake() {
    int saved = errno;
    if (g_wake_fd >= 0) {
        [[maybe_unused]] ssize_t n = write(g_wake_fd, "!", 1);
    }
    errno = saved;
}

void on_terminate(int sig) {
    g_signal = sig;
    wake();
}

void on_resize(int) {
    g_resized = 1;
    wake();
}

// Puts the terminal back and dies of the same signal.
void on_crash(int sig) {
    if (g_reset_length > 0) {
        [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, g_reset, g_reset_length);
    }
    if (g_have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    signal(sig, SIG_DFL);
    raise(sig);
}

// A terminfo string without its padding ("$<5>"), or "" when the terminal has none.
std::string capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
    std::string out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// Turning bracketed paste on and off: terminfo's BE and BD where the entry has them,
// else xterm's sequences for the terminal families known to take them. The Linux
// console and the rest get nothing.
std::pair<std::string, std::string> bracketed_paste(const char* term) {
    std::string on = capability("BE"), off = capability("BD");
    if (!on.empty() && !off.empty()) return {on, off};
    static constexpr const char* kFamilies[] = {"xterm",   "tmux",    "screen", "rxvt",    "alacritty",
                                                "kitty",   "foot",    "st-",    "vte",     "gnome",
                                                "konsole", "wezterm", "iterm",  "contour", "mintty"};
    for (const char* family : kFamilies) {
        if (std::strncmp(term, family, std::strlen(family)) == 0) return {"\x1b[?2004h", "\x1b[?2004l"};
    }
    return {"", ""};
}

// Straight to the terminal, as curses writes: standard output's buffer is never needed.
void write_terminal(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool blank_glyph(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

// Whether row 25 shows anything: a character, or a background other than black.
bool bottom_row_used(const Screen& screen) {
    for (int c = 1; c <= kCols; ++c) {
        const Cell& cell = screen.at(kRows, c);
        if (!blank_glyph(cell.ch) || (cell.attr & 0x70) != 0) return true;
    }
    return false;
}

}  // namespace

class TerminalBackend::Impl {
public:
    ~Impl();
    bool start(std::string& error);
    int read_key(const Screen& screen, int timeout_ms);
    void draw(const Screen& screen, bool force);

    ColourMode mode = ColourMode::kMono;
    int signal = 0;

private:
    void save_modes();
    bool set_up_signals(std::string& error);
    bool open_curses(const char* term, std::string& error);
    void set_up_colours();
    void set_up_paste_and_reset(const char* term);
    void install_handlers();
    void restore_handlers();
    void follow_resize();
    void show_notice();
    bool already_shown(const Screen& screen, int offset) const;
    void put_changed_cells(const Screen& screen, int offset, int last_row);
    void remember_shown(const Screen& screen, int offset);
    void show_cursor(const Screen& screen, int offset, int last_row);
    void park_cursor(int offset, int last_row, const Screen& screen);
    void put(int y, int x, const Cell& cell);
    void use_pair(short pair);
    bool fill_decoder();
    bool counts(int code) const;
    int sleep_ms(bool unlimited, std::int64_t deadline) const;
    std::int64_t wait_for_input(int wait_ms);

    SCREEN* screen_ = nullptr;
    bool utf8_ = false;
    KeyDecoder decoder_;
    int wake_pipe_[2] = {-1, -1};
    struct termios saved_ {};
    bool have_saved_ = false;
    std::vector<std::pair<int, struct sigaction>> old_actions_;
    // The colour pairs of the mode, each given to curses when a cell first shows it: a
    // screen uses a dozen of them, and curses takes a while over each one it is given.
    static constexpr std::size_t kPairs = 129;
    std::array<ColourPair, kPairs> pairs_{};
    std::bitset<kPairs> pair_known_, pair_given_;
    bool handlers_ = false;

    // What the terminal shows now, so that only changed cells are sent.
    std::array<Cell, std::size_t{kRows} * kCols> shown_{};
    bool shown_valid_ = false;
    const Screen* last_screen_ = nullptr;
    std::uint64_t last_generation_ = 0;
    int last_offset_ = -1;
    int last_cursor_row_ = 0, last_cursor_column_ = 0;
    bool last_cursor_visible_ = false;
    int cursor_mode_ = -1;  // what curs_set was last given
    bool can_hide_cursor_ = true;
    std::string paste_off_;  // what turns bracketed paste off again, "" when it is not on
    bool too_small_ = false;
    bool notice_shown_ = false;
    std::int64_t quiet_since_ = 0;
};

// Takes the terminal over step by step; each step needs the ones before it (the signal
// handlers come before curses, so that curses leaves those signals to us).
bool TerminalBackend::Impl::start(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output must be a terminal";
        return false;
    }
    // Only the character type: numbers and dates keep the "C" forms the files rely on.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    save_modes();
    if (!set_up_signals(error)) return false;

    const char* term = std::getenv("TERM");
    if (term == nullptr || term[0] == '\0') {
        error = "the terminal type is not known (TERM is not set)";
        return false;
    }
    if (!open_curses(term, error)) return false;
    set_up_colours();
    set_up_paste_and_reset(term);

    decoder_ = KeyDecoder({utf8_, std::strncmp(term, "rxvt", 4) == 0});
    quiet_since_ = now_ms();
    follow_resize();
    return true;
}

// The terminal's modes as they are, for every way out (the crash handler's copy too).
// curses is to give back these modes with NOFLSH added: a Ctrl-C, Ctrl-\ or Ctrl-Z typed
// just as the program leaves would otherwise make the terminal driver throw away what the
// terminal has not yet read of the bytes that put it back (the main screen, the cursor).
// The destructor takes NOFLSH off again once the terminal has had a moment to read them.
void TerminalBackend::Impl::save_modes() {
    if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
        have_saved_ = true;
        g_saved_termios = saved_;
        g_have_termios = true;
        struct termios leaving = saved_;
        leaving.c_lflag |= NOFLSH;
        tcsetattr(STDIN_FILENO, TCSANOW, &leaving);
    }
}

// The pipe that wakes poll() when a signal comes, and the handlers that write to it.
bool TerminalBackend::Impl::set_up_signals(std::string& error) {
    if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot set up: ") + std::strerror(errno);
        return false;
    }
    g_wake_fd = wake_pipe_[1];
    g_signal = 0;
    g_resized = 0;
    install_handlers();
    return true;
}

// curses on the terminal, in the modes the kit reads keys in; a terminal that cannot
// place the cursor cannot show a full screen and is refused.
bool TerminalBackend::Impl::open_curses(const char* term, std::string& error) {
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        error = std::string("the terminal type \"") + term + "\" is not known";
        return false;
    }
    set_term(screen_);
    if (capability("cup").empty()) {  // a "dumb" terminal
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        error = std::string("the terminal type \"") + term + "\" cannot place the cursor";
        return false;
    }
    raw();
    noecho();
    nonl();
    meta(stdscr, TRUE);
    typeahead(-1);  // keys are read here, so curses must not cut an update short for them
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    return true;
}

// The colour mode the terminal and NO_COLOR allow, and its colour pairs.
void TerminalBackend::Impl::set_up_colours() {
    const char* no_color = std::getenv("NO_COLOR");
    int colours = has_colors() ? tigetnum("colors") : 0;
    mode = choose_colour_mode(colours, tigetnum("pairs"), no_color);
    if (mode == ColourMode::kMono) return;
    start_color();
    mode = choose_colour_mode(COLORS, COLOR_PAIRS, no_color);
    // Every cell is drawn with a pair of its own there, so pair 0 may be the terminal's
    // default colours, the cheapest for curses to reset to.
    if (mode == ColourMode::k256) use_default_colors();
    // Each pair goes to curses when a cell first shows it (use_pair), not all before the
    // first screen.
    for (const ColourPair& p : colour_pairs(mode)) {
        const auto n = static_cast<std::size_t>(p.pair);
        if (n >= kPairs) continue;
        pairs_[n] = p;
        pair_known_.set(n);
    }
}

// Bracketed paste on where the terminal has it, and the string the crash handler writes
// to put the terminal back.
void TerminalBackend::Impl::set_up_paste_and_reset(const char* term) {
    auto [paste_on, paste_off] = bracketed_paste(term);
    write_terminal(paste_on);
    paste_off_ = paste_off;
    std::string reset = capability("sgr0") + capability("cnorm") + capability("rmcup") + paste_off_;
    g_reset_length = std::min(reset.size(), sizeof g_reset);
    std::memcpy(g_reset, reset.data(), g_reset_length);
}

void TerminalBackend::Impl::install_handlers() {
    stack_t stack{};
    stack.ss_sp = g_alt_stack;
    stack.ss_size = sizeof g_alt_stack;
    sigaltstack(&stack, nullptr);

    // One call a signal: each handler goes in with the old action read back. For a signal
    // the program was started with ignored, the ignoring is put back at once; the signals
    // are held meanwhile, and one that came in between is dropped as it would have been.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    old_actions_.reserve(64);
    auto install = [this](int sig, void (*handler)(int), int flags, bool unless_ignored) {
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_flags = flags;
        sigemptyset(&action.sa_mask);
        struct sigaction old {};
        if (sigaction(sig, &action, &old) != 0) return;
        if (unless_ignored && old.sa_handler == SIG_IGN) {
            sigaction(sig, &old, nullptr);
            return;
        }
        old_actions_.emplace_back(sig, old);
    };
    // SA_RESTART: a signal that comes while the screen is being put back (a Ctrl-C typed as
    // the program leaves) must not cut a write short. The wait for keys is poll(), which a
    // signal always interrupts, and the handler wakes it besides.
    for (int sig : kTerminating) install(sig, on_terminate, SA_RESTART, false);
    for (int sig : kAlsoTerminating) install(sig, on_terminate, SA_RESTART, true);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_terminate, SA_RESTART, true);
    install(SIGWINCH, on_resize, SA_RESTART, false);
    for (int sig : kCrashes) install(sig, on_crash, SA_ONSTACK | SA_NODEFER | SA_RESETHAND, false);
    // A file size limit or a closed pipe makes a write fail instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    handlers_ = true;
}

void TerminalBackend::Impl::restore_handlers() {
    if (!handlers_) return;
    for (auto& [sig, old] : old_actions_) sigaction(sig, &old, nullptr);
    old_actions_.clear();
    handlers_ = false;
}

TerminalBackend::Impl::~Impl() {
    write_terminal(paste_off_);
    if (screen_ != nullptr) {
        curs_set(1);
        endwin();
        delscreen(screen_);
    }
    if (have_saved_) {
        // The moment for the terminal to read the last bytes before NOFLSH goes (see
        // save_modes); a key typed meanwhile is the terminal's, and cannot flush them.
        if (screen_ != nullptr) ::usleep(kLeavingGraceUs);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    }
    g_reset_length = 0;
    g_have_termios = false;
    restore_handlers();
    g_wake_fd = -1;
    for (int fd : wake_pipe_)
        if (fd >= 0) close(fd);
}

void TerminalBackend::Impl::follow_resize() {
    g_resized = 0;
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
        resizeterm(size.ws_row, size.ws_col);
    }
    werase(stdscr);
    clearok(curscr, TRUE);
    shown_valid_ = false;
    notice_shown_ = false;
    too_small_ = COLS < kCols || LINES < kRows - 1;
}

void TerminalBackend::Impl::show_notice() {
    werase(stdscr);
    // The notice, broken into lines that fit the window, in its middle.
    std::vector<std::string> lines;
    std::string text = "Please make the window at least 80 x 24 (it is " + std::to_string(COLS) + " x " +
                       std::to_string(LINES) + " now), or press Ctrl-C to leave";
    const std::size_t width = COLS > 0 ? static_cast<std::size_t>(COLS) : 1;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(pos, end - pos).substr(0, width);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        pos = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
        int left = std::max(0, (COLS - static_cast<int>(lines[i].size())) / 2);
        mvwaddnstr(stdscr, top + static_cast<int>(i), left, lines[i].c_str(), COLS - left);
    }
    if (cursor_mode_ != 0) {
        if (curs_set(0) == ERR) can_hide_cursor_ = false;
        cursor_mode_ = 0;
    }
    // A cursor that stays visible goes to the row under the notice, or above it.
    if (!can_hide_cursor_) {
        const int below = top + static_cast<int>(lines.size());
        wmove(stdscr, below < LINES ? below : std::max(0, top - 1), 0);
    }
    wrefresh(stdscr);
    notice_shown_ = true;
}

void TerminalBackend::Impl::use_pair(short pair) {
    const auto n = static_cast<std::size_t>(pair);
    if (n >= kPairs || pair_given_.test(n) || !pair_known_.test(n)) return;
    init_pair(pairs_[n].pair, pairs_[n].fg, pairs_[n].bg);
    pair_given_.set(n);
}

void TerminalBackend::Impl::put(int y, int x, const Cell& cell) {
    CellStyle style = cell_style(cell.attr, mode);
    use_pair(style.pair);
    attr_t attrs = A_NORMAL;
    std::uint8_t ch = cell.ch;
    if (style.invisible) {
        ch = ' ';
    } else {
        if (style.bold) attrs |= A_BOLD;
        if (style.blink) attrs |= A_BLINK;
        if (style.reverse) attrs |= A_REVERSE;
        if (style.underline) attrs |= A_UNDERLINE;
    }
    if (utf8_) {
        char32_t glyph = dos::cp437::to_unicode(ch);
        wchar_t text[2] = {static_cast<wchar_t>(glyph == U'\u00A0' ? U' ' : glyph), L'\0'};
        cchar_t cc;
        setcchar(&cc, text, attrs, style.pair, nullptr);
        mvwadd_wch(stdscr, y, x, &cc);
    } else {
        cp437::Fallback f = cp437::fallback(ch);
        if (f.reverse) attrs ^= A_REVERSE;
        chtype c = f.acs ? NCURSES_ACS(f.ch) : static_cast<chtype>(static_cast<unsigned char>(f.ch));
        mvwaddch(stdscr, y, x, c | attrs | COLOR_PAIR(style.pair));
    }
}

void TerminalBackend::Impl::draw(const Screen& screen, bool force) {
    if (g_resized) follow_resize();
    if (too_small_) {
        if (!notice_shown_) show_notice();
        return;
    }
    // With 24 rows, the 25-row screen loses its top row when the bottom row holds
    // something (a prompt, a status line), else its empty bottom row.
    const int offset = LINES < kRows && bottom_row_used(screen) ? 1 : 0;
    const int last_row = std::min(kRows, LINES + offset);
    if (!force && already_shown(screen, offset)) return;
    if (offset != last_offset_) shown_valid_ = false;
    put_changed_cells(screen, offset, last_row);
    remember_shown(screen, offset);
    show_cursor(screen, offset, last_row);
    wrefresh(stdscr);
}

// Whether the terminal shows this screen as it is now, with its cursor, from this row.
bool TerminalBackend::Impl::already_shown(const Screen& screen, int offset) const {
    const bool cursor_same = screen.cursor_visible() == last_cursor_visible_ &&
                             screen.cursor_row() == last_cursor_row_ && screen.cursor_column() == last_cursor_column_;
    return shown_valid_ && &screen == last_screen_ && screen.generation() == last_generation_ &&
           offset == last_offset_ && cursor_same;
}

// Sends the cells of rows 1 + offset to last_row that differ from what the terminal shows
// (every one when that is not known).
void TerminalBackend::Impl::put_changed_cells(const Screen& screen, int offset, int last_row) {
    for (int r = 1 + offset; r <= last_row; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            const Cell& cell = screen.at(r, c);
            Cell& seen = shown_[static_cast<std::size_t>(r - 1) * kCols + static_cast<std::size_t>(c - 1)];
            if (shown_valid_ && seen == cell) continue;
            put(r - 1 - offset, c - 1, cell);
            seen = cell;
        }
    }
    shown_valid_ = true;
}

void TerminalBackend::Impl::remember_shown(const Screen& screen, int offset) {
    last_screen_ = &screen;
    last_generation_ = screen.generation();
    last_offset_ = offset;
    last_cursor_visible_ = screen.cursor_visible();
    last_cursor_row_ = screen.cursor_row();
    last_cursor_column_ = screen.cursor_column();
}

// The cursor where the screen has it when that row is shown, else hidden (or, on a
// terminal that cannot hide it, parked).
void TerminalBackend::Impl::show_cursor(const Screen& screen, int offset, int last_row) {
    const int row = screen.cursor_row(), column = screen.cursor_column();
    const bool visible =
        screen.cursor_visible() && row >= 1 + offset && row <= last_row && column >= 1 && column <= kCols;
    if (cursor_mode_ != (visible ? 1 : 0)) {
        cursor_mode_ = visible ? 1 : 0;
        if (curs_set(cursor_mode_) == ERR && !visible) can_hide_cursor_ = false;
    }
    if (visible) {
        wmove(stdscr, row - 1 - offset, column - 1);
    } else if (!can_hide_cursor_) {
        park_cursor(offset, last_row, screen);
    }
}

// For a terminal that cannot hide its cursor: puts it where it covers nothing, under or
// beside the screen when the window has room, else on a cell that shows nothing.
void TerminalBackend::Impl::park_cursor(int offset, int last_row, const Screen& screen) {
    const int shown_rows = last_row - offset;
    if (LINES > shown_rows) {
        wmove(stdscr, shown_rows, 0);
        return;
    }
    if (COLS > kCols) {
        wmove(stdscr, 0, kCols);
        return;
    }
    for (int r = last_row; r > offset; --r) {
        for (int c = kCols; c >= 1; --c) {
            const Cell& cell = screen.at(r, c);
            CellStyle style = cell_style(cell.attr, mode);
            if (blank_glyph(cell.ch) && (cell.attr & 0x70) == 0 && !style.reverse && !style.underline) {
                wmove(stdscr, r - 1 - offset, c - 1);
                return;
            }
        }
    }
    wmove(stdscr, shown_rows - 1, kCols - 1);
}

// Reads what the terminal has sent into the decoder; false when the terminal is gone.
bool TerminalBackend::Impl::fill_decoder() {
    unsigned char buffer[256];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) decoder_.add(buffer[i]);
        quiet_since_ = now_ms();
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// Whether a key is acted on. Behind the too-small notice the user cannot see what a key
// would do; only Ctrl-C counts (and the end of a paste, so that the paste it ends is not
// taken for longer).
bool TerminalBackend::Impl::counts(int code) const {
    return !too_small_ || code == key::kCtrlC || code == key::kPasteEnd;
}

// How long poll() may sleep: until the deadline (no limit when there is none), and no
// longer than the decoder may hold an Escape or a sequence unsettled.
int TerminalBackend::Impl::sleep_ms(bool unlimited, std::int64_t deadline) const {
    int wait = unlimited ? -1 : static_cast<int>(std::max<std::int64_t>(0, deadline - now_ms()));
    if (int held = decoder_.wait_ms(); held >= 0) wait = wait < 0 ? held : std::min(wait, held);
    return wait;
}

// Sleeps in poll() for up to wait_ms (-1: no limit) until the terminal sends bytes or a
// signal handler writes to the wake pipe. The bytes go to the decoder; without bytes the
// decoder is told how long it has been quiet. A terminal that hung up counts as SIGHUP.
// Returns the time it woke.
std::int64_t TerminalBackend::Impl::wait_for_input(int wait_ms) {
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    int ready = poll(fds, 2, wait_ms);
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        while (::read(wake_pipe_[0], drain, sizeof drain) > 0) {
        }
    }
    bool got_bytes = false;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        if (!fill_decoder()) g_signal = SIGHUP;  // the terminal hung up
        got_bytes = true;
    } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        g_signal = SIGHUP;
    }
    const std::int64_t now = now_ms();
    if (!got_bytes) {
        decoder_.timeout(static_cast<int>(now - quiet_since_));
        quiet_since_ = now;
    }
    return now;
}

// Sleeps until a key, a signal or a resize comes, or the deadline or the end of a held
// Escape passes: no timer of its own, so a program waiting for a key never wakes.
int TerminalBackend::Impl::read_key(const Screen& screen, int timeout_ms) {
    const bool unlimited = timeout_ms < 0;
    const std::int64_t deadline = unlimited ? 0 : now_ms() + timeout_ms;
    for (;;) {
        if (g_signal != 0) {
            signal = g_signal;
            return key::kSignalled;
        }
        if (g_resized) follow_resize();
        if (decoder_.has_key()) {
            const int k = decoder_.take();
            if (counts(k)) return k;
            continue;
        }
        draw(screen, false);

        const std::int64_t now = wait_for_input(sleep_ms(unlimited, deadline));
        if (decoder_.has_key() || g_signal != 0 || g_resized || unlimited) continue;
        // No key by the deadline: 0, at once when the decoder holds nothing; else once what
        // it holds has had the time to become a key (or to be settled as one).
        if (now >= deadline && decoder_.wait_ms() < 0) return 0;
        if (now >= deadline + KeyDecoder::kSequenceDelayMs) return 0;
    }
}

TerminalBackend::TerminalBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TerminalBackend::~TerminalBackend() = default;

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (!impl->start(error)) return nullptr;
    return std::unique_ptr<TerminalBackend>(new TerminalBackend(std::move(impl)));
}

int TerminalBackend::read_key(const Screen& screen, int timeout_ms) { return impl_->read_key(screen, timeout_ms); }
int TerminalBackend::pending_signal() const { return impl_->signal; }
bool TerminalBackend::monochrome_display() const { return impl_->mode == ColourMode::kMono; }
void TerminalBackend::show(const Screen& screen) { impl_->draw(screen, true); }

dos::Date TerminalBackend::today() const { return dos::local_today(); }

int run_on_terminal(const char* program, void (*body)(Console&, void*), void* context) {
    std::string error;
    std::unique_ptr<TerminalBackend> backend = TerminalBackend::open(error);
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    int sig = 0;
    std::exception_ptr failure;
    std::string parting_words;
    {
        Console console(*backend);
        try {
            run_screens(console, [&](Console& c) { body(c, context); });
        } catch (const Interrupted& interrupted) {
            sig = interrupted.signal;
        } catch (...) {
            failure = std::current_exception();
        }
        backend->show(console.screen());
        parting_words = console.parting_words();
    }
    // The terminal goes back to its own modes, where Ctrl-C, Ctrl-\ and Ctrl-Z are
    // signals again, some time before the process is gone: a key typed in that moment
    // must neither kill nor stop a program that is already leaving. Blocked, those
    // signals end with the process.
    sigset_t keyboard;
    sigemptyset(&keyboard);
    for (int s : {SIGINT, SIGQUIT, SIGTSTP}) sigaddset(&keyboard, s);
    sigprocmask(SIG_BLOCK, &keyboard, nullptr);
    backend.reset();
    if (!parting_words.empty()) std::fprintf(stderr, "%s: %s\n", program, parting_words.c_str());
    if (failure) std::rethrow_exception(failure);
    // Ctrl-C and SIGINT end the run as its own end does; every other signal, once the
    // terminal is restored, ends the process as it would have.
    if (sig != 0 && sig != SIGINT) {
        std::signal(sig, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        std::raise(sig);
    }
    return 0;
}

}  // namespace sk
