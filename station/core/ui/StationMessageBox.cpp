/*
 * Sends every box through ShowMessageBox, which logs it and then calls the installed handler or
 * runs a modal QMessageBox. The helper functions fill the request with translated text and
 * caption.
 */
#include "station/core/ui/StationMessageBox.h"

#include <QMessageBox>
#include <utility>

#include "platform/DebugOutput.h"
#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"

namespace {

MessageBoxHandler& Handler()
{
    // A function-local static, built on first use and shared by every call.
    static MessageBoxHandler handler;
    return handler;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Stop:
        // Stop falls through to Critical, as does any value outside the enum.
        break;
    }
    return QMessageBox::Critical;
}

MessageAnswer RunQtBox(const MessageBoxRequest& request)
{
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    QMessageBox box(ToQtIcon(request.icon), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, request.parent);
    const int answer = box.exec();
    // An OK-only box answers Ok however it was closed.
    if (!yesNo)
        return MessageAnswer::Ok;
    // Any result other than Yes, including closing the box, counts as No.
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

std::string TranslatedString(uint32_t id)
{
    std::string text;
    LoadTranslatedString(text, id);
    return text;
}

} // namespace

MessageAnswer ShowMessageBox(const MessageBoxRequest& request)
{
    // A wall station runs unattended: what it told the operator stays in
    // its log as well.
    platform::DebugOutput("[MessageBox] " + request.caption + ": " + request.text);
    // An empty std::function tests false, so the real box runs.
    if (Handler())
        return Handler()(request);
    return RunQtBox(request);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    // The previous handler is returned so that a caller can put it back afterwards.
    return std::exchange(Handler(), std::move(handler));
}

MessageAnswer StationMessageBoxText(QWidget* parent, const std::string& text, MessageIcon icon,
                                    MessageButtons buttons)
{
    return ShowMessageBox({parent, text, TranslatedString(StationString::kStationCaption), icon, buttons});
}

MessageAnswer StationMessageBox(QWidget* parent, uint32_t textId, MessageIcon icon, MessageButtons buttons)
{
    return StationMessageBoxText(parent, TranslatedString(textId), icon, buttons);
}

void PortRangeMessageBox(QWidget* parent)
{
    // This text comes from the dictionary, not the string table.
    std::string text = "Please enter an integer between 1 and 65535.";
    CXaTrans::Application().TranslateText(text);
    StationMessageBoxText(parent, text, MessageIcon::Warning);
}

MessageAnswer StationErrorBox(QWidget* parent, uint32_t textId)
{
    // Error boxes always use the Stop icon and a single OK button.
    return ShowMessageBox(
        {parent, TranslatedString(textId), TranslatedString(StationString::kErrorCaption), MessageIcon::Stop,
         MessageButtons::Ok});
}
