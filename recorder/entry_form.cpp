#include "recorder/entry_form.hpp"

#include <array>
#include <string>

#include "answers/codes.hpp"
#include "answers/transaction.hpp"
#include "ledger/ledger_file.hpp"
#include "ledger/record.hpp"
#include "recorder/colours.hpp"
#include "recorder/field_editor.hpp"
#include "recorder/notices.hpp"
#include "screenkit/colour.hpp"
#include "screenkit/key_codes.hpp"
#include "dostext/text.hpp"

namespace recorder {

namespace {

using namespace colours;

// The keys that no answer can hold, as the answers' rules know them.
static_assert(answers::kKeyBytes[0] == sk::key::kCtrlC && answers::kKeyBytes[1] == sk::key::kBackspace.plain &&
              answers::kKeyBytes[2] == sk::key::kEnter.plain && answers::kKeyBytes[3] == sk::key::kEscape);

// The form's fixed texts (sk::Text: text, row, column, colour choice); its colours are those
// of colours.hpp.
constexpr int kTitleRow = 3;
constexpr int kHeadingRow = 18;
constexpr int kRuleRow = 19;
constexpr int kRecordRow = 20;
// A write that failed, shown on row 21 until the form is cleared.
constexpr int kFailureRow = kNoticeRow;
constexpr int kDialogRows[] = {22, 23};

using answers::Question;

// The questions' lines; how long each answer may be is the answers' own rule.
// clang-format off
constexpr sk::Text kQuestions[answers::kQuestionCount] = {
    {"  1.  Date was?         ", 6, 10, kQuestion},
    {"  2.  Amount was?       ", 8, 10, kQuestion},
    {"  3.  Person paid was?  ", 10, 10, kQuestion},
    {"  4.  Item was?         ", 12, 10, kQuestion},
    {"  5.  Category was?     ", 14, 10, kQuestion},
};
// clang-format on
constexpr int kAnswerColumn = 36;

// clang-format off
constexpr sk::Text kHeadings[] = {
    {"Month Day        Amount", kHeadingRow, 1, kHeading},
    {"Person Paid", kHeadingRow, 27, kHeading},
    {"Item", kHeadingRow, 54, kHeading},
    {"Category", kHeadingRow, 69, kHeading},
};
// clang-format on
// The rules under the headings: their lengths and columns.
constexpr struct { int length, column; } kRules[] = {{5, 1}, {3, 7}, {6, 18}, {11, 27}, {4, 54}, {8, 69}};

// The dialogs: a question (the redo dialog has none) and two choices, each a key over the
// other key that does the same.
constexpr sk::Text kAcceptQuestion{"  Accept transaction?  ", 22, 1, kDialogQuestion};
constexpr sk::Text kAnotherQuestion{"  Another transaction?  ", 22, 1, kDialogQuestion};
using KeyTexts = sk::Text[2];
constexpr KeyTexts kYesKey = {
    {"  Press <y> key for YES  ", 22, 28, kGoOnKey},
    {"  or press <space> key   ", 23, 28, kYesOther},
};
constexpr KeyTexts kNoKey = {
    {"  Press <n> key for NO  ", 22, 56, kStopKey},
    {"  or press <Enter> key  ", 23, 56, kNoOther},
};
constexpr KeyTexts kRedoKey = {
    {"  Press <r> key to redo answers  ", 22, 5, kGoOnKey},
    {"        or press <space> key     ", 23, 5, kRedoOther},
};
constexpr KeyTexts kQuitKey = {
    {"  Press <q> key to quit  ", 22, 48, kStopKey},
    {"   or press <Enter> key  ", 23, 48, kQuitOther},
};

// An arrow or function key at the amount ends the run, and so would the right edge reached
// after a Backspace; Enter and the right edge without one go on to the next question.
bool ends_run_at_amount(FieldEnd end) {
    return end == FieldEnd::extended_key || end == FieldEnd::right_edge_after_backspace;
}

// The dialogs' keys; any other key ends the run.
enum class Accept { save, redo_or_quit, end_run };
// clang-format off
constexpr sk::key::Choice<Accept> kAcceptKeys[] = {
    {' ', Accept::save},          {'C', Accept::save},          {'Y', Accept::save},
    {'a', Accept::save},          {'y', Accept::save},          {sk::key::kEnter, Accept::redo_or_quit},
    {'N', Accept::redo_or_quit},  {'R', Accept::redo_or_quit},  {'n', Accept::redo_or_quit},
    {'r', Accept::redo_or_quit},
};
// clang-format on
enum class Next { again, end_run };
constexpr sk::key::Choice<Next> kAnotherKeys[] = {{' ', Next::again}, {'Y', Next::again}, {'y', Next::again}};
constexpr sk::key::Choice<Next> kRedoKeys[] = {{' ', Next::again}, {'R', Next::again}, {'r', Next::again}};

class Form {
public:
    Form(sk::Console& console, const StartUp& settings)
        : console_(console), settings_(settings), codes_(settings.abbreviations_file) {}

    void run(const std::function<std::string()>& notice);

private:
    enum class Answers { complete, restart, end_run };

    void draw(const sk::Text& text) { sk::draw(console_, text); }
    void blank(int row, int column, int count) {
        draw({std::string(static_cast<std::size_t>(count), ' '), row, column, kBlank});
    }
    void show_failure(const std::string& text);

    Answers ask();
    void expand(char letter, std::string& answer);
    void show_result(const answers::Transaction& transaction);
    int dialog(const sk::Text* question, const KeyTexts& first, const KeyTexts& second);
    void clear_dialog();
    void clear_questions();
    void clear_form();

    sk::Console& console_;
    const StartUp& settings_;
    std::array<std::string, answers::kQuestionCount> answers_;
    answers::TransactionCodes codes_;  // the abbreviations file, read once for each round of answers
    bool failure_shown_ = false;
};

void Form::show_failure(const std::string& text) {
    show_notice(console_, text);
    failure_shown_ = true;
}

void Form::expand(char letter, std::string& answer) {
    const std::string code = answer;
    LockWait wait(console_, settings_.abbreviations_file,
                  "Code " + dos::left(code, 1) + " NOT SAVED in " + settings_.abbreviations_file);
    ledger::IoResult r = codes_.expand(letter, answer, wait.keep_waiting());
    wait.done();
    if (!r.ok()) {
        const bool look_up = code.size() == 1;
        show_failure(failure_text("Code " + dos::left(code, 1), settings_.abbreviations_file, r.message(),
                                  look_up ? "NOT LOOKED UP in" : "NOT SAVED in"));
    }
    answer = ledger::file_safe(answer);
}

Form::Answers Form::ask() {
    codes_.start_over();  // what another program defined since the last transaction is seen
    for (int q = 0; q < answers::kQuestionCount; ++q) {
        const sk::Text& line = kQuestions[q];
        const auto question = static_cast<Question>(q);
        draw(line);
        draw({"\xDB", line.row, kAnswerColumn, kBlock});
        std::string& answer = answers_[static_cast<std::size_t>(q)];
        const FieldEnd end = edit_field(console_, answer, line.row, kAnswerColumn, answers::max_length(question));
        if (end == FieldEnd::escape) return Answers::restart;
        if (question == Question::amount && ends_run_at_amount(end)) return Answers::end_run;
        // What is stored must be what is shown: no byte that would break the file's lines.
        answers::take_answer(question, answer);
        if (const char letter = answers::field_letter(question)) expand(letter, answer);
    }
    return Answers::complete;
}

void Form::show_result(const answers::Transaction& transaction) {
    for (const sk::Text& heading : kHeadings) draw(heading);
    for (const auto& rule : kRules) {
        draw({std::string(static_cast<std::size_t>(rule.length), '\xC4'), kRuleRow, rule.column, kHeading});
    }
    draw({transaction.shown_line(), kRecordRow, 1, kRecordLine});
}

int Form::dialog(const sk::Text* question, const KeyTexts& first, const KeyTexts& second) {
    if (question != nullptr) draw(*question);
    for (const sk::Text& text : first) draw(text);
    for (const sk::Text& text : second) draw(text);
    console_.cursor_off();
    return sk::typed_key(console_);  // a paste answers no dialog
}

void Form::clear_dialog() {
    for (int row : kDialogRows) blank(row, 1, 79);
}

void Form::clear_questions() {
    for (const sk::Text& q : kQuestions) blank(q.row, 10, 67);
    if (failure_shown_) {
        blank(kFailureRow, 1, 79);
        failure_shown_ = false;
    }
}

void Form::clear_form() {
    clear_questions();
    for (int row = kHeadingRow; row <= kDialogRows[1]; ++row) blank(row, 1, 79);
}

void Form::run(const std::function<std::string()>& notice) {
    sk::box(console_, 16, 77);
    const std::string title = "   " + ledger::year_field(console_.today().year) + " Cash Expense Record  ";
    draw({title, kTitleRow, sk::centre(title, 80), kTitle});
    if (notice) {
        console_.when_shown([this, notice] {
            if (const std::string text = notice(); !text.empty()) show_failure(text);
        });
    }

    for (;;) {
        Answers answers = ask();
        if (answers == Answers::end_run) return;
        if (answers == Answers::restart) {
            clear_questions();
            continue;
        }

        const answers::Transaction transaction = answers::make_transaction(answers_, console_.today());
        show_result(transaction);

        const Accept accept =
            sk::key::answer_to(dialog(&kAcceptQuestion, kYesKey, kNoKey), kAcceptKeys, Accept::end_run);
        Next next;
        if (accept == Accept::save) {
            clear_dialog();
            LockWait wait(console_, settings_.expense_file, "Transaction NOT SAVED in " + settings_.expense_file);
            ledger::IoResult r = ledger::append_record(settings_.expense_file, transaction.fields,
                                                       console_.today().year, wait.keep_waiting());
            wait.done();
            if (!r.ok()) {
                show_failure(failure_text("Transaction", settings_.expense_file, r.message()));
            }
            next = sk::key::answer_to(dialog(&kAnotherQuestion, kYesKey, kNoKey), kAnotherKeys, Next::end_run);
        } else if (accept == Accept::redo_or_quit) {
            clear_dialog();
            next = sk::key::answer_to(dialog(nullptr, kRedoKey, kQuitKey), kRedoKeys, Next::end_run);
        } else {
            next = Next::end_run;
        }
        if (next == Next::end_run) return;
        clear_form();
        console_.cursor_on();
    }
}

}  // namespace

void entry_mode(sk::Console& console, const StartUp& settings, const std::function<std::string()>& notice) {
    Form(console, settings).run(notice);
}

}  // namespace recorder
