// The colours of the recorder's screens (mono fg, mono bg / colour fg, colour bg), each named
// once: the form with its dialogs, the field editor's cells and the notices on row 21
// (entry_form.cpp, field_editor.cpp, notices.cpp), and the listing (listing.cpp). The
// screens draw them in the console's palette (screenkit/colour.hpp).
#pragma once

#include "screenkit/colour.hpp"

namespace recorder::colours {

// Both screens.
inline constexpr sk::Colours kTitle{0, 7, 14, 4};   // row 3 of the form, centred; row 1 of the listing
inline constexpr sk::Colours kNotice{0, 7, 15, 4};  // the notices about the files, the field editor's notice

// The form.
inline constexpr sk::Colours kBlank{7, 0, 7, 0};        // what a cleared part of the form is left as
inline constexpr sk::Colours kQuestion{15, 0, 15, 2};   // the five questions
inline constexpr sk::Colours kBlock{7, 0, 4, 0};        // the mark at an answer's column, the editor's block
inline constexpr sk::Colours kStartBlock{0, 7, 4, 0};   // the editor's block where the answer starts
inline constexpr sk::Colours kTyped{0, 7, 15, 4};       // the characters of the answer typed
inline constexpr sk::Colours kHeading{7, 0, 15, 0};     // the result's headings and their rules
inline constexpr sk::Colours kRecordLine{7, 0, 12, 0};  // the result: the record as it will be stored
inline constexpr sk::Colours kDialogQuestion{23, 0, 15, 5};
// The dialogs' choices: the key that goes on (y, r) and the key that stops (n, q), each over
// the other key that does the same.
inline constexpr sk::Colours kGoOnKey{0, 7, 15, 2};
inline constexpr sk::Colours kStopKey{0, 7, 15, 4};
inline constexpr sk::Colours kYesOther{15, 0, 10, 0};   // <space>
inline constexpr sk::Colours kNoOther{15, 0, 12, 0};    // <Enter>
inline constexpr sk::Colours kRedoOther{15, 0, 15, 3};  // <space>
inline constexpr sk::Colours kQuitOther{15, 0, 15, 1};  // <Enter>

// The listing.
inline constexpr sk::Colours kListHeading{7, 0, 10, 0};  // the headings and their rules
inline constexpr sk::Colours kListRecord{7, 0, 15, 0};   // at column 1 of rows 4 to 23
inline constexpr sk::Colours kListPrompt{7, 0, 15, 5};   // "Press any key to continue"

}  // namespace recorder::colours
