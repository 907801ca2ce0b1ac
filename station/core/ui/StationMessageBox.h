#pragma once
// The station's message boxes. Every box of the station goes through
// ShowMessageBox, so tests can answer them in place of an operator
// (SetMessageBoxHandler) instead of leaving a modal box open.
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

enum class MessageIcon { Stop, Warning, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    QWidget* parent = nullptr;
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Stop;
    MessageButtons buttons = MessageButtons::Ok;
};

using MessageBoxHandler = std::function<MessageAnswer(const MessageBoxRequest&)>;

// Shows the box modally, or hands it to the installed handler.
MessageAnswer ShowMessageBox(const MessageBoxRequest& request);

// Installs a handler in place of the modal box and returns the one it
// replaces; an empty handler brings the real box back. UI thread only.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// String `textId` of the station's string table as the message under string
// 111 ("QVT Zadaza"), both translated.
MessageAnswer StationMessageBox(QWidget* parent, uint32_t textId, MessageIcon icon,
                                MessageButtons buttons = MessageButtons::Ok);
// A message already made (a formatted string-table text) under string 111.
MessageAnswer StationMessageBoxText(QWidget* parent, const std::string& text, MessageIcon icon,
                                    MessageButtons buttons = MessageButtons::Ok);
// String `textId` under the translated error caption, string 106 ("Error").
MessageAnswer StationErrorBox(QWidget* parent, uint32_t textId);
// What a port field that holds no port (1..65535) shows when taken.
void PortRangeMessageBox(QWidget* parent);
