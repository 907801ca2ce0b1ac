#pragma once
// Driving the station's dialogs in tests: message boxes answered and
// recorded instead of shown, and nested modal dialogs handled from inside
// their own event loop.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "station/core/ui/StationMessageBox.h"

class QWidget;

namespace xatest {

class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The answer to the next question (Yes/No box); Yes once none is queued.
    void AnswerNext(MessageAnswer answer) { m_answers.push_back(answer); }
    const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }
    std::vector<std::string> Texts() const;
    void Clear() { m_boxes.clear(); }

private:
    std::vector<MessageBoxRequest> m_boxes;
    std::deque<MessageAnswer> m_answers;
    MessageBoxHandler m_previous;
};

// Runs `interact` on the modal dialog that opens next, from inside its own
// event loop; `interact` ends it (accept or reject).
void WhenModalOpens(std::function<void(QWidget*)> interact);

} // namespace xatest
