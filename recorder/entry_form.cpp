#include "recorder/entry_form.hpp"

#include <string>

#include "ledger/ledger_file.hpp"
#include "ledger/record.hpp"
#include "recorder/abbreviations.hpp"
#include "recorder/amounts.hpp"
#include "recorder/dates.hpp"
#include "recorder/field_editor.hpp"
#include "recorder/notices.hpp"
#include "screenkit/colour.hpp"
#include "screenkit/text.hpp"

namespace recorder {

namespace {

// Where and how each element of the form is drawn: text, row, column, colours
// (mono fg, mono bg / colour fg, colour bg).
struct Element {
    const char* text;
    int row, column;
    sk::Colours colours;
};

constexpr sk::Colours kTitle{0, 7, 14, 4};
constexpr sk::Colours kQuestion{15, 0, 15, 2};
constexpr sk::Colours kInputMark{7, 0, 4, 0};
constexpr sk::Colours kHeading{7, 0, 15, 0};
constexpr sk::Colours kRecordLine{7, 0, 12, 0};
constexpr sk::Colours kBlank{7, 0, 7, 0};
// A write that failed, shown on row 21 until the form is cleared.
constexpr int kFailureRow = kNoticeRow;

struct Question {
    Element line;
    int max_length;
};

constexpr Question kQuestions[5] = {
    {{"  1.  Date was?         ", 6, 10, kQuestion}, 12},
    {{"  2.  Amount was?       ", 8, 10, kQuestion}, 14},
    {{"  3.  Person paid was?  ", 10, 10, kQuestion}, 24},
    {{"  4.  Item was?         ", 12, 10, kQuestion}, 12},
    {{"  5.  Category was?     ", 14, 10, kQuestion}, 12},
};
constexpr int kAnswerColumn = 36;

constexpr Element kHeadings[] = {
    {"Month Day        Amount", 18, 1, kHeading},
    {"Person Paid", 18, 27, kHeading},
    {"Item", 18, 54, kHeading},
    {"Category", 18, 69, kHeading},
};
constexpr struct {
    int length, column;
} kRules[] = {{5, 1}, {3, 7}, {6, 18}, {11, 27}, {4, 54}, {8, 69}};

constexpr Element kAcceptQuestion{"  Accept transaction?  ", 22, 1, {23, 0, 15, 5}};
constexpr Element kAnotherQuestion{"  Another transaction?  ", 22, 1, {23, 0, 15, 5}};
constexpr Element kYesKey[] = {
    {"  Press <y> key for YES  ", 22, 28, {0, 7, 15, 2}},
    {"  or press <space> key   ", 23, 28, {15, 0, 10, 0}},
};
constexpr Element kNoKey[] = {
    {"  Press <n> key for NO  ", 22, 56, {0, 7, 15, 4}},
    {"  or press <Enter> key  ", 23, 56, {15, 0, 12, 0}},
};
constexpr Element kRedoKey[] = {
    {"  Press <r> key to redo answers  ", 22, 5, {0, 7, 15, 2}},
    {"        or press <space> key     ", 23, 5, {15, 0, 15, 3}},
};
constexpr Element kQuitKey[] = {
    {"  Press <q> key to quit  ", 22, 48, {0, 7, 15, 4}},
    {"   or press <Enter> key  ", 23, 48, {15, 0, 15, 1}},
};

class Form {
public:
    Form(sk::Console& console, const StartUp& settings) : console_(console), settings_(settings) {}

    void run(const std::string& notice);

private:
    enum class Answers { complete, restart, end_run };
    enum class Next { again, end_run };

    void draw(const Element& e) { console_.write_at(e.text, e.row, e.column, attr(e.colours)); }
    int attr(sk::Colours c) const { return sk::colour(settings_.colour_flag, c); }
    void blank(int row, int column, int count) {
        console_.write_at(std::string(static_cast<std::size_t>(count), ' '), row, column, attr(kBlank));
    }
    void show_failure(const std::string& text);

    Answers ask();
    void expand(char letter, std::string& answer);
    ledger::RecordFields build_fields(std::string& display_amount);
    void show_result(const ledger::RecordFields& fields, const std::string& display_amount);
    int dialog(const Element& question, const Element* first, const Element* second);
    void clear_questions();
    void clear_form();

    sk::Console& console_;
    const StartUp& settings_;
    std::string answers_[5];
    bool failure_shown_ = false;
};

void Form::show_failure(const std::string& text) {
    show_notice(console_, settings_.colour_flag, text);
    failure_shown_ = true;
}

void Form::expand(char letter, std::string& answer) {
    const std::string code = answer;
    LockWait wait(console_, settings_.colour_flag, settings_.abbreviations_file,
                  "Code " + sk::left(code, 1) + " NOT SAVED in " + settings_.abbreviations_file);
    ledger::IoResult r = expand_abbreviation(letter, answer, settings_.abbreviations_file, wait.keep_waiting());
    wait.done();
    if (!r.ok()) {
        const bool look_up = code.size() == 1;
        show_failure(failure_text("Code " + sk::left(code, 1), settings_.abbreviations_file, r.message(),
                                  look_up ? "NOT LOOKED UP in" : "NOT SAVED in"));
    }
    answer = ledger::file_safe(answer);
}

Form::Answers Form::ask() {
    for (int q = 0; q < 5; ++q) {
        const Question& question = kQuestions[q];
        draw(question.line);
        console_.write_at("\xDB", question.line.row, kAnswerColumn, attr(kInputMark));
        std::string& answer = answers_[q];
        int status = edit_field(console_, settings_.colour_flag, answer, question.line.row, kAnswerColumn,
                                question.max_length);
        if (status == 2) return Answers::restart;
        // What is stored must be what is shown: no byte that would break the file's lines.
        answer = ledger::file_safe(answer);
        switch (q) {
            case 1:
                if (status > 1) return Answers::end_run;
                normalise_amount(answer);
                break;
            case 2: expand('p', answer); break;
            case 3: expand('i', answer); break;
            case 4: expand('c', answer); break;
            default: break;
        }
    }
    return Answers::complete;
}

ledger::RecordFields Form::build_fields(std::string& display_amount) {
    ledger::RecordFields f;
    DateTexts date = convert_date(answers_[0], console_.today());
    f.month = date.month;
    f.day = date.day;
    display_amount = format_amount(answers_[1]);
    f.amount = answers_[1];
    f.person = ledger::text_field(answers_[2], ledger::kPersonWidth);
    f.item = ledger::text_field(answers_[3], ledger::kItemWidth);
    f.category = ledger::text_field(answers_[4], ledger::kCategoryWidth);
    return f;
}

void Form::show_result(const ledger::RecordFields& f, const std::string& display_amount) {
    for (const Element& e : kHeadings) draw(e);
    for (const auto& rule : kRules) {
        console_.write_at(std::string(static_cast<std::size_t>(rule.length), '\xC4'), 19, rule.column, attr(kHeading));
    }
    console_.write_at(f.month + f.day + display_amount + f.person + f.item + f.category, 20, 1, attr(kRecordLine));
}

int Form::dialog(const Element& question, const Element* first, const Element* second) {
    if (question.text != nullptr) draw(question);
    for (int i = 0; i < 2; ++i) draw(first[i]);
    for (int i = 0; i < 2; ++i) draw(second[i]);
    console_.cursor_off();
    return console_.wait_key();
}

void Form::clear_questions() {
    for (const Question& q : kQuestions) blank(q.line.row, 10, 67);
    if (failure_shown_) {
        blank(kFailureRow, 1, 79);
        failure_shown_ = false;
    }
}

void Form::clear_form() {
    clear_questions();
    for (int row : {18, 19, 20, 21, 22, 23}) blank(row, 1, 79);
}

void Form::run(const std::string& notice) {
    sk::box(console_, settings_.colour_flag, 16, 77);
    std::string title = "   " + sk::right(console_.today(), 4) + " Cash Expense Record  ";
    console_.write_at(title, 3, sk::centre(title, 80), attr(kTitle));
    if (!notice.empty()) show_failure(notice);

    for (;;) {
        Answers answers = ask();
        if (answers == Answers::end_run) return;
        if (answers == Answers::restart) {
            clear_questions();
            continue;
        }

        std::string display_amount;
        ledger::RecordFields fields = build_fields(display_amount);
        show_result(fields, display_amount);

        const Element no_question{nullptr, 0, 0, {}};
        int key = dialog(kAcceptQuestion, kYesKey, kNoKey);
        Next next;
        if (key == ' ' || key == 'C' || key == 'Y' || key == 'a' || key == 'y') {
            blank(22, 1, 79);
            blank(23, 1, 79);
            LockWait wait(console_, settings_.colour_flag, settings_.expense_file,
                          "Transaction NOT SAVED in " + settings_.expense_file);
            ledger::IoResult r = ledger::append_record(settings_.expense_file, fields, console_.today(),
                                                       wait.keep_waiting());
            wait.done();
            if (!r.ok()) {
                show_failure(failure_text("Transaction", settings_.expense_file, r.message()));
            }
            key = dialog(kAnotherQuestion, kYesKey, kNoKey);
            next = (key == ' ' || key == 'Y' || key == 'y') ? Next::again : Next::end_run;
        } else if (key == sk::key::kEnter || key == 'N' || key == 'R' || key == 'n' || key == 'r') {
            blank(22, 1, 79);
            blank(23, 1, 79);
            key = dialog(no_question, kRedoKey, kQuitKey);
            next = (key == ' ' || key == 'R' || key == 'r') ? Next::again : Next::end_run;
        } else {
            next = Next::end_run;
        }
        if (next == Next::end_run) return;
        clear_form();
        console_.cursor_on();
    }
}

}  // namespace

void entry_mode(sk::Console& console, const StartUp& settings, const std::string& notice) {
    Form(console, settings).run(notice);
}

}  // namespace recorder
