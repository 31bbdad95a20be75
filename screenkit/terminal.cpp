// The only file of the suite that includes curses (see terminal.hpp), and only for its
// terminfo layer: what the terminal's entry says it takes. Everything else is done here:
// the terminal modes by termios, and each frame built in one string from the cells that
// changed since the last one (the fewest bytes the entry allows) and sent in one write.
#include "terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "dostext/utf8.hpp"
#include "fallback.hpp"
#include "keys.hpp"
#include "palette.hpp"

namespace sk {

// The terminal's terminfo entry, read through ncursesw. Defined at the end of this file,
// after term.h, whose capability macros (lines, columns, ...) would clash with names here.
namespace terminfo {
bool load(const char* term);  // false when the terminal type is not known
void unload();
std::string text(const char* name);  // a string capability without its padding; "" when absent
int number(const char* name);        // -1 when absent
bool flag(const char* name);
// A string capability with its parameters filled in, without padding.
std::string format(const std::string& capability, int p1, int p2 = 0);
}  // namespace terminfo

namespace {

// Shared with the signal handlers, which may only touch these.
volatile std::sig_atomic_t g_signal = 0;   // the last signal that ends the program
volatile std::sig_atomic_t g_resized = 0;  // SIGWINCH came
volatile std::sig_atomic_t g_stop = 0;     // SIGTSTP came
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

// How long a terminal that does not answer the device attributes question is given to
// read the bytes that put it back, with NOFLSH, before its own modes return (see leave).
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

void on_stop(int) {
    g_stop = 1;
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

// Turning bracketed paste on and off: terminfo's BE and BD where the entry has them,
// else xterm's sequences for the terminal families known to take them. The Linux
// console and the rest get nothing.
std::pair<std::string, std::string> bracketed_paste(const char* term) {
    std::string on = terminfo::text("BE"), off = terminfo::text("BD");
    if (!on.empty() && !off.empty()) return {on, off};
    static constexpr const char* kFamilies[] = {"xterm",   "tmux",    "screen", "rxvt",    "alacritty",
                                                "kitty",   "foot",    "st-",    "vte",     "gnome",
                                                "konsole", "wezterm", "iterm",  "contour", "mintty"};
    for (const char* family : kFamilies) {
        if (std::strncmp(term, family, std::strlen(family)) == 0) return {"\x1b[?2004h", "\x1b[?2004l"};
    }
    return {"", ""};
}

// Straight to the terminal, all of it, in as few writes as the terminal takes it in:
// standard output's buffer is never used.
void write_terminal(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
            if (poll(&out, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

int set_modes(const struct termios& modes) {
    int result;
    do {
        result = tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    } while (result != 0 && errno == EINTR);
    return result;
}

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Where a cell of the window's first 25 rows is kept (shown_, wanted_).
constexpr std::size_t cell_index(int row, int column) {
    return static_cast<std::size_t>(row) * kCols + static_cast<std::size_t>(column);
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

// What ncurses draws for a line-drawing character the terminal does not have.
char ascii_for_line_drawing(char letter) {
    switch (letter) {
        case 'l':
        case 'm':
        case 'k':
        case 'j':
        case 'u':
        case 't':
        case 'v':
        case 'w':
        case 'n':
        case '`': return '+';
        case 'q':
        case 'p':
        case 'r': return '-';
        case 'x': return '|';
        case 'o': return '~';
        case 's': return '_';
        case 'a': return ':';
        case 'f': return '\'';
        case 'g':
        case 'h':
        case 'i':
        case '0': return '#';
        case '~': return 'o';
        case ',':
        case 'y': return '<';
        case '+':
        case 'z': return '>';
        case '.': return 'v';
        case '-': return '^';
        case '{': return '*';
        case '|': return '!';
        case '}': return 'f';
        default: return letter;
    }
}

// The length of the SGR sequence (ESC [ digits and semicolons m) at text[i]; 0 for none.
std::size_t rendition_at(std::string_view text, std::size_t i) {
    if (text.substr(i, 2) != "\x1b[") return 0;
    std::size_t j = i + 2;
    while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
    return j < text.size() && text[j] == 'm' ? j + 1 - i : 0;
}

// SGR sequences that follow each other made one: ESC [ 1 m ESC [ 3 1 m is ESC [ 1 ; 3 1 m.
// Every terminal that takes them apart takes them together (ECMA-48).
std::string joined_renditions(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = rendition_at(text, i);
        if (n == 0 || rendition_at(text, i + n) == 0) {  // no sequence, or one alone
            const std::size_t length = std::max<std::size_t>(n, 1);
            out += text.substr(i, length);
            i += length;
            continue;
        }
        std::string params;
        for (; n != 0; i += n, n = rendition_at(text, i)) {
            const std::string_view p = text.substr(i + 2, n - 3);
            if (!params.empty()) params += ';';
            params += p.empty() ? "0" : p;
        }
        out += "\x1b[" + params + "m";
    }
    return out;
}

// How the terminal draws what it is sent: its colours and video attributes.
struct Rendition {
    std::int16_t fg = -1, bg = -1;  // terminal colour numbers; -1: the terminal's default
    bool bold = false, blink = false, reverse = false, underline = false;
    bool operator==(const Rendition&) const = default;
};

// What a cell of the terminal shows: the bytes of its character (the first in the lowest
// byte) and how they are drawn. Glyph 0 is a cell whose content is not known.
struct Look {
    std::uint32_t glyph = 0;
    bool line_drawing = false;  // from the terminal's line-drawing set (smacs)
    Rendition rendition;
    bool operator==(const Look&) const = default;
};
constexpr Look kUnknown{};
constexpr Look kCleared{' ', false, {}};  // what a cleared cell shows

std::uint32_t packed(std::string_view bytes) {
    std::uint32_t g = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) g = g << 8 | static_cast<unsigned char>(bytes[i]);
    return g;
}

void append_glyph(std::string& out, std::uint32_t glyph) {
    for (; glyph != 0; glyph >>= 8) out += static_cast<char>(glyph & 0xFF);
}

// The capabilities the kit draws with, from the terminal's entry.
struct Capabilities {
    std::string cup, hpa, vpa, home, cr, cub1, cub, cuf;
    std::string clear, el, ech;
    std::string sgr0, bold, blink, rev, smul, op, setaf, setab;
    bool pc_colour_order = false;  // setaf and setab are setf and setb, which count red as 4
    std::string civis, cnorm, smcup, rmcup, smacs, rmacs, enacs;
    std::string question;  // asks for the device attributes, "" for none
    bool auto_margins = false, eats_newline = false, moves_in_standout = false;
    bool sgr0_ends_line_drawing = false;
    std::array<char, 128> line_drawing{};  // the byte smacs draws each ACS letter with, 0: none

    void read() {
        for (auto [field, name] :
             {std::pair{&cup, "cup"}, {&hpa, "hpa"},     {&vpa, "vpa"},     {&home, "home"},   {&cr, "cr"},
              {&cub1, "cub1"},        {&cub, "cub"},     {&cuf, "cuf"},     {&clear, "clear"}, {&el, "el"},
              {&ech, "ech"},          {&sgr0, "sgr0"},   {&bold, "bold"},   {&blink, "blink"}, {&rev, "rev"},
              {&smul, "smul"},        {&op, "op"},       {&civis, "civis"}, {&cnorm, "cnorm"}, {&smcup, "smcup"},
              {&rmcup, "rmcup"},      {&smacs, "smacs"}, {&rmacs, "rmacs"}, {&enacs, "enacs"}}) {
            *field = terminfo::text(name);
        }
        setaf = terminfo::text("setaf");
        setab = terminfo::text("setab");
        if (setaf.empty() || setab.empty()) {
            setaf = terminfo::text("setf");
            setab = terminfo::text("setb");
            pc_colour_order = true;
        }
        auto_margins = terminfo::flag("am");
        eats_newline = terminfo::flag("xenl");
        moves_in_standout = terminfo::flag("msgr");
        sgr0_ends_line_drawing = !rmacs.empty() && sgr0.find(rmacs) != std::string::npos;
        // The question: u9 by convention; a terminal of ECMA-48 sequences without it
        // (rxvt) is asked with ESC [ c.
        question = terminfo::text("u9");
        if (question.empty() && cup.starts_with("\x1b[")) question = "\x1b[c";
        if (!smacs.empty()) {
            const std::string acsc = terminfo::text("acsc");
            for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
                const auto letter = static_cast<unsigned char>(acsc[i]);
                if (letter < line_drawing.size()) line_drawing[letter] = acsc[i + 1];
            }
        }
    }

    bool has_colours() const { return !setaf.empty() && !setab.empty(); }
};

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
    bool read_terminal(const char* term, std::string& error);
    void enter_modes();
    void set_up_colours();
    void set_up_looks();
    void set_up_paste_and_reset(const char* term);
    void install_handlers();
    void restore_handlers();
    std::string putting_back() const;
    void leave();
    void suspend();
    bool await_answers(int wanted, std::int64_t deadline);
    void follow_resize();

    void begin_output();
    void clear_terminal();
    void show_notice();
    bool already_shown(const Screen& screen, int offset) const;
    void put_changed_cells(const Screen& screen, int offset, int rows);
    std::size_t first_to_put(const std::vector<int>& changed) const;
    void put(int index);
    bool erase_blanks(int row, int column);
    void remember_shown(const Screen& screen, int offset);
    void park_cursor(int offset, int last_row, const Screen& screen);
    void set_cursor_mode(int visible);
    void flush();

    Look look_of(const Cell& cell) const;
    std::string motion(int row, int column) const;
    std::string gap_bytes(int row, int column) const;
    void move_to(int row, int column);
    std::string rendition_bytes(const Rendition& to, bool& resets) const;
    void set_rendition(const Rendition& to);
    void set_line_drawing(bool on);
    const std::string& colour(bool foreground, int number) const;
    void advance();

    bool fill_decoder();
    bool counts(int code) const;
    int sleep_ms(bool unlimited, std::int64_t deadline) const;
    std::int64_t wait_for_input(int wait_ms);

    bool terminfo_loaded_ = false;
    bool utf8_ = false;
    Capabilities caps_;
    int lines_ = 24, cols_ = 80;  // the terminal's size
    KeyDecoder decoder_;
    int wake_pipe_[2] = {-1, -1};
    struct termios saved_ {};
    bool have_saved_ = false;
    bool modes_set_ = false;
    std::vector<std::pair<int, struct sigaction>> old_actions_;
    bool handlers_ = false;

    // How each PC attribute and character is shown (set_up_looks).
    struct Style {
        Rendition rendition;
        bool invisible = false;
    };
    struct Glyph {
        std::uint32_t bytes = ' ';
        bool line_drawing = false;
        bool reverse = false;  // drawn in reverse video (the blocks without Unicode)
    };
    std::array<Style, 256> styles_{};
    std::array<Glyph, 256> glyphs_{};
    mutable std::array<std::array<std::string, 256>, 2> colour_cache_;  // setab, setaf strings made so far

    // The frame being built, and what the terminal shows: its cells (rows from the top of
    // the window), its rendition, its character set and where its cursor is (-1: not known).
    std::string out_;
    bool output_begun_ = false;
    std::array<Look, std::size_t{kRows} * kCols> shown_{};
    std::array<Look, std::size_t{kRows} * kCols> wanted_{};
    std::vector<int> changed_;
    bool must_clear_ = true;
    Rendition rendition_;
    bool rendition_known_ = false;
    int line_drawing_ = -1;  // 0 off, 1 on, -1 not known
    int cursor_row_ = -1, cursor_column_ = -1;
    int cursor_mode_ = -1;  // 1 shown, 0 hidden, -1 not known
    bool can_hide_cursor_ = true;

    const Screen* last_screen_ = nullptr;
    std::uint64_t last_generation_ = 0;
    int last_offset_ = -1;
    int last_cursor_row_ = 0, last_cursor_column_ = 0;
    bool last_cursor_visible_ = false;
    std::string paste_on_, paste_off_;  // what turns bracketed paste on and off again, "" without it
    bool too_small_ = false;
    bool notice_shown_ = false;
    std::int64_t quiet_since_ = 0;
    int questions_ = 0;  // device attributes questions sent
    std::int64_t asked_at_ = 0;
};

// Takes the terminal over step by step; each step needs the ones before it.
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
    if (!read_terminal(term, error)) return false;
    enter_modes();
    set_up_colours();
    set_up_looks();
    set_up_paste_and_reset(term);

    decoder_ = KeyDecoder({utf8_, std::strncmp(term, "rxvt", 4) == 0});
    quiet_since_ = now_ms();
    follow_resize();
    return true;
}

// The terminal's modes as they are, for every way out (the crash handler's copy too).
void TerminalBackend::Impl::save_modes() {
    if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
        have_saved_ = true;
        g_saved_termios = saved_;
        g_have_termios = true;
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
    g_stop = 0;
    install_handlers();
    return true;
}

// The terminal's entry; a terminal that cannot place the cursor cannot show a full screen
// and is refused.
bool TerminalBackend::Impl::read_terminal(const char* term, std::string& error) {
    if (!terminfo::load(term)) {
        error = std::string("the terminal type \"") + term + "\" is not known";
        return false;
    }
    terminfo_loaded_ = true;
    caps_.read();
    if (caps_.cup.empty()) {  // a "dumb" terminal
        error = std::string("the terminal type \"") + term + "\" cannot place the cursor";
        return false;
    }
    can_hide_cursor_ = !caps_.civis.empty();
    // The size until the terminal tells its own (follow_resize).
    if (int n = terminfo::number("lines"); n > 0) lines_ = n;
    if (int n = terminfo::number("cols"); n > 0) cols_ = n;
    return true;
}

// The modes the kit reads keys in: every byte as it comes, no echo, no signals from the
// keyboard, CR as it is typed and sent. NOFLSH too (see leave).
void TerminalBackend::Impl::enter_modes() {
    if (!have_saved_) return;
    struct termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
    raw.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    raw.c_lflag |= NOFLSH;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    modes_set_ = set_modes(raw) == 0;
}

// The colour mode the terminal and NO_COLOR allow.
void TerminalBackend::Impl::set_up_colours() {
    const int colours = caps_.has_colours() ? terminfo::number("colors") : 0;
    mode = choose_colour_mode(colours, terminfo::number("pairs"), std::getenv("NO_COLOR"));
}

// How each attribute and each character is shown in the colour mode and the locale.
void TerminalBackend::Impl::set_up_looks() {
    // The colours of each pair. Pair 0, light grey on black in the 8 and 16 colour modes,
    // is white on black as curses has it: a terminal's own colours may be black on white.
    std::array<std::pair<std::int16_t, std::int16_t>, 129> pairs;
    pairs.fill({-1, -1});
    if (mode != ColourMode::kMono) pairs[0] = {7, 0};
    for (const ColourPair& p : colour_pairs(mode)) {
        if (p.pair > 0 && static_cast<std::size_t>(p.pair) < pairs.size()) {
            pairs[static_cast<std::size_t>(p.pair)] = {p.fg, p.bg};
        }
    }
    for (int attr = 0; attr < 256; ++attr) {
        const CellStyle s = cell_style(static_cast<std::uint8_t>(attr), mode);
        Style& style = styles_[static_cast<std::size_t>(attr)];
        style.invisible = s.invisible;
        if (s.invisible) continue;  // a blank, nothing more
        const auto [fg, bg] = pairs[static_cast<std::size_t>(s.pair) < pairs.size() ? s.pair : 0];
        style.rendition = {fg, bg, s.bold, s.blink, s.reverse, s.underline};
    }
    for (int ch = 0; ch < 256; ++ch) {
        const auto byte = static_cast<std::uint8_t>(ch);
        Glyph& g = glyphs_[static_cast<std::size_t>(ch)];
        if (utf8_) {
            g.bytes = byte == 255 ? ' ' : packed(dos::utf8_of(byte));  // a no-break space is a blank
            continue;
        }
        const cp437::Fallback f = cp437::fallback(byte);
        g.reverse = f.reverse;
        const char drawn = f.acs ? caps_.line_drawing[static_cast<unsigned char>(f.ch) & 0x7F] : '\0';
        g.line_drawing = drawn != 0;
        g.bytes = static_cast<unsigned char>(drawn != 0 ? drawn : f.acs ? ascii_for_line_drawing(f.ch) : f.ch);
    }
}

// Bracketed paste, which the first frame turns on where the terminal has it, and the
// string the crash handler writes to put the terminal back.
void TerminalBackend::Impl::set_up_paste_and_reset(const char* term) {
    std::tie(paste_on_, paste_off_) = bracketed_paste(term);
    std::string reset = caps_.sgr0 + caps_.cnorm + caps_.rmcup + paste_off_;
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
    for (int sig : kTerminating) install(sig, on_terminate, SA_RESTART, false);
    for (int sig : kAlsoTerminating) install(sig, on_terminate, SA_RESTART, true);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_terminate, SA_RESTART, true);
    install(SIGWINCH, on_resize, SA_RESTART, false);
    install(SIGTSTP, on_stop, SA_RESTART, true);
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
    if (output_begun_) {
        leave();
    } else if (modes_set_) {
        set_modes(saved_);
    }
    g_reset_length = 0;
    g_have_termios = false;
    restore_handlers();
    g_wake_fd = -1;
    for (int fd : wake_pipe_)
        if (fd >= 0) close(fd);
    if (terminfo_loaded_) terminfo::unload();
}

// Puts the terminal back (putting_back), then gives it its own modes. Those modes make Ctrl-C, Ctrl-\ and Ctrl-Z signals again, which throw away what the
// terminal has not read yet unless NOFLSH is set; so they come back once the terminal has
// read those bytes: when it answers the question asked after them. A terminal that has
// answered the first question is asked, and one that may still answer it (within
// kFirstAnswerMs) too, for its answer would otherwise reach the shell; one that does not
// answer gets kLeavingGraceUs with NOFLSH instead.
void TerminalBackend::Impl::leave() {
    std::string out = putting_back();
    if (modes_set_ && decoder_.answers() < questions_) await_answers(questions_, now_ms());  // one already come
    const std::int64_t now = now_ms();
    const bool answered = decoder_.answers() > 0;
    const bool asks = modes_set_ && questions_ > 0 && (answered || now < asked_at_ + kFirstAnswerMs);
    if (asks) {
        out += caps_.question;
        ++questions_;
    }
    write_terminal(out);
    if (asks && await_answers(questions_, answered ? now + kAnswerMs : asked_at_ + kFirstAnswerMs)) {
        set_modes(saved_);
        return;
    }
    if (!modes_set_) return;
    struct termios leaving = saved_;
    leaving.c_lflag |= NOFLSH;
    set_modes(leaving);
    ::usleep(kLeavingGraceUs);
    set_modes(saved_);
}

// The bytes that put the terminal back: the main screen, the cursor shown on the bottom row
// (where a terminal without an alternate screen goes on), bracketed paste off.
std::string TerminalBackend::Impl::putting_back() const {
    return caps_.sgr0 + caps_.cnorm + paste_off_ + terminfo::format(caps_.cup, lines_ - 1, 0) + caps_.rmcup;
}

// SIGTSTP, from a shell's job control (the keyboard's Ctrl-Z is a key here): the terminal
// put back, the process stopped; once it goes on (at once where no shell could continue
// it), the terminal is taken over again and the screen drawn whole.
void TerminalBackend::Impl::suspend() {
    g_stop = 0;
    if (output_begun_) write_terminal(putting_back());
    if (modes_set_) set_modes(saved_);
    struct sigaction stop {
    }, mine{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &mine);
    sigset_t only, before;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, &before);
    raise(SIGTSTP);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    enter_modes();
    output_begun_ = false;
    rendition_known_ = false;
    line_drawing_ = -1;
    cursor_row_ = cursor_column_ = -1;
    cursor_mode_ = -1;
    g_resized = 1;  // the window may have changed meanwhile
}

// Reads what the terminal sends, a byte at a time so that what follows the last answer is
// left for the shell, until it has answered `wanted` questions in all. False when it has
// not by the deadline, or the terminal is gone; the first answer from a terminal that had
// given none moves the deadline to kAnswerMs from then.
bool TerminalBackend::Impl::await_answers(int wanted, std::int64_t deadline) {
    bool heard = decoder_.answers() > 0;
    while (decoder_.answers() < wanted) {
        if (!heard && decoder_.answers() > 0) {
            heard = true;
            deadline = std::max(deadline, now_ms() + kAnswerMs);
        }
        struct pollfd in = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&in, 1, static_cast<int>(std::max<std::int64_t>(0, deadline - now_ms())));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (in.revents & POLLIN) == 0) return false;
        unsigned char byte = 0;
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) {
            decoder_.add(byte);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            return false;
        }
    }
    return true;
}

void TerminalBackend::Impl::follow_resize() {
    g_resized = 0;
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        lines_ = size.ws_row;
        cols_ = size.ws_col;
    }
    must_clear_ = true;
    notice_shown_ = false;
    too_small_ = cols_ < kCols || lines_ < kRows - 1;
}

// The bytes that come before the first frame: the alternate screen, bracketed paste, and
// the line-drawing set where it must be enabled before use.
void TerminalBackend::Impl::begin_output() {
    if (output_begun_) return;
    output_begun_ = true;
    out_ += caps_.smcup + paste_on_;
    if (!utf8_) out_ += caps_.enacs;
}

// The whole window cleared: every cell a blank in the terminal's own colours, the cursor
// at home.
void TerminalBackend::Impl::clear_terminal() {
    set_rendition(Rendition{});
    if (caps_.clear.empty()) {
        shown_.fill(kUnknown);
        cursor_row_ = cursor_column_ = -1;
    } else {
        out_ += caps_.clear;
        shown_.fill(kCleared);
        cursor_row_ = cursor_column_ = 0;
    }
    must_clear_ = false;
}

void TerminalBackend::Impl::show_notice() {
    begin_output();
    clear_terminal();
    set_line_drawing(false);
    // The notice, broken into lines that fit the window, in its middle.
    std::vector<std::string> lines;
    std::string text = "Please make the window at least 80 x 24 (it is " + std::to_string(cols_) + " x " +
                       std::to_string(lines_) + " now), or press Ctrl-C to leave";
    const std::size_t width = cols_ > 0 ? static_cast<std::size_t>(cols_) : 1;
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
    int top = std::max(0, (lines_ - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < lines_; ++i) {
        int left = std::max(0, (cols_ - static_cast<int>(lines[i].size())) / 2);
        move_to(top + static_cast<int>(i), left);
        out_ += lines[i].substr(0, static_cast<std::size_t>(cols_ - left));
        cursor_row_ = cursor_column_ = -1;
    }
    set_cursor_mode(0);
    // A cursor that stays visible goes to the row under the notice, or above it.
    if (!can_hide_cursor_) {
        const int below = top + static_cast<int>(lines.size());
        move_to(below < lines_ ? below : std::max(0, top - 1), 0);
    }
    must_clear_ = true;  // the cells under the notice are none of the screen's
    notice_shown_ = true;
    flush();
}

void TerminalBackend::Impl::draw(const Screen& screen, bool force) {
    if (g_resized) follow_resize();
    if (too_small_) {
        if (!notice_shown_) show_notice();
        return;
    }
    // With 24 rows, the 25-row screen loses its top row when the bottom row holds
    // something (a prompt, a status line), else its empty bottom row.
    const int offset = lines_ < kRows && bottom_row_used(screen) ? 1 : 0;
    const int last_row = std::min(kRows, lines_ + offset);
    if (!force && already_shown(screen, offset)) return;
    begin_output();
    if (must_clear_) clear_terminal();
    const int row = screen.cursor_row(), column = screen.cursor_column();
    const bool visible =
        screen.cursor_visible() && row >= 1 + offset && row <= last_row && column >= 1 && column <= kCols;
    if (!visible) set_cursor_mode(0);  // before the cells, so that it is not seen moving over them
    put_changed_cells(screen, offset, last_row - offset);
    remember_shown(screen, offset);
    if (visible) {
        move_to(row - 1 - offset, column - 1);
        set_cursor_mode(1);
    } else if (!can_hide_cursor_) {
        park_cursor(offset, last_row, screen);
    }
    flush();
}

// Whether the terminal shows this screen as it is now, with its cursor, from this row.
bool TerminalBackend::Impl::already_shown(const Screen& screen, int offset) const {
    const bool cursor_same = screen.cursor_visible() == last_cursor_visible_ &&
                             screen.cursor_row() == last_cursor_row_ && screen.cursor_column() == last_cursor_column_;
    return !must_clear_ && &screen == last_screen_ && screen.generation() == last_generation_ &&
           offset == last_offset_ && cursor_same;
}

// Sends the cells of the window's first rows (screen rows 1 + offset on) that differ from
// what the terminal shows.
void TerminalBackend::Impl::put_changed_cells(const Screen& screen, int offset, int rows) {
    changed_.clear();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const std::size_t i = cell_index(r, c);
            wanted_[i] = look_of(screen.at(r + 1 + offset, c + 1));
            if (wanted_[i] != shown_[i]) changed_.push_back(static_cast<int>(i));
        }
    }
    if (changed_.empty()) return;
    const std::size_t first = first_to_put(changed_);
    for (std::size_t k = 0; k < changed_.size(); ++k) {
        const int i = changed_[(first + k) % changed_.size()];
        if (shown_[static_cast<std::size_t>(i)] != wanted_[static_cast<std::size_t>(i)]) put(i);
    }
}

// Where the cells start: at the first changed one, unless one is where the cursor already
// is and costs less from there (the next character typed into an answer); the rest follow
// in order, those before it last.
std::size_t TerminalBackend::Impl::first_to_put(const std::vector<int>& changed) const {
    if (cursor_row_ < 0 || cursor_row_ >= kRows || cursor_column_ < 0 || cursor_column_ >= kCols) return 0;
    const int here = cursor_row_ * kCols + cursor_column_;
    const auto at = std::lower_bound(changed.begin(), changed.end(), here);
    if (at == changed.begin() || at == changed.end() || *at != here) return 0;
    bool resets = false;
    const int front = changed.front();
    const std::size_t from_front = motion(front / kCols, front % kCols).size() +
                                   rendition_bytes(wanted_[static_cast<std::size_t>(front)].rendition, resets).size();
    const std::size_t from_here = rendition_bytes(wanted_[static_cast<std::size_t>(here)].rendition, resets).size();
    return from_here < from_front ? static_cast<std::size_t>(at - changed.begin()) : 0;
}

void TerminalBackend::Impl::put(int index) {
    const auto i = static_cast<std::size_t>(index);
    const int row = index / kCols, column = index % kCols;
    const Look look = wanted_[i];
    shown_[i] = look;
    // The last cell of a terminal that scrolls when it is written is left as it is.
    if (caps_.auto_margins && !caps_.eats_newline && row == lines_ - 1 && column == cols_ - 1) return;
    if (look == kCleared && erase_blanks(row, column)) return;
    move_to(row, column);
    set_rendition(look.rendition);
    set_line_drawing(look.line_drawing);
    append_glyph(out_, look.glyph);
    advance();
}

// Blanks in the terminal's own colours from this cell on, erased (el, ech) where that is
// shorter than writing them; erasing gives the same cells on every terminal, with bce or
// without, only in the terminal's own colours. False when they are better written.
bool TerminalBackend::Impl::erase_blanks(int row, int column) {
    const std::size_t start = static_cast<std::size_t>(row) * kCols;
    int c = column, end = column + 1;  // end: one past the last blank of the run still to change
    for (; c < kCols && wanted_[start + static_cast<std::size_t>(c)] == kCleared; ++c) {
        if (shown_[start + static_cast<std::size_t>(c)] != kCleared || c == column) end = c + 1;
    }
    const auto n = static_cast<std::size_t>(end - column);
    // The shortest of writing them, el (when the rest of the row is blank) and ech, which
    // leaves the cursor where it is: about 3 bytes more to move past them.
    std::string erase;
    std::size_t cost = n;
    if (c == kCols && !caps_.el.empty() && caps_.el.size() < cost) {
        erase = caps_.el;
        cost = erase.size();
    }
    if (std::string ech = terminfo::format(caps_.ech, static_cast<int>(n)); !ech.empty() && ech.size() + 3 < cost) {
        erase = ech;
    }
    if (erase.empty()) return false;
    move_to(row, column);
    set_rendition(Rendition{});
    out_ += erase;
    const int last = erase == caps_.el ? kCols : end;
    for (int k = column; k < last; ++k) shown_[start + static_cast<std::size_t>(k)] = kCleared;
    return true;
}

void TerminalBackend::Impl::advance() {
    ++cursor_column_;
    // At the right margin where the cursor is depends on the terminal: not known.
    if (cursor_column_ >= cols_) cursor_row_ = cursor_column_ = -1;
}

void TerminalBackend::Impl::remember_shown(const Screen& screen, int offset) {
    last_screen_ = &screen;
    last_generation_ = screen.generation();
    last_offset_ = offset;
    last_cursor_visible_ = screen.cursor_visible();
    last_cursor_row_ = screen.cursor_row();
    last_cursor_column_ = screen.cursor_column();
}

void TerminalBackend::Impl::set_cursor_mode(int visible) {
    if (cursor_mode_ == visible) return;
    out_ += visible != 0 ? caps_.cnorm : caps_.civis;
    cursor_mode_ = visible;
}

// For a terminal that cannot hide its cursor: puts it where it covers nothing, under or
// beside the screen when the window has room, else on a cell that shows nothing.
void TerminalBackend::Impl::park_cursor(int offset, int last_row, const Screen& screen) {
    const int shown_rows = last_row - offset;
    if (lines_ > shown_rows) {
        move_to(shown_rows, 0);
        return;
    }
    if (cols_ > kCols) {
        move_to(0, kCols);
        return;
    }
    for (int r = last_row; r > offset; --r) {
        for (int c = kCols; c >= 1; --c) {
            const Cell& cell = screen.at(r, c);
            CellStyle style = cell_style(cell.attr, mode);
            if (blank_glyph(cell.ch) && (cell.attr & 0x70) == 0 && !style.reverse && !style.underline) {
                move_to(r - 1 - offset, c - 1);
                return;
            }
        }
    }
    move_to(shown_rows - 1, kCols - 1);
}

// The frame to the terminal in one write; the first also asks the device attributes
// question (see leave), whose answer the key decoder takes.
void TerminalBackend::Impl::flush() {
    if (questions_ == 0 && modes_set_ && !caps_.question.empty()) {
        out_ += caps_.question;
        questions_ = 1;
        asked_at_ = now_ms();
    }
    write_terminal(out_);
    out_.clear();
}

Look TerminalBackend::Impl::look_of(const Cell& cell) const {
    const Style& style = styles_[cell.attr];
    if (style.invisible) return kCleared;
    const Glyph& g = glyphs_[cell.ch];
    Look look{g.bytes, g.line_drawing, style.rendition};
    if (g.reverse) look.rendition.reverse = !look.rendition.reverse;
    return look;
}

// The shortest way the terminal has to take the cursor there from where it is.
std::string TerminalBackend::Impl::motion(int row, int column) const {
    std::string best =
        row == 0 && column == 0 && !caps_.home.empty() ? caps_.home : terminfo::format(caps_.cup, row, column);
    auto consider = [&best](std::string way) {
        if (!way.empty() && way.size() < best.size()) best = std::move(way);
    };
    if (cursor_row_ < 0 || cursor_column_ < 0) return best;
    if (row != cursor_row_) {
        if (column == cursor_column_) consider(terminfo::format(caps_.vpa, row));
        return best;
    }
    consider(terminfo::format(caps_.hpa, column));
    if (column < cursor_column_) {
        const auto n = static_cast<std::size_t>(cursor_column_ - column);
        if (!caps_.cub1.empty() && n * caps_.cub1.size() < best.size()) {
            std::string back;
            for (std::size_t k = 0; k < n; ++k) back += caps_.cub1;
            consider(back);
        }
        consider(terminfo::format(caps_.cub, static_cast<int>(n)));
        if (column == 0) consider(caps_.cr);
    } else {
        consider(gap_bytes(row, column));
        consider(terminfo::format(caps_.cuf, column - cursor_column_));
    }
    return best;
}

// The cells from the cursor up to the column, written again as they are: often shorter
// than a move over them, when they are drawn as the terminal draws now. "" when not.
std::string TerminalBackend::Impl::gap_bytes(int row, int column) const {
    if (row >= kRows || column > kCols || !rendition_known_ || line_drawing_ < 0) return "";
    std::string bytes;
    for (int c = cursor_column_; c < column; ++c) {
        const Look& look = shown_[cell_index(row, c)];
        if (look.glyph == 0 || look.rendition != rendition_ || look.line_drawing != (line_drawing_ == 1)) return "";
        append_glyph(bytes, look.glyph);
        if (bytes.size() > 8) return "";  // longer than any move
    }
    return bytes;
}

void TerminalBackend::Impl::move_to(int row, int column) {
    if (row == cursor_row_ && column == cursor_column_) return;
    // A terminal that cannot move in standout (or other attributes) moves without them.
    if (!caps_.moves_in_standout && !(rendition_known_ && rendition_ == Rendition{})) set_rendition(Rendition{});
    out_ += motion(row, column);
    cursor_row_ = row;
    cursor_column_ = column;
}

// What changes the terminal's rendition to this one: only what differs, in one sequence
// where the terminal's are ECMA-48's; everything from sgr0 on when something goes off.
std::string TerminalBackend::Impl::rendition_bytes(const Rendition& to, bool& resets) const {
    resets = false;
    if (rendition_known_ && to == rendition_) return "";
    Rendition now = rendition_known_ ? rendition_ : Rendition{};
    std::string seq;
    const bool off = !rendition_known_ || (now.bold && !to.bold) || (now.blink && !to.blink) ||
                     (now.reverse && !to.reverse) || (now.underline && !to.underline);
    const bool colours_off = (to.fg < 0 && now.fg >= 0) || (to.bg < 0 && now.bg >= 0);
    if (!off && colours_off && !caps_.op.empty()) {
        seq += caps_.op;
        now.fg = now.bg = -1;
    } else if (off || colours_off) {
        seq += caps_.sgr0;
        now = Rendition{};
        resets = true;
    }
    if (to.bold && !now.bold) seq += caps_.bold;
    if (to.blink && !now.blink) seq += caps_.blink;
    if (to.reverse && !now.reverse) seq += caps_.rev;
    if (to.underline && !now.underline) seq += caps_.smul;
    if (to.fg != now.fg) seq += colour(true, to.fg);
    if (to.bg != now.bg) seq += colour(false, to.bg);
    return joined_renditions(seq);
}

void TerminalBackend::Impl::set_rendition(const Rendition& to) {
    bool resets = false;
    out_ += rendition_bytes(to, resets);
    if (resets && caps_.sgr0_ends_line_drawing) line_drawing_ = 0;
    rendition_ = to;
    rendition_known_ = true;
}

void TerminalBackend::Impl::set_line_drawing(bool on) {
    if (line_drawing_ == (on ? 1 : 0)) return;
    out_ += on ? caps_.smacs : caps_.rmacs;
    line_drawing_ = on ? 1 : 0;
}

// The sequence that sets a foreground or background colour, made once for each colour.
const std::string& TerminalBackend::Impl::colour(bool foreground, int number) const {
    static const std::string none;
    if (number < 0 || number > 255) return none;
    std::string& made = colour_cache_[foreground ? 1 : 0][static_cast<std::size_t>(number)];
    if (made.empty()) {
        int n = number;
        if (caps_.pc_colour_order && n < 16) n = (n & 8) | curses_colour(n & 7);
        made = terminfo::format(foreground ? caps_.setaf : caps_.setab, n);
    }
    return made;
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
        if (g_stop) suspend();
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

// The terminfo layer, last of all: term.h's capability macros (lines, columns, ...) touch
// nothing above.
#include <term.h>

namespace sk::terminfo {

namespace {

// A capability without its padding ("$<5>"): the kit writes to terminals that need none.
std::string without_padding(const char* s) {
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

}  // namespace

bool load(const char* term) {
    int error = 0;
    return setupterm(term, STDOUT_FILENO, &error) == 0;  // OK
}

void unload() {
    if (cur_term != nullptr) del_curterm(cur_term);
}

std::string text(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
    return without_padding(s);
}

int number(const char* name) {
    const int n = tigetnum(name);
    return n >= 0 ? n : -1;
}

bool flag(const char* name) { return tigetflag(name) > 0; }

std::string format(const std::string& capability, int p1, int p2) {
    if (capability.empty()) return "";
    const char* s = tiparm(capability.c_str(), p1, p2);
    return s == nullptr ? "" : without_padding(s);
}

}  // namespace sk::terminfo
