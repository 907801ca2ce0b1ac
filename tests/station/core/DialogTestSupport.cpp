/*
 * Swaps in a recording message-box handler for the recorder's lifetime and restores the previous
 * one on destruction. WhenModalOpens defers its callback to the event loop, so it reaches a modal
 * dialog once that dialog's loop runs.
 */
#include "tests/station/core/DialogTestSupport.h"

#include <QApplication>
#include <QTimer>

namespace xatest {

MessageBoxRecorder::MessageBoxRecorder()
{
    m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        m_boxes.push_back(request);
        // Ok-only boxes never use up a queued answer.
        if (request.buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        if (m_answers.empty())
            return MessageAnswer::Yes;
        const MessageAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHandler(m_previous);
}

std::vector<std::string> MessageBoxRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : m_boxes)
        texts.push_back(box.text);
    return texts;
}

void WhenModalOpens(std::function<void(QWidget*)> interact)
{
    QTimer::singleShot(0, [interact = std::move(interact)]() {
        QWidget* modal = QApplication::activeModalWidget();
        // With no modal dialog open, the callback is dropped.
        if (modal != nullptr)
            interact(modal);
    });
}

} // namespace xatest
