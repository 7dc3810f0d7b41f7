#include "ui/automation.h"

#include "platform/process.h"

namespace halvorn::ui {

Automation& Automation::instance() {
    static Automation automation;
    return automation;
}

Automation::Automation() {
    String path, answers;
    if (platform::environmentVariable("HALVORN_AUTOMATION", path) && !path.isBlank()) {
        platform::environmentVariable("HALVORN_ANSWERS", answers);
        configure(path, answers);
    }
}

void Automation::configure(const String& recordPath, const String& answers) {
    recordPath_ = recordPath;
    active_ = !recordPath.isBlank();
    answers_.clear();
    nextAnswer_ = 0;
    String rest = answers;
    for (;;) {
        const int32_t cut = rest.find(';');
        String item = cut < 0 ? rest : rest.substr(0, cut);
        item.trim();
        if (!item.empty() || cut >= 0) answers_.push_back(item);
        if (cut < 0) break;
        rest.removeFirst(cut + 1);
    }
}

bool Automation::nextAnswer(String& answer) {
    if (nextAnswer_ >= answers_.size()) return false;
    answer = answers_[nextAnswer_++];
    return true;
}

String Automation::escape(const String& value) {
    String out;
    for (int32_t i = 0; i < value.length(); ++i) {
        const char c = value[i];
        switch (c) {
            case '\\':
                out.append("\\\\");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                out.appendChar(c);
        }
    }
    return out;
}

void Automation::record(const char* kind, const std::vector<std::pair<const char*, String>>& fields) {
    String text;
    text.appendChar('[').append(kind).append("]\r\n");
    for (const auto& [name, value] : fields)
        text.append(name).appendChar('=').append(escape(value)).append("\r\n");
    text.append("\r\n");
    platform::appendToFile(recordPath_.c_str(), text.data(), text.length());
}

}  // namespace halvorn::ui
