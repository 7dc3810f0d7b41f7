// The summary at the end of an installation: the completion text and the boxes that offer to open
// the file, run the program, view the log and open the item.
#pragma once

namespace halvorn {

struct Session;

// What the user ticked; the install driver acts on it at the very end.
struct SummaryChoices {
    bool openFile = false;
    bool runProgram = false;
    bool viewLog = false;
    bool openItem = false;
};

// Shows "SummaryDlg" with the boxes that apply (the log's only with option bit 57) until OK.
// Under automation a [dialog] record named "summary" stands in; its answer "ok" keeps the first
// states, any other text lists the boxes to tick ("run", "file", "item", "log", separated by
// commas; "none" for none).
SummaryChoices showSummaryDialog(Session& session);

}  // namespace halvorn
